#pragma once

// Files and folders of the conversion tests.

#include <map>
#include <string>
#include <string_view>

#include <boost/filesystem/path.hpp>

namespace testkit {

namespace fs = boost::filesystem;

// The folder below which every test folder is made: $QUILLAN_TEST_TMPDIR when set, else "test-tmp" in the
// build tree. Created on first use.
fs::path testTempRoot();

// A fresh private folder below the test temp root, removed with everything in it at the end.
class TempFolder {
public:
    explicit TempFolder(std::string_view prefix = "conversion");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& path() const { return m_path; }
    fs::path operator/(const std::string& relative) const { return m_path / relative; }

private:
    fs::path m_path;
};

std::string readFile(const fs::path& file);
// Writes the bytes, creating the missing parent folders.
void writeFile(const fs::path& file, std::string_view contents);

// Relative path ("/" separators) -> contents for files, "<folder>" for folders, "-> target" for links.
std::map<std::string, std::string> treeOf(const fs::path& root);

} // namespace testkit
