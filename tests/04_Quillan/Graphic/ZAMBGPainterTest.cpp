/*
 * Checks background pictures pixel by pixel at one pixel per point, first as ZAMBGPattern draws
 * them and then as ZAMBGPainter puts them on a page. A painter gets its page size and layout from
 * its owner, here a RecordingPage, and takes its pattern lists through the shared
 * ZAMBGPictureCache. That cache is one object for the whole program, so the painter tests sweep it
 * before and after each run. Types 1 to 3 are plain colours, 4 to 18 patterns, 19 to 21 pictures
 * handed in, and 0 is the page's own colour.
 */
#include "04_Quillan/Graphic/ZAMBGPainter.h"
#include "04_Quillan/Graphic/ZAMBGPattern.h"
#include "04_Quillan/Graphic/ZAMBGPictureCache.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using platform::Color;
using platform::Image;
using platform::Rect;
using platform::Size;

namespace {

// Compared for exact equality, so a pattern line has to land on whole pixels; a blended edge would
// match neither the paper nor the line colour.
constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kWhitePattern = qRgb(192, 192, 192);
constexpr QRgb kBlackBackground = qRgb(51, 51, 51);
constexpr QRgb kGreenBackground = qRgb(5, 48, 0);
constexpr QRgb kDarkPattern = qRgb(150, 150, 150);

// A page that records how often the painter asks it for its document's layout.
class RecordingPage : public ZAMBGPainterOwner {
public:
    RecordingPage(Size size, int pageType) : m_size(size), m_pageType(pageType) {}
    Size documentPageSize() const override
    {
        ++sizeRequests;
        return m_size;
    }
    int documentPageType() const override
    {
        ++typeRequests;
        return m_pageType;
    }
    // Mutable because the counting happens in const methods, and atomic because the thread test
    // lets eight threads ask one page at the same time.
    mutable std::atomic<int> sizeRequests {0};
    mutable std::atomic<int> typeRequests {0};

private:
    Size m_size;
    int m_pageType;
};

// Forces the alpha to opaque so that the result compares with the qRgb constants. A check on
// transparency must therefore read the bitmap itself.
QRgb pixel(const Image& image, int x, int y)
{
    return image.bitmap().pixel(x, y) | 0xFF000000u;
}

// The rows (or columns) from `from` to `to` inclusive at which a line of `colour` crosses the
// picture along column x (or row y).
std::vector<int> linesAlongColumn(const Image& image, int x, int from, int to, QRgb colour)
{
    std::vector<int> rows;
    for (int y = from; y <= to; ++y)
        if (pixel(image, x, y) == colour)
            rows.push_back(y);
    return rows;
}
std::vector<int> linesAlongRow(const Image& image, int y, int from, int to, QRgb colour)
{
    std::vector<int> columns;
    for (int x = from; x <= to; ++x)
        if (pixel(image, x, y) == colour)
            columns.push_back(x);
    return columns;
}
// Both ends are included: multiples(16, 1, 3) gives 16, 32, 48.
std::vector<int> multiples(int step, int first, int last)
{
    std::vector<int> values;
    for (int k = first; k <= last; ++k)
        values.push_back(step * k);
    return values;
}

// A canvas at one pixel per point, filled with `fill` so that clearing shows.
QImage canvas(int width, int height, QRgb fill = qRgb(255, 0, 255))
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

Image solidPicture(int width, int height, QRgb colour)
{
    QImage bitmap(width, height, QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(colour);
    return Image(bitmap);
}

// The canvas starts as opaque magenta, so a pixel with alpha 0 afterwards shows that drawRect
// cleared it, not that it was merely left alone.
QImage painted(const ZAMBGPainter& painter, int width, int height)
{
    QImage image = canvas(width, height);
    QPainter qp(&image);
    painter.drawRect(qp, Rect(0, 0, width, height));
    return image;
}

class ZAMBGPainterTest : public ::testing::Test {
protected:
    // Lists left by earlier tests of this program are held by nobody now.
    void SetUp() override { ZAMBGPictureCache::sharedCache().sweep(); }
    void TearDown() override { ZAMBGPictureCache::sharedCache().sweep(); }
};

} // namespace

// --- Pattern pictures ----------------------------------------------------------------------

TEST(ZAMBGPattern, SquaredPaperOf1280x800HasLinesEvery16Points)
{
    const auto picture = ZAMBGPattern(Size(1280, 800), false).graphPaperImage();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), Size(1280, 800));
    EXPECT_EQ(picture->bitmap().size(), QSize(1280, 800));
    // 50 horizontal lines at y = 16 .. 800 (the last one just outside), 80 vertical ones.
    EXPECT_EQ(linesAlongColumn(*picture, 100, 1, 798, kWhitePattern), multiples(16, 1, 49));
    // The scan runs from 1 to 1278 to leave out the frame in columns 0 and 1279. The last line
    // inside is 79 * 16 = 1264; the 80th would fall on 1280, outside the picture.
    EXPECT_EQ(linesAlongRow(*picture, 100, 1, 1278, kWhitePattern), multiples(16, 1, 79));
    // The one-point frame inside the edges.
    for (auto [x, y] : {std::pair {0, 5}, {1279, 5}, {5, 0}, {5, 799}})
        EXPECT_EQ(pixel(*picture, x, y), kWhitePattern) << x << "," << y;
    EXPECT_EQ(pixel(*picture, 1, 1), kWhite);
}

