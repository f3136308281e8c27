/*
 * Wraps a platform window with a content view and, when titled, a title strip and its buttons, and
 * lays them out again on each change of frame, style or strip state. Coordinates run from the
 * bottom left, so the strip lies above the content. System events come in through a filter on the
 * native window and end as titlebar notifications or a decision about keys. Pens take another way:
 * a hit test records where a press began, and the down, drag and up calls then move the window
 * from there. The subclasses differ mainly in class names, style bits and what counts as key.
 */
#include "04_Quillan/Window/ZAMWindow.h"

#include "04_Quillan/App/QuillanApplication.h"
#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"
#include "04_Quillan/Window/TitlebarView.h"

#include "platform/ui/ApplicationEventFilter.h"
#include "platform/ui/DrawnWindowShape.h"
#include "platform/ui/QtWindowSystem.h"
#include "platform/ui/WindowSystem.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

#include <cmath>
#include <utility>

using platform::Point;
using platform::Rect;

namespace {

// The style bits a borderless window never keeps, so that no title strip or buttons are made for
// it.
constexpr std::uint64_t kTrafficBits = ZAMWindow::kTitledWindowMask | ZAMWindow::kClosableWindowMask |
    ZAMWindow::kMiniaturizableWindowMask | ZAMWindow::kResizableWindowMask;
// The buttons' place in the title strip, from its left edge, and their size.
constexpr double kTrafficButtonLeft = 8.0;
// Button number 1 starts at 8 + 20 = 28 and ends at 42, which leaves a gap of 6 before the next.
constexpr double kTrafficButtonStep = 20.0;
constexpr double kTrafficButtonSize = 14.0;
// The strip's part kept free for the resize edges of a resizable window.
constexpr double kResizeEdge = 5.0;

// The origin is the bottom left corner, so the strip's height is added above the content without
// moving it. With the strip hidden the frame grows in width by kOffScreenMargin instead.
// layoutViews takes the same amounts off again, so the two must change together.
Rect frameForContentRect(const Rect& contentRect, std::uint64_t styleMask, bool titleStripHidden = false)
{
    if (!(styleMask & ZAMWindow::kTitledWindowMask))
        return contentRect;
    if (titleStripHidden)
        return Rect(contentRect.origin,
            platform::Size(contentRect.width() + ZAMWindow::kOffScreenMargin, contentRect.height()));
    return Rect(
        contentRect.origin, platform::Size(contentRect.width(), contentRect.height() + ZAMWindow::kTitleStripHeight));
}

} // namespace

// The system mouse and the keys of the window, at its native window before Qt dispatches them.
class ZAMWindow::EventWatcher : public QObject {
public:
    EventWatcher(ZAMWindow& window, const platform::QtWindowSystem& system) : m_window(window), m_system(system) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const std::optional<platform::Event> translated =
            platform::ApplicationEventFilter::translate(m_system, *watched, *event);
        if (!translated)
            return false;
        // A filter that answers true stops the event. A window whose keyDown answers false
        // therefore keeps the key from Qt.
        if (translated->type == platform::EventType::KeyDown)
            return !m_window.keyDown(*translated);
        m_window.sendEvent(*translated);
        // Only a constant is used after sendEvent, as its observers may drop the window and this
        // watcher with it.
        return false;
    }

private:
    ZAMWindow& m_window;
    const platform::QtWindowSystem& m_system;
};

ZAMWindow::ZAMWindow(const Rect& contentRect, std::uint64_t styleMask, int level)
    : ZAMWindow(contentRect, styleMask, level, {}, true)
{
}

ZAMWindow::ZAMWindow(const Rect& contentRect, std::uint64_t styleMask, int level, std::unique_ptr<QWidget> content)
    : ZAMWindow(contentRect, styleMask, level, {}, true, false, std::move(content))
{
}

