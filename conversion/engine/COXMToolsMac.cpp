#include "conversion/engine/COXMToolsMac.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include <QPainter>
#include <QPainterPath>

#include "base/ProcessorCount.h"

#include "conversion/engine/OXMBGPattern.h"
#include "conversion/engine/OXMPictureSupport.h"
#include "conversion/engine/OXMShapeDrawing.h"
#include "conversion/engine/OXMToolsMacObj.h"
#include "conversion/engine/OXMWrittenPictures.h"
#include "conversion/framework/OXMNumbers.h"

#include "platform/graphics/Image.h"

using platform::Image;
using platform::Rect;
using platform::Size;

namespace {

// The values of the keys, in order; none when one is missing.
std::optional<std::vector<std::string>> params(const OXMAttrMap& map, std::initializer_list<const char*> keys)
{
    std::vector<std::string> values;
    for (const char* key : keys) {
        const auto found = map.find(key);
        if (found == map.end()) {
            return std::nullopt;
        }
        values.push_back(found->second);
    }
    return values;
}

double number(const std::string& text)
{
    return OXMReadNumberLenient(text);
}

// "imageWidth" by "imageHeight" of a background's size map; none when a key is missing.
std::optional<Size> pageSizeOf(const OXMAttrMap& size)
{
    const auto values = params(size, {"imageWidth", "imageHeight"});
    if (!values) {
        return std::nullopt;
    }
    return Size(number((*values)[0]), number((*values)[1]));
}

bool writePNG(const Image& image, const boost::filesystem::path& file)
{
    return image.isValid() && image.saveAsQuickPNGFile(std::filesystem::path(file.string())) == 0;
}

bool writePNG(QImage bitmap, const boost::filesystem::path& file)
{
    return writePNG(Image(std::move(bitmap)), file);
}

std::optional<Image> readPicture(const boost::filesystem::path& file)
{
    if (file.empty()) {
        return std::nullopt;
    }
    return Image::imageWithContentsOfFile(std::filesystem::path(file.string()));
}

// Runs a background operation: any error answers false.
template <typename Body>
bool backgroundOperation(Body body)
{
    try {
        return body();
    } catch (const std::exception&) {
        return false;
    }
}

// The colour a page's background picture is drawn over: "bgColor" of the size map ("#RRGGBB"), else white.
QColor pageGroundColor(const OXMAttrMap& size)
{
    const auto color = size.find("bgColor");
    if (color != size.end()) {
        if (const std::optional<QColor> read = OXMShapeColor(color->second, "1")) {
            return *read;
        }
    }
    return Qt::white;
}

// A page of the size map's size (filled with the ground colour, else transparent) drawn by the function; none
// when a key is missing or the page cannot be made.
std::optional<QImage> drawnBackgroundPage(
    const OXMAttrMap& size, std::optional<QColor> ground, const std::function<void(QPainter&, Size)>& draw)
{
    const std::optional<Size> pageSize = pageSizeOf(size);
    if (!pageSize) {
        return std::nullopt;
    }
    QImage page = OXMNewBitmap(pageSize->width, pageSize->height);
    if (page.isNull()) {
        return std::nullopt;
    }
    if (ground) {
        page.fill(*ground);
    }
    {
        QPainter painter(&page);
        draw(painter, *pageSize);
    }
    if (ground && ground->alpha() == 255) {
        // Whatever was drawn over an opaque ground, every pixel is opaque: the page is written without alpha, a
        // quarter fewer bytes to compress.
        page.reinterpretAsFormat(QImage::Format_RGB32);
    }
    return page;
}

using PatternMaker = std::optional<Image> (*)(Size);

struct PatternKind {
    PatternMaker make;
    bool splitPerScreen;
};

std::optional<Image> whiteImageWithSize(Size size)
{
    return OXMBGPattern::colorImageWithSizeColor(size, OXMBGPattern::bgColorWhite());
}

const std::map<std::string, PatternKind>& patternKinds()
{
    static const std::map<std::string, PatternKind> kinds = {
        {"music-score", {&OXMBGPattern::musicPaperImageWithSize, true}},
        {"music-score-black", {&OXMBGPattern::musicPaperBlackImageWithSize, true}},
        {"music-score-darkgreen", {&OXMBGPattern::musicPaperGreenImageWithSize, true}},
        {"ruled-paper-white", {&OXMBGPattern::horizontalLineWhiteImageWithSize, true}},
        {"ruled-paper-black", {&OXMBGPattern::horizontalLineBlackImageWithSize, true}},
        {"ruled-paper-darkgreen", {&OXMBGPattern::horizontalLineGreenImageWithSize, true}},
        {"vline-paper-white", {&OXMBGPattern::verticalLineWhiteImageWithSize, true}},
        {"vline-paper-black", {&OXMBGPattern::verticalLineBlackImageWithSize, true}},
        {"vline-paper-darkgreen", {&OXMBGPattern::verticalLineGreenImageWithSize, true}},
        {"graph-paper-white", {&OXMBGPattern::crossWhiteImageWithSize, false}},
        {"graph-paper-black", {&OXMBGPattern::crossBlackImageWithSize, false}},
        {"graph-paper-darkgreen", {&OXMBGPattern::crossGreenImageWithSize, false}},
        {"squared-paper", {&OXMBGPattern::graphPaperImageWithSize, false}},
        {"squared-paper-black", {&OXMBGPattern::graphPaperBlackImageWithSize, false}},
        {"squared-paper-darkgreen", {&OXMBGPattern::graphPaperGreenImageWithSize, false}},
        {"white", {&whiteImageWithSize, false}},
    };
    return kinds;
}

} // namespace

