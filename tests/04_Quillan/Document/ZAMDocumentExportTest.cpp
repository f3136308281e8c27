#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMPageNumberString.h"
#include "04_Quillan/Document/ZAMPrintServices.h"
#include "04_Quillan/Document/ZAMPrintingView.h"

#include "DocumentTestSupport.h"
#include "outside/folimo/PdfTools.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPrinter>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using platform::Image;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace fs = std::filesystem;

namespace {

constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kDesktop = qRgb(0, 0, 200);
constexpr QRgb kSpotlight = qRgb(0, 160, 0);
const Size kPage(640, 400);

// Dialog tests need the widget application; the other tests run with whichever exists.
void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "quillan_document_tests";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
}

Image solid(int width, int height, QRgb colour)
{
    QImage bitmap(width, height, QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(colour);
    return Image(bitmap);
}

// The capture subsystem and application shell as a fake: fixed pictures and windows.
class FakePrintServices : public ZAMPrintServices {
public:
    Rect targetFrame() const override { return target; }
    int currentZAMMode() const override { return mode; }
    bool isFullscreen() const override { return fullscreen; }
    std::optional<Image> screenCapture(int type) override
    {
        return type == kCaptureDesktopWithoutCanvas ? std::optional(solid(64, 40, kDesktop)) : std::nullopt;
    }
    std::vector<Image> screenCaptures(int type) override
    {
        if (type != kCaptureDesktopWithoutCanvas)
            return {};
        return {solid(64, 40, kDesktop)};
    }
    std::optional<Image> windowCapture(const ZAMPrintWindow& window) override
    {
        auto found = captures.find(window.windowNumber);
        return found == captures.end() ? std::nullopt : std::optional(found->second);
    }
    double windowUppderShadowHeight(const ZAMPrintWindow&) const override { return 42; }
    std::optional<ZAMPrintWindow> spotlightWindow() const override { return spotlight; }
    std::optional<ZAMPrintWindow> shadeWindow() const override { return std::nullopt; }
    std::optional<ZAMPrintWindow> loupeWindow() const override { return std::nullopt; }
    std::optional<ZAMPrintWindow> cameraLoupeWindow() const override { return std::nullopt; }
    std::optional<ZAMPrintWindow> cameraWindow() const override { return std::nullopt; }
    std::optional<Rect> cameraAnnotationWindowRect() const override { return std::nullopt; }
    void beginPrintPanel() override { ++panelsBegun; }
    void endPrintPanel() override { ++panelsEnded; }

    Rect target {0, 0, 640, 400};
    int mode = 1;
    bool fullscreen = false;
    std::optional<ZAMPrintWindow> spotlight;
    std::map<std::intptr_t, Image> captures;
    int panelsBegun = 0;
    int panelsEnded = 0;
};

class RecordingAlerts : public ZAMDocumentRoadServices {
public:
    void alertOpenFileError(const std::string& messageID) override { shown.push_back(messageID); }
    std::vector<std::string> shown;
};

class RecordingProgress : public ZAMProgressIndicating {
public:
    bool isVisible() const override { return true; }
    void setProgressRate(double rate) override { rates.push_back(rate); }
    std::vector<double> rates;
};

std::vector<std::string> folderContents(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool close(QRgb a, QRgb b, int tolerance = 8)
{
    return coloursClose(a, b, tolerance);
}

// How many pixels of the rectangle are dark (the glyphs of a page label).
int darkPixels(const QImage& picture, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(picture.pixel(x, y)) < 80)
                ++count;
    return count;
}

// pdfinfo's report of the file: `pages` pages, each `width` x `height` points.
void expectPdfPages(const fs::path& file, int pages, double width, double height)
{
    const auto info = readPdfInfo(file);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->pages, pages);
    ASSERT_EQ(info->pageSizes.size(), static_cast<std::size_t>(pages));
    for (const auto& size : info->pageSizes) {
        EXPECT_NEAR(size.width, width, 1);
        EXPECT_NEAR(size.height, height, 1);
    }
}

// A three-page whiteboard with a red rectangle at a different place on every page.
class ZAMDocumentExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApplication();
        ZAMPrintServices::setShared(&services);
        ZAMDocumentRoadServices::setShared(&alerts);
        document->setDocType(ZAMDocumentTypeWhiteboard);
        document->setPageSizePageType(0, kPage);
        document->setProgress(progress);
        for (int index = 0; index < 3; ++index) {
            auto page = std::make_shared<ZAMPage>(document.get());
            page->graphics().push_back(document_test::filledRectangle(rectangleOnPage(index)));
            document->addPage(page);
        }
    }
    void TearDown() override
    {
        ZAMPrintServices::setShared(nullptr);
        ZAMDocumentRoadServices::setShared(nullptr);
    }

    static Rect rectangleOnPage(int index) { return Rect(60 + 150 * index, 80, 100, 100); }
    static QPoint centreOf(const Rect& rect) { return QPoint(int(rect.midX()), int(rect.midY())); }

    std::vector<double> deliveredProgress()
    {
        QCoreApplication::processEvents();
        return progress->rates;
    }

    FakePrintServices services;
    RecordingAlerts alerts;
    std::shared_ptr<RecordingProgress> progress = std::make_shared<RecordingProgress>();
    std::shared_ptr<ZAMDocument> document = std::make_shared<ZAMDocument>();
    ScratchFolder folder {"export-test"};
};

