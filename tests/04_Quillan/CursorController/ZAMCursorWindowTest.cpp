// The cursor window: the pictures it draws for pens and erasers, the named pictures it loads,
// where it puts its hot spot, and the window it is.

#include "04_Quillan/CursorController/ZAMCursorWindow.h"
#include "04_Quillan/CursorController/ZAMCursorPictures.h"

#include "platform/ui/QtScreenProvider.h"
#include "platform/ui/QtWindowSystem.h"
#include "platform/ui/ScreenProvider.h"
#include "platform/ui/WindowSystem.h"

#include "conversion/testkit/ApplicationEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWindow>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

using platform::Color;
using platform::Point;
using platform::Rect;

namespace {

const auto* const kApplication = testkit::addApplicationEnvironment<QApplication>("quillan_virtualmouse_tests");

// The pixel at a point given from the picture's lower-left corner.
QColor pixelFromBottom(const platform::Image& image, int x, int yFromBottom)
{
    const QImage& bitmap = image.bitmap();
    // QImage counts its rows from the top. In a picture 26 pixels high, row 13 from the bottom is
    // therefore bitmap row 12.
    return bitmap.pixelColor(x, bitmap.height() - 1 - yFromBottom);
}

bool isPenGrey(const QColor& color)
{
    // The limit on alpha leaves out the faint pixels of smoothed edges, whose colour says little.
    return color.alpha() > 90 && std::abs(color.red() - 128) < 12 && std::abs(color.green() - 128) < 12 &&
        std::abs(color.blue() - 128) < 12;
}

// The pen palette's red, whatever the coverage of the pixel.
bool isRed(const QColor& color)
{
    const QColor red = Color::colorWithColorType(1).toQColor();
    // Each channel may differ by less than 24, and alpha must exceed 60, because colours read back
    // from barely covered pixels can be rounded noticeably.
    return color.alpha() > 60 && std::abs(color.red() - red.red()) < 24 && std::abs(color.green() - red.green()) < 24 &&
        std::abs(color.blue() - red.blue()) < 24;
}

class ZAMCursorWindowTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the window system exists for as
    // long as it is installed.
    platform::InMemoryWindowSystem windows;
    platform::ScopedWindowSystem installed {windows};
};

// The cursor window on Qt's widgets (offscreen).
class ZAMCursorWindowQtTest : public ::testing::Test {
protected:
    // The window system is constructed from the two members before it, so the order of these
    // declarations matters.
    platform::QtScreenProvider screens;
    platform::NotificationCenter center;
    platform::QtWindowSystem windows {screens, center};
    platform::ScopedWindowSystem installed {windows};
};

} // namespace

TEST_F(ZAMCursorWindowTest, PenDotsAreDrawnAtTheirSizeWithTheGreyOutlineOnlyForThinPens)
{
    struct Case {
        double width;
        int side;
        Point hotSpot;
        bool greyOutline;
    };
    const Color red = Color::colorWithColorType(1);
    // The hot spot is half the side in whole points: 21 gives 10 and 26 gives 13. The window has
    // to take the picture's size too, or the dot would be cut off or misplaced.
    for (const Case c : {Case {2.0, 21, Point(10, 10), true}, Case {20.0, 26, Point(13, 13), false}}) {
        ZAMCursorWindow cursor;
        cursor.changeToPenCursor(c.width, red);
        const platform::Image& picture = cursor.image();
        EXPECT_EQ(picture.bitmap().width(), c.side);
        EXPECT_EQ(picture.bitmap().height(), c.side);
        EXPECT_EQ(cursor.hotSpotOffset(), c.hotSpot);
        EXPECT_EQ(cursor.cursorShape(), ZAMCursorWindow::kShapePen);
        EXPECT_EQ(cursor.penSize(), c.width);
        EXPECT_EQ(cursor.penColor(), red);
        EXPECT_EQ(cursor.window().frame().size, platform::Size(c.side, c.side));
        // The dot's centre is the pen colour.
        const double centre = c.side / 2.0;
        // The cast picks the pixel that contains the centre: 10.5 becomes pixel 10 for the thin
        // pen, and 13.0 stays 13 for the wide one.
        const QColor dot = pixelFromBottom(picture, static_cast<int>(centre), static_cast<int>(centre));
        EXPECT_TRUE(isRed(dot)) << dot.name(QColor::HexArgb).toStdString();
        // One point outside the dot's edge lies the grey outline of thin pens; for wide ones the
        // outer ring in the pen colour lies there.
        const double radius = c.width / 2 + 1;
        // For the thin pen this is 10.5 + 2 = 12.5, so pixel 12. For the wide one it is 13 + 11 =
        // 24, still inside the 26 pixels.
        const QColor outside = pixelFromBottom(picture, static_cast<int>(centre + radius), static_cast<int>(centre));
        // Comparing with the flag checks both directions, so a grey outline around the wide pen
        // would fail as well.
        EXPECT_EQ(isPenGrey(outside), c.greyOutline) << c.width << ": " << outside.name(QColor::HexArgb).toStdString();
        if (!c.greyOutline) {
            EXPECT_TRUE(isRed(outside)) << outside.name(QColor::HexArgb).toStdString();
        }
    }
}