COXMToolsMac::COXMToolsMac()
{
    platform::Image::makeCodecs();
}

std::string COXMToolsMac::getDate()
{
    return {};
}

std::size_t COXMToolsMac::concurrentFileCreations()
{
    return std::min(base::usableProcessorCount(), 4u);
}

void COXMToolsMac::setWrittenPictures(std::shared_ptr<OXMWrittenPictures> pictures)
{
    std::lock_guard lock(m_writtenPicturesMutex);
    m_writtenPictures = std::move(pictures);
}

bool COXMToolsMac::writeBackground(Image picture, const path& file)
{
    if (!writePNG(picture, file)) {
        return false;
    }
    if (std::optional<QImage> written = Image::bitmapAsReadFromQuickPNG(std::move(picture))) {
        keepBackground(std::move(*written), file);
    }
    return true;
}

void COXMToolsMac::keepBackground(QImage bitmap, const path& file)
{
    std::shared_ptr<OXMWrittenPictures> pictures;
    {
        std::lock_guard lock(m_writtenPicturesMutex);
        pictures = m_writtenPictures;
    }
    if (pictures) {
        pictures->keep(std::filesystem::path(file.string()), std::move(bitmap));
    }
}

bool COXMToolsMac::createPolygonImage(const path& file, const OXMAttrMap& params, OXMAttrMap& result)
{
    return createPolygonImageMain(file, params, result);
}

bool COXMToolsMac::createEllipseImage(const path& file, const OXMAttrMap& params)
{
    return createEllipseImageMain(file, params);
}

std::string COXMToolsMac::createBase64TextData(OXMTextRunList runs)
{
    return createBase64TextDataMain(std::move(runs));
}

OXMTextRunList COXMToolsMac::createTextSettingsListFromBase64TextData(const std::string& text)
{
    return createTextSettingsListFromBase64TextDataMain(text);
}

bool COXMToolsMac::createBGImage(const path& file, const OXMAttrMap& size, const OXMAttrMap& placement)
{
    return createBGImageMain(file, size, placement);
}

bool COXMToolsMac::createBGImage(const path& file, const OXMAttrMap& size, const OXMPathList& pictures)
{
    return createBGImageMain(file, size, pictures);
}

bool COXMToolsMac::createBGRepeatedImage(const path& file, const OXMAttrMap& size)
{
    return createBGRepeatedImageMain(file, size);
}

bool COXMToolsMac::createBGPatternImage(
    const path& file, const OXMAttrMap& size, std::int32_t count, const std::string& bgType)
{
    return createBGPatternImageMain(file, size, count, bgType);
}

