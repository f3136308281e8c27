#include "platform/ui/DrawnWindowShape.h"

#include "platform/ui/Window.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/X11Support.h"

#include <QApplication>
#include <QBackingStore>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPlatformSurfaceEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {

namespace {

constexpr int kHoldRetryMilliseconds = 100;
// While the pointer is held it is taken again this often: whatever ended the hold (a grab and ungrab
// of the toolkit's, another program's grab), it comes back.
constexpr int kHoldRenewMilliseconds = 400;

// The native window's own id: Qt may make a new one for the widget, which keeps the first id.
std::uint32_t nativeId(QWidget* window)
{
    if (!window || !x11::isAvailable())
        return 0;
    const QWindow* native = window->windowHandle();
    return static_cast<std::uint32_t>(native ? native->winId() : window->winId());
}

// The runs of a row from `rowStart` on: when they repeat the runs of the row above (from
// `previousStart` to `rowStart`), those rectangles grow one row taller instead, so that a solid area
// stays one rectangle and the rectangles keep the bands a region is made of.
bool extendsRowAbove(std::vector<QRect>& runs, std::size_t previousStart, std::size_t rowStart)
{
    const std::size_t count = runs.size() - rowStart;
    if (count == 0 || count != rowStart - previousStart)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        const QRect& above = runs[previousStart + i];
        const QRect& here = runs[rowStart + i];
        if (above.left() != here.left() || above.right() != here.right() || above.bottom() + 1 != here.top())
            return false;
    }
    for (std::size_t i = 0; i < count; ++i)
        runs[previousStart + i].setBottom(runs[rowStart + i].bottom());
    runs.resize(rowStart);
    return true;
}

// Appends the runs of drawn pixels of the picture's rectangle, row by row, moved by `offset`.
void appendDrawnRuns(const QImage& picture, const QRect& source, QPoint offset, std::vector<QRect>& runs)
{
    if (source.isEmpty())
        return;
    std::size_t previousStart = runs.size();
    for (int y = source.top(); y <= source.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        const std::size_t rowStart = runs.size();
        int x = source.left();
        while (x <= source.right()) {
            while (x <= source.right() && qAlpha(line[x]) < DrawnWindowShape::kDrawnAlpha)
                ++x;
            const int start = x;
            while (x <= source.right() && qAlpha(line[x]) >= DrawnWindowShape::kDrawnAlpha)
                ++x;
            if (x > start)
                runs.emplace_back(start + offset.x(), y + offset.y(), x - start, 1);
        }
        if (!extendsRowAbove(runs, previousStart, rowStart))
            previousStart = rowStart;
    }
}

} // namespace

std::unique_ptr<DrawnWindowShape> DrawnWindowShape::follow(Window& window)
{
    QWidget* widget = window.widget();
    if (!widget)
        return nullptr;
    return std::make_unique<DrawnWindowShape>(*widget, window.windowSystem());
}

DrawnWindowShape::DrawnWindowShape(QWidget& window, WindowSystem& system)
    : m_window(&window), m_system(system), m_turn(std::make_unique<QTimer>()), m_holdRetry(std::make_unique<QTimer>())
{
    m_turn->setSingleShot(true);
    m_turn->setInterval(0);
    QObject::connect(m_turn.get(), &QTimer::timeout, this, [this] { updateNow(); });
    m_holdRetry->setSingleShot(true);
    QObject::connect(m_holdRetry.get(), &QTimer::timeout, this, [this] { updatePointerHold(); });
    m_observer = system.notificationCenter().addObserver(
        kWindowSystemCompositingDidChangeNotification, [this](const Notification& notification) {
            if (notification.object == &m_system)
                compositingChanged();
        });
    compositingChanged();
}

DrawnWindowShape::~DrawnWindowShape()
{
    m_system.notificationCenter().removeObserver(m_observer);
    if (m_holding)
        x11::ungrabPointer();
    if (m_shaping) {
        qApp->removeEventFilter(this);
        x11::clearBoundingShape(nativeId(m_window));
    }
}

