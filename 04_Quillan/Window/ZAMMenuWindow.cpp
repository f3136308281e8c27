/*
 * Runs pen-driven menus: the window forwards pen events to its controller, which finds the item
 * under each pen, keeps the hover marks and selects on release. The hover map exists from
 * showWindow to close, and without it pens change no marks. Placement is computed by functions
 * that take the frame as an argument, from a point for plain menus and from a control's rectangle
 * for sub-menus.
 */
#include "04_Quillan/Window/ZAMMenuWindow.h"

#include "04_Quillan/App/QuillanApplication.h"
#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"

#include "platform/foundation/TimerScheduler.h"

using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

// The operating mode in which menus may leave the target frame: the whiteboard window.
constexpr std::int32_t kWhiteboardWindowMode = 2;

bool keepsInsideFrame()
{
    // Without an application object the menu is kept inside the frame, as in the other modes.
    const QuillanApplication* application = QuillanApplication::sharedApplication();
    return !application || application->currentZAMMode() != kWhiteboardWindowMode;
}

} // namespace

// --- ZAMMenuWindow -------------------------------------------------------------------------------

ZAMMenuWindow::ZAMMenuWindow(const Rect& contentRect, ZAMMenuWindowController& controller, int level)
    : ZAMBorderlessWindow(contentRect, 0, level, {kClassName}, true), m_controller(controller)
{
    window().setRole(platform::WindowRole::Menu);
    showOnlyWhatIsDrawn();
}

bool ZAMMenuWindow::hitTestLocation(ZAMVirtualHIDMouse&, Point location)
{
    return frame().containsPoint(location);
}

void ZAMMenuWindow::penLeftDown(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t modifier)
{
    m_controller.penLeftDown(pen, location, modifier);
}

void ZAMMenuWindow::penLeftUp(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t modifier)
{
    m_controller.penLeftUp(pen, location, modifier);
}

void ZAMMenuWindow::penMove(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t modifier)
{
    m_controller.penRolloverModifier(pen, location, modifier);
}

void ZAMMenuWindow::penLeftDrag(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t modifier)
{
    m_controller.penRolloverModifier(pen, location, modifier);
}

void ZAMMenuWindow::penRollover(ZAMVirtualHIDMouse& pen, Point location)
{
    m_controller.penRolloverModifier(pen, location, 0);
}

void ZAMMenuWindow::penTargetDidChange(ZAMVirtualHIDMouse& pen, ZAMVirtualHIDMouseObserving* target)
{
    // A pen that goes to another target sends no more moves here, so its hover entry is dropped
    // through noPoint(); otherwise its item would stay marked.
    if (target != this)
        m_controller.penRolloverModifier(pen, ZAMMenuWindowController::noPoint(), 0);
}

// --- ZAMMenuWindowController ---------------------------------------------------------------------

ZAMMenuWindowController::ZAMMenuWindowController(const Rect& contentRect, int level)
    : m_window(std::make_unique<ZAMMenuWindow>(contentRect, *this, level)),
      m_backgroundView(std::make_unique<ZAMRoundedRectView>())
{
    m_backgroundView->setFrame(Rect(Point(), contentRect.size));
    m_window->contentView().addSubview(*m_backgroundView);
}

ZAMMenuWindowController::~ZAMMenuWindowController()
{
    // The background view goes before the window that holds it.
    m_backgroundView.reset();
}

// Puts the menu 5 points right of and below the point, as y grows upward, and changes sides where
// it does not fit. A menu of 80 x 60 at (950, 50) in a frame of 1000 x 800 would end at x 1035, so
// x becomes 950 - 80 - 5 = 865; y would be -15, so it becomes 55.
Point ZAMMenuWindowController::launchPosition(Point point, Size size, const Rect& frame)
{
    Point origin(point.x + 5, point.y - size.height - 5);
    if (point.x + 5 + size.width > frame.maxX())
        origin.x = point.x - size.width - 5;
    if (origin.y < 0)
        origin.y = point.y + 5;
    if (origin.y + size.height > frame.maxY())
        origin.y = frame.maxY() - size.height;
    return origin;
}

void ZAMMenuWindowController::adjustLaunchPosition(Point point)
{
    m_window->setFrameOrigin(launchPosition(point, m_window->frame().size, ZAMScreenManager::sharedManager().frame()));
}

void ZAMMenuWindowController::showWindow(ZAMVirtualHIDMouse* pen, const std::function<void()>& place)
{
    // Starts with an empty map, dropping hover entries left from an earlier showing.
    m_selectedMenuItem.emplace();
    // A pen still pressed drags on the menu, unless a view holds it already: the control whose click opened the
    // menu before the pen's own release came (the system cursor's click taken by the platform). That release ends
    // the control's hold; a nested hold of the menu would outlast it, and the pen would stay with the control,
    // deaf to its next press.
    if (pen && (pen->buttonState() & 1) != 0 && !pen->trackingTarget())
        pen->startTracking(m_window.get());
    // Placed before it is ordered front, so the menu does not appear at its old position first.
    place();
    m_window->window().orderFront();
    // penLeftUp measures its release delay from here.
    m_timeOfMenuShown = platform::TimerScheduler::main().clock().steadyNow();
}

void ZAMMenuWindowController::showWindowWithPoint(Point point, ZAMVirtualHIDMouse* pen)
{
    showWindow(pen, [&] { adjustLaunchPosition(point); });
}

void ZAMMenuWindowController::close()
{
    m_selectedMenuItem.reset();
    m_window->window().orderOut();
}

