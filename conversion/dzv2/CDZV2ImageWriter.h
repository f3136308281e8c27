#pragma once

#include <cstdint>
#include <string>

#include "conversion/dzv2/CDZV2ShapeWriter.h"

// At most this many pictures, and this many pixels, are written per page; at most this many pixels per
// document. Later pictures are left out of the package.
inline constexpr std::int32_t kDZV2MaxPicturesPerPage = 20;
inline constexpr std::uint64_t kDZV2MaxPagePixels = 4147200;
inline constexpr std::uint64_t kDZV2MaxDocumentPixels = 82944000;

// Writer of a native picture as an SVG "image" at its own pixel size, scaled and placed by its transform.
// The picture file travels flat into the package under a bare name that no earlier picture of the document
// uses; pictures beyond the page and document limits, and pictures whose size cannot be read, are left out.
class CDZV2ImageWriter : public CDZV2ShapeWriter {
public:
    CDZV2ImageWriter() = default;
    ~CDZV2ImageWriter() override;

    bool convertFromNative() override;
    bool generate() override;
    bool updateTransform(const std::string& groupTransform, OXMAttrMap& groupCentre) override;
    OXMAttrMap getShapeRect() override;

    // Splits "graphicimage_12.png" into "graphicimage_" and "12" (the digits run to the first "." after the
    // first digit); false when the name holds no digit.
    static bool splitImagePath(std::string fileName, std::string& prefix, std::string& digits);

    bool isCopied = false;
    std::uint32_t pixelWidth = 0;
    std::uint32_t pixelHeight = 0;
    std::string rectX;
    std::string rectY;

private:
    struct Placement {
        std::string x;
        std::string y;
        std::string transform;
    };
    // Position texts and transform of the picture drawn in the box: at its pixel size about its own
    // centre, or scaled about its middle and moved to the box's centre.
    Placement place(
        const std::string& rotation, const OXMNumberMap& box, const std::string& x, const std::string& y) const;
    // Position, pixel size and transform into the attribute map.
    void store(const Placement& placement);
};
