#pragma once

#include <optional>
#include <string>

#include <boost/filesystem/path.hpp>

// Joins a relative reference that comes from a document (a picture reference, a queued copy) to the folder
// it is relative to, and answers nothing when the result could lie outside that folder: an absolute
// reference, a ".." component, an embedded NUL, or a symbolic link anywhere below the folder on the way
// to the result (links are never followed). "." components are dropped; empty text gives the folder itself.
std::optional<boost::filesystem::path> confinedJoin(const boost::filesystem::path& base, const std::string& reference);

// Copies a file or a folder tree to a destination that must not exist yet; a folder is copied with every
// entry, a symbolic link as a link. Raises std::runtime_error ("src:<p> not exists", "dst:<p> exists",
// "<p> not dir or file") or the file system's errors; returns true otherwise.
bool OXMRecursiveCopy(const boost::filesystem::path& source, const boost::filesystem::path& destination);

// Moves a file or a folder tree, which the caller no longer needs where it is, to a destination that must not
// exist yet: renamed whole where the file system allows it, else copied as OXMRecursiveCopy does (the source
// then stays). Raises as OXMRecursiveCopy for a missing source or an existing destination; returns true otherwise.
bool OXMRecursiveMove(const boost::filesystem::path& source, const boost::filesystem::path& destination);