TEST(ZAMBGPattern, MusicPaperHasFourStavesOfFiveLinesInTheMiddleFourFifths)
{
    const auto picture = ZAMBGPattern(Size(1280, 800), false).musicPaperImage();
    ASSERT_TRUE(picture);
    // Each staff takes a quarter of the height, 200 points, and its lines are 21 apart. The first
    // staff has rows 55, 76, 97, 118 and 139; the last line of the fourth is 55 + 600 + 84 = 739.
    std::vector<int> expected;
    for (int staff = 0; staff < 4; ++staff)
        for (int line = 0; line < 5; ++line)
            expected.push_back(55 + 200 * staff + 21 * line);
    EXPECT_EQ(linesAlongColumn(*picture, 640, 1, 798, kWhitePattern), expected);
    EXPECT_EQ(expected.back(), 739);
    // Each line runs from 0.1 w + 1 = 129 for 0.8 w = 1024 points.
    std::vector<int> line = linesAlongRow(*picture, 655, 1, 1278, kWhitePattern);
    // Stops the test here, because front() and back() on an empty vector are undefined.
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.front(), 129);
    // The last of 1024 pixels starting at 129 is 129 + 1024 - 1 = 1152. Together with the count
    // below this shows a line without gaps.
    EXPECT_EQ(line.back(), 1152);
    EXPECT_EQ(line.size(), 1024u);
}

TEST(ZAMBGPattern, HorizontalAndVerticalLinesEvery32Points)
{
    const ZAMBGPattern pattern(Size(1280, 800), false);
    const auto horizontal = pattern.horizontalLineWhiteImage();
    const auto vertical = pattern.verticalLineWhiteImage();
    ASSERT_TRUE(horizontal && vertical);
    // 24 * 32 = 768 is the last row inside, since the next one would be 800. Row and column 100
    // lie between the multiples 96 and 128, so the scans cross the lines and never run along one.
    EXPECT_EQ(linesAlongColumn(*horizontal, 100, 1, 798, kWhitePattern), multiples(32, 1, 24));
    EXPECT_TRUE(linesAlongRow(*horizontal, 100, 1, 1278, kWhitePattern).empty());
    EXPECT_EQ(linesAlongRow(*vertical, 100, 1, 1278, kWhitePattern), multiples(32, 1, 39));
    EXPECT_TRUE(linesAlongColumn(*vertical, 100, 1, 798, kWhitePattern).empty());
}

