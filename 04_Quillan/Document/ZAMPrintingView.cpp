/*
 * Prints a document's pages, each fitted and centred on a sheet, and runs the print and page-setup
 * panels. The document's entry points share one printer and bracket their work with print images
 * and the optional services' panel calls. Printing then goes sheet by sheet: rectForPage sets the
 * frame, locationOfPrintRect places it on the paper, and drawPage fits the page into it. drawPage
 * reads the stored frame, so rectForPage has to run first.
 */
#include "04_Quillan/Document/ZAMPrintingView.h"

#include "04_Quillan/Document/ZAMDocument.h"

#include <QApplication>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <cmath>

using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

constexpr double kPointsPerInch = 72.0;

// Panels need the widget application; without one no panel can be shown.
bool canShowPanels()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

ZAMPrintingView::ZAMPrintingView(const Rect& frame, const ZAMDocument& document) : m_frame(frame), m_document(document)
{
}

// Page numbers start at 1; a document without pages gives {1, 0}, which print() turns down.
std::pair<int, int> ZAMPrintingView::knowsPageRange() const
{
    return {1, static_cast<int>(m_document.countPages())};
}

Rect ZAMPrintingView::rectForPage(const QPrinter& printer, int)
{
    const QPageLayout layout = printer.pageLayout();
    const QRectF paper = layout.fullRect(QPageLayout::Point);
    const QRectF imageable = layout.paintRect(QPageLayout::Point);
    // The larger margin of each pair is used on both sides, so the centred rectangle stays inside
    // the paint rectangle. With paper 842 wide and a paint rectangle from x = 10, 812 wide, the
    // margins are 10 and 20; 20 is taken twice and the width is 802.
    const double marginX = std::max(imageable.x(), paper.width() - imageable.x() - imageable.width());
    const double marginY = std::max(imageable.y(), paper.height() - imageable.y() - imageable.height());
    const float width = std::floor(static_cast<float>(paper.width() - 2.0 * marginX));
    const float height = std::floor(static_cast<float>(paper.height() - 2.0 * marginY));
    // Stored for drawPage, which fits the page into this frame.
    m_frame.size = Size(width, height);
    return Rect(0.0, 0.0, width, height);
}

Point ZAMPrintingView::locationOfPrintRect(const QPrinter& printer, const Rect& rect) const
{
    const QRectF paper = printer.pageLayout().fullRect(QPageLayout::Point);
    // In points from the paper's top left corner: a rectangle 802 wide on paper 842 wide starts at
    // x = 20.
    return Point((paper.width() - rect.width()) / 2.0, (paper.height() - rect.height()) / 2.0);
}

void ZAMPrintingView::drawPage(QPainter& painter, int pageNumber) const
{
    const Size page = m_document.pageSize();
    // Written as a negated comparison so that NaN is refused too. A page number below 1 would wrap
    // round in the unsigned index further down.
    if (!(page.width > 0.0) || !(page.height > 0.0) || pageNumber < 1)
        return;
    const double scaleX = m_frame.width() / page.width;
    const double scaleY = m_frame.height() / page.height;
    // The smaller ratio lets the whole page fit. A 1600 x 900 page in an 802 x 555 frame has
    // ratios 0.50125 and about 0.617, so it fills the width, is 451.125 high and starts 51.9375
    // below the frame's top.
    const double scale = std::min(scaleX, scaleY);
    Rect drawn;
    if (scaleY > scaleX)
        drawn = Rect(m_frame.minX(), m_frame.minY() + (m_frame.height() - page.height * scale) / 2.0, m_frame.width(),
            page.height * scale);
    else
        drawn = Rect(m_frame.minX() + (m_frame.width() - page.width * scale) / 2.0, m_frame.minY(), page.width * scale,
            m_frame.height());
    painter.save();
    // Set before the translation, since the rectangle is in frame coordinates; it cuts off objects
    // that reach past the page.
    painter.setClipRect(drawn.toQRectF());
    painter.translate(drawn.minX(), drawn.minY());
    painter.scale(scale, scale);
    m_document.drawPageAtIndex(painter, static_cast<std::uint64_t>(pageNumber - 1), ZAMDocument::PageDrawing::Sheet);
    painter.restore();
}

