/*
 * Draws shapes, page backgrounds and paper patterns through COXMToolsMac and OXMBGPattern and
 * checks single pixels of the outcome. The tools take their sizes and colours as a map of strings
 * and write a PNG file; load() reads it back in one fixed format so that pixels can be compared
 * exactly, and for polygons a second map returns the place on the page. Pattern tests skip the
 * file and look at the image in memory. The sample points are chosen on, or right beside, computed
 * edges, so a change of geometry by one pixel tends to show. The last test covers the text and
 * trimming helpers.
 */
#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "conversion/engine/COXMToolsMac.h"
#include "conversion/engine/OXMBGPattern.h"
#include "conversion/engine/OXMToolsMacObj.h"
#include "conversion/engine/OXMWrittenPictures.h"
#include "conversion/testkit/TestFiles.h"

using namespace testkit;

namespace {

// A PNG may load in different pixel formats depending on its content; converting to ARGB32 makes
// colour and alpha comparable everywhere. A file that cannot be read gives a null image.
QImage load(const fs::path& file)
{
    return QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_ARGB32);
}

// The position must lie inside the image, since Qt gives no meaningful colour outside it.
QRgb pixel(const QImage& image, int x, int y)
{
    return image.pixel(x, y);
}

// Returns void because ASSERT_TRUE leaves the function with a plain return. A failure here ends
// this helper and is recorded, but the calling test goes on.
void savePicture(const fs::path& file, int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    // QImage::save() does not create missing folders.
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
}

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 255, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);
// Alpha 0, unlike kBlack, which qRgb() makes fully opaque, so the two do not compare equal.
const QRgb kClear = qRgba(0, 0, 0, 0);
// Line colour of the patterns on white paper; kLineDark is the one on black and green paper.
const QRgb kLineWhite = qRgb(192, 192, 192);
const QRgb kLineDark = qRgb(150, 150, 150);

class PictureTest : public ::testing::Test {
protected:
    // Gives a complete parameter map, since a missing key makes the drawing fail. Tests then
    // change or erase single entries.
    OXMAttrMap polygon(const std::string& points, const std::string& width, const std::string& fill = "none")
    {
        return {{"points", points}, {"stroke", "#FF0000"}, {"stroke-opacity", "1"}, {"stroke-width", width},
            {"stroke-dasharray", ""}, {"stroke-linejoin", "miter"}, {"fill", fill}, {"fill-opacity", "1"}};
    }

    TempFolder m_folder;
    fs::path m_file = m_folder.path() / "picture.png";
    COXMToolsMac m_tools;
};

TEST_F(PictureTest, PolygonIsCutToItsOutlineAndPlacedInPageCoordinates)
{
    OXMAttrMap result;
    // The outline of width 2 lies half outside the square, so the page box runs from -1 to 101,
    // which is 102 pixels. Columns 0 and 1 are outline, and column 2 is already the empty inside.
    ASSERT_TRUE(m_tools.createPolygonImage(m_file, polygon("0,0 100,0 100,100 0,100", "2"), result));
    const QImage image = load(m_file);
    EXPECT_EQ(image.size(), QSize(102, 102));
    EXPECT_EQ(result,
        (OXMAttrMap {{"x", "-1.000000"}, {"y", "-1.000000"}, {"width", "102.000000"}, {"height", "102.000000"}}));
    EXPECT_EQ(pixel(image, 0, 0), kRed);
    EXPECT_EQ(pixel(image, 1, 50), kRed);
    EXPECT_EQ(pixel(image, 2, 50), kClear);
    EXPECT_EQ(pixel(image, 51, 51), kClear);
}

