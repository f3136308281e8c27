#include "04_Quillan/Window/ZAMShieldBackdrop.h"

#include "04_Quillan/Window/ZAMWindow.h"

#include "platform/ui/CaptureBackend.h"
#include "platform/ui/WindowSystem.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

using platform::Rect;

struct ZAMShieldBackdrop::Picture {
    Picture(QImage picture, const Rect& area, Watch::Time time);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    QImage image;
    // Where it was taken, in screen coordinates.
    Rect frame;
    // When it last showed the whole screen below as it was.
    Watch::Time takenAt;
};

namespace {

int s_pictureCount = 0;
// The backdrops alive, in the order they were made.
std::vector<ZAMShieldBackdrop*> s_backdrops;
// The picture of the last shield with one that went, while it may still be taken again.
std::shared_ptr<const ZAMShieldBackdrop::Picture> s_reusablePicture;

// The part of a screen rectangle within a window's content (y down from its top left).
QRect rectInWindow(const Rect& rect, const Rect& windowFrame)
{
    return QRect(static_cast<int>(std::lround(rect.minX() - windowFrame.minX())),
        static_cast<int>(std::lround(windowFrame.maxY() - rect.maxY())), static_cast<int>(std::lround(rect.width())),
        static_cast<int>(std::lround(rect.height())));
}

std::shared_ptr<const ZAMShieldBackdrop::Picture> pictureOfScreen(const Rect& frame, bool reuse)
{
    if (reuse && s_reusablePicture && s_reusablePicture->frame == frame)
        return s_reusablePicture;
    std::optional<QImage> grabbed = platform::CaptureBackend::shared().grabRect(frame);
    if (!grabbed || grabbed->isNull())
        return nullptr;
    return std::make_shared<const ZAMShieldBackdrop::Picture>(
        std::move(*grabbed), frame, ZAMShieldBackdrop::Watch::now());
}

} // namespace

ZAMShieldBackdrop::Picture::Picture(QImage picture, const Rect& area, Watch::Time time)
    : image(std::move(picture)), frame(area), takenAt(time)
{
    ++s_pictureCount;
}

ZAMShieldBackdrop::Picture::~Picture()
{
    --s_pictureCount;
}

int ZAMShieldBackdrop::pictureCount()
{
    return s_pictureCount;
}

const std::vector<ZAMShieldBackdrop*>& ZAMShieldBackdrop::alive()
{
    return s_backdrops;
}

ZAMShieldBackdrop::ZAMShieldBackdrop(ZAMBorderlessWindow& window, const platform::Color& color, double alpha)
    : m_window(window),
      m_system(window.window().windowSystem()),
      m_color(color),
      m_alpha(alpha),
      m_clear(!(alpha > 0.0) || !(color.alphaComponent() > 0.0)),
      m_watch(watchOurWindows())
{
    s_backdrops.push_back(this);
    m_observation = m_system.notificationCenter().addObserver(platform::kWindowSystemCompositingDidChangeNotification,
        [self = QPointer<ZAMShieldBackdrop>(this)](const platform::Notification&) {
            if (self)
                self->compositingChanged();
        });
    if (!m_clear && !m_system.isCompositing())
        m_picture = pictureOfScreen(m_window.frame(), true);
    if (m_picture)
        m_takenAt = m_picture->takenAt;
    applyLooks();
    if (!m_showsPicture)
        return;
    // A picture taken again was mended as it was taken.
    if (m_picture != s_reusablePicture)
        leaveOutWindowsAbove(pictureRectInWindow());
    // What our windows left lately may not have repainted below them yet.
    m_watch->takeAgain(m_watch->leftSince(m_takenAt - kRepaintWait));
}

void ZAMShieldBackdrop::compositingChanged()
{
    if (!m_clear && !m_system.isCompositing()) {
        // A shield without a picture lets the screen through until it takes one; one with a picture
        // takes again what our windows left since.
        m_watch->takeAgain(m_picture ? m_watch->leftSince(m_takenAt - kRepaintWait) : QRegion(globalFrame()));
    }
    applyLooks();
}

void ZAMShieldBackdrop::leaveOutWindowsAbove(const QRegion& within)
{
    // Our windows that will stand above the shield (pens' cursors, tool bars) are in the grab; where
    // our windows below lie under them, those are drawn in instead.
    const QRegion area = within & pictureRectInWindow();
    const std::vector<platform::Window*> below = windowsBelow();
    for (platform::Window* each : m_system.stackingBackToFront())
        if (each != &m_window.window() && std::ranges::find(below, each) == below.end())
            m_dirtyBelow += area & rectInWindow(each->frame(), m_window.frame());
    redrawBelow();
}