bool ZAMPrintingView::print(QPrinter& printer)
{
    const auto [first, count] = knowsPageRange();
    if (count < 1)
        return false;
    int from = first;
    int to = count;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        // The chosen range is clamped to the document: pages 8 to 15 of a 10-page document become
        // 8 to 10. An end page of 0 means up to the last.
        from = std::max(first, printer.fromPage());
        to = std::min(count, printer.toPage() > 0 ? printer.toPage() : count);
    }
    // Puts the painter's origin at the paper's corner, from which locationOfPrintRect measures.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // From here on drawing is in points: at 1200 dots per inch one point is about 16.67 dots.
    const double dotsPerPoint = printer.resolution() / kPointsPerInch;
    for (int pageNumber = from; pageNumber <= to; ++pageNumber) {
        // begin() has already opened the first sheet, so a new one is needed only between pages.
        if (pageNumber > from && !printer.newPage())
            return false;
        const Rect rect = rectForPage(printer, pageNumber);
        const Point location = locationOfPrintRect(printer, rect);
        painter.save();
        // Scaled first, so that the translation is taken in points and not in device dots.
        painter.scale(dotsPerPoint, dotsPerPoint);
        painter.translate(location.x, location.y);
        drawPage(painter, pageNumber);
        painter.restore();
    }
    return painter.end();
}

// --- The document's printing entry points ---------------------------------------------------------------

QPrinter& ZAMDocument::printInfo()
{
    // The shared print settings; landscape, as the application sets them at launch.
    static QPrinter shared(QPrinter::HighResolution);
    // A static initialiser runs once, so an orientation chosen later in a panel is not reset by
    // the next call.
    static const bool landscape = shared.setPageOrientation(QPageLayout::Landscape);
    (void)landscape;
    return shared;
}

void ZAMDocument::printDocumentWithSettingsShowPrintPanel(bool showPrintPanel, const PrintCompletion& didPrint)
{
    QPrinter& printer = printInfo();
    ZAMPrintingView view(Rect(), *this);
    // Paired with deleteImagesForPrint at the end; an early return added in between would skip
    // that and endPrintPanel.
    createImagesForPrint();
    ZAMPrintServices* services = ZAMPrintServices::shared();
    if (services)
        services->beginPrintPanel();
    bool printed = false;
    // Direct printing needs no widget application. If a panel is wanted but cannot be shown,
    // nothing is printed and the callback gets false.
    if (!showPrintPanel) {
        printed = view.print(printer);
    } else if (canShowPanels()) {
        QPrintDialog panel(&printer);
        panel.setOptions(panel.options() | QAbstractPrintDialog::PrintPageRange);
        const auto [first, last] = view.knowsPageRange();
        panel.setMinMax(first, last);
        // A cancelled panel stops the evaluation here, so print() is not called.
        printed = panel.exec() == QDialog::Accepted && view.print(printer);
    }
    // Called while the print images still exist and before the services end the panel state.
    if (didPrint)
        didPrint(*this, printed);
    if (services)
        services->endPrintPanel();
    deleteImagesForPrint();
}

void ZAMDocument::runModalPageLayoutWithPrintInfo(const PrintCompletion& didRun)
{
    // Tested before the images and the services' panel state are set up, so this exit has nothing
    // to take down.
    if (!canShowPanels()) {
        if (didRun)
            didRun(*this, false);
        return;
    }
    QPrinter& printer = printInfo();
    createImagesForPrint();
    ZAMPrintServices* services = ZAMPrintServices::shared();
    if (services)
        services->beginPrintPanel();
    // The dialog works on the shared printer itself, so the old layout is kept for putting back
    // after a cancel.
    const QPageLayout before = printer.pageLayout();
    QPageSetupDialog panel(&printer);
    const bool confirmed = panel.exec() == QDialog::Accepted;
    // Only a confirmed layout becomes the shared one.
    if (!confirmed)
        printer.setPageLayout(before);
    if (didRun)
        didRun(*this, confirmed);
    if (services)
        services->endPrintPanel();
    deleteImagesForPrint();
}