TEST_F(PictureTest, TriangleBoxCoversTheOutlineWithItsMitres)
{
    OXMAttrMap result;
    // The sharp corner at 0,0 gets a mitre that reaches further left than half the outline width.
    // How far depends on the mitre limit, so x is checked as a range, while the flat top edge
    // gives exactly -1.
    ASSERT_TRUE(m_tools.createPolygonImage(m_file, polygon("0,0 100,0 100,50", "2"), result));
    const QImage image = load(m_file);
    const double x = std::stod(result.at("x"));
    const double y = std::stod(result.at("y"));
    EXPECT_EQ(image.width(), std::stoi(result.at("width")));
    EXPECT_EQ(image.height(), std::stoi(result.at("height")));
    // Within the 120 x 70 first picture, shifted by 10.
    EXPECT_GE(x, -10);
    EXPECT_LE(x, -1);
    EXPECT_EQ(y, -1);
    // The right side lies at 100 and its outline reaches 101; the first picture ends at 110, which
    // is 100 plus the margin of 10.
    EXPECT_GE(x + image.width(), 101);
    EXPECT_LE(x + image.width(), 110);
    EXPECT_GE(y + image.height(), 51);
}

TEST_F(PictureTest, FilledPolygonWithoutOutlineWidthTouchesTheTopRow)
{
    // Width 0 adds no margin, so the box starts at the polygon's own corner 10,10. Picture pixel
    // 25,15 is page point 35,25, well inside the fill.
    OXMAttrMap params = polygon("10,10 60,10 60,40 10,40", "0", "#00FF00");
    OXMAttrMap result;
    ASSERT_TRUE(m_tools.createPolygonImage(m_file, params, result));
    const QImage image = load(m_file);
    EXPECT_EQ(result.at("y"), "10.000000");
    EXPECT_EQ(result.at("x"), "10.000000");
    EXPECT_EQ(pixel(image, 25, 15), kGreen);
    // The fill must be opaque from row 0 on: no empty row may be left above it.
    EXPECT_EQ(qAlpha(pixel(image, 25, 0)), 255);
}

TEST_F(PictureTest, InvisiblePolygonKeepsTheVisibleSizeButIsTransparent)
{
    OXMAttrMap visible;
    ASSERT_TRUE(
        m_tools.createPolygonImage(m_folder.path() / "v.png", polygon("0,0 40,0 40,20", "1", "#00FF00"), visible));
    OXMAttrMap params = polygon("0,0 40,0 40,20", "1", "#00FF00");
    // "0" and "0.0" must both count as invisible, so the opacity is compared as a number and not
    // as text.
    params["stroke-opacity"] = "0";
    params["fill-opacity"] = "0.0";
    OXMAttrMap result;
    ASSERT_TRUE(m_tools.createPolygonImage(m_file, params, result));
    // The box is the same as for the visible polygon, so it cannot come from the visible pixels of
    // the final, empty picture.
    EXPECT_EQ(result, visible);
    const QImage image = load(m_file);
    EXPECT_EQ(image.size(), load(m_folder.path() / "v.png").size());
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ASSERT_EQ(qAlpha(pixel(image, x, y)), 0) << x << "," << y;
        }
    }
}

TEST_F(PictureTest, BadPointPairsAreSkippedAndNoPointsGiveASmallClearPicture)
{
    OXMAttrMap withBad;
    // "10,0,5" has three numbers and "x" has none, so both are dropped. What remains is 0,0 20,20
    // 0,20, the same triangle as in the second call.
    ASSERT_TRUE(m_tools.createPolygonImage(m_file, polygon("0,0 10,0,5 x 20,20 0,20", "0", "#00FF00"), withBad));
    OXMAttrMap clean;
    ASSERT_TRUE(
        m_tools.createPolygonImage(m_folder.path() / "c.png", polygon("0,0 20,20 0,20", "0", "#00FF00"), clean));
    EXPECT_EQ(withBad, clean);

    // With no usable point there is nothing to cut to, and one clear pixel is left at the corner
    // of the first picture. That corner lies at minus the margin: 15 for width 3, as it was 10 for
    // width 2.
    OXMAttrMap none;
    ASSERT_TRUE(m_tools.createPolygonImage(m_file, polygon("nothing", "3"), none));
    const QImage image = load(m_file);
    EXPECT_EQ(image.size(), QSize(1, 1));
    EXPECT_EQ(qAlpha(pixel(image, 0, 0)), 0);
    EXPECT_EQ(
        none, (OXMAttrMap {{"x", "-15.000000"}, {"y", "-15.000000"}, {"width", "1.000000"}, {"height", "1.000000"}}));
}

