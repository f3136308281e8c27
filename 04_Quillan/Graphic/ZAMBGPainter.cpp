/*
 * Paints a page background from a type number, an optional colour and a list of pictures. Setting
 * a type without pictures fetches its list through createBackgroundImagesWithType, which asks the
 * shared cache for every type but 0 and hands it makeImageList as the maker. drawRect then clears
 * the rectangle and chooses between a plain fill and drawImage. Page size and page type are asked
 * of the owner at each use, so the owner has to be set before pictures are generated. Lists are
 * constant once made: a change replaces the list and leaves other holders of the old one
 * untouched.
 */
#include "04_Quillan/Graphic/ZAMBGPainter.h"

#include "04_Quillan/Graphic/ZAMBGPattern.h"

#include <QPainter>

#include <cmath>

using platform::Color;
using platform::Image;
using platform::Rect;
using platform::Size;

namespace {

Color transparentWhite()
{
    return Color::colorWithCalibratedRed(1.0, 1.0, 1.0, 0.0);
}

// The patterns that are as wide as the whole page and are cut into halves on two-screen pages.
bool isFullWidthPattern(int type)
{
    return (type >= 4 && type <= 6) || (type >= 13 && type <= 18);
}

} // namespace

ZAMBGPainter::ZAMBGPainter(ZAMBGPainterOwner* owner) : m_ownerPage(owner)
{
}

ZAMBGPainter ZAMBGPainter::copy() const
{
    // The copy has no owner, so until setOwner is called it sees a page size of (0, 0) and counts
    // as single-screen.
    ZAMBGPainter painter;
    painter.m_BGType = m_BGType;
    if (m_BGImages)
        painter.m_BGImages = std::make_shared<const ZAMBGImageList>(*m_BGImages);
    painter.m_BGColor = m_BGColor;
    return painter;
}

Size ZAMBGPainter::pageSize() const
{
    return m_ownerPage ? m_ownerPage->documentPageSize() : Size();
}

bool ZAMBGPainter::isMultiPageDocument() const
{
    return m_ownerPage && m_ownerPage->documentPageType() == 1;
}

void ZAMBGPainter::fillSolidColor(QPainter& painter, const Rect& rect) const
{
    painter.save();
    // Source mode overwrites alpha as well, so a transparent colour leaves the rectangle clear
    // instead of showing what was painted there before.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect.toQRectF(), getBackgroundColor().toQColor());
    painter.restore();
}

void ZAMBGPainter::drawImage(QPainter& painter, const Rect& rect) const
{
    // The pictures are drawn in a y-down space, as the views are, so they stand upright without
    // mirroring.
    std::optional<Image> white;
    // Made only when there are no pictures to draw, and kept so that both halves of a two-screen
    // page can use the same one.
    auto whitePicture = [&]() -> const std::optional<Image>& {
        if (!white)
            white = ZAMBGPattern(pageSize(), isMultiPageDocument())
                        .colorImage(Color::colorWithCalibratedRed(1.0, 1.0, 1.0, 1.0));
        return white;
    };
    auto draw = [&](const Image& image, const Rect& target) {
        // A picture drawn at another size than its own is scaled smoothly first: sampled straight,
        // its one-pixel lines are kept or dropped unevenly, which reads as a second pattern at
        // another scale.
        const QTransform& transform = painter.worldTransform();
        // The size is measured after the painter's transform: a target of 100 x 50 under a scale
        // of 2 asks for a picture of 200 x 100.
        const QRectF device = transform.mapRect(target.toQRectF());
        const QSize size(static_cast<int>(std::lround(device.width())), static_cast<int>(std::lround(device.height())));
        // Under a rotation the mapped rectangle is only a bounding box and not the picture's size,
        // so the picture is drawn directly. The same goes for a size that rounds to zero or
        // already matches the bitmap.
        if (size.isEmpty() || size == image.bitmap().size() || transform.isRotating()) {
            image.drawInRect(painter, target, QPainter::CompositionMode_Source, 1.0);
            return;
        }
        const QImage scaled = ZAMBGPictureCache::sharedCache().scaledPicture(image.bitmap(), size);
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target.toQRectF(), scaled);
        painter.restore();
    };
    const bool hasImages = m_BGImages && !m_BGImages->empty();

    painter.save();
    if (isMultiPageDocument()) {
        // Rounded down so that both halves are equally wide: a width of 1025 gives two of 512, and
        // the last column keeps what drawRect left there.
        const double half = std::floor(rect.width() / 2.0);
        for (std::size_t i = 0; i < 2; ++i) {
            const Rect target(rect.minX() + static_cast<double>(i) * half, rect.minY(), half, rect.height());
            // A list of one picture shows it in both halves. Types 7 to 12 rely on this, since
            // makeImageList does not cut them.
            if (hasImages)
                draw(i < m_BGImages->size() ? (*m_BGImages)[i] : m_BGImages->front(), target);
            else if (whitePicture())
                draw(*whitePicture(), target);
        }
    } else if (hasImages) {
        draw(m_BGImages->front(), rect);
    } else if (whitePicture()) {
        draw(*whitePicture(), rect);
    }
    painter.restore();
}

void ZAMBGPainter::releasePatternImage()
{
    if (!m_BGImages || m_BGImages->empty())
        return;
    // Types above the generated ones keep their pictures, because backgroundImageWithType could
    // not make them again. The list is dropped before the sweep, so that a cache slot held by this
    // painter alone counts as free.
    if (m_BGType <= kLastGeneratedType)
        m_BGImages.reset();
    ZAMBGPictureCache::sharedCache().sweep();
}