ZAMWindow::ZAMWindow(const Rect& contentRect, std::uint64_t styleMask, int level, std::vector<std::string> classNames,
    bool canBecomeKey, bool clear, std::unique_ptr<QWidget> content)
    : m_styleMask(styleMask)
{
    // Subclasses put their names in before this, so the list runs from the most derived class to
    // the panel: a canvas window gives its own name, the borderless one, this one and the panel's.
    classNames.push_back(kClassName);
    classNames.push_back(platform::kPanelClassName);
    auto description =
        platform::WindowDescription::make(std::move(classNames), frameForContentRect(contentRect, styleMask), level);
    description.canBecomeKey = canBecomeKey;
    description.clear = clear;
    auto& system = platform::WindowSystem::shared();
    m_window = system.createWindow(std::move(description));
    representWindow(m_window);

    m_contentWidget = content ? std::move(content) : std::make_unique<QWidget>();
    m_contentView = std::make_unique<platform::PenAwareNode>(m_contentWidget.get());
    frameView().addSubview(*m_contentView);
    if (styleMask & kTitledWindowMask) {
        m_titleStrip = std::make_unique<ZAMTitleStrip>(*this);
        frameView().addSubview(*m_titleStrip);
    }
    // The buttons are added after the strip so that they lie above it. In an untitled window the
    // entries stay null, which is why the loops over them test each one.
    if (styleMask & kTitledWindowMask)
        for (int button = kCloseButton; button <= kZoomButton; ++button) {
            m_trafficButtons[button] = std::make_unique<ZAMTitlebarButton>(*this, button);
            frameView().addSubview(*m_trafficButtons[button]);
        }
    layoutViews();

    // Events are watched only under the Qt window system and only if a native window exists by
    // now; otherwise m_eventWatcher stays null and the destructor has no filter to remove.
    if (auto* qt = dynamic_cast<platform::QtWindowSystem*>(&system); qt && m_window->widget())
        if (QWindow* native = m_window->widget()->windowHandle()) {
            m_eventWatcher = std::make_unique<EventWatcher>(*this, *qt);
            native->installEventFilter(m_eventWatcher.get());
        }
}

void ZAMWindow::showOnlyWhatIsDrawn()
{
    // A second call keeps the follower already at work.
    if (!m_drawnShape)
        m_drawnShape = platform::DrawnWindowShape::follow(*m_window);
}

ZAMWindow::~ZAMWindow()
{
    // The filter goes first, so that no event caused by ordering out or tearing down reaches a
    // half-destroyed window.
    if (m_eventWatcher && m_window->widget())
        if (QWindow* native = m_window->widget()->windowHandle())
            native->removeEventFilter(m_eventWatcher.get());
    m_animationTimer.reset();
    m_drawnShape.reset();
    m_window->orderOut();
    // The views go before the platform window, whose widget would otherwise delete their widgets.
    m_titlebarView.reset();
    for (auto& button : m_trafficButtons)
        button.reset();
    m_titleStrip.reset();
    // The node was built on the content widget's pointer, so it goes before the widget.
    m_contentView.reset();
    m_contentWidget.reset();
}

ZAMWindow* ZAMWindow::fromWindow(const platform::Window* window)
{
    // None for a null window, and also for one that stands for some other kind of object.
    return window ? dynamic_cast<ZAMWindow*>(window->representedObject()) : nullptr;
}

void ZAMWindow::setFrame(const Rect& frame)
{
    m_window->setFrame(frame);
    // The views depend on the frame's size, so a resize has to come through here to keep them in
    // place.
    layoutViews();
}

void ZAMWindow::layoutViews()
{
    const Rect bounds(Point(), frame().size);
    const bool titled = (m_styleMask & kTitledWindowMask) && !m_titleStripHidden;
    const double margin = (m_styleMask & kTitledWindowMask) && m_titleStripHidden ? kOffScreenMargin : 0;
    // A window lower than its strip gets a content height of 0 rather than a negative one.
    const double contentHeight = titled ? std::max(0.0, bounds.height() - kTitleStripHeight) : bounds.height();
    m_contentView->setFrame(Rect(0, 0, std::max(0.0, bounds.width() - margin), contentHeight));
    // A right-to-left layout mirrors the buttons: the close button at the right edge.
    const bool mirrored = QGuiApplication::layoutDirection() == Qt::RightToLeft;
    for (int button = kCloseButton; button <= kZoomButton; ++button)
        if (m_trafficButtons[button]) {
            // In a window 400 wide the close button, if its number is 0, starts at 8, or mirrored
            // at 400 - 8 - 14 = 378.
            const double leading = kTrafficButtonLeft + button * kTrafficButtonStep;
            m_trafficButtons[button]->setFrame(Rect(mirrored ? bounds.width() - leading - kTrafficButtonSize : leading,
                contentHeight + (kTitleStripHeight - kTrafficButtonSize) / 2, kTrafficButtonSize, kTrafficButtonSize));
        }
    // titleFrame works from the content view's frame, so this must come after that frame is set.
    if (m_titleStrip)
        m_titleStrip->setFrame(titleFrame());
    if (m_titlebarView) {
        Rect strip = titleFrame();
        // The left, right and top edges stay free; the bottom does not, as it meets the content. A
        // strip 400 wide runs from 5 to 395.
        if (m_styleMask & kResizableWindowMask)
            strip = Rect(strip.minX() + kResizeEdge, strip.minY(), strip.width() - 2 * kResizeEdge,
                strip.height() - kResizeEdge);
        m_titlebarView->setFrame(strip);
    }
}

