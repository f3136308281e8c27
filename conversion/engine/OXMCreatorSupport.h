#pragma once

#include <functional>
#include <string>

#include <boost/filesystem/path.hpp>

class CFileCreator;

// Steps shared by the concrete file creators.

// The result path of a created file: the folder name "images" and the file name of dst, in the dotted
// form "./images/<name>" or the plain form "images/<name>".
std::string OXMDottedResultPath(const boost::filesystem::path& dst);
std::string OXMPlainResultPath(const boost::filesystem::path& dst);

// The naming format of a requested file name: the name without its extension, then "%1%", then the
// extension ("photo.png" gives "photo%1%.png").
std::string OXMPreferredNameFormat(const std::string& fileName);
// The requested name when nothing of that name is in the folder, else the format with the first free number
// from 2 to 2000; empty text when every candidate is taken.
std::string OXMPreferredUniqueFileName(
    const boost::filesystem::path& folder, const std::string& fileName, const std::string& format);

// Makes a picture with a drawing operation of the tools object. A drawing that answers false raises
// "<operation>:<dst> error"; errors are logged in the name of the creator's createFile and answered with
// false. Once the drawing succeeded the result is true, also when recording the results fails.
bool OXMCreatePicture(const CFileCreator& creator, const std::string& operation, const boost::filesystem::path& dst,
    const std::function<bool()>& draw, const std::function<void()>& record);

// Copies the source picture (a reference relative to the source folder) to dst when it is a regular file
// inside that folder; a missing picture, or a reference that would leave the folder, copies nothing.
// An existing dst or a file-system error is logged in the name of the creator's setup and answers false.
bool OXMCopySourcePicture(const CFileCreator& creator, const boost::filesystem::path& src, const std::string& srcImage,
    const boost::filesystem::path& dst);
