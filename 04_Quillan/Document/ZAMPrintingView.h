#pragma once

// The view a document prints: one sheet per page, each showing the page scaled to fit the
// printable area of the paper and centred on it, with its background, drawing objects, page
// label and the window pictures of the shown page. It lives for one print operation.

#include "platform/graphics/Geometry.h"

#include <utility>

class QPainter;
class QPrinter;
class ZAMDocument;

class ZAMPrintingView {
public:
    // The document is not owned and must outlive the view.
    ZAMPrintingView(const platform::Rect& frame, const ZAMDocument& document);

    const platform::Rect& frame() const { return m_frame; }
    // The pages to print: from 1, as many as the document has.
    std::pair<int, int> knowsPageRange() const;
    // The printable rectangle of the printer's paper: the paper less the larger of each pair of
    // opposite margins, in whole points; it also becomes the view's frame size.
    platform::Rect rectForPage(const QPrinter& printer, int pageNumber);
    // Where the rectangle goes on the paper: centred.
    platform::Point locationOfPrintRect(const QPrinter& printer, const platform::Rect& rect) const;
    // Draws page `pageNumber` (from 1) into the view's frame, the painter in points.
    void drawPage(QPainter& painter, int pageNumber) const;
    // Prints the pages the printer's range asks for (all by default), one sheet each.
    bool print(QPrinter& printer);

private:
    platform::Rect m_frame;
    const ZAMDocument& m_document;
};
