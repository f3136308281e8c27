#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "conversion/engine/COXMTools.h"
#include "conversion/engine/OXMRichText.h"

class OXMWrittenPictures;
class QImage;
namespace platform {
class Image;
}

// The platform implementation of the tools object: shape pictures, page background pictures and rich text
// drawn with the platform graphics layer (QImage and QPainter, usable on the conversion threads). Every
// picture is written as a PNG file built for speed (Image::saveAsQuickPNGFile), one pixel per point,
// atomically; an operation whose picture could not be written answers false.
class COXMToolsMac : public COXMTools {
public:
    // Made on the thread that installs it, which makes the picture codecs there: the conversions read
    // pictures on a thread of their own (see platform::Image::makeCodecs).
    COXMToolsMac();
    std::string getDate() override;
    // The drawing operations touch only their own pictures, so the file creators of a conversion make their
    // files side by side: one a processor the process may use, at most four, since a page background holds its
    // source and its page picture (tens of MiB for a large page) while it is made.
    std::size_t concurrentFileCreations() override;
    // Where the page background pictures written from now on are kept for the reader of the native folder;
    // none (the default) keeps nothing.
    void setWrittenPictures(std::shared_ptr<OXMWrittenPictures> pictures);

    bool createPolygonImage(const path& file, const OXMAttrMap& params, OXMAttrMap& result) override;
    bool createEllipseImage(const path& file, const OXMAttrMap& params) override;
    std::string createBase64TextData(OXMTextRunList runs) override;
    OXMTextRunList createTextSettingsListFromBase64TextData(const std::string& text) override;
    bool createBGImage(const path& file, const OXMAttrMap& size, const OXMAttrMap& placement) override;
    bool createBGImage(const path& file, const OXMAttrMap& size, const OXMPathList& pictures) override;
    bool createBGRepeatedImage(const path& file, const OXMAttrMap& size) override;
    bool createBGPatternImage(
        const path& file, const OXMAttrMap& size, std::int32_t count, const std::string& bgType) override;

    // A polygon ("points", "stroke", "stroke-opacity", "stroke-width", "stroke-dasharray", "stroke-linejoin",
    // "fill", "fill-opacity") cut down to its visible pixels; result receives the picture's "x", "y",
    // "width" and "height" in page coordinates.
    virtual bool createPolygonImageMain(const path& file, const OXMAttrMap& params, OXMAttrMap& result);
    // An ellipse of "width" by "height" with its outline ("stroke", "stroke-opacity", "stroke-width",
    // "stroke-dasharray") and fill ("fill", "fill-opacity"); "x" and "y" must be given but do not matter.
    virtual bool createEllipseImageMain(const path& file, const OXMAttrMap& params);
    // Text runs as Base64 RTF, and back.
    virtual std::string createBase64TextDataMain(OXMTextRunList runs);
    virtual OXMTextRunList createTextSettingsListFromBase64TextDataMain(const std::string& text);
    // The picture stored at the file placed into the rectangle ("x", "y", "width", "height") on a page of
    // "imageWidth" by "imageHeight" in the colour "bgColor" ("#RRGGBB"; white without one); written over the
    // file.
    virtual bool createBGImageMain(const path& file, const OXMAttrMap& size, const OXMAttrMap& placement);
    // The pictures side by side in equal columns of a page of "imageWidth" by "imageHeight".
    virtual bool createBGImageMain(const path& file, const OXMAttrMap& size, const OXMPathList& pictures);
    // The picture stored at the file repeated as tiles of its pixel size over a page in the colour "bgColor"
    // (white without one); written over the file. A picture that cannot be read leaves the page in that colour.
    virtual bool createBGRepeatedImageMain(const path& file, const OXMAttrMap& size);
    // The generated pattern of the background type; ruled, vertical-line and music paper are drawn once
    // per screen (count of at least 1) and put side by side.
    virtual bool createBGPatternImageMain(
        const path& file, const OXMAttrMap& size, std::int32_t count, const std::string& bgType);

private:
    // Writes a page background picture and keeps it where setWrittenPictures said.
    bool writeBackground(platform::Image picture, const path& file);
    // Keeps the bitmap as what the reader gets from the page background file, where setWrittenPictures said.
    void keepBackground(QImage bitmap, const path& file);

    OXMRTFCodec m_rtfCodec = OXMPlatformRTFCodec();
    std::mutex m_writtenPicturesMutex;
    std::shared_ptr<OXMWrittenPictures> m_writtenPictures;
};
