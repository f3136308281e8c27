// The cells and backgrounds drawn offscreen: check marks, separators and lines where the layout
// puts them, the layout values of the menu rows, plus-darker, and the picture views.

#include "WindowKitTestSupport.h"

#include "04_Quillan/Window/ZAMButtonCell.h"
#include "04_Quillan/Window/ZAMPanelViews.h"

using namespace windowkit_test;

namespace {

// Every test draws a cell or view into a QImage through render() or picture() and judges the
// drawing by reading pixels or layout getters, so no window is shown. The two helpers stand at
// either end of that path: solid() makes one-colour pictures to feed in, and
// extentOfPixelsOtherThan() reduces a finished drawing to the rectangle of what was painted.
// Expected y values count image rows down from the top, even where a layout is given from the
// bottom.
class ZAMButtonCellTest : public WindowKitTest {};

// The smallest rectangle holding every pixel that differs from the colour.
QRect extentOfPixelsOtherThan(const QImage& image, QColor background)
{
    // A null QRect united with another gives the other, so the first differing pixel starts the
    // extent and a plain image returns an empty one. QRect's right() and bottom() name the last
    // pixel inside, not the one after it.
    QRect extent;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != background)
                extent = extent.united(QRect(x, y, 1, 1));
    return extent;
}

platform::Image solid(QColor colour, int side)
{
    // QImage leaves new pixels uninitialised, so the fill has to cover the whole square before it
    // is wrapped.
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return platform::Image(image);
}

} // namespace

TEST_F(ZAMButtonCellTest, CheckMarkSitsAtTwoOrWidthLessTwelveRightToLeft)
{
    struct Case {
        const char* name;
        std::unique_ptr<ZAMMenuButtonCell> cell;
        bool rightToLeft;
        int left;
    };
    // Right to left the plain menu cell moves its mark to 200 - 12 = 188, while the recent-files
    // cell is expected to keep it at 2.
    Case cases[] = {
        {"menu", std::make_unique<ZAMMenuButtonCell>(), false, 2},
        {"menu right to left", std::make_unique<ZAMMenuButtonCell>(), true, 200 - 12},
        {"recent files right to left", std::make_unique<ZAMRecentFileMenuButtonCell>(), true, 2},
    };
    for (Case& c : cases) {
        c.cell->rightToLeft = c.rightToLeft;
        // Read before the state is set, and halfway along the row, clear of both places where a
        // mark may lie.
        const QColor background = c.cell->render(platform::Size(200, 24)).pixelColor(100, 12);
        c.cell->state = 1;
        const QRect mark = extentOfPixelsOtherThan(c.cell->render(platform::Size(200, 24)), background);
        ASSERT_FALSE(mark.isEmpty()) << c.name;
        EXPECT_GE(mark.left(), c.left - 1) << c.name;
        EXPECT_LE(mark.left(), c.left + 2) << c.name;
        EXPECT_LE(mark.right(), c.left + 10) << c.name;
        EXPECT_GE(mark.top(), 6) << c.name;
        EXPECT_LE(mark.bottom(), 17) << c.name;
    }
}