void DrawnWindowShape::compositingChanged()
{
    const bool shaping = !m_system.isCompositing();
    if (shaping == m_shaping)
        return;
    m_shaping = shaping;
    m_tiles.clear();
    // What the window's views draw may depend on it.
    if (m_window)
        m_window->update();
    if (shaping) {
        qApp->installEventFilter(this);
        // The window is unshaped until now: the whole shape goes out, from what the window holds.
        if (m_window)
            m_pending = m_window->rect();
        updateNow();
        sendWholeShape();
    } else {
        qApp->removeEventFilter(this);
        m_turn->stop();
        m_pending = QRegion();
        x11::clearBoundingShape(nativeId(m_window));
    }
    updatePointerHold();
}

void DrawnWindowShape::setNeedsUpdate()
{
    if (m_window)
        noteChanged(m_window->rect());
}

void DrawnWindowShape::noteChanged(const QRegion& area)
{
    if (!m_shaping)
        return;
    m_pending += area;
    if (!m_turn->isActive())
        m_turn->start();
}

bool DrawnWindowShape::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Paint) {
        if (m_rendering)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && m_window && widget->window() == m_window)
            noteChanged(static_cast<QPaintEvent*>(event)->region().translated(widget->mapTo(m_window, QPoint())));
        return false;
    }
    if (!m_window)
        return false;
    // A new native window of the widget starts unshaped.
    if (type == QEvent::PlatformSurface && watched == m_window->windowHandle() &&
        static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated) {
        QTimer::singleShot(0, this, [this] { sendWholeShape(); });
        return false;
    }
    if (watched != m_window)
        return false;
    switch (type) {
    case QEvent::Resize:
        // What lies outside the window now is no part of its shape.
        for (auto tile = m_tiles.begin(); tile != m_tiles.end();) {
            tile->second &= m_window->rect();
            tile = tile->second.isEmpty() ? m_tiles.erase(tile) : std::next(tile);
        }
        setNeedsUpdate();
        break;
    case QEvent::Show:
        sendWholeShape();
        updatePointerHold();
        break;
    case QEvent::Hide: updatePointerHold(); break;
    default: break;
    }
    return false;
}

void DrawnWindowShape::updateNow()
{
    m_turn->stop();
    const QRegion area = m_window ? m_pending & m_window->rect() : QRegion();
    m_pending = QRegion();
    if (!m_shaping || !m_window)
        return;
    if (area.isEmpty())
        return;
    const QRegion drawn = drawnIn(area);
    const QRect bounds = area.boundingRect();
    bool removed = false;
    QRegion added;
    for (int row = bounds.top() / kTileSize; row <= bounds.bottom() / kTileSize; ++row)
        for (int column = bounds.left() / kTileSize; column <= bounds.right() / kTileSize; ++column) {
            const QRect tileRect(column * kTileSize, row * kTileSize, kTileSize, kTileSize);
            const QRegion areaHere = area & tileRect;
            if (areaHere.isEmpty())
                continue;
            const QRegion drawnHere = drawn & tileRect;
            const auto found = m_tiles.find({column, row});
            const QRegion before = found == m_tiles.end() ? QRegion() : found->second & areaHere;
            removed = removed || !before.subtracted(drawnHere).isEmpty();
            added += drawnHere.subtracted(before);
            if (found == m_tiles.end()) {
                if (!drawnHere.isEmpty())
                    m_tiles.emplace(std::pair(column, row), drawnHere);
                continue;
            }
            found->second = found->second.subtracted(areaHere).united(drawnHere);
            if (found->second.isEmpty())
                m_tiles.erase(found);
        }
    if (removed || nativeId(m_window) != m_shapedWindow)
        sendWholeShape();
    else if (!added.isEmpty())
        sendShape(added, true);
    // The window draws: a hold it wants is its own again now.
    if (m_wantsHold)
        updatePointerHold();
}

QRegion DrawnWindowShape::shape() const
{
    if (!m_shaping)
        return QRegion();
    QRegion whole = m_keptArea;
    for (const auto& [place, tile] : m_tiles)
        whole += tile;
    return whole;
}