struct PictureCase {
    const char* typeName;
    const char* extension;
    int tolerance;
};

class PictureExportTest : public ZAMDocumentExportTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(PictureExportTest, WhiteboardWritesOneLabelledPicturePerPage)
{
    const PictureCase& type = GetParam();
    const fs::path target = folder.path() / (std::string("Lesson0001.") + type.extension);
    platform::Error error;
    ASSERT_TRUE(document->writeImageFileToURLOfType(target, type.typeName, &error)) << error.code;

    const std::string ext = type.extension;
    EXPECT_EQ(folderContents(folder.path()),
        (std::vector<std::string> {"Lesson0001-001." + ext, "Lesson0001-002." + ext, "Lesson0001-003." + ext}));
    std::vector<QImage> labels;
    for (int index = 0; index < 3; ++index) {
        char name[32];
        std::snprintf(name, sizeof name, "Lesson0001-%03d.", index + 1);
        const QImage picture = QImage(QString::fromStdString((folder.path() / (name + ext)).string()))
                                   .convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(picture.size(), QSize(640, 400)) << name;
        EXPECT_TRUE(close(picture.pixel(centreOf(rectangleOnPage(index))), kRed, type.tolerance)) << name;
        // The other pages' rectangles are not on this page; the background is white.
        EXPECT_TRUE(close(picture.pixel(centreOf(rectangleOnPage((index + 1) % 3))), kWhite, type.tolerance));
        // The label strip (0, 360, 640, 30) holds dark glyphs in its middle only.
        const QRect strip(0, 360, 640, 30);
        EXPECT_GT(darkPixels(picture, QRect(280, 360, 80, 30)), 40) << name;
        EXPECT_EQ(darkPixels(picture, QRect(0, 360, 200, 30)), 0) << name;
        labels.push_back(picture.copy(strip));
    }
    // "1 / 3", "2 / 3" and "3 / 3" differ.
    EXPECT_NE(labels[0], labels[1]);
    EXPECT_NE(labels[1], labels[2]);
    const std::vector<double> rates = deliveredProgress();
    ASSERT_EQ(rates.size(), 3u);
    EXPECT_DOUBLE_EQ(rates[0], 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(rates[2], 1.0);
}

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
    document->removePageAtIndex(2);
    document->removePageAtIndex(1);
    document->createImagesForPrint();
    const fs::path target = folder.path() / "Annotation0001.jpg";
    ASSERT_TRUE(document->writeImageFileToURLOfType(target, "JPG", nullptr));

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
    const QImage second = renderPdfPage(target, 2, 72, renders.path());
    ASSERT_EQ(second.size(), QSize(640, 400));
    EXPECT_TRUE(close(second.pixel(centreOf(rectangleOnPage(1))), kRed));
    EXPECT_EQ(deliveredProgress().back(), 1.0);
}

TEST_F(ZAMDocumentExportTest, PrintingGivesOneLandscapeSheetPerPage)
{
    const fs::path target = folder.path() / "Printed.pdf";
    QPrinter& printer = ZAMDocument::printInfo();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(target.string()));
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setDocName("Lesson0001");

    std::optional<bool> outcome;
    document->printDocumentWithSettingsShowPrintPanel(false, [&](ZAMDocument& printed, bool success) {
        EXPECT_EQ(&printed, document.get());
        outcome = success;
    });
    printer.setOutputFileName({});
    ASSERT_EQ(outcome, std::optional(true));
    EXPECT_EQ(services.panelsBegun, 1);
    EXPECT_EQ(services.panelsEnded, 1);

    expectPdfPages(target, 3, 842, 595);
    // The page fills the printable width; its rectangle shows where the page puts it.
    ScratchFolder renders {"print-render"};
    const QImage sheet = renderPdfPage(target, 3, 72, renders.path());
    ASSERT_FALSE(sheet.isNull());
    ZAMPrintingView view(Rect(), *document);
    const Rect printable = view.rectForPage(printer, 3);
    const Point location = view.locationOfPrintRect(printer, printable);
    const double scale = std::min(printable.width() / kPage.width, printable.height() / kPage.height);
    const Rect drawn((printable.width() - kPage.width * scale) / 2 + location.x,
        (printable.height() - kPage.height * scale) / 2 + location.y, 0, 0);
    const Rect rectangle = rectangleOnPage(2);
    const QPoint probe(int(drawn.minX() + rectangle.midX() * scale), int(drawn.minY() + rectangle.midY() * scale));
    EXPECT_TRUE(close(sheet.pixel(probe), kRed, 12));
}