TEST_F(PictureTest, DashedOutlineAlternates)
{
    OXMAttrMap params = polygon("0,0 200,0 200,100 0,100", "2");
    // Qt counts dash lengths in pen widths. Passed on unscaled with width 2, these values would
    // give dashes of 20, and column 16 would be red instead of clear.
    params["stroke-dasharray"] = "10,10";
    params["stroke-linejoin"] = "round";
    OXMAttrMap result;
    ASSERT_TRUE(m_tools.createPolygonImage(m_file, params, result));
    const QImage image = load(m_file);
    // Along the top edge (y = 0 in the picture) dashes of 10 and gaps of 10, from the first corner.
    EXPECT_EQ(pixel(image, 5, 1), kRed);
    EXPECT_EQ(qAlpha(pixel(image, 16, 1)), 0);
    EXPECT_EQ(pixel(image, 25, 1), kRed);
}

TEST_F(PictureTest, ShapeOperationsFailOnMissingKeysOrAnUnwritableFile)
{
    OXMAttrMap params = polygon("0,0 10,0 10,10", "1");
    // One missing key is enough to fail, even though the shape could be drawn with a default join.
    params.erase("stroke-linejoin");
    OXMAttrMap result;
    EXPECT_FALSE(m_tools.createPolygonImage(m_file, params, result));
    // The tool does not create the folders of its target, so saving fails and the call returns
    // false.
    EXPECT_FALSE(
        m_tools.createPolygonImage(m_folder.path() / "no" / "such" / "p.png", polygon("0,0 10,0 10,10", "1"), result));
    EXPECT_FALSE(m_tools.createEllipseImage(m_file, {{"width", "10"}}));
    // None of the failed calls may leave a file behind.
    EXPECT_FALSE(fs::exists(m_file));
}

TEST_F(PictureTest, EllipseHasItsOutlineAroundAndItsFillInside)
{
    const OXMAttrMap params = {{"x", "500"}, {"y", "500"}, {"width", "100"}, {"height", "50"}, {"stroke", "#0000FF"},
        {"stroke-opacity", "1"}, {"stroke-width", "4"}, {"stroke-dasharray", ""}, {"fill", "#00FF00"},
        {"fill-opacity", "1"}};
    // The picture has a margin of one outline width on each side: 100 + 2 * 4 = 108 and 50 + 2 * 4
    // = 58. The position 500,500 plays no part in the size.
    ASSERT_TRUE(m_tools.createEllipseImage(m_file, params));
    const QImage image = load(m_file);
    EXPECT_EQ(image.size(), QSize(108, 58));
    EXPECT_EQ(pixel(image, 54, 3), kBlue); // outline from y 2 to 6 at the top
    EXPECT_EQ(pixel(image, 54, 29), kGreen); // fill
    EXPECT_EQ(qAlpha(pixel(image, 1, 1)), 0);

    // A colour name that is not in the #RRGGBB form falls back to black for the outline, while
    // "none" leaves the inside clear.
    OXMAttrMap noColour = params;
    noColour["stroke"] = "blue";
    noColour["fill"] = "none";
    ASSERT_TRUE(m_tools.createEllipseImage(m_file, noColour));
    const QImage plain = load(m_file);
    EXPECT_EQ(pixel(plain, 54, 3), kBlack);
    EXPECT_EQ(qAlpha(pixel(plain, 54, 29)), 0);
}

