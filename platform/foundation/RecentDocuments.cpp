/*
 * Keeps an ordered list of paths in memory and mirrors it to a property list file. Construction
 * loads the file once; after that the list in memory leads, and a change rewrites the whole file
 * from it. Paths from the file and from callers are brought to the same lexically normal form, so
 * plain equality finds duplicates. Changes and queries take the mutex, while the private read and
 * write helpers take none and rely on their callers.
 */
#include "platform/foundation/RecentDocuments.h"

#include "platform/foundation/FileAccess.h"
#include "platform/foundation/ProductIdentity.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDirectories.h"
#include "platform/foundation/Utf8.h"
#include "platform/foundation/Value.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace platform {

namespace {

// The absolute, lexically normal form under which a path is listed; empty for an empty path or
// one whose absolute form cannot be had.
fs::path listedForm(const fs::path& path)
{
    if (path.empty())
        return {};
    std::error_code failed;
    const fs::path absolute = fs::absolute(path, failed);
    // Normalising works on the text alone: "/a/./b/../c" becomes "/a/c", and symbolic links are
    // not resolved, so a link and its target count as two paths.
    return failed ? fs::path() : absolute.lexically_normal();
}

} // namespace

fs::path RecentDocuments::defaultFilePath()
{
    fs::path dataFolder;
    // An empty value also falls through to the home folder, as its first character is not a slash.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
        dataFolder = data;
    else
        dataFolder = homeDirectory() / ".local" / "share";
    return dataFolder / productBundleIdentifier() / kFileName;
}

RecentDocuments::RecentDocuments(fs::path filePath, std::size_t maximumCount)
    : m_filePath(std::move(filePath)), m_maximumCount(maximumCount)
{
    read();
}

void RecentDocuments::read()
{
    const auto bytes = readFileContents(m_filePath, nullptr);
    if (!bytes)
        return;
    const auto root = PropertyList::propertyListFromData(*bytes, nullptr);
    const Value::Array* items = root ? root->asArray() : nullptr;
    if (!items)
        return;
    for (const Value& item : *items) {
        const std::string* text = item.asString();
        if (!text || text->empty() || text->front() != '/' || text->find('\0') != std::string::npos)
            continue;
        const fs::path path = fs::path(*text).lexically_normal();
        if (std::find(m_paths.begin(), m_paths.end(), path) == m_paths.end())
            m_paths.push_back(path);
        if (m_paths.size() >= m_maximumCount)
            break;
    }
}

bool RecentDocuments::write(Error* error) const
{
    Value::Array items;
    items.reserve(m_paths.size());
    // A property list holds UTF-8 text only: a path in another encoding stays listed in memory
    // for this session but is not kept.
    for (const fs::path& path : m_paths)
        if (isValidUtf8(path.native()))
            items.emplace_back(path.native());
    const auto bytes = PropertyList::dataFromPropertyList(Value(std::move(items)), PropertyListFormat::XML, error);
    if (!bytes)
        return false;
    std::error_code failed;
    // A folder that exists already is no failure, hence the check of the error code rather than
    // the returned flag.
    fs::create_directories(m_filePath.parent_path(), failed);
    if (failed) {
        setError(error,
            makeError(kPOSIXErrorDomain, failed.value(),
                "cannot create " + m_filePath.parent_path().string() + ": " + failed.message()));
        return false;
    }
    return writeFileAtomically(m_filePath, *bytes, error);
}

bool RecentDocuments::noteDocumentPath(const fs::path& path, Error* error)
{
    const fs::path listed = listedForm(path);
    if (listed.empty() || m_maximumCount == 0)
        return true;
    std::lock_guard lock(m_mutex);
    // Erasing before inserting moves a known path instead of doubling it: with a maximum of 3,
    // noting c in [a, b, c] gives [c, a, b], and noting d then gives [d, c, a].
    std::erase(m_paths, listed);
    m_paths.insert(m_paths.begin(), listed);
    if (m_paths.size() > m_maximumCount)
        m_paths.resize(m_maximumCount);
    // Written while the lock is held, so the file is replaced in the same order as the list
    // changes.
    return write(error);
}

bool RecentDocuments::clear(Error* error)
{
    std::lock_guard lock(m_mutex);
    m_paths.clear();
    return write(error);
}

std::vector<fs::path> RecentDocuments::paths() const
{
    std::lock_guard lock(m_mutex);
    return m_paths;
}

bool RecentDocuments::isEmpty() const
{
    std::lock_guard lock(m_mutex);
    return m_paths.empty();
}

} // namespace platform
