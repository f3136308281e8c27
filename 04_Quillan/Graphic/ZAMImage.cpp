/*
 * Places a picture on a page and reads, writes and paints it. The constructor works out the bounds
 * from the picture and page sizes, and draw scales the picture into whatever bounds the object has
 * by then. The picture itself is one optional value, which the constructor, setProperty and
 * setFilePath replace; the last two leave the bounds to others. Frame and stored base values come
 * from ZAMRectanglePath.
 */
#include "04_Quillan/Graphic/ZAMImage.h"

#include "04_Quillan/Graphic/ZAMGraphicArchiving.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/graphics/ContentArchiving.h"

#include <QPainter>

#include <cstdlib>

using platform::Rect;
using platform::Size;
using platform::Value;

ZAMImage::ZAMImage(std::optional<platform::Image> image, Size pageSize)
{
    const platform::Color black = platform::Color::colorWithCalibratedRed(0.0, 0.0, 0.0, 1.0);
    setStrokeColor(black);
    setFillColor(black);
    setStrokeWidth(1.0);
    if (!image)
        return;
    // Must come before calcDefaultSizePageSize, which reads the pixel aspect from m_contents
    // rather than from its arguments.
    m_contents = std::move(image);

    const double pageWidth = pageSize.width;
    const double pageHeight = pageSize.height;
    Size size = calcDefaultSizePageSize(m_contents->size(), pageSize);
    Rect bounds((pageWidth - size.width) / 2.0, (pageHeight - size.height) / 2.0, size.width, size.height);
    if (size.height > pageHeight || size.width > pageWidth) {
        // The smaller ratio wins so that both sides fit. A 1200 x 400 picture on a 600 x 800 page
        // gives rx 0.5 and ry 2, hence bounds (0, 300, 600, 200).
        const double rx = static_cast<float>(pageWidth / size.width);
        const double ry = static_cast<float>(pageHeight / size.height);
        if (ry >= rx)
            bounds = Rect(0.0, (pageHeight - size.height * rx) / 2.0, pageWidth, size.height * rx);
        else
            bounds = Rect((pageWidth - size.width * ry) / 2.0, 0.0, size.width * ry, pageHeight);
    }
    setBounds(bounds);
    setRotate(0.0);
}

void ZAMImage::copyInto(ZAMGraphic& copy) const
{
    ZAMRectanglePath::copyInto(copy);
    static_cast<ZAMImage&>(copy).m_contents = m_contents;
}

Size ZAMImage::calcDefaultSizePageSize(Size size, Size pageSize) const
{
    // A picture without pixels (or a page without height) has no aspect to follow: it keeps its
    // point size.
    if (!m_contents || m_contents->bitmap().isNull() || pageSize.height <= 0.0)
        return size;
    const double pixelsWide = m_contents->bitmap().width();
    const double pixelsHigh = m_contents->bitmap().height();
    // With 200 x 100 pixels, a point size of 50 x 50 and a 600 x 800 page, 0.75 is not above 2, so
    // the width stays and the result is 50 x 25.
    if (pageSize.width / pageSize.height > pixelsWide / pixelsHigh)
        return Size(pixelsWide / pixelsHigh * size.height, size.height);
    return Size(size.width, pixelsHigh / pixelsWide * size.width);
}

void ZAMImage::draw(QPainter& painter)
{
    if (!m_contents || !m_contents->isValid())
        return;
    painter.save();
    // Combined with the painter's present transform, not replacing it, so the caller's page
    // scaling still applies.
    painter.setWorldTransform(transform().toQTransform(), true);
    m_contents->drawInRect(painter, m_bounds, QPainter::CompositionMode_SourceOver, 1.0);
    painter.restore();
}

void ZAMImage::setProperty(const Value::Dictionary& property)
{
    if (const Value* content = ZAMGraphicArchiving::entry(property, ZAMImageProperty::content)) {
        const platform::Bytes* data = content->asData();
        // The outer optional stays empty when the value holds no bytes; the inner one is empty
        // when the archive itself says "no picture". Both end as no picture, while a missing entry
        // keeps the present one.
        std::optional<std::optional<platform::Image>> image;
        if (data)
            image = platform::KeyedUnarchiver::unarchivedObjectOfClass<std::optional<platform::Image>>(*data, nullptr);
        m_contents = image ? std::move(*image) : std::nullopt;
    }
    ZAMRectanglePath::setProperty(property);
}

Value::Dictionary ZAMImage::property() const
{
    Value::Dictionary property = ZAMRectanglePath::property();
    property[ZAMImageProperty::content] = Value(platform::KeyedArchiver::archivedDataWithRootObject(m_contents));
    return property;
}

void ZAMImage::setFilePath(const std::filesystem::path& path)
{
    std::filesystem::path standardised = path;
    const std::string text = path.string();
    if (!text.empty() && text.front() == '~' && (text.size() == 1 || text[1] == '/')) {
        // Only "~" alone or "~/..." is expanded; a path such as "~name/x" is used as it stands, as
        // is any path when HOME is not set.
        if (const char* home = std::getenv("HOME"))
            standardised = std::filesystem::path(home) / text.substr(text.size() == 1 ? 1 : 2);
    }
    m_contents = platform::Image::imageWithContentsOfFile(standardised.lexically_normal());
}

bool ZAMImage::isValidPastedGraphic()
{
    // The stroke of a picture is never drawn, so its width is not checked.
    return baseValuesAreValid(false);
}