TEST_F(PictureTest, PlacedBackgroundPutsThePictureIntoItsBoxOnWhite)
{
    savePicture(m_file, 10, 10, Qt::red);
    // The same file is input and output: the picture is read from it and the finished page
    // replaces it. The box covers x 20 to 60 and y 10 to 30, so 61,31 lies just outside.
    ASSERT_TRUE(m_tools.createBGImage(m_file, {{"imageWidth", "100"}, {"imageHeight", "50"}},
        OXMAttrMap {{"x", "20"}, {"y", "10"}, {"width", "40"}, {"height", "20"}}));
    const QImage image = load(m_file);
    EXPECT_EQ(image.size(), QSize(100, 50));
    EXPECT_EQ(pixel(image, 30, 20), kRed);
    EXPECT_EQ(pixel(image, 5, 5), kWhite);
    EXPECT_EQ(pixel(image, 61, 31), kWhite);

    // A picture that cannot be read is no error: the page is written in plain white. A missing or
    // zero page size, in contrast, makes the call fail.
    const fs::path missing = m_folder.path() / "missing.png";
    ASSERT_TRUE(m_tools.createBGImage(missing, {{"imageWidth", "8"}, {"imageHeight", "4"}},
        OXMAttrMap {{"x", "0"}, {"y", "0"}, {"width", "8"}, {"height", "4"}}));
    EXPECT_EQ(pixel(load(missing), 4, 2), kWhite);
    EXPECT_FALSE(m_tools.createBGImage(m_file, {{"imageWidth", "8"}}, OXMAttrMap {}));
    EXPECT_FALSE(m_tools.createBGImage(m_file, {{"imageWidth", "0"}, {"imageHeight", "4"}},
        OXMAttrMap {{"x", "0"}, {"y", "0"}, {"width", "8"}, {"height", "4"}}));
}

TEST_F(PictureTest, LinedUpPicturesShareTheWidth)
{
    savePicture(m_folder.path() / "a.png", 5, 5, Qt::red);
    savePicture(m_folder.path() / "c.png", 5, 5, Qt::blue);
    // Three entries share 300 pixels, 100 each. The file b.png is not created, but it keeps its
    // column, so the blue picture stays in the third one and does not move up.
    const OXMPathList pictures = {m_folder.path() / "a.png", m_folder.path() / "b.png", m_folder.path() / "c.png"};
    ASSERT_TRUE(m_tools.createBGImage(m_file, {{"imageWidth", "300"}, {"imageHeight", "100"}}, pictures));
    const QImage image = load(m_file);
    EXPECT_EQ(image.size(), QSize(300, 100));
    EXPECT_EQ(pixel(image, 50, 50), kRed);
    EXPECT_EQ(qAlpha(pixel(image, 150, 50)), 0); // unreadable picture: empty column
    EXPECT_EQ(pixel(image, 250, 50), kBlue);

    // An empty list must not lead to a division by zero; it gives an empty page of the requested
    // size.
    ASSERT_TRUE(m_tools.createBGImage(m_file, {{"imageWidth", "30"}, {"imageHeight", "10"}}, OXMPathList {}));
    EXPECT_EQ(load(m_file).size(), QSize(30, 10));
}

TEST_F(PictureTest, RepeatedBackgroundTilesAtThePictureSize)
{
    QImage tile(30, 20, QImage::Format_ARGB32);
    tile.fill(Qt::blue);
    // The red pixel marks the corner of each tile, so it shows up at multiples of 30 across and 20
    // down.
    tile.setPixel(0, 0, kRed);
    ASSERT_TRUE(tile.save(QString::fromStdString(m_file.string()), "PNG"));
    ASSERT_TRUE(m_tools.createBGRepeatedImage(m_file, {{"imageWidth", "100"}, {"imageHeight", "50"}}));
    const QImage image = load(m_file);
    EXPECT_EQ(image.size(), QSize(100, 50));
    for (const auto& [x, y] : std::vector<std::pair<int, int>> {{0, 0}, {30, 0}, {90, 40}, {60, 20}}) {
        EXPECT_EQ(pixel(image, x, y), kRed) << x << "," << y;
    }
    // This point is 9,9 within the last tile, which the page edge cuts off.
    EXPECT_EQ(pixel(image, 99, 49), kBlue);

    const fs::path missing = m_folder.path() / "none.png";
    ASSERT_TRUE(m_tools.createBGRepeatedImage(missing, {{"imageWidth", "10"}, {"imageHeight", "10"}}));
    EXPECT_EQ(pixel(load(missing), 5, 5), kWhite);
}

