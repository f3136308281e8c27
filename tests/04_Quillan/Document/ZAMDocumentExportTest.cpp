#include "ExportTestSupport.h"

#include "04_Quillan/Graphic/ZAMBezierPath.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace export_test;

namespace {

struct PictureCase {
    const char* typeName;
    const char* extension;
    // Allowed colour difference passed to close(): 0 for the lossless PNG and BMP, 12 for JPG,
    // whose compression shifts colours.
    int tolerance;
};

// GoogleTest builds a new fixture for each case, so one type's files do not show up in the next
// type's exact folder listing.
class PictureExportTest : public ZAMDocumentExportTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(PictureExportTest, WhiteboardWritesOneLabelledPicturePerPage)
{
    const PictureCase& type = GetParam();
    const fs::path target = folder.path() / (std::string("Lesson0001.") + type.extension);
    platform::Error error;
    ASSERT_TRUE(document->writeImageFileToURLOfType(target, type.typeName, &error)) << error.code;

    const std::string ext = type.extension;
    // The target name serves only as a pattern: the page number goes before the extension, and the
    // exact comparison also proves that no file has the plain target name.
    EXPECT_EQ(folderContents(folder.path()),
        (std::vector<std::string> {"Lesson0001-001." + ext, "Lesson0001-002." + ext, "Lesson0001-003." + ext}));
    std::vector<QImage> labels;
    for (int index = 0; index < 3; ++index) {
        char name[32];
        // The trailing dot lets the extension be appended directly: index 0 gives
        // "Lesson0001-001." and then "png".
        std::snprintf(name, sizeof name, "Lesson0001-%03d.", index + 1);
        const QImage picture = QImage(QString::fromStdString((folder.path() / (name + ext)).string()))
                                   .convertToFormat(QImage::Format_RGB32);
        // A file that fails to load gives a null image of size 0 x 0, so this assertion stops the
        // test before any pixel is read.
        ASSERT_EQ(picture.size(), QSize(640, 400)) << name;
        EXPECT_TRUE(close(picture.pixel(centreOf(rectangleOnPage(index))), kRed, type.tolerance)) << name;
        // The other pages' rectangles are not on this page; the background is white.
        EXPECT_TRUE(close(picture.pixel(centreOf(rectangleOnPage((index + 1) % 3))), kWhite, type.tolerance));
        // The label strip (0, 360, 640, 30) holds dark glyphs in its middle only.
        const QRect strip(0, 360, 640, 30);
        // The label is centred on x = 320, so its glyphs are sought from 280 to 360, while the
        // strip's left 200 pixels must stay free of dark ones.
        EXPECT_GT(darkPixels(picture, QRect(280, 360, 80, 30)), 40) << name;
        EXPECT_EQ(darkPixels(picture, QRect(0, 360, 200, 30)), 0) << name;
        labels.push_back(picture.copy(strip));
    }
    // "1 / 3", "2 / 3" and "3 / 3" differ.
    EXPECT_NE(labels[0], labels[1]);
    EXPECT_NE(labels[1], labels[2]);
    const std::vector<double> rates = deliveredProgress();
    // One rate is delivered per page. The count is asserted first because the lines below index
    // into the vector.
    ASSERT_EQ(rates.size(), 3u);
    EXPECT_DOUBLE_EQ(rates[0], 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(rates[2], 1.0);
}

// The type name becomes the test's suffix, so it must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Types, PictureExportTest,
    ::testing::Values(PictureCase {"PNG", "png", 0}, PictureCase {"JPG", "jpg", 12}, PictureCase {"BMP", "bmp", 0}),
    [](const auto& info) { return std::string(info.param.typeName); });

TEST_F(ZAMDocumentExportTest, PageLabelIsPageSlashCountCentredAndBold)
{
    const platform::AttributedString label = getPageNumberString(3, 12);
    EXPECT_EQ(label.string(), "3 / 12");
    const platform::StringAttributes& attributes = label.attributesAtIndex(0);
    EXPECT_TRUE(attributes.font.bold);
    EXPECT_EQ(attributes.font.pointSize, 24.0);
    EXPECT_EQ(attributes.paragraphStyle.alignment, platform::TextAlignment::Center);
}

TEST_F(ZAMDocumentExportTest, AnnotationDocumentWritesItsPageToTheTargetOverTheDesktop)
{
    document->setDocType(ZAMDocumentTypeAnnotation);
    // Pages go from the back: removing index 1 first would move the third page to index 1 and
    // leave index 2 out of range.
    document->removePageAtIndex(2);
    document->removePageAtIndex(1);
    document->createImagesForPrint();
    const fs::path target = folder.path() / "Annotation0001.jpg";
    ASSERT_TRUE(document->writeImageFileToURLOfType(target, "JPG", nullptr));

    // The single annotation page takes the target's own name, without the "-001" that whiteboard
    // pictures get.
    EXPECT_EQ(folderContents(folder.path()), std::vector<std::string> {"Annotation0001.jpg"});
    const QImage picture = QImage(QString::fromStdString(target.string())).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), QSize(640, 400));
    EXPECT_TRUE(close(picture.pixel(centreOf(rectangleOnPage(0))), kRed, 12));
    EXPECT_TRUE(close(picture.pixel(500, 300), kDesktop, 12));
    // No page label on annotation pages.
    EXPECT_TRUE(close(picture.pixel(320, 375), kDesktop, 12));
}