TEST(ZAMBGPattern, DashedGridAlternatesDashedAndSolidLines)
{
    const auto grid = ZAMBGPattern(Size(1280, 800), false).crossWhiteImage();
    ASSERT_TRUE(grid);
    // Row 32 is dashed: 4 points drawn from every multiple of 8 (the first dash starts under the
    // frame at 0); row 64 is solid.
    std::vector<int> dashes;
    // Gives 1, 2, 3, then 8 to 11, then 16 to 19; pixel 0 is dropped because the frame covers it.
    for (int j = 0; j < 3; ++j)
        for (int d = 0; d < 4; ++d)
            if (8 * j + d >= 1)
                dashes.push_back(8 * j + d);
    // The scan ends at 23, short of the first crossing line at 32, so it sees the dashes of this
    // row alone.
    EXPECT_EQ(linesAlongRow(*grid, 32, 1, 23, kWhitePattern), dashes);
    EXPECT_EQ(linesAlongRow(*grid, 64, 1, 23, kWhitePattern).size(), 23u);
    EXPECT_EQ(linesAlongRow(*grid, 96, 1, 23, kWhitePattern), dashes);
    // Columns likewise.
    EXPECT_EQ(linesAlongColumn(*grid, 32, 1, 23, kWhitePattern), dashes);
    EXPECT_EQ(linesAlongColumn(*grid, 64, 1, 23, kWhitePattern).size(), 23u);
    EXPECT_EQ(pixel(*grid, 20, 20), kWhite);
}

TEST(ZAMBGPattern, EveryShortcutUsesTheColoursOfItsScheme)
{
    using Shortcut = std::optional<Image> (ZAMBGPattern::*)() const;
    // The shortcuts are called through member pointers, so one loop covers the five patterns in
    // their three colour schemes; the name identifies the failing row.
    struct Case {
        const char* name;
        Shortcut make;
        QRgb background;
        QRgb pattern;
    };
    const Case cases[] = {
        {"graphPaperImage", &ZAMBGPattern::graphPaperImage, kWhite, kWhitePattern},
        {"graphPaperBlackImage", &ZAMBGPattern::graphPaperBlackImage, kBlackBackground, kDarkPattern},
        {"graphPaperGreenImage", &ZAMBGPattern::graphPaperGreenImage, kGreenBackground, kDarkPattern},
        {"musicPaperImage", &ZAMBGPattern::musicPaperImage, kWhite, kWhitePattern},
        {"musicPaperBlackImage", &ZAMBGPattern::musicPaperBlackImage, kBlackBackground, kDarkPattern},
        {"musicPaperGreenImage", &ZAMBGPattern::musicPaperGreenImage, kGreenBackground, kDarkPattern},
        {"horizontalLineWhiteImage", &ZAMBGPattern::horizontalLineWhiteImage, kWhite, kWhitePattern},
        {"horizontalLineBlackImage", &ZAMBGPattern::horizontalLineBlackImage, kBlackBackground, kDarkPattern},
        {"horizontalLineGreenImage", &ZAMBGPattern::horizontalLineGreenImage, kGreenBackground, kDarkPattern},
        {"verticalLineWhiteImage", &ZAMBGPattern::verticalLineWhiteImage, kWhite, kWhitePattern},
        {"verticalLineBlackImage", &ZAMBGPattern::verticalLineBlackImage, kBlackBackground, kDarkPattern},
        {"verticalLineGreenImage", &ZAMBGPattern::verticalLineGreenImage, kGreenBackground, kDarkPattern},
        {"crossWhiteImage", &ZAMBGPattern::crossWhiteImage, kWhite, kWhitePattern},
        {"crossBlackImage", &ZAMBGPattern::crossBlackImage, kBlackBackground, kDarkPattern},
        {"crossGreenImage", &ZAMBGPattern::crossGreenImage, kGreenBackground, kDarkPattern},
    };
    const ZAMBGPattern pattern(Size(640, 400), false);
    for (const Case& c : cases) {
        const auto picture = (pattern.*c.make)();
        ASSERT_TRUE(picture) << c.name;
        // Point (3, 3) is inside the frame and ahead of the first line of each pattern, so it
        // shows bare background, while (0, 0) lies on the frame.
        EXPECT_EQ(pixel(*picture, 3, 3), c.background) << c.name;
        EXPECT_EQ(pixel(*picture, 0, 0), c.pattern) << c.name;
        // Read from the bitmap because pixel() would hide a transparent background.
        EXPECT_EQ(qAlpha(picture->bitmap().pixel(3, 3)), 255) << c.name;
    }
}