Rect ZAMWindow::frameRectForContentRect(const Rect& contentRect) const
{
    return frameForContentRect(contentRect, m_styleMask, m_titleStripHidden);
}

void ZAMWindow::setTitleStripHidden(bool hidden)
{
    // The window's frame stays as it is. With the strip hidden the content takes the strip's
    // height and gives up kOffScreenMargin of its width. A caller that wants to keep the content
    // size can ask frameRectForContentRect for the frame that fits the new state.
    m_titleStripHidden = hidden;
    if (m_titleStrip)
        m_titleStrip->setHidden(hidden);
    if (m_titlebarView)
        m_titlebarView->setHidden(hidden);
    for (auto& button : m_trafficButtons)
        if (button)
            button->setHidden(hidden);
    layoutViews();
}

void ZAMWindow::setStyleMask(std::uint64_t styleMask)
{
    // The titled bit keeps its first value, because the strip and buttons are made only in the
    // constructor. The other bits are taken over, and the buttons then work out anew whether they
    // are enabled.
    m_styleMask = (styleMask & ~kTitledWindowMask) | (m_styleMask & kTitledWindowMask);
    for (auto& button : m_trafficButtons)
        if (button)
            button->updateEnabled();
    layoutViews();
}

Point ZAMWindow::originKeepingCloseButtonOnScreen(Point origin) const
{
    const ZAMTitlebarButton* close = standardWindowButton(kCloseButton);
    // Without a visible close button there is nothing to keep on screen, so the origin is returned
    // unchanged.
    if (!close || close->isHidden())
        return origin;
    const Point current = frame().origin;
    const Rect onScreen = frameView().convertRectToScreen(close->frame());
    // The button as it would lie with the window at the proposed origin. A button at x 108 in a
    // window at 100 would be at 308 if the window went to 300.
    const Rect button(onScreen.minX() - current.x + origin.x, onScreen.minY() - current.y + origin.y, onScreen.width(),
        onScreen.height());
    // The screen that holds most of the button, else the one nearest to it.
    const std::vector<platform::ScreenInfo> screens = platform::ScreenProvider::shared().screens();
    const platform::ScreenInfo* best = nullptr;
    double bestArea = 0;
    double bestDistance = 0;
    for (const platform::ScreenInfo& screen : screens) {
        // One screen that holds the whole button is enough. A button split between two screens
        // does not pass and is moved fully onto one of them.
        if (screen.frame.containsRect(button))
            return origin;
        const Rect common = screen.frame.intersectionWith(button);
        const double area = common.isEmpty() ? 0 : common.width() * common.height();
        const double distance = std::hypot(screen.frame.midX() - button.midX(), screen.frame.midY() - button.midY());
        // When no screen touches the button, the areas are all 0 and the distance between centres
        // decides.
        if (!best || area > bestArea || (area == bestArea && distance < bestDistance)) {
            best = &screen;
            bestArea = area;
            bestDistance = distance;
        }
    }
    if (!best)
        return origin;
    const Rect& bounds = best->frame;
    // Answers how far a span must move to lie within the bounds. A button from 308 to 322 on a
    // screen that ends at 310 gives -12, so an origin of 300 becomes 288.
    const auto shift = [](double low, double high, double boundLow, double boundHigh) {
        if (low < boundLow)
            return boundLow - low;
        return high > boundHigh ? boundHigh - high : 0.0;
    };
    return Point(origin.x + shift(button.minX(), button.maxX(), bounds.minX(), bounds.maxX()),
        origin.y + shift(button.minY(), button.maxY(), bounds.minY(), bounds.maxY()));
}

Rect ZAMWindow::constrainFrameRect(const Rect& proposed, const std::optional<platform::ScreenInfo>& screen) const
{
    if (m_constrainingToScreenSuspended || !screen)
        return proposed;
    const double top = screen->visibleFrame.maxY();
    // Only the top edge is limited, and the size is kept. A frame from 800 to 1100 under a visible
    // top of 1050 moves down to 750; one that sticks out at the sides or below is left alone.
    if (proposed.maxY() <= top)
        return proposed;
    return Rect(proposed.minX(), top - proposed.height(), proposed.width(), proposed.height());
}

platform::Size ZAMWindow::windowWillResizeToSize(platform::Size proposed)
{
    return m_resizeDelegate ? m_resizeDelegate->windowWillResizeToSize(*this, proposed) : proposed;
}