TEST_F(PictureTest, PatternsSplitPerScreenOnlyWhereTheTypeAsks)
{
    const OXMAttrMap size = {{"imageWidth", "2560"}, {"imageHeight", "800"}};
    // The width is shared between two screens, 2560 / 2 = 1280, and the pattern is drawn once for
    // each. The seam therefore has two frame lines side by side: the right one of the first half
    // at 1279 and the left one of the second at 1280.
    ASSERT_TRUE(m_tools.createBGPatternImage(m_file, size, 2, "music-score"));
    QImage image = load(m_file);
    EXPECT_EQ(image.size(), QSize(2560, 800));
    // Drawn for 1280 points twice: staff lines from x = 129 in both halves, frames at the seam.
    EXPECT_EQ(pixel(image, 130, 156), kLineWhite);
    EXPECT_EQ(pixel(image, 1280 + 130, 156), kLineWhite);
    EXPECT_EQ(pixel(image, 130, 150), kWhite);
    EXPECT_EQ(pixel(image, 1279, 5), kLineWhite);
    EXPECT_EQ(pixel(image, 1280, 5), kLineWhite);

    // This type ignores the number of screens. Its lines lie every 16 points and 80 * 16 = 1280,
    // so column 1280 is a grid line and 1279 is plain paper.
    ASSERT_TRUE(m_tools.createBGPatternImage(m_file, size, 2, "squared-paper"));
    image = load(m_file);
    EXPECT_EQ(pixel(image, 1279, 5), kWhite); // made once at the full width
    EXPECT_EQ(pixel(image, 1280, 5), kLineWhite);

    ASSERT_TRUE(m_tools.createBGPatternImage(m_file, size, 0, "ruled-paper-black"));
    image = load(m_file);
    EXPECT_EQ(pixel(image, 1279, 5), qRgb(51, 51, 51)); // no screens counts as one
    EXPECT_EQ(pixel(image, 1279, 32), kLineDark);

    ASSERT_TRUE(m_tools.createBGPatternImage(m_file, {{"imageWidth", "20"}, {"imageHeight", "10"}}, 1, "white"));
    image = load(m_file);
    EXPECT_EQ(pixel(image, 0, 0), kWhite);

    // Type names are compared exactly, so a capital letter makes the type unknown.
    EXPECT_FALSE(m_tools.createBGPatternImage(m_file, size, 1, "Music-score"));
    EXPECT_FALSE(m_tools.createBGPatternImage(m_file, {{"imageWidth", "10"}}, 1, "white"));
    EXPECT_FALSE(m_tools.createBGPatternImage(m_folder.path() / "no" / "p.png", size, 1, "white"));
}

