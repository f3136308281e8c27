/*
 * Runs a file request through three steps: prepareIn picks a free name and sets up the target,
 * make creates the file, and report tells the delegate. Steps signal failure by throwing, and
 * loggedStep turns that into a log entry and false. createIn chains all three, while
 * prepareWithoutImageFolder, make and report can be called separately in that order.
 */
#include "conversion/framework/CFileCreator.h"

#include <stdexcept>

#include <boost/algorithm/string/replace.hpp>
#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>

#include "conversion/framework/OXMFormat.h"
#include "conversion/framework/OXMLog.h"

namespace fs = boost::filesystem;

CFileCreator::~CFileCreator()
{
    CFileCreator::Release();
}

void CFileCreator::Release()
{
    m_delegate = nullptr;
    m_resultParams.clear();
}

// With format "a%1%.png" and a1.png and a2.png present, the result is "a3.png". The name is only
// looked up here, not reserved.
std::string CFileCreator::uniqueFileName(fs::path& folder, const std::string& format)
{
    for (int i = 1; i <= 2000; ++i) {
        std::string candidate = boost::replace_all_copy(format, "%1%", std::to_string(i));
        if (!fs::exists(folder / candidate)) {
            return candidate;
        }
    }
    return {};
}

std::string CFileCreator::getUniqueFileNameFormat()
{
    return {};
}

bool CFileCreator::setup(const fs::path&, const fs::path&)
{
    return true;
}

bool CFileCreator::createFile(const fs::path&)
{
    return true;
}

bool CFileCreator::create(const fs::path& src, const fs::path& dst)
{
    return createIn(src, dst / "images", "create");
}

bool CFileCreator::createWithoutImageFolder(const fs::path& src, const fs::path& dst)
{
    return createIn(src, dst, "createWithoutImageFolder");
}

OXMAttrMap CFileCreator::getResultParams() const
{
    return m_resultParams;
}

fs::path CFileCreator::prepareIn(const fs::path& src, const fs::path& folder)
{
    if (m_delegate == nullptr) {
        throw std::runtime_error("needs delegate error");
    }
    // uniqueFileName takes the folder by non-const reference, so an override may change it; the
    // path below is built from this copy.
    fs::path target = folder;
    const std::string fileName = uniqueFileName(target, getUniqueFileNameFormat());
    if (fileName.empty()) {
        throw std::runtime_error("uniqueFileName error");
    }
    const fs::path file = target / fileName;
    if (!fs::exists(file.parent_path())) {
        fs::create_directories(file.parent_path());
    }
    if (!setup(src, file)) {
        throw std::runtime_error(OXMFormat("setup:%1% error", file.string()));
    }
    return file;
}

bool CFileCreator::createIn(const fs::path& src, const fs::path& folder, const std::string& operation)
{
    // The lambda fills this path, and && lets make run only after prepareIn has succeeded.
    fs::path file;
    // The file counts as made even when its report fails.
    const bool made = loggedStep(operation, [&] { file = prepareIn(src, folder); }) && make(file, operation);
    if (made)
        report(operation);
    return made;
}

std::optional<fs::path> CFileCreator::prepareWithoutImageFolder(const fs::path& src, const fs::path& dst)
{
    fs::path file;
    const bool prepared = loggedStep("createWithoutImageFolder", [&] {
        // If setup already wrote the file, opening it for output would truncate it, hence the
        // check.
        file = prepareIn(src, dst);
        // The name stays taken for the creators after this one until the file is made.
        if (!fs::exists(file)) {
            fs::ofstream reserved(file);
            if (!reserved) {
                throw std::runtime_error(OXMFormat("reserve:%1% error", file.string()));
            }
        }
    });
    return prepared ? std::optional<fs::path>(file) : std::nullopt;
}

bool CFileCreator::make(const fs::path& file, const std::string& operation)
{
    return loggedStep(operation, [&] {
        if (!createFile(file)) {
            throw std::runtime_error(OXMFormat("createFile:%1% error", file.string()));
        }
    });
}

// Needs a prior successful prepare, which is where a null delegate is rejected; here it is called
// unchecked.
bool CFileCreator::report(const std::string& operation)
{
    return loggedStep(operation, [&] { m_delegate->resultFileCreate(this); });
}

// Only exceptions derived from std::exception are caught; others pass through to the caller.
bool CFileCreator::loggedStep(const std::string& operation, const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (const std::exception& error) {
        OXMLogException(OXMLogName(*this, operation), error);
        return false;
    }
}
