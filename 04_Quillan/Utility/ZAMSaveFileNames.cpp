#include "04_Quillan/Utility/ZAMSaveFileNames.h"

#include <QString>

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The longest file name the folder's file system takes, in bytes: 255 on most, fewer on some (251 on
// fuse-overlayfs).
std::size_t longestFileName(const fs::path& folder)
{
    constexpr std::size_t kUsual = 255;
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? std::min(static_cast<std::size_t>(longest), kUsual) : kUsual;
}

// The first `bytes` bytes of a UTF-8 text, shortened to end on a character boundary.
std::string utf8Prefix(const std::string& text, std::size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// The first `count` characters of a UTF-8 text.
std::string utf8FirstCharacters(const std::string& text, std::size_t count)
{
    std::size_t characters = 0;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if ((static_cast<unsigned char>(text[index]) & 0xC0) != 0x80 && characters++ == count)
            return text.substr(0, index);
    }
    return text;
}

// "<prefix><n with at least four digits>", the prefix cut so that the stem with "." and the
// extension stays within `longest` bytes.
std::string numberedStem(
    const std::string& prefix, unsigned long long number, const std::string& extension, std::size_t longest)
{
    std::string digits = std::to_string(number);
    if (digits.size() < 4)
        digits.insert(0, 4 - digits.size(), '0');
    const std::size_t reserved = digits.size() + 1 + extension.size();
    const std::size_t room = reserved < longest ? longest - reserved : 0;
    return utf8Prefix(prefix, room) + digits;
}

// Whether names in the folder differ by case: probed through the folder's own name with its case
// changed; a name without letters counts as case-sensitive.
bool isCaseSensitiveFolder(const fs::path& folder)
{
    const QString name = QString::fromStdString(folder.filename().string());
    QString swapped = name.toUpper();
    if (swapped == name)
        swapped = name.toLower();
    if (swapped == name)
        return true;
    std::error_code error;
    const fs::path other = folder.parent_path() / swapped.toStdString();
    return !(fs::exists(other, error) && fs::equivalent(other, folder, error));
}

// The folder's entry names, listed once for a whole search; none when it cannot be listed.
std::optional<std::vector<QString>> folderEntries(const fs::path& folder)
{
    std::error_code error;
    fs::directory_iterator entry(folder, error);
    if (error)
        return std::nullopt;
    std::vector<QString> names;
    for (fs::directory_iterator end; entry != end; entry.increment(error)) {
        if (error)
            return std::nullopt;
        names.push_back(QString::fromStdString(entry->path().filename().string()));
    }
    return names;
}

// The collision test of one candidate stem against the listed entries: the exact file name, or
// (for picture series and ".dzv2") any entry with the extension that begins with the stem.
bool stemIsTaken(const std::vector<QString>& entries, const std::string& stem, const std::string& extension,
    bool exactName, Qt::CaseSensitivity sensitivity)
{
    const QString qStem = QString::fromStdString(stem);
    const QString suffix = QStringLiteral(".") + QString::fromStdString(extension);
    const QString exact = qStem + suffix;
    for (const QString& entry : entries) {
        if (exactName ? entry.compare(exact, sensitivity) == 0
                      : entry.endsWith(suffix, sensitivity) && entry.startsWith(qStem, sensitivity))
            return true;
    }
    return false;
}

} // namespace

namespace ZAMSaveFileNames {

std::string numberedName(
    const std::string& prefix, const std::string& extension, const fs::path& folder, bool exactName)
{
    const std::size_t longest = longestFileName(folder);
    const std::optional<std::vector<QString>> entries = folderEntries(folder);
    if (!entries)
        return numberedStem(prefix, 1, extension, longest);
    const Qt::CaseSensitivity sensitivity = isCaseSensitiveFolder(folder) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (unsigned long long number = 1;; ++number) {
        std::string stem = numberedStem(prefix, number, extension, longest);
        if (!stemIsTaken(*entries, stem, extension, exactName, sensitivity))
            return stem;
    }
}

bool isTaken(const std::string& stem, const std::string& extension, const fs::path& folder, bool exactName)
{
    const std::optional<std::vector<QString>> entries = folderEntries(folder);
    if (!entries)
        return false;
    return stemIsTaken(
        *entries, stem, extension, exactName, isCaseSensitiveFolder(folder) ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

std::string withoutExtension(const std::string& name, const std::string& extension)
{
    const QString text = QString::fromStdString(name);
    const QString suffix = QStringLiteral(".") + QString::fromStdString(extension);
    if (extension.empty() || text.size() <= suffix.size() || !text.endsWith(suffix, Qt::CaseInsensitive))
        return name;
    return text.chopped(suffix.size()).toStdString();
}

std::string checkedEnteredName(const std::string& typed, const std::string& proposal, const std::string& extension,
    const fs::path& folder, bool exactName)
{
    const std::string entered = withoutExtension(typed, extension);
    if (entered == proposal && !isTaken(entered, extension, folder, exactName))
        return entered;
    return numberedName(utf8FirstCharacters(entered, kMaxTypedNameCharacters), extension, folder, exactName);
}

} // namespace ZAMSaveFileNames
