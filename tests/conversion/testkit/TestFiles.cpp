/*
 * Gives tests a temporary folder of their own and whole-file access to what is in it. Folders are
 * made below one root, which is created on demand, and are removed with their contents when the
 * object goes. Failures to make a folder or to read or write a file are thrown as exceptions
 * naming the path.
 */
#include "conversion/testkit/TestFiles.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <boost/filesystem/operations.hpp>

namespace testkit {

fs::path testTempRoot()
{
    const char* configured = std::getenv("QUILLAN_TEST_TMPDIR");
    // A variable that is set but empty counts as unset, so the compiled-in root is used.
    const fs::path root =
        configured != nullptr && *configured != '\0' ? fs::path(configured) : fs::path(QUILLAN_TEST_TEMP_ROOT);
    fs::create_directories(root);
    return root;
}

TempFolder::TempFolder(std::string_view prefix)
{
    std::string pattern = (testTempRoot() / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp() creates the folder and overwrites the six X in the buffer with its unique suffix,
    // so the path is taken from `pattern` only afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a test folder below " + testTempRoot().string());
    }
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    // The error-code overload keeps a failed removal from throwing out of the destructor.
    boost::system::error_code ignored;
    fs::remove_all(m_path, ignored);
}

std::string readFile(const fs::path& file)
{
    std::ifstream stream(file.string(), std::ios::binary);
    if (!stream) {
        throw std::runtime_error("cannot read " + file.string());
    }
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& file, std::string_view contents)
{
    if (file.has_parent_path()) {
        fs::create_directories(file.parent_path());
    }
    std::ofstream stream(file.string(), std::ios::binary | std::ios::trunc);
    stream.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!stream) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

// The map is sorted by path, so two trees compare equal whatever order the file system lists them
// in. An empty root gives an empty map.
std::map<std::string, std::string> treeOf(const fs::path& root)
{
    std::map<std::string, std::string> tree;
    for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
        const std::string relative = fs::relative(it->path(), root).generic_string();
        // Looks at the entry itself: a plain status would follow a link and report its target's
        // type.
        const auto status = fs::symlink_status(it->path());
        if (status.type() == fs::symlink_file) {
            tree[relative] = "-> " + fs::read_symlink(it->path()).string();
        } else if (status.type() == fs::directory_file) {
            tree[relative] = "<folder>";
        } else {
            tree[relative] = readFile(it->path());
        }
    }
    return tree;
}

} // namespace testkit