TEST(ZAMBGPattern, TwoScreenPagesHaveHalfWidthMusicLinesAndColoursOnly)
{
    // 2561 points are two halves of 1280 with one point left over. Patterns that look the same on
    // both halves are made once at half width.
    const ZAMBGPattern pattern(Size(2561, 800), true);
    EXPECT_EQ(pattern.musicPaperImage()->size(), Size(1280, 800));
    EXPECT_EQ(pattern.horizontalLineBlackImage()->size(), Size(1280, 800));
    EXPECT_EQ(pattern.colorImage(ZAMBGPattern::bgColorGreen())->size(), Size(1280, 800));
    // Patterns with vertical lines keep the full width, so that the lines can run on from one half
    // into the other.
    EXPECT_EQ(pattern.graphPaperImage()->size(), Size(2561, 800));
    EXPECT_EQ(pattern.verticalLineGreenImage()->size(), Size(2561, 800));
    EXPECT_EQ(pattern.crossBlackImage()->size(), Size(2561, 800));
    // Music paper's staff lines follow the half width: 0.1 * 1280 + 1.
    EXPECT_EQ(linesAlongRow(*pattern.musicPaperImage(), 55, 1, 1278, kWhitePattern).front(), 129);
}

TEST(ZAMBGPattern, PlainColourHasNoFrameAndNoPictureComesOfAnEmptyPage)
{
    const auto colour = ZAMBGPattern(Size(10, 10), false).colorImage(Color::colorWithCalibratedRed(1, 0, 0, 0.5));
    ASSERT_TRUE(colour);
    // A frame would make the corner differ from the inside.
    EXPECT_EQ(colour->bitmap().pixel(0, 0), colour->bitmap().pixel(5, 5));
    EXPECT_NEAR(qAlpha(colour->bitmap().pixel(0, 0)), 128, 1);

    // Zero, negative, less than one point and far too large: each of these has to give no picture
    // at all.
    for (Size size : {Size(0, 0), Size(100, 0), Size(-5, 10), Size(0.5, 10), Size(1e9, 10)}) {
        const ZAMBGPattern empty(size, false);
        EXPECT_FALSE(empty.graphPaperImage()) << size.width << "x" << size.height;
        EXPECT_FALSE(empty.colorImage(ZAMBGPattern::bgColorWhite()));
    }
    // One point wide on a two-screen page leaves no half.
    EXPECT_FALSE(ZAMBGPattern(Size(1, 10), true).musicPaperImage());
}

// --- Painter ------------------------------------------------------------------------------

TEST_F(ZAMBGPainterTest, ANewPainterIsWhiteWithoutPicturesAndAsksItsPageForTheLayout)
{
    RecordingPage page(Size(1280, 800), 0);
    ZAMBGPainter painter(&page);
    EXPECT_EQ(painter.backgroundType(), 1);
    EXPECT_FALSE(painter.backgroundImages());
    EXPECT_FALSE(painter.backgroundImage());
    EXPECT_EQ(painter.pageSize(), Size(1280, 800));
    EXPECT_FALSE(painter.isMultiPageDocument());
    // Only that the page was asked matters here; how often is left open.
    EXPECT_GT(page.sizeRequests.load(), 0);
    EXPECT_GT(page.typeRequests.load(), 0);

    // Without an owner there is nobody to ask, so the page size is (0, 0) and the layout counts as
    // single-page.
    const ZAMBGPainter orphan;
    EXPECT_EQ(orphan.pageSize(), Size());
    EXPECT_FALSE(orphan.isMultiPageDocument());
    EXPECT_FALSE(orphan.createBackgroundImagesWithType(4)); // no picture of size (0, 0)
}