TEST_F(ZAMDocumentExportTest, ThreePagesMakeAThreePagePDFThroughThePlugIn)
{
    const fs::path target = folder.path() / "Lesson0001.pdf";
    platform::Error error;
    ASSERT_TRUE(document->writePDFFileToURL(target, &error)) << error.domain << " " << error.code;

    expectPdfPages(target, 3, 640, 400);
    EXPECT_EQ(folderContents(folder.path()), std::vector<std::string> {"Lesson0001.pdf"});
    ScratchFolder renders {"export-render"};
    // Page numbers count from 1 here, so 2 matches rectangleOnPage(1). At 72 dpi one PDF point is
    // one pixel, which gives 640 x 400.
    const QImage second = renderPdfPage(target, 2, 72, renders.path());
    ASSERT_EQ(second.size(), QSize(640, 400));
    EXPECT_TRUE(close(second.pixel(centreOf(rectangleOnPage(1))), kRed));
    EXPECT_EQ(deliveredProgress().back(), 1.0);
}

TEST_F(ZAMDocumentExportTest, ExportedPagesLeaveNoStrokeOutlinesBehind)
{
    std::vector<std::shared_ptr<ZAMBezierPath>> strokes;
    for (const auto& page : document->pages()) {
        auto stroke = std::make_shared<ZAMBezierPath>();
        stroke->setStrokeWidth(4);
        stroke->setStrokeColor(platform::Color::colorWithCalibratedRed(0, 0, 1, 1));
        stroke->beginCreating(Point(20, 300));
        stroke->dragCreating(Point(120, 340));
        stroke->endCreating(Point(220, 300));
        page->graphics().push_back(stroke);
        // The page and this vector share the same stroke object, so the cache checks below see
        // what the export did to it.
        strokes.push_back(stroke);
    }
    // The first page's stroke was drawn on screen before: its outline stays.
    QImage screen(640, 400, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&screen);
        // Only the effect on the stroke counts: the image starts uninitialised and its pixels are
        // never read.
        strokes[0]->draw(painter);
    }
    ASSERT_TRUE(strokes[0]->hasDrawingCache());

    const fs::path target = folder.path() / "Lesson0001.pdf";
    platform::Error error;
    ASSERT_TRUE(document->writePDFFileToURL(target, &error)) << error.code;
    ASSERT_TRUE(document->writeImageFileToURLOfType(folder.path() / "Lesson0001.png", "PNG", &error));
    // An export keeps an outline that existed before it and drops those it needed only for itself,
    // as the other two strokes show.
    EXPECT_TRUE(strokes[0]->hasDrawingCache());
    EXPECT_FALSE(strokes[1]->hasDrawingCache());
    EXPECT_FALSE(strokes[2]->hasDrawingCache());
    // The strokes are on the pages all the same.
    const QImage page = QImage(QString::fromStdString((folder.path() / "Lesson0001-002.png").string()))
                            .convertToFormat(QImage::Format_RGB32);
    // The stroke is 4 wide and was dragged to (120, 340), so y = 338 lies near its edge; the
    // tolerance of 40 allows for blended pixels.
    EXPECT_TRUE(close(page.pixel(120, 338), qRgb(0, 0, 255), 40));
}

TEST_F(ZAMDocumentExportTest, MissingFolderFailsWithTheErrorAndAlertAndWritesNothing)
{
    // This folder is never created, so each write fails for want of a parent folder.
    const fs::path missing = folder.path() / "gone";
    struct Case {
        const char* typeName;
        const char* domain;
    };
    for (const Case& type :
        {Case {"PNG", "Tavorin save Image"}, Case {"BMP", "Tavorin save Image"}, Case {"PDF", "Tavorin save PDF"}}) {
        SCOPED_TRACE(type.typeName);
        platform::Error error;
        const fs::path target = missing / "Lesson0001.x";
        // PDF has a method of its own. The string_view compares characters, where == on two char
        // pointers would compare addresses.
        const bool written = std::string_view(type.typeName) == "PDF"
            ? document->writePDFFileToURL(target, &error)
            : document->writeImageFileToURLOfType(target, type.typeName, &error);
        EXPECT_FALSE(written);
        EXPECT_EQ(error.domain, type.domain);
        if (std::string_view(type.typeName) != "PDF") {
            EXPECT_EQ(error.code, 3002);
        }
        EXPECT_EQ(error.description, "error");
        // Cleared in each round so that the comparison below sees just the alert of this type.
        alerts.shown.clear();
        document->showZAMFormatConverterError(error);
        EXPECT_EQ(alerts.shown, std::vector<std::string> {"STR_ALERT_FAILED_SAVE_SCREEN"});
    }
    EXPECT_TRUE(folderContents(folder.path()).empty());
}