const std::map<std::int64_t, ZAMMenuButton*>& ZAMMenuWindowController::selectedMenuItems() const
{
    // The result is a reference, so a closed menu needs an empty map that outlives the call.
    static const std::map<std::int64_t, ZAMMenuButton*> none;
    return m_selectedMenuItem ? *m_selectedMenuItem : none;
}

// Records the item under one pen and tells whether it changed: moving from A to B gives true, a
// further move on B gives false. A null item erases the entry, so the map holds no null pointers,
// and penRolloverModifier can call each item unchecked.
bool ZAMMenuWindowController::penEnter(const ZAMVirtualHIDMouse& pen, ZAMMenuButton* item)
{
    if (!m_selectedMenuItem)
        return false;
    const auto found = m_selectedMenuItem->find(pen.identifierValue());
    // Read before the map is written, because the assignment below overwrites the value that found
    // refers to.
    ZAMMenuButton* previous = found == m_selectedMenuItem->end() ? nullptr : found->second;
    if (item)
        (*m_selectedMenuItem)[pen.identifierValue()] = item;
    else if (found != m_selectedMenuItem->end())
        m_selectedMenuItem->erase(found);
    return previous != item;
}

ZAMMenuButton* ZAMMenuWindowController::penRolloverModifier(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t)
{
    ZAMMenuButton* item = nullptr;
    if (location != noPoint()) {
        const Point origin = m_window->frame().origin;
        // Screen to window coordinates: with the origin at (200, 300), location (230, 310) becomes
        // (30, 10).
        item = hittestMenuButton(Point(location.x - origin.x, location.y - origin.y));
    }
    // All marks are removed and then set again from the map, because two pens can share an item:
    // when one leaves, the other's entry marks it again. A true answer also means that the map
    // exists, so it can be dereferenced.
    if (penEnter(pen, item)) {
        penExitAll();
        for (const auto& [identifier, hovered] : *m_selectedMenuItem)
            hovered->penEntered(nullptr);
    }
    return item;
}

void ZAMMenuWindowController::penLeftDown(ZAMVirtualHIDMouse& pen, Point, std::uint64_t)
{
    pen.startTracking(m_window.get());
}

void ZAMMenuWindowController::penLeftUp(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t modifier)
{
    // Comes before the early returns, so the menu's hold on the pen ends on every path.
    if (pen.trackingTarget() == m_window.get())
        pen.endTracking();
    if (!m_window->window().isVisible())
        return;
    // A release this soon belongs to the press that opened the menu; it is ignored and the menu
    // stays open.
    if (platform::TimerScheduler::main().clock().steadyNow() - m_timeOfMenuShown < kReleaseDelay)
        return;
    // The hover is brought up to the release point first, so the item selected is the one under
    // the pen now, not the last one it passed.
    if (ZAMMenuButton* item = penRolloverModifier(pen, location, modifier))
        item->penSelected(&pen);
    // A release beside the items closes the menu too, without an action.
    close();
}

// --- ZAMSubMenuWindowController ------------------------------------------------------------------

Point ZAMSubMenuWindowController::launchPositionWithRect(
    const Rect& r, Size size, const Rect& frame, bool isHorizontal, bool isChildMenu, bool keepInsideFrame)
{
    const double w = size.width;
    const double h = size.height;
    Point p;
    if (isHorizontal) {
        // Left edges line up and the menu starts at the control's top. If it does not fit there,
        // it goes below: for a control from y 760 to 790, a height of 100 and a frame ending at
        // 800, 890 is too high, so y becomes 760 - 100 = 660. Sideways it only slides back into
        // the frame.
        p = Point(r.minX(), r.maxY());
        if (keepInsideFrame) {
            if (p.x + w > frame.maxX())
                p.x = frame.maxX() - w;
            if (p.y + h > frame.maxY())
                p.y = r.minY() - h;
        }
    } else if (isChildMenu) {
        // A child menu opens to the right with the tops level and flips to the left when it would
        // cross the frame: a control from x 900 to 980 and a width of 150 in a frame ending at
        // 1000 give 750.
        p = Point(r.maxX(), r.maxY() - h);
        if (keepInsideFrame) {
            if (p.x + w > frame.maxX())
                p.x = r.minX() - w;
            if (p.y + h > frame.maxY())
                p.y = frame.maxY() - h;
        }
    } else {
        // Other menus open to the left and flip to the right at the frame's left edge, where the
        // result is limited once more because the right side may be too narrow as well.
        p = Point(r.minX() - w, r.maxY() - h);
        if (keepInsideFrame) {
            if (p.x < frame.minX()) {
                p.x = r.maxX();
                if (p.x + w > frame.maxX())
                    p.x = frame.maxX() - w;
            }
            if (p.y + h > frame.maxY())
                p.y = frame.maxY() - h;
        }
    }
    // Checked last, so it wins over the limits above: a menu taller than the frame rests on the
    // frame's lower edge and runs over its top.
    if (keepInsideFrame && p.y < frame.minY())
        p.y = frame.minY();
    return p;
}

void ZAMSubMenuWindowController::showWindowWithRect(const Rect& control, ZAMVirtualHIDMouse* pen)
{
    showWindow(pen, [&] { adjustLaunchPositionWithRect(control); });
}

void ZAMSubMenuWindowController::adjustLaunchPositionWithRect(const Rect& control)
{
    window().setFrameOrigin(launchPositionWithRect(control, window().frame().size,
        ZAMScreenManager::sharedManager().frame(), m_isHorizontal, m_isChildMenu, keepsInsideFrame()));
}