TEST_F(ZAMBGPainterTest, AllTwentyTwoTypesPaintTheirBackground)
{
    RecordingPage page(Size(320, 240), 0);
    const QRgb capture = qRgb(10, 200, 30);
    // Each type gets a new painter, so no colour or picture of the type before can show through.
    for (int type = 0; type <= 21; ++type) {
        ZAMBGPainter painter(&page);
        if (type == 0)
            painter.setBackgroundColor(Color::colorWithCalibratedRed(0, 0, 1, 1));
        else if (type >= 19)
            painter.setBackgroundImage(type, solidPicture(32, 24, capture));
        else
            painter.setBackgroundImage(type, std::nullopt);
        EXPECT_EQ(painter.backgroundType(), type);
        const QImage image = painted(painter, 320, 240);
        const QRgb inside = image.pixel(3, 3);
        const QRgb corner = image.pixel(0, 0);
        switch (type) {
        case 0: EXPECT_EQ(inside, qRgb(0, 0, 255)); break;
        case 1: EXPECT_EQ(inside, kWhite); break;
        case 2: EXPECT_EQ(inside, qRgb(0, 0, 0)); break;
        case 3: EXPECT_EQ(inside, kGreenBackground); break;
        case 19:
        case 20:
        case 21: EXPECT_EQ(inside, capture) << type; break;
        default: {
            // From type 4 on, the schemes repeat as white, black, green: type 11 gives (11 - 4) %
            // 3 = 1, black, and type 18 gives 14 % 3 = 2, green.
            const int scheme = (type - 4) % 3;
            const QRgb backgrounds[] = {kWhite, kBlackBackground, kGreenBackground};
            EXPECT_EQ(inside, backgrounds[scheme]) << type;
            // Only the patterns are checked at the corner, because plain colours and captures have
            // no frame of their own.
            EXPECT_EQ(corner, scheme == 0 ? kWhitePattern : kDarkPattern) << type;
        }
        }
    }
}

