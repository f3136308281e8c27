#pragma once

// Free file names of the save roads: "<stem><n with at least four digits>.<extension>", numbered from
// 0001 up so that freed numbers come back, and the name check of a save panel. The document's save
// road and the camera's movie and picture roads share them.

#include <filesystem>
#include <string>

namespace ZAMSaveFileNames {

// Typed names are cut to this many characters before they are numbered.
inline constexpr std::size_t kMaxTypedNameCharacters = 240;

// The first free numbered stem for the prefix in the folder (without folder and extension). With
// `exactName` a number is taken when "<stem>.<extension>" exists (letter case as the folder's file
// system treats it); without it, when any file of the extension begins with the stem (picture
// series). The prefix is cut so that the name stays a valid file name.
std::string numberedName(const std::string& prefix, const std::string& extension, const std::filesystem::path& folder,
    bool exactName = true);
// Whether the stem is taken in the folder by the same rule.
bool isTaken(
    const std::string& stem, const std::string& extension, const std::filesystem::path& folder, bool exactName = true);
// The name without a trailing "." and the extension (in any letter case); a name that is nothing else
// stays as it is.
std::string withoutExtension(const std::string& name, const std::string& extension);
// The name a save panel saves under for a confirmed entry, which first loses a typed extension of the
// chosen type ("x.zam" counts as "x"): the entry itself when it is the unchanged proposal and free;
// otherwise the entry (cut to its first 240 characters) numbered in the folder.
std::string checkedEnteredName(const std::string& entered, const std::string& proposal, const std::string& extension,
    const std::filesystem::path& folder, bool exactName = true);

} // namespace ZAMSaveFileNames