TEST_F(PictureTest, KeptBackgroundsAreThePicturesTheFilesReadBackAs)
{
    auto kept = std::make_shared<OXMWrittenPictures>();
    m_tools.setWrittenPictures(kept);
    // A placed picture on white, lined-up pictures on a clear page (premultiplied colours of every alpha
    // along the edges of the drawn columns), tiles and a pattern.
    QImage source(7, 5, QImage::Format_ARGB32);
    // A half-transparent colour is the hard case: premultiplied drawing rounds it, and the kept
    // picture must match what the PNG gives back after that rounding.
    source.fill(QColor(200, 40, 90, 130));
    source.setPixel(3, 2, qRgba(10, 250, 30, 255));
    fs::create_directories(m_folder.path());
    ASSERT_TRUE(source.save(QString::fromStdString((m_folder.path() / "source.png").string()), "PNG"));
    const OXMAttrMap size = {{"imageWidth", "61"}, {"imageHeight", "23"}};
    // The placed and the repeated background overwrite the file they read, so each needs its own
    // copy of the source.
    const auto copy = [&](const char* name) {
        fs::copy_file(m_folder.path() / "source.png", m_folder.path() / name);
        return m_folder.path() / name;
    };
    const fs::path placed = copy("placed.png");
    const fs::path tiled = copy("tiled.png");
    const fs::path linedUp = m_folder.path() / "lined.png";
    const fs::path pattern = m_folder.path() / "pattern.png";
    ASSERT_TRUE(
        m_tools.createBGImage(placed, size, OXMAttrMap {{"x", "3.5"}, {"y", "2"}, {"width", "30"}, {"height", "11"}}));
    // Two columns on 61 pixels are 30.5 wide each, which puts an edge in the middle of a pixel and
    // produces partial alpha there. The empty path stands for a column without a picture.
    ASSERT_TRUE(m_tools.createBGImage(linedUp, size, OXMPathList {m_folder.path() / "source.png", fs::path()}));
    ASSERT_TRUE(m_tools.createBGRepeatedImage(tiled, size));
    ASSERT_TRUE(m_tools.createBGPatternImage(pattern, size, 1, "graph-paper-black"));
    for (const fs::path& file : {placed, linedUp, tiled, pattern}) {
        const std::optional<QImage> picture = kept->pictureOf(std::filesystem::path(file.string()));
        ASSERT_TRUE(picture.has_value()) << file;
        const QImage read(QString::fromStdString(file.string()));
        EXPECT_EQ(*picture, read) << file << ": the same format and pixels as the file gives";
        // Checked separately because comparing two QImages does not take their resolution into
        // account.
        EXPECT_EQ(picture->dotsPerMeterX(), read.dotsPerMeterX()) << file;
    }

    // Moved to another folder the file is still the one written; changed, renamed or written again it is not.
    fs::create_directories(m_folder.path() / "data");
    // The move changes the folder but not the file name; the rename below changes the name, and
    // with it the link to the kept picture is lost.
    fs::rename(placed, m_folder.path() / "data" / "placed.png");
    EXPECT_TRUE(kept->pictureOf(std::filesystem::path((m_folder.path() / "data" / "placed.png").string())));
    fs::rename(tiled, m_folder.path() / "other.png");
    EXPECT_FALSE(kept->pictureOf(std::filesystem::path((m_folder.path() / "other.png").string())));
    // Same path and name, but other content, so the old picture must no longer be returned for it.
    writeFile(linedUp, "something else");
    EXPECT_FALSE(kept->pictureOf(std::filesystem::path(linedUp.string())));
    ASSERT_TRUE(m_tools.createBGPatternImage(pattern, size, 1, "graph-paper-black"));
    EXPECT_TRUE(kept->pictureOf(std::filesystem::path(pattern.string()))) << "kept again when written again";
    EXPECT_FALSE(kept->pictureOf(std::filesystem::path((m_folder.path() / "missing.png").string())));

    // Without a place to keep them, nothing is kept.
    m_tools.setWrittenPictures(nullptr);
    // The kept object is still alive in the test, so a later hit would show that the tools went on
    // using it after being given null.
    const fs::path later = copy("later.png");
    ASSERT_TRUE(m_tools.createBGRepeatedImage(later, size));
    EXPECT_FALSE(kept->pictureOf(std::filesystem::path(later.string())));
}

// Rows of the picture at column x whose pixel has the colour, in order.
std::vector<int> rowsWithColour(const QImage& image, int x, QRgb colour)
{
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        if (image.pixel(x, y) == colour) {
            rows.push_back(y);
        }
    }
    return rows;
}

// A pattern that was not made becomes a null image. Its height is 0, so rowsWithColour() finds no
// rows and the comparison fails instead of crashing.
QImage bitmapOf(const std::optional<platform::Image>& image)
{
    return image ? image->bitmap().convertToFormat(QImage::Format_ARGB32) : QImage();
}

