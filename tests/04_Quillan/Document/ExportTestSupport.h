/*
 * Installs fake print and road services around each test and gives the export code a document with
 * known contents, so results can be checked by pixel or by page. SetUp makes the GUI application
 * first, then sets the fakes as shared services and fills the document; TearDown unsets them. The
 * fakes answer from public fields, which a test can change before it exports, and collect alerts,
 * progress rates and panel counts to read afterwards.
 */
#pragma once

// The fixture of the export and printing tests: a three-page whiteboard with a red rectangle at a
// different place on every page, fake capture services, recorded alerts and progress, and checks of
// pictures and PDF files.

#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMPageNumberString.h"
#include "04_Quillan/Document/ZAMPrintServices.h"

#include "DocumentTestSupport.h"
#include "outside/folimo/PdfTools.h"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace export_test {

using platform::Image;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace fs = std::filesystem;

constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kDesktop = qRgb(0, 0, 200);
constexpr QRgb kSpotlight = qRgb(0, 160, 0);
inline const Size kPage(640, 400);

inline Image solid(int width, int height, QRgb colour)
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
        // Gives a picture only for the desktop-without-canvas type. At 64 x 40 it is a tenth of
        // kPage in each direction, so the aspect ratios match.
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
        // Windows are matched by windowNumber, so a test that sets `spotlight` must also enter a
        // picture under the same number in `captures`, or the capture comes back empty.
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

using document_test::RecordingAlerts;

class RecordingProgress : public ZAMProgressIndicating {
public:
    bool isVisible() const override { return true; }
    void setProgressRate(double rate) override { rates.push_back(rate); }
    std::vector<double> rates;
};

inline std::vector<std::string> folderContents(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives entries in no defined order, so the names are sorted to compare
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

inline bool close(QRgb a, QRgb b, int tolerance = 8)
{
    return coloursClose(a, b, tolerance);
}

// How many pixels of the rectangle are dark (the glyphs of a page label).
inline int darkPixels(const QImage& picture, const QRect& area)
{
    int count = 0;
    // QRect's bottom and right are inclusive, hence <=. The threshold leaves out pure red, whose
    // qGray is 255 * 11 / 32 = 87, but kDesktop counts as dark at 200 * 5 / 32 = 31. The area must
    // lie inside the picture.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(picture.pixel(x, y)) < 80)
                ++count;
    return count;
}

// pdfinfo's report of the file: `pages` pages, each `width` x `height` points.
inline void expectPdfPages(const fs::path& file, int pages, double width, double height)
{
    const auto info = readPdfInfo(file);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->pages, pages);
    // Without this check a short list of sizes would pass the loop unnoticed. A failed ASSERT
    // leaves only this helper; the calling test goes on.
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
        document_test::ensureGuiApplication();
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
        // The shared pointers refer to members of this fixture, so they are cleared before it is
        // destroyed.
        ZAMPrintServices::setShared(nullptr);
        ZAMDocumentRoadServices::setShared(nullptr);
    }

    // x starts at 60, 210 and 360 and the width is 100, so the rectangles do not overlap: red at
    // one rectangle's centre, such as (110, 130) for index 0, tells which page was drawn.
    static Rect rectangleOnPage(int index) { return Rect(60 + 150 * index, 80, 100, 100); }
    static QPoint centreOf(const Rect& rect) { return QPoint(int(rect.midX()), int(rect.midY())); }

    std::vector<double> deliveredProgress()
    {
        // Runs pending events first, so that rates queued on this thread's event loop reach the
        // list before it is copied.
        QCoreApplication::processEvents();
        return progress->rates;
    }

    FakePrintServices services;
    RecordingAlerts alerts;
    std::shared_ptr<RecordingProgress> progress = std::make_shared<RecordingProgress>();
    std::shared_ptr<ZAMDocument> document = std::make_shared<ZAMDocument>();
    ScratchFolder folder {"export-test"};
};

} // namespace export_test