TEST_F(ZAMBGPainterTest, TwoScreenPagesPaintALeftAndARightHalf)
{
    RecordingPage page(Size(2561, 800), 1);

    // Squared paper is cut at x = 1280, so its lines run on across the seam.
    ZAMBGPainter squared(&page);
    // Passing no picture makes the painter get the pictures of that type itself.
    squared.setBackgroundImage(4, std::nullopt);
    ASSERT_TRUE(squared.backgroundImages());
    ASSERT_EQ(squared.backgroundImages()->size(), 2u);
    const Image& left = (*squared.backgroundImages())[0];
    const Image& right = (*squared.backgroundImages())[1];
    EXPECT_EQ(left.size(), Size(1280, 800));
    EXPECT_EQ(right.size(), Size(1280, 800));
    // White here shows that the half was cut out of the full-width picture; a picture drawn at
    // 1280 points would have its frame in this column.
    EXPECT_EQ(pixel(left, 1279, 100), kWhite);
    EXPECT_EQ(pixel(right, 0, 100), kWhitePattern); // x = 1280 of the page
    EXPECT_EQ(pixel(right, 16, 100), kWhitePattern); // x = 1296
    EXPECT_EQ(pixel(right, 1279, 100), kWhite); // x = 2559; the frame at 2560 is in neither half

    const QImage squaredPage = painted(squared, 2561, 800);
    EXPECT_EQ(squaredPage.pixel(1280, 100), kWhitePattern);
    EXPECT_EQ(squaredPage.pixel(1279, 100), kWhite);

    // Music paper is one half-width picture shown on both halves.
    ZAMBGPainter music(&page);
    music.setBackgroundImage(7, std::nullopt);
    ASSERT_EQ(music.backgroundImages()->size(), 1u);
    EXPECT_EQ(music.backgroundImage()->size(), Size(1280, 800));
    const QImage musicPage = painted(music, 2561, 800);
    // The staff line starts at 129 in each half, so on the right at 1280 + 129 = 1409; the pixel
    // before it is still paper.
    for (int x : {129, 1280 + 129})
        EXPECT_EQ(musicPage.pixel(x, 55), kWhitePattern) << x;
    for (int x : {128, 1280 + 128})
        EXPECT_EQ(musicPage.pixel(x, 55), kWhite) << x;
    // The last column is outside both halves and stays clear.
    EXPECT_EQ(qAlpha(musicPage.pixel(2560, 55)), 0);

    // One desktop capture is shown on both halves; two go left and right.
    ZAMBGPainter desktop(&page);
    desktop.setBackgroundImage(19, solidPicture(8, 8, qRgb(200, 0, 0)));
    // The capture is only 8 by 8, so the colour at (10, 10) shows that it is spread over the half
    // and not drawn at its own size.
    QImage one = painted(desktop, 2561, 800);
    EXPECT_EQ(one.pixel(10, 10), qRgb(200, 0, 0));
    EXPECT_EQ(one.pixel(2000, 10), qRgb(200, 0, 0));
    // The type stays 19, yet the new list replaces the old picture. Only a repeated call without
    // pictures leaves things as they are.
    desktop.setBackgroundImages(
        19, std::vector<Image> {solidPicture(8, 8, qRgb(200, 0, 0)), solidPicture(8, 8, qRgb(0, 0, 200))});
    QImage two = painted(desktop, 2561, 800);
    EXPECT_EQ(two.pixel(10, 10), qRgb(200, 0, 0));
    EXPECT_EQ(two.pixel(2000, 10), qRgb(0, 0, 200));

    // An empty list shows white on both halves.
    desktop.setBackgroundImages(20, std::vector<Image> {});
    EXPECT_EQ(painted(desktop, 2561, 800).pixel(2000, 10), kWhite);
}

TEST_F(ZAMBGPainterTest, PagesOfOneTypeShareTheCachedListUntilNobodyHoldsIt)
{
    RecordingPage page(Size(640, 400), 0);
    ZAMBGPainter first(&page);
    ZAMBGPainter second(&page);
    first.setBackgroundImage(4, std::nullopt);
    second.setBackgroundImage(4, std::nullopt);
    ASSERT_TRUE(first.backgroundImages());
    // Compares the list references, not the pixels: both painters must hold the very same list.
    EXPECT_EQ(first.backgroundImages(), second.backgroundImages());
    EXPECT_TRUE(ZAMBGPictureCache::sharedCache().holdsListForType(4));

    // Setting the same type again without a picture changes nothing.
    const ZAMBGImageList* shared = first.backgroundImages().get();
    first.setBackgroundImage(4, std::nullopt);
    EXPECT_EQ(first.backgroundImages().get(), shared);

    first.releasePatternImage();
    EXPECT_FALSE(first.backgroundImages());
    EXPECT_TRUE(ZAMBGPictureCache::sharedCache().holdsListForType(4)); // the second page holds it

    // The document's background update: everybody lets go, then takes the pictures again.
    second.releasePatternImage();
    // No sweep came before this, so the cache itself does not keep a list alive; it goes with its
    // last holder.
    EXPECT_FALSE(ZAMBGPictureCache::sharedCache().holdsListForType(4));
    // Releasing keeps the type, so the painter still knows what to fetch. Everybody has to release
    // before anybody retains, or the old list would simply be handed out again.
    first.retainPatternImage();
    second.retainPatternImage();
    ASSERT_TRUE(first.backgroundImages());
    EXPECT_TRUE(ZAMBGPictureCache::sharedCache().holdsListForType(4));
    EXPECT_EQ(first.backgroundImages(), second.backgroundImages());
}

