/*
 * Each operation here funnels into one file reader that sorts its result into four outcomes.
 * Lookups flatten those outcomes to a dictionary or an empty one, while the write path keeps them
 * apart to decide whether replacing the file would lose data. Single-key writes become one-entry
 * batches, and batches become a change function run inside the locked cycle of `updateDictionary`.
 * The order there is fixed: folder, lock, read, backup if needed, change, write.
 */
#include "04_Quillan/Utility/ZAMUserDefaults.h"

#include "platform/foundation/FileAccess.h"
#include "platform/foundation/ProductIdentity.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDirectories.h"

#include <cerrno>
#include <system_error>

using platform::Error;
using platform::Value;

namespace {

constexpr const char* kErrorDomain = "ZAMUserDefaults";
enum ErrorCode : long { NullValue = 1 };

// Lookups treat the last three alike, but a write starts empty on Missing, backs up first on
// Unparsable and gives up on Unreadable.
enum class ReadOutcome { Dictionary, Missing, Unparsable, Unreadable };

struct FileContent {
    ReadOutcome outcome = ReadOutcome::Missing;
    Value::Dictionary dictionary;
    // Filled only for Unparsable, so that a writer can back up exactly what was read.
    platform::Bytes bytes;
};

FileContent readSettingsFile(const std::filesystem::path& path, Error* error)
{
    FileContent content;
    // A local error is needed because `error` may be null, yet its code still decides between
    // Missing and Unreadable; it is examined before being moved out.
    Error readError;
    std::optional<platform::Bytes> bytes = platform::readFileContents(path, &readError);
    if (!bytes) {
        content.outcome = readError.code == ENOENT ? ReadOutcome::Missing : ReadOutcome::Unreadable;
        platform::setError(error, std::move(readError));
        return content;
    }
    const std::optional<Value> root = platform::PropertyList::propertyListFromData(*bytes, nullptr);
    // A well-formed list whose root is, say, an array also counts as Unparsable.
    if (root && root->isDictionary()) {
        content.outcome = ReadOutcome::Dictionary;
        content.dictionary = *root->asDictionary();
    } else {
        content.outcome = ReadOutcome::Unparsable;
        content.bytes = std::move(*bytes);
    }
    return content;
}

Value::Dictionary dictionaryAt(const std::filesystem::path& path)
{
    return readSettingsFile(path, nullptr).dictionary;
}

Value entryOf(const Value::Dictionary& dictionary, std::string_view key)
{
    const auto it = dictionary.find(std::string(key));
    return it == dictionary.end() ? Value() : it->second;
}

std::filesystem::path besidePath(const std::filesystem::path& path, std::string_view suffix)
{
    std::filesystem::path result = path;
    // `+=` extends the file name, where `/` would add a path component: "a.plist" with ".lock"
    // gives "a.plist.lock" in the same folder.
    result += suffix;
    return result;
}

} // namespace

ZAMUserDefaults& ZAMUserDefaults::standardUserDefaults()
{
    static ZAMUserDefaults store;
    return store;
}

std::string ZAMUserDefaults::settingsIdentifier()
{
    return platform::productBundleIdentifier();
}

std::filesystem::path ZAMUserDefaults::settingsPathInHome(const std::filesystem::path& home)
{
    return home / "Library" / "Preferences" / (settingsIdentifier() + ".Settings.plist");
}

std::filesystem::path ZAMUserDefaults::plistPath() const
{
    return m_fixedPath ? *m_fixedPath : settingsPathInHome(platform::homeDirectory());
}

std::filesystem::path ZAMUserDefaults::plistPathInstall() const
{
    // Ignores `m_fixedPath`, so a store over a custom file still reads this machine-wide one.
    return std::filesystem::path("/Library/Preferences") / (settingsIdentifier() + ".Settings.plist");
}

std::filesystem::path ZAMUserDefaults::lockPathFor(const std::filesystem::path& settingsPath)
{
    return besidePath(settingsPath, ".lock");
}

std::filesystem::path ZAMUserDefaults::backupPathFor(const std::filesystem::path& settingsPath)
{
    return besidePath(settingsPath, ".bak");
}

// Two calls may see different states of the file; take one `plistDictionary` when several keys
// must agree.
Value ZAMUserDefaults::objectForKey(std::string_view key) const
{
    return entryOf(plistDictionary(), key);
}

Value::Dictionary ZAMUserDefaults::plistDictionary() const
{
    return dictionaryAt(plistPath());
}

Value ZAMUserDefaults::objectForKeyInstall(std::string_view key) const
{
    return entryOf(plistDictionaryInstall(), key);
}

Value::Dictionary ZAMUserDefaults::plistDictionaryInstall() const
{
    return dictionaryAt(plistPathInstall());
}

bool ZAMUserDefaults::setObjectForKey(const Value& value, std::string_view key, Error* error)
{
    return setObjectsForKeys({{std::string(key), value}}, error);
}

bool ZAMUserDefaults::setObjectsForKeys(const Entries& entries, Error* error)
{
    // Checked before any file is touched, so a single null entry refuses the whole batch.
    for (const auto& [key, value] : entries) {
        if (value.isNull()) {
            platform::setError(error, platform::makeError(kErrorDomain, NullValue, "no value to store under " + key));
            return false;
        }
    }
    return updateDictionary(
        [&entries](Value::Dictionary& dictionary) {
            // With a repeated key the last entry wins: ("a", 1), ("a", 2) stores 2.
            for (const auto& [key, value] : entries)
                dictionary.insert_or_assign(key, value);
        },
        error);
}

bool ZAMUserDefaults::updateDictionary(const std::function<void(Value::Dictionary&)>& change, Error* error)
{
    // Resolved once, so lock, backup and write all concern the same file.
    const std::filesystem::path path = plistPath();
    std::error_code folderError;
    // Must precede locking, since the lock file lives in this folder.
    std::filesystem::create_directories(path.parent_path(), folderError);
    if (folderError) {
        platform::setError(error,
            platform::makeError(platform::kPOSIXErrorDomain, folderError.value(),
                "cannot create " + path.parent_path().string() + ": " + folderError.message()));
        return false;
    }

    const std::optional<platform::FileLock> lock = platform::FileLock::acquire(lockPathFor(path), error);
    if (!lock)
        return false;

    // Read only under the lock; an earlier read could miss another writer's keys and overwrite
    // them.
    FileContent content = readSettingsFile(path, error);
    // A file that exists but cannot be read is not replaced: its keys would be lost.
    if (content.outcome == ReadOutcome::Unreadable)
        return false;
    if (content.outcome == ReadOutcome::Unparsable &&
        !platform::writeFileAtomically(backupPathFor(path), content.bytes, error))
        return false;

    // The dictionary is empty here after Missing or Unparsable. `change` must not write through
    // this store, as that would request the lock still held here.
    change(content.dictionary);
    const std::optional<platform::Bytes> data = platform::PropertyList::dataFromPropertyList(
        Value(std::move(content.dictionary)), platform::PropertyListFormat::XML, error);
    return data && platform::writeFileAtomically(path, *data, error);
}
