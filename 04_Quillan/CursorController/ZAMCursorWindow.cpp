/*
 * Shows one cursor picture at a time in a window of its own and keeps the picture's hot spot on a
 * given point. The changeTo methods for visible shapes get a picture, either by name or painted
 * here to the pen's width, pass it through setCursorImage, which sets frame, picture and hot spot,
 * and then record the shape code. Setting a picture parks the window away from the pointer, so
 * moveCursorTo has to follow. Only unhide orders the window to the front; changing the shape does
 * not.
 */
#include "04_Quillan/CursorController/ZAMCursorWindow.h"

#include "04_Quillan/CursorController/ZAMCursorPictures.h"

#include "platform/ui/QtWindowSystem.h"
#include "platform/ui/WindowSystem.h"

#include <QBitmap>
#include <QPainter>
#include <QRegion>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>

using platform::Color;
using platform::Point;
using platform::Rect;

// The picture of the cursor, filling the window (Qt backend).
class ZAMCursorWindow::ImageView : public QWidget {
public:
    void setImage(const platform::Image& image)
    {
        // The mask is renewed with the picture; one left from the previous shape would clip the
        // new one.
        m_image = image;
        setMask(shapeOf(image));
        update();
    }

    // Every point the picture covers at all. Without a compositing manager the X server drops the
    // window's alpha and shows the clear parts black; the shape keeps them out of the window.
    static QRegion shapeOf(const platform::Image& image)
    {
        if (!image.isValid())
            return QRegion();
        // Rounding up keeps a fractional edge inside the shape: a side of 26.5 gives a mask 27
        // wide.
        const QSize size(
            static_cast<int>(std::ceil(image.size().width)), static_cast<int>(std::ceil(image.size().height)));
        // The mask counts in widget coordinates, so the bitmap is first brought to the picture's
        // size in points. The 32-bit format lets the loop below read each line as QRgb values.
        QImage covered = image.bitmap()
                             .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_ARGB32);
        // The alpha mask has one bit per pixel, so faint pixels, such as the touch mark's disc
        // with alpha 110, could drop out. Raising every nonzero alpha to full keeps them in.
        for (int y = 0; y < covered.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(covered.scanLine(y));
            for (int x = 0; x < covered.width(); ++x)
                line[x] = qAlpha(line[x]) > 0 ? 0xff000000u : 0u;
        }
        return QRegion(QBitmap::fromImage(covered.createAlphaMask()));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Source mode replaces pixels instead of blending. Blending a transparent fill would
        // change nothing and leave the previous picture showing.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        if (m_image.isValid())
            painter.drawImage(QRectF(rect()), m_image.bitmap());
    }

private:
    platform::Image m_image;
};

namespace {

// A clear picture of side `side` points and a painter on it whose coordinates have their origin at
// the lower-left corner, y up, as the cursor shapes are given.
struct CursorCanvas {
    // The pixel count is rounded up while the side keeps its fraction, which finish() gives as the
    // picture's size: a side of 26.5 is painted on 27 pixels.
    explicit CursorCanvas(double side)
        : image(static_cast<int>(std::ceil(side)), static_cast<int>(std::ceil(side)),
              QImage::Format_ARGB32_Premultiplied),
          side(side)
    {
        image.fill(Qt::transparent);
        painter.begin(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The shift must come before the flip. Together they send (x, y) to (x, height - y), so y
        // = 0 lies on the bottom edge.
        painter.translate(0, image.height());
        painter.scale(1, -1);
    }
    void outline(const Rect& circle, const QColor& color, std::optional<double> dashPhase = std::nullopt)
    {
        QPen pen(color, 1.0);
        if (dashPhase) {
            // Qt measures dashes and their offset in pen widths; at width 1 they are 2 units drawn
            // and 2 left out.
            pen.setDashPattern({2.0, 2.0});
            pen.setDashOffset(*dashPhase);
        }
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle.toQRectF());
    }
    platform::Image finish()
    {
        painter.end();
        return platform::Image(image, platform::Size(side, side));
    }
    QImage image;
    double side;
    QPainter painter;
};

Point centreOf(const platform::Image& image)
{
    return Point(image.size().width / 2, image.size().height / 2);
}

} // namespace

