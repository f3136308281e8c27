#include "04_Quillan/Window/ZAMShieldBackdrop.h"

#include "04_Quillan/Window/ZAMWindow.h"

#include "platform/ui/CaptureBackend.h"
#include "platform/ui/WindowSystem.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

using platform::Rect;

struct ZAMShieldBackdrop::Picture {
    Picture(QImage picture, const Rect& area);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    QImage image;
    // Where it was taken, in screen coordinates.
    Rect frame;
};

namespace {

int s_pictureCount = 0;
// The backdrops alive, in the order they were made.
std::vector<ZAMShieldBackdrop*> s_backdrops;
// The picture of the last shield with one that went, while it may still be taken again.
std::shared_ptr<const ZAMShieldBackdrop::Picture> s_reusablePicture;
bool s_takingPictures = false;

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
    return std::make_shared<const ZAMShieldBackdrop::Picture>(std::move(*grabbed), frame);
}

} // namespace

ZAMShieldBackdrop::Picture::Picture(QImage picture, const Rect& area) : image(std::move(picture)), frame(area)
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

ZAMShieldBackdrop::ZAMShieldBackdrop(ZAMBorderlessWindow& window, const platform::Color& color, double alpha)
    : m_window(window),
      m_system(window.window().windowSystem()),
      m_color(color),
      m_alpha(alpha),
      m_clear(!(alpha > 0.0) || !(color.alphaComponent() > 0.0))
{
    s_backdrops.push_back(this);
    m_observation = m_system.notificationCenter().addObserver(
        platform::kWindowSystemCompositingDidChangeNotification, [this](const platform::Notification&) {
            const bool hadPicture = m_picture != nullptr;
            if (!m_system.isCompositing())
                takeMissingPictures();
            applyLooks();
            if (!hadPicture && m_showsPicture)
                leaveOutWindowsAbove();
        });
    if (!m_clear && !m_system.isCompositing())
        m_picture = pictureOfScreen(m_window.frame(), true);
    applyLooks();
    // A picture taken again was mended as it was taken.
    if (m_showsPicture && m_picture != s_reusablePicture)
        leaveOutWindowsAbove();
}

void ZAMShieldBackdrop::leaveOutWindowsAbove()
{
    // Our windows that will stand above the shield (pens' cursors, tool bars) are in the grab; where
    // our windows below lie under them, those are drawn in instead.
    const std::vector<platform::Window*> below = windowsBelow();
    for (platform::Window* each : m_system.stackingBackToFront())
        if (each != &m_window.window() && std::ranges::find(below, each) == below.end())
            m_dirtyBelow += rectInWindow(each->frame(), m_window.frame()).intersected(pictureRectInWindow());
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
    // Kept for a shield that opens right after this one.
    s_reusablePicture = m_picture;
    platform::TimerScheduler::main().performAfterDelay(
        kPictureReuseTime, [kept = std::weak_ptr<const Picture>(m_picture)] {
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
    if (showPicture == m_showsPicture)
        return;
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
    return false;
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

void ZAMShieldBackdrop::takeMissingPictures()
{
    const auto missing = [](const ZAMShieldBackdrop* each) { return !each->m_clear && !each->m_picture; };
    if (s_takingPictures || std::none_of(s_backdrops.begin(), s_backdrops.end(), missing))
        return;
    s_takingPictures = true;
    // Every shield goes out for the grab, back to front, and comes back in that order.
    const auto isShield = [](const platform::Window* window) {
        return std::any_of(s_backdrops.begin(), s_backdrops.end(),
            [window](const ZAMShieldBackdrop* each) { return &each->m_window.window() == window; });
    };
    std::vector<platform::Window*> shown;
    for (platform::Window* window : platform::WindowSystem::shared().stackingBackToFront())
        if (isShield(window))
            shown.push_back(window);
    for (platform::Window* window : shown)
        window->orderOut();
    platform::CaptureBackend::shared().waitWithoutUserInput(kRepaintWait);
    // Shields released during the wait stay out.
    for (ZAMShieldBackdrop* each : s_backdrops)
        if (missing(each))
            each->m_picture = pictureOfScreen(each->m_window.frame(), false);
    for (platform::Window* window : shown)
        if (isShield(window))
            window->orderFront();
    s_takingPictures = false;
}
