#pragma once

// The large whiteboard of the document benchmarks: pages of hand-drawn strokes, each a line of input points
// 2.5 points apart that wanders a little, on 1280 x 800 pages. The same seed gives the same document.

#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Graphic/ZAMBezierPath.h"

#include <cmath>
#include <memory>
#include <random>

namespace bench {

inline std::shared_ptr<ZAMBezierPath> handDrawnStroke(std::mt19937& random, int points)
{
    std::uniform_real_distribution<double> start(50.0, 1200.0);
    std::uniform_real_distribution<double> jitter(-0.8, 0.8);
    auto path = std::make_shared<ZAMBezierPath>();
    path->setStrokeWidth(3);
    path->setStrokeColor(platform::Color::colorWithCalibratedRed(0.1, 0.2, 0.8, 1));
    platform::Point at(start(random), start(random) * 0.6);
    double heading = jitter(random) * 3.0;
    path->beginCreating(at);
    for (int i = 1; i < points; ++i) {
        heading += jitter(random) * 0.1;
        at.x += 2.5 * std::cos(heading);
        at.y += 2.5 * std::sin(heading);
        if (i + 1 < points)
            path->dragCreating(at);
        else
            path->endCreating(at);
    }
    return path;
}

// A whiteboard of that many strokes spread over the pages, as evenly as the count allows (the first pages take one
// more where it does not divide).
inline std::shared_ptr<ZAMDocument> whiteboardOfStrokes(int pages, int strokes, int pointsPerStroke)
{
    std::mt19937 random(7);
    auto document = std::make_shared<ZAMDocument>();
    document->setDocType(ZAMDocumentTypeWhiteboard);
    document->setPageSizePageType(0, platform::Size(1280, 800));
    for (int pageIndex = 0; pageIndex < pages; ++pageIndex) {
        auto page = std::make_shared<ZAMPage>(document.get());
        const int onPage = strokes / pages + (pageIndex < strokes % pages ? 1 : 0);
        for (int count = 0; count < onPage; ++count)
            page->graphics().push_back(handDrawnStroke(random, pointsPerStroke));
        document->addPage(page);
    }
    return document;
}

inline std::shared_ptr<ZAMDocument> largeWhiteboard(int pages, int strokesPerPage, int pointsPerStroke)
{
    return whiteboardOfStrokes(pages, pages * strokesPerPage, pointsPerStroke);
}

} // namespace bench