TEST_F(ZAMCursorWindowTest, EraserRingsAreDashedGreyAndBlack)
{
    struct Case {
        double width;
        int side;
        Point hotSpot;
        int ring;
    };
    // An eraser of width 35 gets a ring of its own diameter, but one of width 10 gets a ring of
    // 15. The expected ring is therefore listed apart from the width.
    for (const Case c : {Case {35.0, 37, Point(18, 18), 35}, Case {10.0, 17, Point(8, 8), 15}}) {
        ZAMCursorWindow cursor;
        // The eraser is given no colour, and the cursor has to report none afterwards.
        cursor.changeToEraserCursor(c.width, std::nullopt);
        const QImage& bitmap = cursor.image().bitmap();
        EXPECT_EQ(bitmap.width(), c.side);
        EXPECT_EQ(cursor.hotSpotOffset(), c.hotSpot);
        EXPECT_EQ(cursor.cursorShape(), ZAMCursorWindow::kShapeEraser);
        EXPECT_FALSE(cursor.penColor());
        int grey = 0;
        int black = 0;
        // The bounds start inside out, so the first painted pixel sets both of them. If nothing
        // were painted, the width computed below would be far from the expected one.
        int left = bitmap.width();
        int right = -1;
        for (int y = 0; y < bitmap.height(); ++y)
            for (int x = 0; x < bitmap.width(); ++x) {
                const QColor pixel = bitmap.pixelColor(x, y);
                if (pixel.alpha() == 0)
                    continue;
                // Faint edge pixels still count towards the ring's extent. Only the colour counts
                // below need the stronger coverage.
                left = std::min(left, x);
                right = std::max(right, x);
                if (pixel.alpha() < 90)
                    continue;
                grey += isPenGrey(pixel);
                black += pixel.red() < 40 && pixel.green() < 40 && pixel.blue() < 40;
            }
        // Dashes of both colours have to be present in quantity, so a ring in a single colour
        // fails one of these two checks.
        EXPECT_GT(grey, 10);
        EXPECT_GT(black, 10);
        // The ring's diameter with its line, and nothing inside it.
        EXPECT_NEAR(right - left + 1, c.ring + 2, 1);
        // The middle stays clear so that what is about to be erased can be seen through the ring.
        EXPECT_EQ(bitmap.pixelColor(bitmap.width() / 2, bitmap.height() / 2).alpha(), 0);
    }
}

TEST_F(ZAMCursorWindowTest, ShapeToolsShowThePictureOfTheirShapeAndColour)
{
    struct Case {
        int diagramType;
        Color color;
        const char* name;
    };
    // Codes 5 and 6 select the filled rectangle and circle, and 7, the code of tools without a
    // shape, falls back to the line. A colour that is not in the palette, like the mixed green in
    // the second row, gets the black picture.
    const Case cases[] = {
        {5, Color::colorWithColorType(1), "Cursor_Diaglam_Rectangle_fill_Red.png"},
        {0, Color::colorWithCalibratedRed(0.3, 0.6, 0.1, 1.0), "Cursor_Diaglam_Line_black.png"},
        {7, Color::colorWithColorType(2), "Cursor_Diaglam_Line_Blue.png"},
        {1, Color::colorWithColorType(5), "Cursor_Diaglam_Triangle_White.png"},
        {6, Color::colorWithColorType(3), "Cursor_Diaglam_Circle_fill_Green.png"},
    };
    for (const Case& c : cases) {
        ZAMCursorWindow cursor;
        cursor.changeToDiagramCursor(c.diagramType, c.color);
        EXPECT_EQ(cursor.imageName(), c.name);
        EXPECT_EQ(cursor.cursorShape(), ZAMCursorWindow::kShapeDiagram);
        EXPECT_TRUE(cursor.image().isValid()) << c.name;
        // Shape pictures are held by their centre, whatever size the loaded picture has.
        EXPECT_EQ(cursor.hotSpotOffset(), Point(cursor.image().size().width / 2, cursor.image().size().height / 2));
    }
}