ZAMShieldBackdrop::~ZAMShieldBackdrop()
{
    m_system.notificationCenter().removeObserver(m_observation);
    if (QCoreApplication* application = QCoreApplication::instance(); application && m_showsPicture)
        application->removeEventFilter(this);
    std::erase(s_backdrops, this);
    if (!m_picture)
        return;
    // Kept for a shield that opens right after this one: the screen below as this one showed it.
    s_reusablePicture =
        m_showsPicture ? std::make_shared<const Picture>(m_composed, m_picture->frame, m_takenAt) : m_picture;
    platform::TimerScheduler::main().performAfterDelay(
        kPictureReuseTime, [kept = std::weak_ptr<const Picture>(s_reusablePicture)] {
            if (s_reusablePicture == kept.lock())
                s_reusablePicture.reset();
        });
}

void ZAMShieldBackdrop::applyLooks()
{
    const bool compositing = m_system.isCompositing();
    QWidget* top = m_window.window().widget();
    QWidget* content = m_window.contentWidget();
    if (m_clear) {
        // A shape wholly outside the window leaves nothing of it to show or to take input.
        if (top)
            compositing ? top->clearMask() : top->setMask(QRegion(-1, -1, 1, 1));
        return;
    }
    const bool showPicture = !compositing && m_picture && content;
    if (showPicture != m_showsPicture) {
        m_showsPicture = showPicture;
        QCoreApplication* application = QCoreApplication::instance();
        if (showPicture) {
            setPicture(m_picture);
            content->setAutoFillBackground(false);
            content->setAttribute(Qt::WA_OpaquePaintEvent, true);
            // Sees the content's paints and the repaints of our windows below.
            if (application)
                application->installEventFilter(this);
        } else {
            if (application)
                application->removeEventFilter(this);
            if (content) {
                content->setAttribute(Qt::WA_OpaquePaintEvent, false);
                content->setAutoFillBackground(true);
            }
            m_composed = QImage();
            m_dimmed = QPixmap();
            m_dirtyBelow = QRegion();
        }
        if (content)
            content->update();
    }
    if (top)
        applyShape(*top);
}

void ZAMShieldBackdrop::applyShape(QWidget& top)
{
    const QRegion stale = m_system.isCompositing()
        ? QRegion()
        : m_watch->stale().translated(-globalFrame().topLeft()) & QRegion(top.rect());
    if (stale.isEmpty()) {
        if (!top.mask().isEmpty())
            top.clearMask();
        return;
    }
    const QRegion shown = QRegion(top.rect()) - stale;
    // Nothing left: a shape wholly outside the window.
    const QRegion shape = shown.isEmpty() ? QRegion(-1, -1, 1, 1) : shown;
    if (top.mask() != shape)
        top.setMask(shape);
}

QRect ZAMShieldBackdrop::globalFrame() const
{
    const QWidget* top = m_window.window().widget();
    return top ? top->geometry() : QRect();
}

Rect ZAMShieldBackdrop::screenRectOfGlobal(const QRect& global) const
{
    const QRect frame = globalFrame();
    const Rect own = m_window.frame();
    return Rect(own.minX() + (global.left() - frame.left()),
        own.maxY() - (global.top() - frame.top()) - global.height(), global.width(), global.height());
}

void ZAMShieldBackdrop::takeAgain(const QImage& grab, const QRect& grabbed, const QRegion& stale)
{
    if (m_clear)
        return;
    const QRect frame = globalFrame();
    if (!m_picture) {
        if (!grabbed.contains(frame))
            return;
        m_picture = std::make_shared<const Picture>(
            grab.copy(frame.translated(-grabbed.topLeft())), m_window.frame(), Watch::now());
        m_takenAt = m_picture->takenAt;
        applyLooks();
        if (m_showsPicture)
            leaveOutWindowsAbove(pictureRectInWindow());
        return;
    }
    if (!m_showsPicture)
        return;
    const QRect picture = pictureRectInWindow();
    const QRegion area = stale.translated(-frame.topLeft()) & picture;
    {
        QPainter painter(&m_composed);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& rect : area)
            painter.drawImage(
                rect.translated(-picture.topLeft()), grab, rect.translated(frame.topLeft() - grabbed.topLeft()));
    }
    QWidget* content = m_window.contentWidget();
    for (const QRect& rect : area) {
        dimInto(rect.translated(-picture.topLeft()).intersected(m_composed.rect()));
        if (content)
            content->update(rect);
    }
    leaveOutWindowsAbove(area);
    if (m_watch->stale().isEmpty())
        m_takenAt = Watch::now();
}

void ZAMShieldBackdrop::setPicture(std::shared_ptr<const Picture> picture)
{
    m_picture = std::move(picture);
    const QSize size = rectInWindow(m_picture->frame, m_picture->frame).size();
    m_composed = m_picture->image.size() == size
        ? m_picture->image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
        : m_picture->image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    m_dimmed = QPixmap(size);
    dimInto(QRect(QPoint(0, 0), size));
}

QRect ZAMShieldBackdrop::pictureRectInWindow() const
{
    return m_picture ? rectInWindow(m_picture->frame, m_window.frame()) : QRect();
}

