#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "conversion/framework/CFileCreator.h"
#include "conversion/framework/OXMTypes.h"

// Page background pictures. The page picture's size comes from "imageWidth" and "imageHeight" of m_params;
// source pictures are references relative to the conversion's source folder.

// A source picture repeated as tiles over a white page ("bgImage_<n>.png"); records "bg-image"
// (./images/<name>).
class CBGRepeatedImageCreator : public CFileCreator {
public:
    ~CBGRepeatedImageCreator() override;
    void Release() override;
    std::string getUniqueFileNameFormat() override;
    bool setup(const boost::filesystem::path& src, const boost::filesystem::path& dst) override;
    bool createFile(const boost::filesystem::path& dst) override;

    std::string m_srcImage;
    OXMAttrMap m_params;
};

// A source picture placed in the rectangle of m_imageParams ("x", "y", "width", "height") on a white page
// ("bgImage_<n>.png"); records "bg-image" (./images/<name>).
class CBGFixedImageCreator : public CFileCreator {
public:
    ~CBGFixedImageCreator() override;
    void Release() override;
    std::string getUniqueFileNameFormat() override;
    bool setup(const boost::filesystem::path& src, const boost::filesystem::path& dst) override;
    bool createFile(const boost::filesystem::path& dst) override;

    std::string m_srcImage;
    OXMAttrMap m_params;
    OXMAttrMap m_imageParams;
};

// Several source pictures side by side in equal columns, named after m_fileName; records "xlink:href"
// (images/<name>).
class CBGLineupImagesCreator : public CFileCreator {
public:
    ~CBGLineupImagesCreator() override;
    void Release() override;
    std::string uniqueFileName(boost::filesystem::path& folder, const std::string& format) override;
    std::string getUniqueFileNameFormat() override;
    bool setup(const boost::filesystem::path& src, const boost::filesystem::path& dst) override;
    bool createFile(const boost::filesystem::path& dst) override;

    std::string m_fileName;
    OXMAttrMap m_params;
    std::vector<boost::filesystem::path> m_srcImages;
    // The source pictures as full paths, filled by setup.
    std::vector<boost::filesystem::path> m_srcImagePaths;
};

// A generated pattern (ruled, squared, music paper, plain white) selected by m_bgType for a page of
// m_screenCount screens, named after m_fileName; records "xlink:href" (images/<name>).
class CBGPatternImageCreator : public CFileCreator {
public:
    ~CBGPatternImageCreator() override;
    void Release() override;
    std::string uniqueFileName(boost::filesystem::path& folder, const std::string& format) override;
    std::string getUniqueFileNameFormat() override;
    bool createFile(const boost::filesystem::path& dst) override;

    std::string m_fileName;
    OXMAttrMap m_params;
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