ZAMCursorWindow::ZAMCursorWindow()
{
    // The frame starts empty; the first picture gives the window its size.
    auto description = platform::WindowDescription::make({"ZAMCursorWindow"}, Rect(), kLevel);
    description.role = platform::WindowRole::Cursor;
    description.title = kTitle;
    description.clear = true;
    description.ignoresMouseEvents = true;
    description.bypassesWindowManager = true;
    description.joinsAllSpaces = true;
    description.canBecomeKey = false;
    auto& system = platform::WindowSystem::shared();
    // Only the Qt window system can host the view. With another one m_imageView stays null and the
    // picture is merely kept in m_image.
    if (auto* qt = dynamic_cast<platform::QtWindowSystem*>(&system)) {
        auto view = std::make_unique<ImageView>();
        // The plain pointer is taken before ownership of the view moves to the call that creates
        // the window.
        m_imageView = view.get();
        m_window = qt->createWindowWithWidget(std::move(description), std::move(view));
    } else {
        m_window = system.createWindow(std::move(description));
    }
    // This comes last because it needs the window. The touch flag is still false here, and setting
    // it later shows only at the next change to the arrow.
    changeToArrowCursor();
}

ZAMCursorWindow::~ZAMCursorWindow()
{
    // The window is held by a shared pointer, so letting go of it here need not take it off the
    // screen.
    m_window->orderOut();
}

void ZAMCursorWindow::setCursorImage(const std::optional<platform::Image>& picture, Point hotSpot)
{
    // Reset before the check, so that a missing or invalid picture leaves no old hot spot behind.
    m_hotSpotOffset = Point();
    if (!picture || !picture->isValid())
        return;
    const platform::Size size = picture->size();
    // Parks the window below and left of the origin: a 24 x 32 picture covers (-24, -32) to (0,
    // 0), outside the first screen, until moveCursorTo places it.
    m_window->setFrame(Rect(-size.width, -size.height, size.width, size.height));
    m_image = *picture;
    if (m_imageView)
        m_imageView->setImage(m_image);
    m_hotSpotOffset = hotSpot;
}

// Point and hot spot both count y upwards, so a plain subtraction gives the lower-left corner: the
// arrow's (10, 22) put on (100, 200) sets the origin to (90, 178).
void ZAMCursorWindow::moveCursorTo(Point point)
{
    m_window->setFrameOrigin(Point(point.x - m_hotSpotOffset.x, point.y - m_hotSpotOffset.y));
}

// Leaves the shape code alone, unlike changeToHiddenCursor, so cursorShape() still tells what
// unhide will bring back.
void ZAMCursorWindow::hide()
{
    m_window->orderOut();
}

void ZAMCursorWindow::unhide()
{
    m_window->orderFrontRegardless();
}

void ZAMCursorWindow::showNamedPicture(const std::string& name, std::optional<Point> hotSpot)
{
    const std::optional<platform::Image> picture = cursorPictureNamed(name);
    // An unknown name keeps the last loaded name, in step with setCursorImage, which then keeps
    // the old picture.
    if (picture)
        m_imageName = name;
    setCursorImage(picture, hotSpot ? *hotSpot : (picture ? centreOf(*picture) : Point()));
}

// The touch mark and the arrow share one shape code; only isTouch() tells them apart. The mark
// takes its centre as hot spot, the arrow its tip.
void ZAMCursorWindow::changeToArrowCursor()
{
    if (m_isTouch)
        showNamedPicture("Cursor_Touch.png");
    else
        showNamedPicture("Cursor_Arrow.png", Point(10, 22));
    m_cursorShape = kShapeArrow;
}

void ZAMCursorWindow::changeToTextCursor()
{
    showNamedPicture("Cursor_Text.png");
    m_cursorShape = kShapeText;
}

void ZAMCursorWindow::changeToOpenHandCursor()
{
    showNamedPicture(kCursorOpenHandPictureName);
    m_cursorShape = kShapeOpenHand;
}

// Both hands are 24 x 24 with the hot spot at (12, 12), so closing the hand does not shift it
// against the pointer.
void ZAMCursorWindow::changeToClosedHandCursor()
{
    showNamedPicture(kCursorClosedHandPictureName);
    m_cursorShape = kShapeClosedHand;
}

void ZAMCursorWindow::changeToMagnifierCursor()
{
    showNamedPicture("Cursor_Magnifier.png");
    m_cursorShape = kShapeMagnifier;
}

// Picture, hot spot and frame stay as they are. A later unhide shows the window again but leaves
// the code at kShapeHidden.
void ZAMCursorWindow::changeToHiddenCursor()
{
    m_window->orderOut();
    m_cursorShape = kShapeHidden;
}