void ZAMWindow::performClose()
{
    // A close delegate can refuse; without one the window closes at once.
    if (!m_closeDelegate || m_closeDelegate->windowShouldClose(*this))
        m_window->close();
}

void ZAMWindow::zoom(ZAMActionSender*)
{
    if (m_windowController)
        m_windowController->performZoom(*this);
}

Rect ZAMWindow::titleFrame() const
{
    const Rect content = m_contentView->frame();
    const Rect frameViewFrame = frameView().frame();
    // All that lies above the content, over the full width. The height is 0 when the content fills
    // the window, as it does with the strip hidden.
    return Rect(
        0, content.minY() + content.height(), frameViewFrame.width(), frameViewFrame.height() - content.height());
}

void ZAMWindow::sendEvent(const platform::Event& event)
{
    auto& center = m_window->windowSystem().notificationCenter();
    const platform::Value::Dictionary userInfo {
        {ZAMBorderlessWindowMouseSendEventWindowKey, static_cast<std::int64_t>(m_window->windowNumber())}};
    if (event.type == platform::EventType::LeftMouseDown) {
        // Cleared on each press, so a press whose release never came cannot make a later release
        // count as one from the titlebar. The release itself may happen anywhere; only the place
        // of the press matters.
        m_shouldSendMouseUpNotification = false;
        if (titleFrame().containsPoint(event.locationInWindow)) {
            m_shouldSendMouseUpNotification = true;
            center.postNotificationName(ZAMBorderlessWindowMouseDownOnTitlebarNotification, m_window.get(), userInfo);
        }
    } else if (event.type == platform::EventType::LeftMouseUp) {
        // An observer may drop the window: nothing of it is touched after the notification.
        if (std::exchange(m_shouldSendMouseUpNotification, false))
            center.postNotificationName(ZAMBorderlessWindowMouseUpFromTitlebarNotification, m_window.get(), userInfo);
    }
}

bool ZAMWindow::keyDown(const platform::Event&)
{
    // True lets the key go on to Qt and false makes the event watcher swallow it.
    return m_isAcceptKeyDown;
}

// --- Title strip -------------------------------------------------------------------------------------

void ZAMWindow::setZAMTitlebar()
{
    if (m_hasCustomZAMTitlebar)
        return;
    m_hasCustomZAMTitlebar = true;
    // It starts with the whole strip; the layoutViews call below then takes off the edges a
    // resizable window needs.
    m_titlebarView = std::make_unique<TitlebarView>(*this, titleFrame());
    frameView().addSubview(*m_titlebarView);
    // Behind the buttons, so that they keep the system mouse.
    for (auto& button : m_trafficButtons)
        if (button)
            frameView().addSubview(*button);
    layoutViews();
    useCustomizedCoreUIState(true);
}

ZAMTitlebarButton* ZAMWindow::standardWindowButton(int button) const
{
    // None for a number out of range and for an untitled window, so callers test the result
    // instead of the number.
    return button >= kCloseButton && button <= kZoomButton ? m_trafficButtons[button].get() : nullptr;
}

bool ZAMWindow::customizedCoreUIState(const ZAMTitlebarButton* button, std::string& state) const
{
    // False leaves state untouched and means that no special look applies. The last test turns
    // away a button that belongs to another window.
    if (!m_hasPenAwareWidget || !button || standardWindowButton(button->number()) != button)
        return false;
    const std::uint64_t bit = std::uint64_t {1} << button->number();
    // The order matters: a disabled button stays disabled even if pressed, and a pressed one does
    // not show the rollover that the buttons share.
    if (!button->isEnabled())
        state = "disabled";
    else if (m_pressWidget & bit)
        state = "pressed";
    else if (m_rolloverTrafficButtons)
        state = "rollover";
    else
        return false;
    return true;
}

void ZAMWindow::redisplayTrafficButtons() const
{
    for (const auto& button : m_trafficButtons)
        if (button)
            button->update();
}

void ZAMWindow::setRolloverTrafficButton(bool rollover)
{
    if (rollover == m_rolloverTrafficButtons)
        return;
    redisplayTrafficButtons();
    m_rolloverTrafficButtons = rollover;
}

void ZAMWindow::setPressButton(int button)
{
    // One bit for each button number, so several can be held at once: numbers 0 and 2 together
    // make 5. The number must be from 0 to 63 for the shift to be valid. A redraw is asked for
    // only when the bit changes.
    const std::uint64_t bit = std::uint64_t {1} << button;
    if (!(m_pressWidget & bit))
        if (ZAMTitlebarButton* widget = standardWindowButton(button))
            widget->update();
    m_pressWidget |= bit;
}