void ZAMShieldBackdrop::dimInto(const QRect& rect)
{
    QPainter painter(&m_dimmed);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(rect, m_composed, rect);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillRect(rect, m_color.colorWithAlphaComponent(m_alpha).toQColor());
}

bool ZAMShieldBackdrop::eventFilter(QObject* watched, QEvent* event)
{
    QWidget* content = m_window.contentWidget();
    if (event->type() == QEvent::Paint && watched == content) {
        paintContent(*content, static_cast<QPaintEvent*>(event)->region());
        return true;
    }
    if (event->type() == QEvent::UpdateRequest && watched->isWidgetType()) {
        const auto* widget = static_cast<const QWidget*>(watched);
        if (widget->isWindow() && widget != m_window.window().widget())
            noteRepaintBelow(*widget);
    }
    // Presses through the part let through meanwhile reach none of our windows below.
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
            event->type() == QEvent::MouseButtonDblClick) &&
        watched->isWidgetType())
        return m_watch->stale().contains(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()) &&
            isBelow(*static_cast<QWidget*>(watched)->window());
    return false;
}

bool ZAMShieldBackdrop::isBelow(const QWidget& topLevel) const
{
    const std::vector<platform::Window*> below = windowsBelow();
    return std::any_of(
        below.begin(), below.end(), [&topLevel](const auto* each) { return each->widget() == &topLevel; });
}

void ZAMShieldBackdrop::paintContent(QWidget& content, const QRegion& region)
{
    QPainter painter(&content);
    painter.setClipRegion(region);
    const QRect picture = pictureRectInWindow();
    // Where the picture does not reach (the target frame grew), the colour over black.
    for (const QRect& outside : QRegion(content.rect()).subtracted(picture)) {
        painter.fillRect(outside, Qt::black);
        painter.fillRect(outside, m_color.colorWithAlphaComponent(m_alpha).toQColor());
    }
    painter.drawPixmap(picture, m_dimmed);
}

std::vector<platform::Window*> ZAMShieldBackdrop::windowsBelow() const
{
    const platform::Window& shield = m_window.window();
    std::vector<platform::Window*> below;
    for (platform::Window* each : m_system.stackingBackToFront()) {
        if (each == &shield)
            break;
        // A shield about to show comes to the front of its level.
        if (shield.isVisible() || each->level() <= shield.level())
            below.push_back(each);
    }
    return below;
}

void ZAMShieldBackdrop::noteRepaintBelow(const QWidget& topLevel)
{
    const std::vector<platform::Window*> below = windowsBelow();
    const auto found =
        std::find_if(below.begin(), below.end(), [&topLevel](const auto* each) { return each->widget() == &topLevel; });
    if (found == below.end())
        return;
    // Drawn in over the picture, a window turned see-through would keep the page that showed there:
    // the screen is taken again where it stands, once the repaint is done and the window's shape, which
    // follows its paint at the next turn, is out, however long the paint takes.
    if (m_watch->repaintsSeeThrough(topLevel)) {
        if (m_showsPicture)
            platform::TimerScheduler::main().performOnNextTurn(
                [watch = std::weak_ptr(m_watch), area = QRegion(topLevel.geometry()) & globalFrame()] {
                    if (const std::shared_ptr<Watch> held = watch.lock())
                        held->takeAgain(area, true);
                });
        return;
    }
    const bool scheduled = !m_dirtyBelow.isEmpty();
    m_dirtyBelow += rectInWindow((*found)->frame(), m_window.frame()).intersected(pictureRectInWindow());
    if (scheduled || m_dirtyBelow.isEmpty())
        return;
    // Once per turn of the run loop, after the windows below have repainted.
    platform::TimerScheduler::main().performOnNextTurn([self = QPointer<ZAMShieldBackdrop>(this)] {
        if (self)
            self->redrawBelow();
    });
}

void ZAMShieldBackdrop::redrawBelow()
{
    const QRegion dirty = m_dirtyBelow;
    m_dirtyBelow = QRegion();
    if (!m_showsPicture || dirty.isEmpty())
        return;
    const QRect picture = pictureRectInWindow();
    const std::vector<platform::Window*> below = windowsBelow();
    QWidget* content = m_window.contentWidget();
    for (const QRect& rect : dirty) {
        {
            QPainter painter(&m_composed);
            painter.translate(-picture.topLeft());
            for (platform::Window* each : below) {
                QWidget* widget = each->widget();
                const QRect place = rectInWindow(each->frame(), m_window.frame());
                const QRect part = place.intersected(rect);
                if (!widget || part.isEmpty())
                    continue;
                painter.drawPixmap(part.topLeft(), widget->grab(part.translated(-place.topLeft())));
            }
        }
        dimInto(rect.translated(-picture.topLeft()).intersected(m_composed.rect()));
        if (content)
            content->update(rect);
    }
}