TEST(BackgroundPatterns, MusicPaperStavesStartBelowTheHeading)
{
    // One point of height decides whether the first stave is drawn. At 355 just the frame rows 0
    // and 354 appear; at 356 five lines follow, 21 apart, from 156 to 156 + 4 * 21 = 240.
    const std::vector<std::pair<int, std::vector<int>>> cases = {
        {355, {0, 354}},
        {356, {0, 156, 177, 198, 219, 240, 355}},
    };
    for (const auto& [height, rows] : cases) {
        const QImage image = bitmapOf(OXMBGPattern::musicPaperImageWithSize(platform::Size(100, height)));
        EXPECT_EQ(rowsWithColour(image, 50, kLineWhite), rows) << height;
    }
    const QImage tall = bitmapOf(OXMBGPattern::musicPaperImageWithSize(platform::Size(100, 800)));
    const std::vector<int> rows = rowsWithColour(tall, 50, kLineWhite);
    // 1 + 3 * 5 + 1 = 17 rows. Staves start every 200 points, at 156, 356 and 556, so index 11 is
    // the first line of the third stave and index 15 its last, at 556 + 84 = 640.
    ASSERT_EQ(rows.size(), 17u); // frame, three staves, frame
    EXPECT_EQ(rows[11], 556);
    EXPECT_EQ(rows[15], 640);
    // The staff lines run from 0.1 w + 1 over 0.8 w.
    EXPECT_EQ(tall.pixel(10, 156), kWhite);
    EXPECT_EQ(tall.pixel(11, 156), kLineWhite);
    EXPECT_EQ(tall.pixel(90, 156), kLineWhite);
    EXPECT_EQ(tall.pixel(91, 156), kWhite);
}

TEST(BackgroundPatterns, SquaredPaperLinesEverySixteenPoints)
{
    const QImage image = bitmapOf(OXMBGPattern::graphPaperImageWithSize(platform::Size(1280, 800)));
    // Column 5 lies between the vertical lines at 0 and 16, so it meets horizontal lines and
    // nothing else.
    const std::vector<int> rows = rowsWithColour(image, 5, kLineWhite);
    ASSERT_EQ(rows.size(), 51u); // frame top and bottom and 49 lines inside; the 50th lies at 800
    EXPECT_EQ(rows[1], 16);
    EXPECT_EQ(rows[49], 784);
    // 1264 is 79 * 16, the last vertical line before the frame.
    EXPECT_EQ(image.pixel(1264, 5), kLineWhite);
    EXPECT_EQ(image.pixel(1263, 5), kWhite);
}

TEST(BackgroundPatterns, DashedGridAlternatesDashedAndSolidLines)
{
    const QImage image = bitmapOf(OXMBGPattern::crossGreenImageWithSize(platform::Size(200, 200)));
    const QRgb background = qRgb(5, 48, 0);
    // Lines lie every 32 points, odd ones dashed and even ones solid. Position 8 falls on a dash
    // and 13 in a gap, so the pair tells the two kinds apart; the same is checked for rows and
    // columns.
    EXPECT_EQ(image.pixel(8, 32), kLineDark);
    EXPECT_EQ(image.pixel(13, 32), background); // gap of the dashed first row
    EXPECT_EQ(image.pixel(13, 64), kLineDark); // the second row is solid
    EXPECT_EQ(image.pixel(32, 13), background);
    EXPECT_EQ(image.pixel(64, 13), kLineDark);
    EXPECT_EQ(image.pixel(100, 100), background);
}