void ZAMWindow::clearPressButton(int button)
{
    const std::uint64_t bit = std::uint64_t {1} << button;
    if (m_pressWidget & bit)
        if (ZAMTitlebarButton* widget = standardWindowButton(button))
            widget->update();
    m_pressWidget &= ~bit;
}

// --- Pens --------------------------------------------------------------------------------------------

bool ZAMWindow::hitTestLocation(ZAMVirtualHIDMouse&, Point location)
{
    if (m_ignoreVirtualMouseEvent)
        return false;
    // The press point and the window's origin are kept for penLeftDrag, even when the point turns
    // out to be outside. The location is compared with the frame, so both must be in the same
    // coordinates.
    m_firstClickedPt = location;
    m_firstClickedOrigin = frame().origin;
    return frame().containsPoint(location);
}

void ZAMWindow::penLeftDown(ZAMVirtualHIDMouse& pen, Point, std::uint64_t)
{
    // A pen that already tracks something is left to it: the window neither comes to the front nor
    // takes the pen.
    if (pen.trackingTarget())
        return;
    pen.startTracking(this);
    m_window->orderFrontRegardless();
    m_shouldSendWillMoveNotification = true;
    if (!m_movableByWindowBackground)
        return;
    // This notice carries the pen's identifier, so an observer can tell which pen is about to move
    // the window.
    m_window->postWillMove({{kZAMEventSenderKey, static_cast<std::int64_t>(m_window->windowNumber())},
        {kZAMVirtualHIDMouseKey, pen.identifierValue()}});
    m_shouldSendWillMoveNotification = false;
}

void ZAMWindow::penLeftDrag(ZAMVirtualHIDMouse&, Point location, std::uint64_t)
{
    if (!m_movableByWindowBackground)
        return;
    if (!m_shouldSendWillMoveNotification)
        m_window->postWillMove({{kZAMEventSenderKey, static_cast<std::int64_t>(m_window->windowNumber())}});
    // Worked out from the start of the press, not from the last drag, so rounding errors do not
    // add up. With the origin at (100, 100), a press at (120, 150) and the pen now at (135, 140),
    // the window goes to (115, 90).
    setFrameOrigin(Point(m_firstClickedOrigin.x + (location.x - m_firstClickedPt.x),
        m_firstClickedOrigin.y + (location.y - m_firstClickedPt.y)));
}

void ZAMWindow::penLeftUp(ZAMVirtualHIDMouse& pen, Point, std::uint64_t)
{
    // Only a pen that tracks this window ends its tracking here; a release by another one changes
    // nothing.
    if (pen.trackingTarget() != this)
        return;
    pen.endTracking();
    m_shouldSendWillMoveNotification = true;
}

// --- Subclasses --------------------------------------------------------------------------------------

ZAMEditWindow::ZAMEditWindow(const Rect& contentRect, std::uint64_t styleMask, int level, bool clear)
    : ZAMWindow(contentRect, styleMask, level, {kClassName}, true, clear)
{
}

// The edit window also counts as key while a window attached to its canvas window is key. Just
// these two levels are searched: a key canvas window itself does not count, nor does anything
// deeper.
bool ZAMEditWindow::isKeyWindow() const
{
    for (const auto& child : window().childWindows())
        if (child->isKindOfClass(ZAMCanvasWindow::kClassName))
            for (const auto& grandchild : child->childWindows())
                if (grandchild->isKeyWindow())
                    return true;
    return ZAMWindow::isKeyWindow();
}

ZAMBorderlessWindow::ZAMBorderlessWindow(const Rect& contentRect, std::uint64_t styleMask, int level, bool clear)
    : ZAMBorderlessWindow(contentRect, styleMask, level, {}, clear)
{
}

ZAMBorderlessWindow::ZAMBorderlessWindow(const Rect& contentRect, std::uint64_t styleMask, int level,
    std::vector<std::string> classNames, bool clear, bool canBecomeKey)
    : ZAMWindow(
          contentRect, styleMask & ~kTrafficBits, level,
          [&] {
              // The borderless name goes in behind those a subclass passed, before the base
              // constructor adds its own. The list is a parameter of this constructor, so it can
              // be moved out.
              classNames.emplace_back(kClassName);
              return std::move(classNames);
          }(),
          canBecomeKey, clear)
{
}

ZAMCanvasWindow::ZAMCanvasWindow(const Rect& contentRect, std::uint64_t styleMask, int level, bool clear)
    : ZAMBorderlessWindow(contentRect, styleMask, level, {kClassName}, clear)
{
}