TEST_F(ZAMBGPainterTest, PlainColoursAreFilledAndHoldNoPictures)
{
    RecordingPage page(Size(64, 48), 0);
    ZAMBGPainter painter(&page);
    for (int type : {1, 2, 3}) {
        painter.setBackgroundImage(type, std::nullopt);
        EXPECT_FALSE(painter.backgroundImages()) << type;
    }
    // The loop ended on type 3, so this is the green background.
    EXPECT_EQ(painter.getBackgroundColor(), Color::colorWithCalibratedRed(5 / 255.0, 48 / 255.0, 0, 1));
    painter.setBackgroundImage(5, std::nullopt);
    EXPECT_EQ(painter.getBackgroundColor(), Color::colorWithCalibratedRed(1, 1, 1, 0)); // not the scheme's
    // The shared colour picture after the background update still paints the solid colour.
    painter.setBackgroundImage(2, std::nullopt);
    // Unlike setting the type, retaining gives even a plain colour a picture, so drawing has to
    // work both with and without one.
    painter.retainPatternImage();
    ASSERT_TRUE(painter.backgroundImages());
    EXPECT_EQ(pixel(painter.backgroundImages()->front(), 5, 5), qRgb(0, 0, 0));
    EXPECT_EQ(painted(painter, 64, 48).pixel(5, 5), qRgb(0, 0, 0));
}