TEST_F(ZAMButtonCellTest, MenuRowsKeepTheirLayoutValues)
{
    struct Case {
        const char* name;
        std::unique_ptr<ZAMSubPanelMenuButtonCell> cell;
        double imageOffsetX, leftMargin, rightMargin, titleLeft, titleRight;
    };
    // The small flag must be set before the cell moves into the table, where it is reached only
    // through a const Case and a base pointer.
    auto small = std::make_unique<ZAMModeMenuButtonCell>();
    small->small = true;
    auto subPanel = std::make_unique<ZAMSubPanelMenuButtonCell>();
    subPanel->image = solid(Qt::red, 24);
    Case cases[] = {
        {"sub-panel", std::move(subPanel), 0, 0, 0, 33, 15},
        {"capture", std::make_unique<ZAMCaptureMenuButtonCell>(), 20, 20, 20, 69, 35},
        {"mode small", std::move(small), 33, 33, 0, 70, 25},
        {"mode standard", std::make_unique<ZAMModeMenuButtonCell>(), 41, 41, 0, 90, 30},
    };
    for (const Case& c : cases) {
        // Called through the base pointer, each row must still give its own values. They are whole
        // numbers, which doubles hold exactly, so EXPECT_EQ needs no tolerance.
        EXPECT_EQ(c.cell->imageOffsetX(), c.imageOffsetX) << c.name;
        EXPECT_EQ(c.cell->imageOffsetY(), 0.0) << c.name;
        EXPECT_EQ(c.cell->leftMargin(), c.leftMargin) << c.name;
        EXPECT_EQ(c.cell->rightMargin(), c.rightMargin) << c.name;
        EXPECT_EQ(c.cell->titleLeftMargin(), c.titleLeft) << c.name;
        EXPECT_EQ(c.cell->titleRightMargin(), c.titleRight) << c.name;
    }
    EXPECT_EQ(ZAMMenuButtonCell().titleMargin(), 10.0);
    ZAMCaptureMenuButtonCell capture;
    capture.image = solid(Qt::red, 64);
    // The left edge, 20, is the cell's imageOffsetX, and a 64 pixel picture still gets 40 by 40.
    EXPECT_EQ(capture.imageRect(), Rect(20, 0, 40, 40)) << "whatever the picture's size";
}

TEST_F(ZAMButtonCellTest, AMenuRowsTitleLongerThanTheRowIsDrawnSmallerAndWhole)
{
    // The title's room is the row less 10 at either side: 130 of a 150 row.
    for (const char* title : {"Copy", "End Endless Duplicate"}) {
        ZAMMenuButtonCell cell;
        cell.title = title;
        const QImage picture = cell.render(platform::Size(150, 26));
        // Pixel (1, 1) lies outside the title's room, so it shows the bare row.
        const QRect ink = extentOfPixelsOtherThan(picture, picture.pixelColor(1, 1));
        ASSERT_FALSE(ink.isEmpty()) << title;
        // The room covers columns 10 to 139. Ink may reach column 138 at most, which leaves the
        // last column empty as proof that nothing was cut.
        EXPECT_GE(ink.left(), 10) << title;
        // Clipped at the room's edge, the last glyph would be cut there.
        EXPECT_LT(ink.right(), 150 - 10 - 1) << title;
    }
}

TEST_F(ZAMButtonCellTest, ModeRowsDrawTheirSeparator)
{
    for (const bool isSmall : {true, false}) {
        ZAMModeMenuButtonCell cell;
        cell.small = isSmall;
        const QImage picture = cell.render(platform::Size(200, isSmall ? 32 : 40));
        const QColor separator = platform::Color::menuSparatorColor().toQColor();
        // The separator is the last column of a square as wide as the row is high: 32 - 1 or 40 -
        // 1.
        const int x = isSmall ? 31 : 39;
        // rgb() leaves out alpha and rounds to 8 bits, so a colour from the palette can be
        // compared with a pixel read back.
        EXPECT_EQ(picture.pixelColor(x, 10).rgb(), separator.rgb()) << isSmall;
        EXPECT_NE(picture.pixelColor(x + 1, 10).rgb(), separator.rgb()) << isSmall;
    }
}