bool COXMToolsMac::createPolygonImageMain(const path& file, const OXMAttrMap& map, OXMAttrMap& result)
{
    const auto values = params(map,
        {"points", "stroke", "stroke-opacity", "stroke-width", "stroke-dasharray", "stroke-linejoin", "fill",
            "fill-opacity"});
    if (!values) {
        return false;
    }
    const std::string& points = (*values)[0];
    OXMPolygonDrawing drawing {
        (*values)[1], (*values)[2], (*values)[3], (*values)[4], (*values)[5], (*values)[6], (*values)[7], {}};
    // An invisible polygon is measured as if it were opaque, then drawn transparent at the measured size.
    const double epsilon = 2.220446049250313e-16;
    const bool invisible =
        std::fabs(number(drawing.strokeOpacity)) < epsilon && std::fabs(number(drawing.fillOpacity)) < epsilon;
    if (invisible) {
        drawing.strokeOpacity = "1";
        drawing.fillOpacity = "1";
    }
    const Rect rect = OXMToolsMacObj::convertRectFromPoints(points);
    drawing.pointsList = OXMToolsMacObj::pointListFromString(points);

    const double pad = number(drawing.strokeWidth) * 10;
    const Size firstSize(rect.width() + pad, rect.height() + pad);
    std::optional<Image> first =
        OXMToolsMacObj::createDrawPolygonImageWithSizeDictionaryPathRect(firstSize, drawing, rect);
    if (!first && firstSize.width >= 1 && firstSize.height >= 1) {
        return false; // too large to draw
    }
    Rect trim;
    Image picture = OXMToolsMacObj::createTrimmingImageTrimRect(first.value_or(Image()), trim);
    if (invisible) {
        drawing.strokeOpacity = "0";
        drawing.fillOpacity = "0";
        std::optional<Image> clear = OXMToolsMacObj::createDrawPolygonImageWithSizeDictionaryPathRect(
            Size(trim.width(), trim.height()), drawing, rect);
        if (!clear) {
            return false;
        }
        picture = std::move(*clear);
    }
    result["x"] = OXMDecimalText(rect.minX() - pad / 2 + trim.minX());
    result["y"] = OXMDecimalText(rect.minY() - pad / 2 + trim.minY());
    result["width"] = OXMDecimalText(trim.width());
    result["height"] = OXMDecimalText(trim.height());
    return writePNG(picture, file);
}

bool COXMToolsMac::createEllipseImageMain(const path& file, const OXMAttrMap& map)
{
    const auto values = params(map,
        {"x", "y", "width", "height", "stroke", "stroke-opacity", "stroke-width", "stroke-dasharray", "fill",
            "fill-opacity"});
    if (!values) {
        return false;
    }
    const double width = number((*values)[2]);
    const double height = number((*values)[3]);
    const double strokeWidth = number((*values)[6]);
    QImage bitmap = OXMNewBitmap(width + 2 * strokeWidth, height + 2 * strokeWidth);
    if (bitmap.isNull()) {
        return false;
    }
    {
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::Antialiasing, true);
        OXMShapeStroke outline;
        outline.width = strokeWidth;
        outline.dashes = (*values)[7];
        outline.color = OXMShapeColor((*values)[4], (*values)[5]);
        QPainterPath outlinePath;
        outlinePath.addEllipse(QRectF(strokeWidth, strokeWidth, width, height));
        painter.strokePath(outlinePath, OXMShapePen(outline));

        if ((*values)[8] != "none") {
            // The fill meets the outline's inner edge; its own one-point outline closes the seam.
            QPainterPath fillPath;
            fillPath.addEllipse(
                QRectF(strokeWidth * 1.5, strokeWidth * 1.5, width - strokeWidth, height - strokeWidth));
            OXMShapeStroke seam;
            seam.width = 1;
            seam.color = outline.color;
            if (const std::optional<QColor> fillColor = OXMShapeColor((*values)[8], (*values)[9])) {
                painter.fillPath(fillPath, *fillColor);
                seam.color = fillColor;
            }
            painter.strokePath(fillPath, OXMShapePen(seam));
        }
    }
    return writePNG(std::move(bitmap), file);
}