TEST_F(ZAMCursorWindowTest, NamedPicturesAreFoundWithoutRegardToCase)
{
    // Both spellings matter: the other palette colours are capitalised in the names, while the
    // name for black is built with a small letter.
    const auto upper = cursorPictureNamed("Cursor_Diaglam_Line_Black.png");
    const auto lower = cursorPictureNamed("Cursor_Diaglam_Line_black.png");
    const auto shouting = cursorPictureNamed("CURSOR_ARROW.PNG");
    ASSERT_TRUE(upper && lower && shouting);
    // This compares pixels, so two separately loaded copies of the same picture count as equal.
    EXPECT_EQ(upper->bitmap(), lower->bitmap());
    EXPECT_EQ(shouting->bitmap(), cursorPictureNamed("Cursor_Arrow.png")->bitmap());
    for (const char* name : {"Cursor_Text.png", "Cursor_Magnifier.png", "Cursor_Touch.png", kCursorOpenHandPictureName,
             kCursorClosedHandPictureName, "Cursor_Diaglam_Circle_fill_Yellow.png"})
        EXPECT_TRUE(cursorPictureNamed(name)) << name;
    // Unknown combinations yield no picture rather than a similar one: a line has no filled
    // variant, the shape and the colour must exist, and the file extension is required.
    for (const char* name : {"Cursor_Diaglam_Line_fill_Red.png", "Cursor_Diaglam_Hexagon_Red.png",
             "Cursor_Diaglam_Line_Purple.png", "Cursor_Arrow", ""})
        EXPECT_FALSE(cursorPictureNamed(name)) << name;
}

TEST_F(ZAMCursorWindowTest, MissingPictureKeepsThePreviousOneWithTheHotSpotReset)
{
    ZAMCursorWindow cursor;
    cursor.changeToPenCursor(2.0, Color::blackColor());
    // The copy keeps the old pixels even if the cursor replaces its image. A reference would end
    // up comparing the image with itself.
    const QImage before = cursor.image().bitmap();
    // Neither the offset passed here, (5, 5), nor the pen's earlier (10, 10) survives. With the
    // offset at zero, the picture's lower-left corner is what goes onto the location.
    cursor.setCursorImage(cursorPictureNamed("Cursor_Missing.png"), Point(5, 5));
    EXPECT_EQ(cursor.image().bitmap(), before);
    EXPECT_EQ(cursor.hotSpotOffset(), Point());
    EXPECT_EQ(cursor.window().frame().size, platform::Size(21, 21));
}

TEST_F(ZAMCursorWindowTest, HotSpotGoesOntoTheLocation)
{
    ZAMCursorWindow cursor;
    // The arrow's tip lies 10 points right of and 22 above its picture's lower-left corner.
    EXPECT_EQ(cursor.hotSpotOffset(), Point(10, 22));
    cursor.moveCursorTo(Point(300, 400));
    // The origin is the location minus the hot spot: 300 - 10 = 290 and 400 - 22 = 378.
    EXPECT_EQ(cursor.window().frame().origin, Point(290, 378));
    // Height 22 is the upper edge of the pixel row numbered 21 from the bottom, so the tip's paint
    // is looked for there.
    const QColor tip = pixelFromBottom(cursor.image(), 10, 21);
    EXPECT_GT(tip.alpha(), 0);

    // A touch contact's arrow is the touch mark, centred on the location.
    cursor.setIsTouch(true);
    // The arrow is requested again after the flag is set, so that the picture is chosen for a
    // touch contact.
    cursor.changeToArrowCursor();
    cursor.moveCursorTo(Point(300, 400));
    const Rect frame = cursor.window().frame();
    EXPECT_EQ(Point(frame.midX(), frame.midY()), Point(300, 400));
}

