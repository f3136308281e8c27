/*
 * Builds and edits one page of a document and keeps its thumbnail and undo history in step with
 * its objects. Insertion goes through orderGraphics, which records the old object list before
 * swapping in the new one. The background painter holds a back pointer to its page, so it is
 * re-pointed after every copy or replacement. Thumbnails are made on demand: thumbnailImage calls
 * refreshThumbnail when none is cached or the stale flag is set.
 */
#include "04_Quillan/Document/ZAMPage.h"

#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Graphic/ZAMImage.h"

#include <QImage>
#include <QPainter>

using platform::Rect;
using platform::Size;

ZAMPage::ZAMPage(ZAMDocument* owner)
    : m_ownerDocument(owner), m_undoManager(std::make_unique<platform::UndoManager>()), m_BGPainter(this)
{
    m_undoManager->setLevelsOfUndo(kLevelsOfUndo);
}

// Leaves the undo manager null and the painter without this page as owner; copy() must supply both
// before handing the page out.
ZAMPage::ZAMPage(ZAMDocument* owner, PlainInitialisation) : m_ownerDocument(owner)
{
}

ZAMPage::~ZAMPage() = default;

std::shared_ptr<ZAMPage> ZAMPage::copy() const
{
    // std::make_shared cannot reach the private constructor, hence the plain new.
    auto page = std::shared_ptr<ZAMPage>(new ZAMPage(m_ownerDocument, PlainInitialisation {}));
    page->m_graphics.reserve(m_graphics.size());
    for (const auto& graphic : m_graphics) {
        auto copy = graphic->copyWithZone();
        copy->setSelected(false);
        page->m_graphics.push_back(std::move(copy));
    }
    // Only the pointers are copied, so both pages refer to the same window objects.
    page->m_webWindows = m_webWindows;
    // A copied page starts with an empty history without a level limit.
    page->m_undoManager = std::make_unique<platform::UndoManager>();
    page->m_BGPainter = m_BGPainter.copy();
    page->m_BGPainter.setOwner(page.get());
    // No thumbnail is copied either, so the empty cache alone makes the first thumbnailImage call
    // build one.
    page->m_invalidThumbnail = false;
    return page;
}

void ZAMPage::setBackgroundImage(int type, const std::optional<platform::Image>& image)
{
    // The change is counted even when the image is empty, and no undo action is registered here.
    m_BGPainter.setBackgroundImage(type, image);
    if (m_ownerDocument)
        m_ownerDocument->updateChangeCount(platform::DocumentChangeType::Done);
}

void ZAMPage::setBackgroundImages(int type, const std::optional<std::vector<platform::Image>>& images)
{
    m_BGPainter.setBackgroundImages(type, images);
    if (m_ownerDocument)
        m_ownerDocument->updateChangeCount(platform::DocumentChangeType::Done);
}

void ZAMPage::setBackgroundColor(const std::optional<platform::Color>& color)
{
    m_BGPainter.setBackgroundColor(color);
}

void ZAMPage::refreshThumbnail()
{
    m_thumbnailImage.reset();
    const Size page = documentPageSize();
    const Size thumbnail = ZAMDocument::thumbnailSize();

    // Fit the page into the thumbnail, keeping its proportions; equal ratios fit the height.
    double scale = 0.0;
    // For a 1600 x 1200 page and a 160 x 90 thumbnail the ratios are 0.1 across and 0.075 down, so
    // the height decides: scale 0.075, drawn 120 wide from x = 20. An empty page keeps scale 0 and
    // yields a plain grey picture.
    Rect drawn;
    if (page.width > 0.0 && page.height > 0.0) {
        if (thumbnail.height / page.height > thumbnail.width / page.width) {
            scale = thumbnail.width / page.width;
            drawn = Rect(0.0, (thumbnail.height - page.height * scale) / 2.0, thumbnail.width, page.height * scale);
        } else {
            scale = thumbnail.height / page.height;
            drawn = Rect((thumbnail.width - page.width * scale) / 2.0, 0.0, page.width * scale, thumbnail.height);
        }
    }

    QImage bitmap(
        static_cast<int>(thumbnail.width), static_cast<int>(thumbnail.height), QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f));
    if (scale > 0.0) {
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // The page's area replaces the grey, transparency included.
        painter.setClipRect(drawn.toQRectF());
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(drawn.toQRectF(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.translate(drawn.minX(), drawn.minY());
        // Drawn before the scaling below because its rectangle is already in thumbnail units; the
        // objects are in page units.
        m_BGPainter.drawRect(painter, Rect(0.0, 0.0, drawn.width(), drawn.height()));
        painter.scale(scale, scale);
        for (const auto& graphic : m_graphics)
            graphic->drawOnce(painter);
    }
    m_thumbnailImage = platform::Image(std::move(bitmap), thumbnail);
    m_invalidThumbnail = false;
}

// The reference points into the cache, so it must not be kept across the next rebuild.
const platform::Image& ZAMPage::thumbnailImage()
{
    if (!m_thumbnailImage || m_invalidThumbnail)
        refreshThumbnail();
    return *m_thumbnailImage;
}

void ZAMPage::insertImage(const std::optional<platform::Image>& image)
{
    if (!image || !image->isValid())
        return;
    auto object = std::make_shared<ZAMImage>(image, documentPageSize());
    // Works on a copy: orderGraphics saves m_graphics as the former list, which must not yet
    // contain the new image.
    ZAMGraphicList graphics = m_graphics;
    graphics.push_back(std::move(object));
    m_undoManager->beginUndoGrouping();
    orderGraphics(std::move(graphics));
    m_undoManager->endUndoGrouping();
}

void ZAMPage::orderGraphics(ZAMGraphicList graphics)
{
    ZAMGraphicList former = m_graphics;
    // Registered before the swap. When the action runs, it calls orderGraphics again and so
    // registers its own reverse.
    m_undoManager->registerUndo(this, [this, former = std::move(former)] { orderGraphics(former); });
    m_graphics = std::move(graphics);
}

void ZAMPage::setBgPainter(ZAMBGPainter painter)
{
    m_BGPainter = std::move(painter);
    m_BGPainter.setOwner(this);
}

Size ZAMPage::documentPageSize() const
{
    return m_ownerDocument ? m_ownerDocument->pageSize() : Size();
}

int ZAMPage::documentPageType() const
{
    return m_ownerDocument ? m_ownerDocument->pageType() : 0;
}
