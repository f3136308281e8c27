/*
 * Joins document references to a folder, refusing those that climb out or pass through a link, and
 * copies or moves file trees. The move tries a rename first and falls back on the copy.
 */
#include "conversion/framework/OXMFileUtility.h"

#include <stdexcept>

#include <boost/filesystem/operations.hpp>

#include "conversion/framework/OXMLog.h"

namespace fs = boost::filesystem;

std::optional<fs::path> confinedJoin(const fs::path& base, const std::string& reference)
{
    if (reference.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    const fs::path relative(reference);
    if (relative.has_root_name() || relative.has_root_directory()) {
        return std::nullopt;
    }
    fs::path result = base;
    for (const auto& component : relative) {
        if (component == "..") {
            return std::nullopt;
        }
        if (component.empty() || component == ".") {
            continue;
        }
        result /= component;
        boost::system::error_code error;
        // Each prefix is checked as it grows: for "media/./a.png" first base/media, then
        // base/media/a.png. A component that does not exist yet is no link and passes; the base
        // itself is not checked.
        const auto status = fs::symlink_status(result, error);
        if (status.type() == fs::symlink_file) {
            return std::nullopt;
        }
    }
    return result;
}

bool OXMRecursiveCopy(const fs::path& source, const fs::path& destination)
{
    try {
        if (!fs::exists(source)) {
            throw std::runtime_error("src:" + source.string() + " not exists");
        }
        if (fs::exists(destination)) {
            throw std::runtime_error("dst:" + destination.string() + " exists");
        }
        // Asked before is_directory, which follows links: a link to a folder would otherwise be
        // copied as a whole tree.
        if (fs::is_symlink(source)) {
            fs::copy_symlink(source, destination);
        } else if (fs::is_directory(source)) {
            fs::create_directories(destination);
            for (const auto& entry : fs::directory_iterator(source)) {
                // An error in one entry ends the whole copy, is logged again at each level above,
                // and leaves in place what was copied so far.
                OXMRecursiveCopy(entry.path(), destination / entry.path().filename());
            }
        } else if (fs::is_regular_file(source)) {
            fs::copy_file(source, destination);
        } else {
            throw std::runtime_error(source.string() + " not dir or file");
        }
        return true;
    } catch (const std::exception& error) {
        OXMLogException("OXMRecursiveCopy()", error);
        throw;
    }
}

bool OXMRecursiveMove(const fs::path& source, const fs::path& destination)
{
    // A rename would also replace an empty folder at the destination: the copy's refusals come first.
    boost::system::error_code error;
    if (fs::exists(fs::symlink_status(source, error)) && !fs::exists(fs::symlink_status(destination, error))) {
        fs::rename(source, destination, error);
        if (!error) {
            return true;
        }
    }
    // Reached when the rename was refused or failed, for example across file systems.
    return OXMRecursiveCopy(source, destination);
}