TEST_F(ZAMDocumentExportTest, PrintableRectangleUsesTheLargerMarginsAndIsCentred)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageLayout(QPageLayout(QPageSize(QSizeF(612, 792), QPageSize::Point), QPageLayout::Portrait,
        QMarginsF(10, 20, 22, 32), QPageLayout::Point));
    ZAMPrintingView view(Rect(), *document);
    EXPECT_EQ(view.knowsPageRange(), std::make_pair(1, 3));
    const Rect printable = view.rectForPage(printer, 1);
    EXPECT_EQ(printable, Rect(0, 0, 568, 728));
    EXPECT_EQ(view.frame().size, Size(568, 728));
    const Point location = view.locationOfPrintRect(printer, printable);
    EXPECT_DOUBLE_EQ(location.x, 22);
    EXPECT_DOUBLE_EQ(location.y, 32);
}

TEST_F(ZAMDocumentExportTest, MissingFolderFailsWithTheErrorAndAlertAndWritesNothing)
{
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
        const bool written = std::string_view(type.typeName) == "PDF"
            ? document->writePDFFileToURL(target, &error)
            : document->writeImageFileToURLOfType(target, type.typeName, &error);
        EXPECT_FALSE(written);
        EXPECT_EQ(error.domain, type.domain);
        if (std::string_view(type.typeName) != "PDF") {
            EXPECT_EQ(error.code, 3002);
        }
        EXPECT_EQ(error.description, "error");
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
    EXPECT_EQ(folderContents(folder.path()), (std::vector<std::string> {"Lesson0001-001.png", "Lesson0001-002.png"}));
    EXPECT_TRUE(fs::is_directory(folder.path() / "Lesson0001-002.png"));
    EXPECT_EQ(deliveredProgress(), std::vector<double> {1.0 / 3.0});
}

TEST_F(ZAMDocumentExportTest, SpotlightInFullScreenShowsOnTheCurrentPageOnly)
{
    // Page and target frame are the same size: scale 1, the point is the frame origin with y
    // flipped against the page height (screen coordinates grow upward).
    services.fullscreen = true;
    services.spotlight = ZAMPrintWindow {7, Rect(100, 50, 80, 60), true};
    services.captures[7] = solid(80, 60, kSpotlight);
    document->createImagesForPrint();
    const auto& images = document->printImages();
    ASSERT_TRUE(images.m_spotlightImageForPrint);
    EXPECT_EQ(images.m_spotlightImageForPrint->size(), Size(80, 60));
    EXPECT_DOUBLE_EQ(images.m_spotlightImagePoint.x, 100);
    EXPECT_DOUBLE_EQ(images.m_spotlightImagePoint.y, 400 - 50 - 60);

    const std::vector<Image> pictures = document->documentImageList();
    ASSERT_EQ(pictures.size(), 3u);
    const QPoint inside(140, 400 - 50 - 30);
    EXPECT_EQ(pictures[0].bitmap().pixel(inside), 0xff000000u | kSpotlight);
    EXPECT_NE(pictures[1].bitmap().pixel(inside), 0xff000000u | kSpotlight);

    services.fullscreen = false;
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
    EXPECT_EQ(image->size(), Size(110, 60));
    EXPECT_DOUBLE_EQ(point.x, (400 - 10) * 0.5);
    EXPECT_DOUBLE_EQ(point.y, 400 - (300 - 14) * 0.5 - 60);

    // A window covering the whole target frame covers the whole page.
    services.captures[4] = solid(1280, 800, kSpotlight);
    const auto cover =
        document->createWindowImageForPrintDrawAtPoint(ZAMPrintWindow {4, Rect(0, 0, 1280, 800), true}, &point);
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->size(), kPage);
    EXPECT_EQ(point, Point(0, 0));

    // An invisible window gives no picture.
    EXPECT_FALSE(
        document->createWindowImageForPrintDrawAtPoint(ZAMPrintWindow {3, Rect(400, 300, 200, 100), false}, &point));
}

TEST_F(ZAMDocumentExportTest, CancelledPageLayoutKeepsTheSharedSettings)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        GTEST_SKIP() << "the page-layout panel needs the widget application";
    QPrinter& printer = ZAMDocument::printInfo();
    const QPageLayout before = printer.pageLayout();
    QTimer::singleShot(0, [] {
        if (QWidget* panel = QApplication::activeModalWidget())
            panel->close();
    });
    std::optional<bool> outcome;
    document->runModalPageLayoutWithPrintInfo([&](ZAMDocument&, bool confirmed) { outcome = confirmed; });
    EXPECT_EQ(outcome, std::optional(false));
    EXPECT_TRUE(printer.pageLayout().isEquivalentTo(before));
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(services.panelsEnded, 1);
}

} // namespace
