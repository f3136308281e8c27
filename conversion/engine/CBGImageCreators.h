#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "conversion/framework/CFileCreator.h"
#include "conversion/framework/OXMTypes.h"

// Page background pictures. The page picture's size comes from "imageWidth" and "imageHeight" of m_params, the
// page's colour under the picture from "bgColor" ("#RRGGBB"; white without one); source pictures are references
// relative to the conversion's source folder.

// A page picture made from a source picture: setup copies the source picture (when it is a regular file
// inside the source folder) to the new file "bgImage_<n>.png", which the drawing then turns into the page.
class CBGSourceImageCreator : public CFileCreator {
public:
    ~CBGSourceImageCreator() override;
    void Release() override;
    std::string getUniqueFileNameFormat() override;
    bool setup(const boost::filesystem::path& src, const boost::filesystem::path& dst) override;

    std::string m_srcImage;
    OXMAttrMap m_params;
};

// The source picture repeated as tiles over the page's colour; records "bg-image" (./images/<name>).
class CBGRepeatedImageCreator : public CBGSourceImageCreator {
public:
    bool createFile(const boost::filesystem::path& dst) override;
};

// The source picture placed in the rectangle of m_imageParams ("x", "y", "width", "height") over the page's
// colour; records "bg-image" (./images/<name>).
class CBGFixedImageCreator : public CBGSourceImageCreator {
public:
    ~CBGFixedImageCreator() override;
    void Release() override;
    bool createFile(const boost::filesystem::path& dst) override;

    OXMAttrMap m_imageParams;
};

// A page picture named after the requested m_fileName (or that name numbered from 2 before its extension
// when the name is taken).
class CBGNamedImageCreator : public CFileCreator {
public:
    ~CBGNamedImageCreator() override;
    void Release() override;
    std::string uniqueFileName(boost::filesystem::path& folder, const std::string& format) override;
    std::string getUniqueFileNameFormat() override;

    std::string m_fileName;
    OXMAttrMap m_params;
};

// Several source pictures side by side in equal columns; records "xlink:href" (images/<name>).
class CBGLineupImagesCreator : public CBGNamedImageCreator {
public:
    ~CBGLineupImagesCreator() override;
    void Release() override;
    bool setup(const boost::filesystem::path& src, const boost::filesystem::path& dst) override;
    bool createFile(const boost::filesystem::path& dst) override;

    std::vector<boost::filesystem::path> m_srcImages;
    // The source pictures as full paths, filled by setup.
    std::vector<boost::filesystem::path> m_srcImagePaths;
};

// A generated pattern (ruled, squared, music paper, plain white) selected by m_bgType for a page of
// m_screenCount screens; records "xlink:href" (images/<name>).
class CBGPatternImageCreator : public CBGNamedImageCreator {
public:
    ~CBGPatternImageCreator() override;
    void Release() override;
    bool createFile(const boost::filesystem::path& dst) override;

    std::int32_t m_screenCount = 1;
    std::string m_bgType;
};

// A one-line text file holding a background id ("bgInfoPage_001" to "bgInfoPage_040"); records nothing.
class CBGIDTextfileCreator : public CFileCreator {
public:
    ~CBGIDTextfileCreator() override;
    void Release() override;
    std::string uniqueFileName(boost::filesystem::path& folder, const std::string& format) override;
    std::string getUniqueFileNameFormat() override;
    bool createFile(const boost::filesystem::path& dst) override;

    std::string m_bgId;
};