TEST_F(ZAMBGPainterTest, OwnColourPagesNeverShareAPicture)
{
    RecordingPage page(Size(64, 48), 0);
    ZAMBGPainter red(&page);
    ZAMBGPainter blue(&page);
    red.setBackgroundColor(Color::colorWithCalibratedRed(1, 0, 0, 1));
    blue.setBackgroundColor(Color::colorWithCalibratedRed(0, 0, 1, 1));
    // The document's background update.
    for (ZAMBGPainter* p : {&red, &blue})
        p->releasePatternImage();
    // Red takes its pictures first. If type 0 were cached like the others, blue would now be given
    // the red list.
    for (ZAMBGPainter* p : {&red, &blue})
        p->retainPatternImage();
    EXPECT_EQ(painted(red, 64, 48).pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(painted(blue, 64, 48).pixel(5, 5), qRgb(0, 0, 255));

    const auto redPictures = red.createBackgroundImagesWithType(0);
    const auto bluePictures = blue.createBackgroundImagesWithType(0);
    ASSERT_TRUE(redPictures && bluePictures);
    EXPECT_EQ(pixel(redPictures->front(), 1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(pixel(bluePictures->front(), 1, 1), qRgb(0, 0, 255));
    // Both lists are still held at this point, so the cache would report them if they had been
    // stored there.
    EXPECT_FALSE(ZAMBGPictureCache::sharedCache().holdsListForType(0));

    // A missing colour keeps the old one.
    red.setBackgroundColor(std::nullopt);
    EXPECT_EQ(red.getBackgroundColor(), Color::colorWithCalibratedRed(1, 0, 0, 1));
}

TEST_F(ZAMBGPainterTest, AnOwnColourPageWithoutColourStaysClear)
{
    RecordingPage page(Size(64, 48), 0);
    ZAMBGPainter painter(&page);
    // The type changes to 0 even without a colour. As no earlier colour exists to keep, the page
    // reads as transparent white and is painted clear.
    painter.setBackgroundColor(std::nullopt);
    EXPECT_EQ(painter.backgroundType(), 0);
    const QImage image = painted(painter, 64, 48);
    EXPECT_EQ(qAlpha(image.pixel(5, 5)), 0);
    EXPECT_EQ(painter.getBackgroundColor(), Color::colorWithCalibratedRed(1, 1, 1, 0));
}

TEST_F(ZAMBGPainterTest, TypesAbove21HaveNoPicturesAndATransparentColour)
{
    RecordingPage page(Size(64, 48), 0);
    ZAMBGPainter painter(&page);
    for (int type : {19, 20, 21, 22, 99, -1}) {
        EXPECT_FALSE(painter.createBackgroundImagesWithType(type)) << type;
        // Types 19 to 21 cannot be created either, since their pictures must be handed in, but
        // they are valid types; only numbers outside 0 to 21 are asked for a single picture here.
        if (type > 21 || type < 0) {
            EXPECT_FALSE(painter.backgroundImageWithType(type)) << type;
        }
    }
    painter.setBgType(22);
    EXPECT_EQ(painter.getBackgroundColor(), Color::colorWithCalibratedRed(1, 1, 1, 0));
    EXPECT_EQ(qAlpha(painted(painter, 64, 48).pixel(5, 5)), 0);
}

TEST_F(ZAMBGPainterTest, ACopyHasItsOwnPicturesAndNoOwner)
{
    RecordingPage page(Size(64, 48), 0);
    ZAMBGPainter painter(&page);
    painter.setBackgroundColor(Color::colorWithCalibratedRed(0, 1, 0, 1));
    // Choosing a pattern does not discard the own colour set just before; the end of the test
    // relies on that.
    painter.setBackgroundImage(10, std::nullopt);
    const ZAMBGPainter copy = painter.copy();
    EXPECT_EQ(copy.owner(), nullptr);
    EXPECT_EQ(copy.backgroundType(), 10);
    // A painter without owner has page size (0, 0) and could not build pictures, so the copy has
    // to bring its own along.
    ASSERT_TRUE(copy.backgroundImages());
    EXPECT_NE(copy.backgroundImages(), painter.backgroundImages());
    EXPECT_EQ(copy.backgroundImages()->size(), painter.backgroundImages()->size());
    ZAMBGPainter colour = painter.copy();
    // Going back to type 0 brings out the green, which shows that the copy took over the colour
    // while a pattern was in use.
    colour.setBgType(0);
    EXPECT_EQ(colour.getBackgroundColor(), Color::colorWithCalibratedRed(0, 1, 0, 1));
}

TEST_F(ZAMBGPainterTest, PagesBuiltOnSeveralThreadsGetCompletePictures)
{
    RecordingPage page(Size(320, 200), 0);
    constexpr int kThreads = 8;
    // One slot for each thread and type, 8 * 15 = 120. Thread 2 with type 7 writes slot 2 * 15 + 7
    // - 4 = 33, so no two threads touch the same slot and the vector needs no lock.
    std::vector<ZAMBGImageListRef> seen(kThreads * 15);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop variable changes while the
        // threads run.
        threads.emplace_back([&, t] {
            for (int type = 4; type <= 18; ++type) {
                ZAMBGPainter painter(&page);
                painter.setBackgroundImage(type, std::nullopt);
                seen[static_cast<std::size_t>(t * 15 + type - 4)] = painter.backgroundImages();
                // The reference in seen outlives this release, so lists are shared, held and let
                // go by several threads at once while their contents stay available for the
                // checks.
                painter.releasePatternImage();
            }
        });
    }
    // All threads must be finished before seen is read, and a std::thread destroyed while still
    // joinable would end the program.
    for (std::thread& thread : threads)
        thread.join();
    for (int type = 4; type <= 18; ++type) {
        ASSERT_TRUE(seen[static_cast<std::size_t>(type - 4)]) << type;
        // Checks that each list is there and has its full size; it does not demand that the
        // threads were given the same list.
        for (int t = 1; t < kThreads; ++t) {
            const auto& list = seen[static_cast<std::size_t>(t * 15 + type - 4)];
            ASSERT_TRUE(list);
            EXPECT_EQ(list->front().size(), Size(320, 200));
        }
    }
}