bool COXMToolsMac::createBGImageMain(const path& file, const OXMAttrMap& size, const OXMAttrMap& placement)
{
    const auto box = params(placement, {"x", "y", "width", "height"});
    if (!box) {
        return false;
    }
    return backgroundOperation([&] {
        std::optional<Image> picture = readPicture(file);
        const Rect placed(number((*box)[0]), number((*box)[1]), number((*box)[2]), number((*box)[3]));
        const std::optional<Size> pageSize = pageSizeOf(size);
        if (picture && pageSize && OXMCoversPageAsIs(picture->bitmap(), *pageSize, placed)) {
            // The page's colour under an opaque picture that fills the page pixel for pixel changes nothing: a
            // PNG file is the page picture already, any other is written as it is, without a page to draw it into.
            if (OXMIsPNGFile(std::filesystem::path(file.string()))) {
                keepBackground(picture->takeBitmap(), file);
                return true;
            }
            return writeBackground(Image(picture->takeBitmap()), file);
        }
        std::optional<QImage> page = drawnBackgroundPage(size, pageGroundColor(size), [&](QPainter& painter, Size) {
            if (picture) {
                painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
                const QRectF source(0, 0, std::floor(picture->size().width), std::floor(picture->size().height));
                painter.drawImage(placed.toQRectF(), picture->bitmap(), source);
            }
        });
        // The source picture is let go before the page is written.
        picture.reset();
        return page && writeBackground(Image(std::move(*page)), file);
    });
}

bool COXMToolsMac::createBGImageMain(const path& file, const OXMAttrMap& size, const OXMPathList& pictures)
{
    return backgroundOperation([&] {
        std::optional<QImage> page = drawnBackgroundPage(size, std::nullopt, [&](QPainter& painter, Size pageSize) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            const double column = pictures.empty() ? 0 : pageSize.width / static_cast<double>(pictures.size());
            for (std::size_t i = 0; i < pictures.size(); ++i) {
                if (const std::optional<Image> picture = readPicture(pictures[i])) {
                    picture->drawInRect(painter, Rect(static_cast<double>(i) * column, 0, column, pageSize.height));
                }
            }
        });
        return page && writeBackground(Image(std::move(*page)), file);
    });
}

bool COXMToolsMac::createBGRepeatedImageMain(const path& file, const OXMAttrMap& size)
{
    return backgroundOperation([&] {
        std::optional<QImage> page;
        {
            const std::optional<Image> tile = readPicture(file);
            page = drawnBackgroundPage(size, pageGroundColor(size), [&](QPainter& painter, Size pageSize) {
                // A picture without pixels leaves the page in its colour.
                const int tileWidth = tile ? tile->bitmap().width() : 0;
                const int tileHeight = tile ? tile->bitmap().height() : 0;
                if (tileWidth <= 0 || tileHeight <= 0) {
                    return;
                }
                for (double y = 0; y < pageSize.height; y += tileHeight) {
                    for (double x = 0; x < pageSize.width; x += tileWidth) {
                        tile->drawInRect(painter, Rect(x, y, tileWidth, tileHeight));
                    }
                }
            });
        }
        return page && writeBackground(Image(std::move(*page)), file);
    });
}

bool COXMToolsMac::createBGPatternImageMain(
    const path& file, const OXMAttrMap& size, std::int32_t count, const std::string& bgType)
{
    return backgroundOperation([&] {
        const std::optional<Size> pageSize = pageSizeOf(size);
        const auto kind = patternKinds().find(bgType);
        if (!pageSize || kind == patternKinds().end()) {
            return false;
        }
        const double width = pageSize->width;
        const double height = pageSize->height;
        // A page spans at least one screen.
        const int screens = kind->second.splitPerScreen ? std::max(count, 1) : 1;
        const double tileWidth = width / screens;
        const std::optional<Image> pattern = kind->second.make(Size(tileWidth, height));
        if (!pattern) {
            return false;
        }
        if (screens == 1) {
            return writeBackground(pattern->resizeImagePixelsInRetina(), file);
        }
        QImage page = OXMNewBitmap(screens * tileWidth, height);
        if (page.isNull()) {
            return false;
        }
        {
            QPainter painter(&page);
            const QRectF source(0, 0, pattern->bitmap().width(), pattern->bitmap().height());
            for (int i = 0; i < screens; ++i) {
                painter.drawImage(QRectF(i * tileWidth, 0, tileWidth, height), pattern->bitmap(), source);
            }
        }
        return writeBackground(
            Image(std::move(page), Size(screens * tileWidth, height)).resizeImagePixelsInRetina(), file);
    });
}

std::string COXMToolsMac::createBase64TextDataMain(OXMTextRunList runs)
{
    return OXMBase64RichTextFromTextRuns(std::move(runs), m_rtfCodec);
}

OXMTextRunList COXMToolsMac::createTextSettingsListFromBase64TextDataMain(const std::string& text)
{
    return OXMTextRunsFromBase64RichText(text, m_rtfCodec);
}