TEST_F(ZAMCursorWindowTest, WindowFloatsAboveAllLetsClicksThroughAndStaysOutOfCaptures)
{
    ZAMCursorWindow cursor;
    const platform::Window& window = cursor.window();
    EXPECT_EQ(window.className(), "ZAMCursorWindow");
    EXPECT_EQ(window.level(), 1999);
    EXPECT_EQ(window.title(), "NoCap:");
    EXPECT_TRUE(window.ignoresMouseEvents());
    EXPECT_TRUE(window.isClear());
    EXPECT_TRUE(window.bypassesWindowManager());
    EXPECT_TRUE(window.joinsAllSpaces());
    // A cursor that could become the key window might take the keyboard focus from the window
    // being worked in.
    EXPECT_FALSE(window.canBecomeKeyWindow());
    // A new cursor window already has its picture but stays off the screen until it is unhidden.
    EXPECT_FALSE(window.isVisible());
    cursor.unhide();
    EXPECT_TRUE(window.isVisible());
    // Hiding is a shape of its own: the window goes away, and the cursor reports the hidden shape
    // instead of the one shown before.
    cursor.changeToHiddenCursor();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(cursor.cursorShape(), ZAMCursorWindow::kShapeHidden);
}

TEST_F(ZAMCursorWindowQtTest, WidgetPaintsThePicture)
{
    ZAMCursorWindow cursor;
    cursor.changeToPenCursor(20.0, Color::colorWithColorType(1));
    cursor.moveCursorTo(Point(200, 200));
    cursor.unhide();
    QWidget* widget = cursor.window().widget();
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->size(), QSize(26, 26));
    EXPECT_TRUE(widget->testAttribute(Qt::WA_TranslucentBackground));
    // Grabbing renders the widget itself, so this covers the path from the picture to Qt's
    // painting and not just the stored image.
    const QImage shown = widget->grab().toImage();
    EXPECT_TRUE(isRed(shown.pixelColor(13, 13)));
    // The dot is round, so a corner of its square has to stay transparent. An opaque background
    // would show up here.
    EXPECT_EQ(shown.pixelColor(0, 0).alpha(), 0);
}

TEST_F(ZAMCursorWindowQtTest, WindowIsShapedToWhatThePictureCoversSoNoClearSquareShowsWithoutACompositor)
{
    ZAMCursorWindow cursor;
    QWidget* widget = cursor.window().widget();
    ASSERT_NE(widget, nullptr);
    // The changes act on one and the same cursor, so the window's mask has to follow each new
    // picture. A mask left over from the arrow would fail on the pen.
    const std::vector<std::pair<const char*, std::function<void()>>> shapes {
        {"arrow", [&] { cursor.changeToArrowCursor(); }},
        {"pen", [&] { cursor.changeToPenCursor(20.0, Color::colorWithColorType(1)); }},
        {"thin pen", [&] { cursor.changeToPenCursor(2.0, Color::colorWithColorType(2)); }},
    };
    for (const auto& [name, change] : shapes) {
        SCOPED_TRACE(name);
        change();
        const QImage picture = cursor.image().bitmap();
        // The loops use one coordinate for both picture and mask, which is only valid when their
        // sizes agree.
        ASSERT_EQ(picture.size(), widget->size()) << "one pixel per point";
        int covered = 0;
        int clear = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                // Even the faintest painted pixel belongs to the window, so smoothed edges are not
                // clipped by the mask.
                const bool drawn = qAlpha(picture.pixel(x, y)) > 0;
                (drawn ? covered : clear) += 1;
                EXPECT_EQ(widget->mask().contains(QPoint(x, y)), drawn) << "at " << x << ", " << y;
            }
        // Each picture must have both painted and clear pixels. Otherwise a mask covering
        // everything or nothing could match without proving anything.
        EXPECT_GT(covered, 0);
        EXPECT_GT(clear, 0);
    }
}
