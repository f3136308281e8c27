/*
 * Lists the source folder once, then tries one number after another until a complete set of names
 * is free in the save folder. For each number addBracket builds the names and isPlacable checks
 * them against the disk. Nothing is created or reserved, so the answer holds only for the moment
 * of the check.
 */
#include "DZVConverter/DZVConverter/Output Path Validator/AlternateFileNameGenerator.h"

#include "DZVConverter/DZVConverter/Extensions, Utilities/Logging.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {

// The existing folder a file URL names; none otherwise.
std::optional<fs::path> existingFolderOf(const QUrl& url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const fs::path path = url.toLocalFile().toStdString();
    std::error_code error;
    if (path.empty() || !fs::exists(path, error))
        return std::nullopt;
    return path;
}

} // namespace

std::optional<std::vector<AlternateFileNameGenerator::PathPair>> AlternateFileNameGenerator::generateAlternatePaths(
    const QUrl& sourceDir, const QUrl& saveDir, std::uint64_t firstNumber, std::uint64_t* number) const
{
    const std::optional<fs::path> source = existingFolderOf(sourceDir);
    const std::optional<fs::path> save = source ? existingFolderOf(saveDir) : std::nullopt;
    if (!source || !save)
        return std::nullopt;
    std::vector<std::string> names;
    std::error_code error;
    // The error-code overloads report a failed listing instead of throwing. The failure ends the
    // loop and is tested after it, so a partial listing is never used.
    for (fs::directory_iterator item(*source, error), end; !error && item != end; item.increment(error))
        names.push_back(item->path().filename().string());
    if (error || names.empty())
        return std::nullopt;

    const auto overflow = [this] {
        const AlternateFileNameGenerationError error {
            AlternateFileNameGenerationError::internalCounterOverflow {counterLimit}};
        VARNEL_LOG(Error, error.localizedDescription());
        return std::nullopt;
    };
    // Checked up front because the loop stops only when n equals the limit, which a start above
    // the limit would have passed already.
    if (firstNumber > counterLimit)
        return overflow();
    // n stops at the limit, before it could wrap round.
    for (std::uint64_t n = firstNumber;; ++n) {
        auto candidates = addBracket(names, n);
        if (const auto* failure = std::get_if<AlternateFileNameGenerationError>(&candidates)) {
            VARNEL_LOG(Error, failure->localizedDescription());
            return std::nullopt;
        }
        const auto& placed = std::get<std::vector<std::string>>(candidates);
        if (isPlacable(placed, *save)) {
            std::vector<PathPair> pairs;
            // Index i pairs a source item with its new name, because addBracket returns one name
            // per input in the same order.
            for (std::size_t i = 0; i < names.size(); ++i)
                pairs.emplace_back(*source / names[i], *save / placed[i]);
            if (number)
                *number = n;
            return pairs;
        }
        // Tested after the attempt, so the limit itself is still tried: with limit 3 and start 0,
        // the numbers are 0, 1, 2 and 3.
        if (n == counterLimit)
            return overflow();
    }
}

std::variant<std::vector<std::string>, AlternateFileNameGenerationError> AlternateFileNameGenerator::addBracket(
    const std::vector<std::string>& names, std::uint64_t number)
{
    std::vector<std::string> bracketed;
    for (const std::string& name : names) {
        if (name.empty())
            return AlternateFileNameGenerationError {AlternateFileNameGenerationError::invalidSourceFile {name}};
        const fs::path component = fs::path("/" + name).filename();
        // The extension comes with its dot, which is dropped here and added back below. Only the
        // last one counts: "a.tar.gz" with number 2 gives "a.tar(2).gz".
        std::string extension = component.extension().string();
        if (!extension.empty())
            extension.erase(0, 1);
        const std::string suffix = number == 0 ? std::string() : "(" + std::to_string(number) + ")";
        bracketed.push_back(component.stem().string() + suffix + "." + extension);
    }
    return bracketed;
}

bool AlternateFileNameGenerator::isPlacable(const std::vector<std::string>& fileNames, const fs::path& folder)
{
    for (const std::string& name : fileNames) {
        std::error_code error;
        // symlink_status doesn't follow links, so a link whose target is gone still counts as a
        // taken name.
        if (!name.empty() && fs::exists(fs::symlink_status(folder / name, error)))
            return false;
    }
    return true;
}