TEST_F(ZAMButtonCellTest, PlusDarkerAddsAndTakesOneAwayPerChannel)
{
    QImage canvas(3, 1, QImage::Format_ARGB32_Premultiplied);
    canvas.setPixelColor(0, 0, QColor(200, 100, 255));
    canvas.setPixelColor(1, 0, QColor(128, 128, 128));
    canvas.setPixelColor(2, 0, QColor(10, 20, 30));
    QImage source(3, 1, QImage::Format_ARGB32_Premultiplied);
    source.setPixelColor(0, 0, Qt::white);
    source.setPixelColor(1, 0, QColor(128, 128, 128));
    source.setPixelColor(2, 0, Qt::black);
    // Each channel becomes below + source - 255, but not less than 0: 200 + 255 - 255 = 200, 128 +
    // 128 - 255 = 1, and 10 + 0 - 255 ends at 0.
    plusDarker(canvas, source, QPoint(0, 0));
    EXPECT_EQ(canvas.pixelColor(0, 0), QColor(200, 100, 255)) << "white leaves what lies below";
    EXPECT_EQ(canvas.pixelColor(1, 0), QColor(1, 1, 1)) << "two halves make almost black";
    EXPECT_EQ(canvas.pixelColor(2, 0), QColor(0, 0, 0));

    // A highlighted sub-panel row draws its picture plus-darker over the highlight.
    ZAMSubPanelMenuButtonCell cell;
    // White changes nothing in plus-darker, so the highlight's colour must show through unchanged;
    // drawn the ordinary way, the pixel would be white.
    cell.image = solid(Qt::white, 20);
    cell.highlighted = true;
    const QImage row = cell.render(platform::Size(200, 20));
    EXPECT_EQ(row.pixelColor(5, 5).rgb(), platform::Color::menuNormalColor().toQColor().rgb());
}

TEST_F(ZAMButtonCellTest, BackgroundViewsDrawTheirPicturesAndLines)
{
    ZAMToolBarImageView empty;
    empty.setFrame(Rect(0, 0, 50, 50));
    EXPECT_TRUE(extentOfPixelsOtherThan(empty.picture(), Qt::transparent).isEmpty()) << "no picture, nothing drawn";
    // Unstretched, a 5 pixel picture could not cover both the origin and the far corner (49, 49).
    empty.setImage(solid(Qt::blue, 5));
    EXPECT_EQ(empty.picture().pixelColor(49, 49), QColor(Qt::blue)) << "stretched over the bounds";

    ZAMPenSettingsBackgroundView panel;
    panel.setFrame(Rect(0, 0, 200, 150));
    const QColor line = platform::Color::penSettingsBackgroundLineColor().toQColor();
    // (60, 9, 1, 120) from the bottom: rows 150 - 129 to 150 - 9.
    EXPECT_EQ(panel.picture().pixelColor(60, 100).rgb(), line.rgb());
    // Row 145 is only 5 above the bottom, below the line's lower end at 9.
    EXPECT_EQ(panel.picture().pixelColor(60, 145).alpha(), 0);
    panel.setSizeFlg(true);
    EXPECT_EQ(panel.picture().pixelColor(47, 100).rgb(), line.rgb());

    ZAMRoundedRectView rounded;
    rounded.setFrame(Rect(0, 0, 100, 60));
    rounded.color = platform::Color::colorWithDeviceRed(1, 0, 0, 1);
    rounded.frameColor = platform::Color::colorWithDeviceRed(0, 0, 1, 1);
    rounded.radius = 8;
    const QImage picture = rounded.picture();
    EXPECT_EQ(picture.pixelColor(50, 0).blue(), 255);
    EXPECT_EQ(picture.pixelColor(50, 30), QColor(255, 0, 0));
    EXPECT_EQ(picture.pixelColor(0, 0).alpha(), 0) << "the corners are round";
}

TEST_F(ZAMButtonCellTest, ButtonShowsItsAlternatePictureWhilePressedAndItsDisabledOne)
{
    ZAMButtonCell cell;
    cell.image = solid(Qt::red, 10);
    cell.alternateImage = solid(Qt::green, 10);
    cell.disableImage = solid(Qt::gray, 10);
    const platform::Size size(30, 30);
    // Centred in 30, the 10 pixel picture covers 10 to 19, so (15, 15) hits it.
    EXPECT_EQ(cell.render(size).pixelColor(15, 15), QColor(Qt::red));
    cell.highlighted = true;
    EXPECT_EQ(cell.render(size).pixelColor(15, 15), QColor(Qt::green));
    // The highlight is taken back first, so that only the disabled state can choose the next
    // picture.
    cell.highlighted = false;
    cell.enabled = false;
    // At the origin the picture covers 0 to 9; a centred one would miss (5, 5).
    EXPECT_EQ(cell.render(size).pixelColor(5, 5), QColor(Qt::gray)) << "copied at the origin";
}
