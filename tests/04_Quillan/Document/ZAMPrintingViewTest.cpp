/*
 * Prints a three-page document to PDF through the shared printer, reads the sheets back as pixels,
 * and asks the printing view directly for its rectangles. Tests that take ZAMDocument::printInfo()
 * all work on one printer, so those that set an output file clear the name once the print call
 * returns. Outcomes are checked straight after the call, so the callback has to run before it
 * returns.
 */
#include "04_Quillan/Document/ZAMPrintingView.h"

#include "ExportTestSupport.h"
#include "PageLabelPixels.h"

#include <QApplication>
#include <QPrinter>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>

using namespace export_test;

namespace {

TEST_F(ZAMDocumentExportTest, PrintingGivesOneLandscapeSheetPerPage)
{
    const fs::path target = folder.path() / "Printed.pdf";
    QPrinter& printer = ZAMDocument::printInfo();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(target.string()));
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setDocName("Lesson0001");

    // Starts empty, so the check below tells a callback that never ran from one that reported
    // failure.
    std::optional<bool> outcome;
    document->printDocumentWithSettingsShowPrintPanel(false, [&](ZAMDocument& printed, bool success) {
        EXPECT_EQ(&printed, document.get());
        outcome = success;
    });
    printer.setOutputFileName({});
    ASSERT_EQ(outcome, std::optional(true));
    EXPECT_EQ(services.panelsBegun, 1);
    EXPECT_EQ(services.panelsEnded, 1);

    // A4 is 595 by 842 points; the swapped order means landscape, although only the page size was
    // set above.
    expectPdfPages(target, 3, 842, 595);
    // The page fills the printable width; its rectangle shows where the page puts it.
    ScratchFolder renders {"print-render"};
    // At 72 dots per inch one pixel is one point, so the coordinates worked out below index the
    // picture directly.
    const QImage sheet = renderPdfPage(target, 3, 72, renders.path());
    ASSERT_FALSE(sheet.isNull());
    ZAMPrintingView view(Rect(), *document);
    const Rect printable = view.rectForPage(printer, 3);
    const Point location = view.locationOfPrintRect(printer, printable);
    const double scale = std::min(printable.width() / kPage.width, printable.height() / kPage.height);
    // The smaller scale keeps the page's proportions, so one centring offset is zero and the other
    // is half the leftover. Only the corner is used, hence the zero size.
    const Rect drawn((printable.width() - kPage.width * scale) / 2 + location.x,
        (printable.height() - kPage.height * scale) / 2 + location.y, 0, 0);
    const Rect rectangle = rectangleOnPage(2);
    const QPoint probe(int(drawn.minX() + rectangle.midX() * scale), int(drawn.minY() + rectangle.midY() * scale));
    EXPECT_TRUE(close(sheet.pixel(probe), kRed, 12));
}

// The label of a page picture and of a printed sheet, on white pages and on black ones.
TEST_F(ZAMDocumentExportTest, PageLabelReadsOnWhiteAndBlackPagesInPicturesAndPrint)
{
    QPrinter& printer = ZAMDocument::printInfo();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    std::map<std::string, QImage> pictures;
    std::map<std::string, QImage> sheets;
    for (const auto& [name, colour] :
        {std::pair {"white", platform::Color::whiteColor()}, std::pair {"black", platform::Color::blackColor()}}) {
        for (const auto& page : document->pages()) {
            // With the drawn objects gone, the label is what remains to stand out from the plain
            // background.
            page->graphics().clear();
            page->setBackgroundColor(colour);
        }
        const std::optional<Image> picture = document->documentImageAtIndex(1);
        ASSERT_TRUE(picture);
        pictures[name] = picture->bitmap().convertToFormat(QImage::Format_RGB32);

        const fs::path target = folder.path() / (std::string(name) + ".pdf");
        printer.setOutputFileName(QString::fromStdString(target.string()));
        std::optional<bool> outcome;
        document->printDocumentWithSettingsShowPrintPanel(
            false, [&](ZAMDocument&, bool success) { outcome = success; });
        printer.setOutputFileName({});
        ASSERT_EQ(outcome, std::optional(true));
        // Sheet 2 is the page at index 1, the same one as the picture above.
        sheets[name] = renderPdfPage(target, 2, 144, folder.path()).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(sheets[name].isNull());
    }
    // The page is black where the label is not.
    EXPECT_EQ(qGray(pictures["black"].pixel(20, 380)), 0);
    page_label_test::expectLegibleOnWhiteAndBlack(pictures["white"], pictures["black"], "page picture");
    page_label_test::expectLegibleOnWhiteAndBlack(sheets["white"], sheets["black"], "printed sheet");
}

TEST_F(ZAMDocumentExportTest, PrintableRectangleUsesTheLargerMarginsAndIsCentred)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageLayout(QPageLayout(QPageSize(QSizeF(612, 792), QPageSize::Point), QPageLayout::Portrait,
        QMarginsF(10, 20, 22, 32), QPageLayout::Point));
    ZAMPrintingView view(Rect(), *document);
    EXPECT_EQ(view.knowsPageRange(), std::make_pair(1, 3));
    // The margins are left 10, top 20, right 22, bottom 32. The larger of each pair counts on both
    // sides: 612 - 2 * 22 = 568 and 792 - 2 * 32 = 728.
    const Rect printable = view.rectForPage(printer, 1);
    EXPECT_EQ(printable, Rect(0, 0, 568, 728));
    EXPECT_EQ(view.frame().size, Size(568, 728));
    const Point location = view.locationOfPrintRect(printer, printable);
    EXPECT_DOUBLE_EQ(location.x, 22);
    EXPECT_DOUBLE_EQ(location.y, 32);
}

TEST_F(ZAMDocumentExportTest, CancelledPageLayoutKeepsTheSharedSettings)
{
    QPrinter& printer = ZAMDocument::printInfo();
    const QPageLayout before = printer.pageLayout();
    // Must be queued before the modal call, which blocks: the timer fires in the panel's own event
    // loop and closes it there, which counts as cancelling.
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