void ZAMBGPainter::retainPatternImage()
{
    // Type 0 paints its own colour and keeps no generated list.
    if (m_BGType >= ZAMBGPictureCache::kFirstCachedType && m_BGType <= kLastGeneratedType)
        m_BGImages = createBackgroundImagesWithType(m_BGType);
}

void ZAMBGPainter::setBackgroundImage(int type, const std::optional<Image>& image)
{
    std::optional<std::vector<Image>> images;
    if (image)
        images = std::vector<Image> {*image};
    setBackgroundImages(type, images);
}

void ZAMBGPainter::setBackgroundImages(int type, const std::optional<std::vector<Image>>& images)
{
    if (!images && type == m_BGType)
        return;
    // Types 1 to 3 end up without a list when no pictures are given, which is enough because
    // drawRect fills them with their plain colour.
    m_BGImages.reset();
    m_BGType = type;
    if (images)
        m_BGImages = std::make_shared<const ZAMBGImageList>(*images);
    else if (type >= 4)
        m_BGImages = createBackgroundImagesWithType(type);
}

void ZAMBGPainter::setBackgroundColor(const std::optional<Color>& color)
{
    m_BGType = 0;
    if (color)
        m_BGColor = color;
}

std::optional<Image> ZAMBGPainter::backgroundImage() const
{
    if (!m_BGImages || m_BGImages->empty())
        return std::nullopt;
    return m_BGImages->front();
}

std::optional<Image> ZAMBGPainter::backgroundImageWithType(int type) const
{
    // Built for the whole page, both screens included; cutting into halves is left to
    // makeImageList.
    const ZAMBGPattern pattern(pageSize(), isMultiPageDocument());
    switch (type) {
    case 0:
    case 1:
    case 2:
    case 3: return pattern.colorImage(colorForType(type));
    case 4: return pattern.graphPaperImage();
    case 5: return pattern.graphPaperBlackImage();
    case 6: return pattern.graphPaperGreenImage();
    case 7: return pattern.musicPaperImage();
    case 8: return pattern.musicPaperBlackImage();
    case 9: return pattern.musicPaperGreenImage();
    case 10: return pattern.horizontalLineWhiteImage();
    case 11: return pattern.horizontalLineBlackImage();
    case 12: return pattern.horizontalLineGreenImage();
    case 13: return pattern.verticalLineWhiteImage();
    case 14: return pattern.verticalLineBlackImage();
    case 15: return pattern.verticalLineGreenImage();
    case 16: return pattern.crossWhiteImage();
    case 17: return pattern.crossBlackImage();
    case 18: return pattern.crossGreenImage();
    default: return std::nullopt;
    }
}

ZAMBGImageListRef ZAMBGPainter::makeImageList(int type) const
{
    const std::optional<Image> picture = backgroundImageWithType(type);
    if (!picture)
        return nullptr;
    if (!isMultiPageDocument() || !isFullWidthPattern(type))
        return std::make_shared<const ZAMBGImageList>(ZAMBGImageList {*picture});
    // A full-width pattern on a two-screen page: its left half, then its right half.
    const int half = static_cast<int>(std::floor(pageSize().width / 2.0));
    // A page narrower than 2, such as the (0, 0) of a missing document, has no half to cut, so
    // there is no list.
    if (half < 1)
        return nullptr;
    ZAMBGImageList halves;
    // On a page 2048 wide, the copies start at pixels 0 and 1024 and are 1024 wide each.
    for (int n = 0; n < 2; ++n)
        halves.emplace_back(
            picture->bitmap().copy(n * half, 0, half, picture->bitmap().height()), Size(half, picture->size().height));
    return std::make_shared<const ZAMBGImageList>(std::move(halves));
}

ZAMBGImageListRef ZAMBGPainter::createBackgroundImagesWithType(int type) const
{
    if (type == 0)
        return makeImageList(0); // the page's own colour, never shared
    // The maker refers to this painter and to the local type, so it may run only during this call.
    // What it makes has the size and page type of the painter that asked.
    return ZAMBGPictureCache::sharedCache().listForType(type, [&] { return makeImageList(type); });
}

void ZAMBGPainter::drawRect(QPainter& painter, const Rect& rect) const
{
    painter.save();
    // In the default blending mode a transparent fill would change nothing; Source mode really
    // erases the old pixels.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect.toQRectF(), Qt::transparent);
    painter.restore();

    if (m_BGType == 0 && !m_BGColor)
        return; // the page stays clear over whatever lies behind it
    // The plain types return before the pictures are looked at, so a list that retainPatternImage
    // fetched for them is not drawn.
    if (m_BGType >= 1 && m_BGType <= 3) {
        fillSolidColor(painter, rect);
        return;
    }
    if (m_BGImages)
        drawImage(painter, rect);
    else if (m_BGColor)
        fillSolidColor(painter, rect);
}

Color ZAMBGPainter::colorForType(int type) const
{
    switch (type) {
    case 0: return m_BGColor.value_or(transparentWhite());
    case 1: return Color::colorWithCalibratedRed(1.0, 1.0, 1.0, 1.0);
    case 2: return Color::colorWithCalibratedRed(0.0, 0.0, 0.0, 1.0);
    case 3: return Color::colorWithCalibratedRed(5.0 / 255.0, 48.0 / 255.0, 0.0, 1.0);
    default: return transparentWhite();
    }
}

Color ZAMBGPainter::getBackgroundColor() const
{
    return colorForType(m_BGType);
}