// Paints a dot of the pen's width inside two guide rings that never get smaller than 15. The side
// equals max(15, s) + 6 in both cases, which keeps everything concentric: for s = 5 the side is
// 21, the inset 8 and the dot spans 8 to 13; for s = 20 they are 26, 3 and 3 to 23.
platform::Image ZAMCursorWindow::penCursorImage(double s, const std::optional<Color>& color)
{
    const Color grey = Color::colorWithCalibratedRed(128.0 / 255, 128.0 / 255, 128.0 / 255, 205.0 / 255);
    // Without a colour the dot and the outer ring are painted transparent and leave no trace; only
    // the grey rings remain.
    const QColor ink = color ? color->toQColor() : QColor(Qt::transparent);
    const double a = s < 15 ? 21 : s + 6;
    CursorCanvas canvas(a);
    const double inset = (a - s) / 2;
    canvas.painter.setPen(QPen(ink, 1.0));
    canvas.painter.setBrush(ink);
    canvas.painter.drawEllipse(Rect(inset, inset, s, s).toQRectF());
    // A small dot lies well inside the guide rings, so it gets a grey ring of its own. From 15 up,
    // the inner guide ring already runs along the dot's edge.
    if (s < 15)
        canvas.outline(Rect(inset - 1, inset - 1, s + 2, s + 2), grey.toQColor());
    const double m = std::max(15.0, s);
    canvas.outline(Rect(2, 2, m + 2, m + 2), ink);
    canvas.outline(Rect(3, 3, m, m), grey.toQColor());
    return canvas.finish();
}

platform::Image ZAMCursorWindow::eraserCursorImage(double s)
{
    // The side is max(15, s) + 2, leaving a margin of 1 around the ring: 17 for s = 5, 22 for s =
    // 20.
    const double a = s < 15 ? 17 : s + 2;
    const double m = std::max(15.0, s);
    CursorCanvas canvas(a);
    // Grey and black dashes alternate around the ring.
    canvas.outline(Rect(1, 1, m, m), Color::colorWithCalibratedWhite(0.5, 1.0).toQColor(), 0.0);
    // The offset of 2 starts this ring in a gap, so black covers 2 to 4 and 6 to 8 where grey
    // covers 0 to 2 and 4 to 6.
    canvas.outline(Rect(1, 1, m, m), Qt::black, 2.0);
    return canvas.finish();
}

std::string ZAMCursorWindow::diagramCursorImageName(int diagramType, const Color& color)
{
    static constexpr std::array<const char*, 7> kNames {"Cursor_Diaglam_Line_%@.png", "Cursor_Diaglam_Triangle_%@.png",
        "Cursor_Diaglam_Rectangle_%@.png", "Cursor_Diaglam_Circle_%@.png", "Cursor_Diaglam_Triangle_fill_%@.png",
        "Cursor_Diaglam_Rectangle_fill_%@.png", "Cursor_Diaglam_Circle_fill_%@.png"};
    // Types outside 1 to 6 fall back to the line. Type 5 with a colour named "Red" gives
    // "Cursor_Diaglam_Rectangle_fill_Red.png".
    std::string name = kNames[diagramType >= 1 && diagramType <= 6 ? diagramType : 0];
    // Every entry of the table must contain the marker, since the result of find is used
    // unchecked.
    name.replace(name.find("%@"), 2, Color::colorNameWithColor(color));
    return name;
}

void ZAMCursorWindow::changeToPenCursor(double width, const std::optional<Color>& color)
{
    m_penSize = width;
    m_penColor = color;
    const platform::Image picture = penCursorImage(width, color);
    m_imageName.clear();
    // Rounding down keeps the hot spot whole: a width of 5 gives a side of 21 and a hot spot of
    // (10, 10), so whole locations give whole window origins.
    setCursorImage(picture, Point(std::floor(picture.size().width / 2), std::floor(picture.size().height / 2)));
    m_cursorShape = color ? kShapePen : kShapeEraser;
}

// The colour is remembered for penColor() but has no influence on the ring drawn.
void ZAMCursorWindow::changeToEraserCursor(double width, const std::optional<Color>& color)
{
    m_penSize = width;
    m_penColor = color;
    const platform::Image picture = eraserCursorImage(width);
    m_imageName.clear();
    setCursorImage(picture, Point(std::floor(picture.size().width / 2), std::floor(picture.size().height / 2)));
    m_cursorShape = color ? kShapePen : kShapeEraser;
}

// The pen size keeps its earlier value, as the symbols have a fixed size. A colour name outside
// the six known to the lookup finds no picture.
void ZAMCursorWindow::changeToDiagramCursor(int diagramType, const Color& color)
{
    m_penColor = color;
    showNamedPicture(diagramCursorImageName(diagramType, color));
    m_cursorShape = kShapeDiagram;
}