TEST(BackgroundPatterns, SchemesAndThePlainColour)
{
    const QImage black = bitmapOf(OXMBGPattern::verticalLineBlackImageWithSize(platform::Size(100, 40)));
    EXPECT_EQ(black.pixel(10, 10), qRgb(51, 51, 51));
    EXPECT_EQ(black.pixel(32, 10), kLineDark);
    EXPECT_EQ(black.pixel(0, 10), kLineDark); // frame
    const QImage plain =
        bitmapOf(OXMBGPattern::colorImageWithSizeColor(platform::Size(10, 10), OXMBGPattern::bgColorGreen()));
    EXPECT_EQ(plain.pixel(0, 0), qRgb(5, 48, 0)); // no frame
    // A size without area gives no picture at all, which callers must handle.
    EXPECT_FALSE(OXMBGPattern::graphPaperImageWithSize(platform::Size(0, 10)).has_value());
}

TEST(ToolsHelpers, TransformTextsAndTrimming)
{
    EXPECT_EQ(OXMToolsMacObj::parseToRotateKey(std::string("rotate(30,1,2) translate(4,5)"), std::string("translate")),
        "4,5");
    EXPECT_EQ(OXMToolsMacObj::parseToRotateKey(std::string("translate 4,5"), std::string("translate")), std::nullopt);
    EXPECT_EQ(OXMToolsMacObj::parseToRotateKey(std::nullopt, std::string("rotate")), std::nullopt);
    EXPECT_EQ(OXMToolsMacObj::translateFromTransform("translate(4.5,-2)"), platform::Point(4.5, -2));
    // Incomplete values are not used in part: a translate with one number gives the origin, and a
    // rotate without its centre gives 0. A full turn of 360 also comes back as 0.
    EXPECT_EQ(OXMToolsMacObj::translateFromTransform("translate(4.5)"), platform::Point());
    EXPECT_EQ(OXMToolsMacObj::rotateFromTransform("rotate(30.5,1,2)"), 30.5);
    EXPECT_EQ(OXMToolsMacObj::rotateFromTransform("rotate(360,1,2)"), 0);
    EXPECT_EQ(OXMToolsMacObj::rotateFromTransform("rotate(30)"), 0);
    // The points may come in any order: x runs from -1 to 5 and y from 1 to 4, which gives a width
    // of 6 and a height of 3.
    EXPECT_EQ(OXMToolsMacObj::convertRectFromPoints("5,1 -1,4"), platform::Rect(-1, 1, 6, 3));
    EXPECT_FALSE(OXMToolsMacObj::convertBase64DataFromText("AAAA").has_value());

    QImage bitmap(10, 8, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it must be cleared before its empty borders can be
    // measured.
    bitmap.fill(Qt::transparent);
    bitmap.setPixel(2, 3, kRed);
    bitmap.setPixel(6, 4, kRed);
    // Each margin counts the empty rows or columns before the first content. The content covers
    // columns 2 to 6 and rows 3 to 4, so on 10 x 8 the right margin is 10 - 1 - 6 = 3 and the
    // bottom one 8 - 1 - 4 = 3.
    const OXMTrimmingMargin margin = OXMToolsMacObj::trimmingMargin(bitmap);
    EXPECT_TRUE(margin.hasContent);
    EXPECT_EQ(margin.trimmingTop, 3);
    EXPECT_EQ(margin.trimmingBottom, 3);
    EXPECT_EQ(margin.trimmingLeft, 2);
    EXPECT_EQ(margin.trimmingRight, 3);
    platform::Rect kept;
    const platform::Image trimmed = OXMToolsMacObj::createTrimmingImageTrimRect(platform::Image(bitmap), kept);
    // What remains is 10 - 2 - 3 = 5 wide and 8 - 3 - 3 = 2 high. The marked pixels 2,3 and 6,4
    // move to the opposite corners 0,0 and 4,1.
    EXPECT_EQ(kept, platform::Rect(2, 3, 5, 2));
    EXPECT_EQ(trimmed.bitmap().convertToFormat(QImage::Format_ARGB32).pixel(0, 0), kRed);
    EXPECT_EQ(trimmed.bitmap().convertToFormat(QImage::Format_ARGB32).pixel(4, 1), kRed);
}

} // namespace