TEST_F(ZAMDocumentExportTest, FailureMidwayKeepsEarlierPagesAndLeavesNoPartialFile)
{
    // The second page's name is taken by a folder: the rename into place fails.
    fs::create_directory(folder.path() / "Lesson0001-002.png");
    platform::Error error;
    EXPECT_FALSE(document->writeImageFileToURLOfType(folder.path() / "Lesson0001.png", "PNG", &error));
    EXPECT_EQ(error.domain, "Tavorin save Image");
    EXPECT_EQ(error.code, 3002);
    // The listing rules out a leftover temporary file and a third page: the export stops at the
    // first failure. The "-002" entry is the folder made above.
    EXPECT_EQ(folderContents(folder.path()), (std::vector<std::string> {"Lesson0001-001.png", "Lesson0001-002.png"}));
    EXPECT_TRUE(fs::is_directory(folder.path() / "Lesson0001-002.png"));
    // Progress counts finished pages only, so the failed second page adds no rate.
    EXPECT_EQ(deliveredProgress(), std::vector<double> {1.0 / 3.0});
}

TEST_F(ZAMDocumentExportTest, SpotlightInFullScreenShowsOnTheCurrentPageOnly)
{
    // Page and target frame are the same size: scale 1, the point is the frame origin with y
    // flipped against the page height (screen coordinates grow upward).
    services.fullscreen = true;
    // The number 7 ties the window to its entry in captures. That capture has the frame's size, so
    // no shadow offset comes into play.
    services.spotlight = ZAMPrintWindow {7, Rect(100, 50, 80, 60), true};
    services.captures[7] = solid(80, 60, kSpotlight);
    document->createImagesForPrint();
    const auto& images = document->printImages();
    ASSERT_TRUE(images.m_spotlightImageForPrint);
    EXPECT_EQ(images.m_spotlightImageForPrint->size(), Size(80, 60));
    EXPECT_DOUBLE_EQ(images.m_spotlightImagePoint.x, 100);
    // The result is 290, the spotlight's top edge measured downward from the top of the page.
    EXPECT_DOUBLE_EQ(images.m_spotlightImagePoint.y, 400 - 50 - 60);

    const std::vector<Image> pictures = document->documentImageList();
    ASSERT_EQ(pictures.size(), 3u);
    // The spotlight's centre: x = 100 + 40 and y = 290 + 30 = 320.
    const QPoint inside(140, 400 - 50 - 30);
    // pixel() returns the colour with its alpha byte, so the expected value gets full opacity
    // added.
    EXPECT_EQ(pictures[0].bitmap().pixel(inside), 0xff000000u | kSpotlight);
    EXPECT_NE(pictures[1].bitmap().pixel(inside), 0xff000000u | kSpotlight);

    services.fullscreen = false;
    // The print images are a snapshot, so leaving full screen shows only after they are created
    // again.
    document->createImagesForPrint();
    EXPECT_NE(document->documentImageList()[0].bitmap().pixel(inside), 0xff000000u | kSpotlight);
    document->deleteImagesForPrint();
    EXPECT_FALSE(document->printImages().m_spotlightImageForPrint);
}

TEST_F(ZAMDocumentExportTest, ToolWindowPlacementScalesToTheWiderPage)
{
    // A 1280 x 800 target on a 640 x 400 page: scale 0.5. A capture 20 points wider and taller
    // than its frame (a shadow) moves left by 10 and down by 10 + 4.
    services.target = Rect(0, 0, 1280, 800);
    services.captures[3] = solid(220, 120, kSpotlight);
    Point point;
    const auto image =
        document->createWindowImageForPrintDrawAtPoint(ZAMPrintWindow {3, Rect(400, 300, 200, 100), true}, &point);
    ASSERT_TRUE(image);
    // The size comes from the capture, not the frame: 220 x 120 at scale 0.5.
    EXPECT_EQ(image->size(), Size(110, 60));
    EXPECT_DOUBLE_EQ(point.x, (400 - 10) * 0.5);
    // Worked through: 300 - 14 = 286, halved 143, and 400 - 143 - 60 = 197. The 14 is half of the
    // 20 extra points plus 4.
    EXPECT_DOUBLE_EQ(point.y, 400 - (300 - 14) * 0.5 - 60);

    // A window covering the whole target frame covers the whole page.
    services.captures[4] = solid(1280, 800, kSpotlight);
    const auto cover =
        document->createWindowImageForPrintDrawAtPoint(ZAMPrintWindow {4, Rect(0, 0, 1280, 800), true}, &point);
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->size(), kPage);
    // The capture is exactly as large as its frame, so neither the side shift nor the extra 4
    // points apply.
    EXPECT_EQ(point, Point(0, 0));

    // An invisible window gives no picture.
    EXPECT_FALSE(
        document->createWindowImageForPrintDrawAtPoint(ZAMPrintWindow {3, Rect(400, 300, 200, 100), false}, &point));
}

} // namespace
