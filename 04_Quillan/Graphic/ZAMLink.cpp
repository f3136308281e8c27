/*
 * Stores the two paths of a linked file and draws the object as a placeholder. Each override calls
 * the ZAMText version and adds its own part: the placeholder over the text's drawing, the paths
 * beside the text's entries. Drawing uses neither path; the picture comes from the library's
 * resources, registered on first request.
 */
#include "04_Quillan/Graphic/ZAMLink.h"

#include "04_Quillan/Graphic/ZAMGraphicArchiving.h"
#include "04_Quillan/Graphic/ZAMGraphicImages.h"

#include <QPainter>

#include <mutex>

using platform::Rect;
using platform::Value;

// Resources of a static library must be registered by hand before first use; the macro
// declares its function in the enclosing namespace, so this stays at global scope.
static void initialiseObjectResources()
{
    Q_INIT_RESOURCE(ZAMGraphicObjectResources);
}

namespace {

const char* const kNotSupportedImage = "Graphic_NotSupported.png";

// The rectangle of the picture's aspect fitted into the box and centred in the direction that
// has room to spare.
QRectF fittedRect(const QSizeF& picture, const QRectF& box)
{
    // An empty height or width would divide by zero below; the empty result makes draw skip the
    // picture.
    if (picture.isEmpty() || box.isEmpty())
        return QRectF();
    // A 200 x 100 picture in a 100 x 100 box has ratio 2 against 1, so it gets the full width,
    // height 50 and a top gap of 25.
    if (picture.width() / picture.height() > box.width() / box.height()) {
        const double height = box.width() * picture.height() / picture.width();
        return QRectF(box.x(), box.y() + (box.height() - height) / 2.0, box.width(), height);
    }
    const double width = box.height() * picture.width() / picture.height();
    return QRectF(box.x() + (box.width() - width) / 2.0, box.y(), width, box.height());
}

} // namespace

QImage ZAMLink::placeholderImage()
{
    static std::once_flag resourcesOnce;
    std::call_once(resourcesOnce, initialiseObjectResources);
    return ZAMGraphicImageNamed(kNotSupportedImage);
}

void ZAMLink::copyInto(ZAMGraphic& copy) const
{
    ZAMText::copyInto(copy);
    // The cast is unchecked: the copy must be a ZAMLink, as newInstance makes.
    auto& link = static_cast<ZAMLink&>(copy);
    link.m_linkPath = m_linkPath;
    link.m_imagePath = m_imagePath;
}

void ZAMLink::draw(QPainter& painter)
{
    ZAMText::draw(painter);

    // ZAMText::draw has restored the painter, so the object's transform is applied again.
    painter.save();
    painter.setWorldTransform(transform().toQTransform(), true);
    const QRectF box = sizesRaisedToOne(m_bounds).toQRectF();
    QPen frame(platform::Color::colorWithCalibratedWhite(2.0 / 3.0, 1.0).toQColor(), 1.0);
    frame.setJoinStyle(Qt::MiterJoin);
    painter.setPen(frame);
    painter.setBrush(Qt::white);
    painter.drawRect(box);

    const QImage picture = placeholderImage();
    if (!picture.isNull()) {
        // The inset by 1 keeps the picture off the frame; a box of width or height 2 or less has
        // no room and stays plain.
        const QRectF target = fittedRect(QSizeF(picture.size()), box.adjusted(1.0, 1.0, -1.0, -1.0));
        if (!target.isEmpty()) {
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.setOpacity(1.0);
            painter.drawImage(target, picture);
        }
    }
    painter.restore();
}

void ZAMLink::setProperty(const Value::Dictionary& property)
{
    // A missing entry leaves the path as it was.
    if (const std::string* path = ZAMGraphicArchiving::stringEntry(property, ZAMLinkProperty::linkPath))
        m_linkPath = *path;
    if (const std::string* path = ZAMGraphicArchiving::stringEntry(property, ZAMLinkProperty::imagePath))
        m_imagePath = *path;
    ZAMText::setProperty(property);
}

Value::Dictionary ZAMLink::property() const
{
    Value::Dictionary property = ZAMText::property();
    if (m_linkPath)
        property[ZAMLinkProperty::linkPath] = Value(*m_linkPath);
    if (m_imagePath)
        property[ZAMLinkProperty::imagePath] = Value(*m_imagePath);
    return property;
}

bool ZAMLink::isValidPastedGraphic()
{
    return ZAMText::isValidPastedGraphic() && m_bounds.width() > 0.0 && m_bounds.height() > 0.0;
}