void DrawnWindowShape::setKeptArea(const QRegion& area)
{
    if (area == m_keptArea)
        return;
    m_keptArea = area;
    sendWholeShape();
}

QRegion DrawnWindowShape::drawnIn(const QRegion& area)
{
    // What was painted is in the backing store, where it keeps the alpha (a window on an X visual
    // with alpha); elsewhere the area is drawn again into a picture of its own.
    QBackingStore* store = m_window->backingStore();
    const auto* painted = store ? dynamic_cast<const QImage*>(store->paintDevice()) : nullptr;
    const bool readBack = painted && !painted->isNull() && painted->hasAlphaChannel() &&
        painted->devicePixelRatio() == 1.0 &&
        (painted->format() == QImage::Format_ARGB32_Premultiplied || painted->format() == QImage::Format_ARGB32);
    const QRect bounds = m_window->rect();
    QRegion drawn;
    std::vector<QRect> runs;
    const auto addRuns = [&] {
        if (runs.empty())
            return;
        QRegion part;
        part.setRects(runs.data(), static_cast<int>(runs.size()));
        drawn += part;
    };
    if (readBack) {
        for (const QRect& rect : area) {
            runs.clear();
            appendDrawnRuns(*painted, rect & painted->rect(), QPoint(), runs);
            addRuns();
        }
        return drawn;
    }
    const bool translucent = m_window->testAttribute(Qt::WA_TranslucentBackground);
    const auto rects =
        area.rectCount() > 8 ? std::vector<QRect> {area.boundingRect()} : std::vector<QRect>(area.begin(), area.end());
    for (const QRect& wanted : rects) {
        const QRect rect = wanted & bounds;
        if (rect.isEmpty())
            continue;
        QImage picture(rect.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        m_rendering = true;
        m_window->render(&picture, QPoint(), QRegion(rect),
            translucent ? QWidget::DrawChildren : QWidget::DrawChildren | QWidget::DrawWindowBackground);
        m_rendering = false;
        runs.clear();
        appendDrawnRuns(picture, picture.rect(), rect.topLeft(), runs);
        addRuns();
    }
    return drawn & area;
}

void DrawnWindowShape::sendShape(const QRegion& rectangles, bool unite)
{
    const std::uint32_t id = nativeId(m_window);
    if (id == 0 || !m_shaping)
        return;
    // A native window Qt made anew for the widget starts unshaped: it takes the whole shape.
    const bool whole = !unite || id != m_shapedWindow;
    std::vector<x11::ShapeRectangle> list;
    const auto add = [&list](const QRegion& region) {
        for (const QRect& rect : region)
            list.push_back({rect.x(), rect.y(), rect.width(), rect.height()});
    };
    if (whole) {
        // The tiles do not overlap: their rectangles together are the shape, with the kept area
        // (overlaps do no harm to the X server's union).
        for (const auto& [place, tile] : m_tiles)
            add(tile);
        add(m_keptArea);
    } else {
        add(rectangles);
    }
    x11::setBoundingShape(id, list, !whole);
    m_shapedWindow = id;
}

void DrawnWindowShape::setHoldsPointer(bool hold)
{
    if (hold == m_wantsHold)
        return;
    m_wantsHold = hold;
    updatePointerHold();
}

void DrawnWindowShape::updatePointerHold()
{
    const bool wanted = m_wantsHold && m_shaping && m_window && m_window->isVisible();
    if (!wanted) {
        m_holdRetry->stop();
        if (m_holding)
            x11::ungrabPointer();
        m_holding = false;
        return;
    }
    if (!x11::isAvailable())
        return;
    // A press in progress keeps its own window until it is released (the X server's word: the
    // toolkit may have missed a release that went to another window), and a pop-up of the toolkit
    // its own hold. Taking the hold again while it is held changes nothing on the X server, and
    // takes it back where the X server ended it.
    if (!x11::pointerButtonDown() && !QApplication::activePopupWidget())
        m_holding = x11::grabPointer(nativeId(m_window));
    m_holdRetry->start(m_holding ? kHoldRenewMilliseconds : kHoldRetryMilliseconds);
}

} // namespace platform
