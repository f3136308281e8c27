/*
 * Holds the state of a top-level window and keeps it in step with the backend, the window system
 * and its relatives. A typical setter returns early on an equal value, stores the new one, then
 * calls apply with the aspect that changed, so the backend reads finished state; changes that
 * affect stacking end in a restack. Frame changes come either from the program or from the system,
 * and both end in setFrameInternal, which posts the notifications. Miniaturising also has two
 * origins, told apart by m_miniaturizedByDesktop, which decides how ordering in and out behaves.
 */
#include "platform/ui/Window.h"

#include "platform/ui/PenAwareNode.h"
#include "platform/ui/WindowSystem.h"

#include <QWidget>

#include <algorithm>
#include <utility>

namespace platform {

Window::Window(WindowSystem& system, WindowDescription description)
    : m_system(system), m_description(std::move(description)), m_number(system.nextWindowNumber())
{
    // Only the last entry is looked at: a chain of just "Panel" becomes "Panel", "Window", and an
    // empty one becomes "Window", so className() has a first entry to return.
    if (m_description.classNames.empty() || m_description.classNames.back() != kWindowClassName)
        m_description.classNames.push_back(kWindowClassName);
    m_frameView = std::make_unique<PenAwareNode>();
    m_frameView->m_window = this;
}

WindowRepresentedObject::~WindowRepresentedObject()
{
    // Another object may have taken over the window since; its pointer must then stay.
    if (auto window = m_representedWindow.lock(); window && window->m_representedObject == this)
        window->m_representedObject = nullptr;
}

void WindowRepresentedObject::representWindow(const std::shared_ptr<Window>& window)
{
    // An object moving from one window to another first releases the old one, which would
    // otherwise keep a pointer to it. A null window just detaches.
    if (auto former = m_representedWindow.lock(); former && former->m_representedObject == this)
        former->m_representedObject = nullptr;
    m_representedWindow = window;
    if (window)
        window->m_representedObject = this;
}

Window::~Window()
{
    // By now weak references to this window no longer lock, so the parent drops the entry as an
    // expired one. The children hold a plain pointer back, which has to be cleared here too.
    if (m_parent)
        m_parent->removeChildWindow(*this);
    for (const auto& child : m_children)
        if (auto window = child.lock())
            window->m_parent = nullptr;
    m_frameView->m_window = nullptr;
    m_system.unregisterWindow(*this);
}

std::string Window::superclassName() const
{
    return m_description.classNames.size() > 1 ? m_description.classNames[1] : std::string();
}

bool Window::isKindOfClass(std::string_view name) const
{
    const auto& names = m_description.classNames;
    return std::find(names.begin(), names.end(), name) != names.end();
}

void Window::setFrame(const Rect& frame)
{
    // The children move first: the did-resize listeners place children anew for the new frame, which
    // a move after them would undo.
    moveChildrenWithOrigin(frame.origin);
    setFrameInternal(frame);
}

// Must run while the description still holds the old frame, since the shift is measured against
// it. With the origin going from (100, 100) to (130, 90), a child at (150, 120) lands at (180,
// 110). Each child moves through setFrame and so carries its own children along.
void Window::moveChildrenWithOrigin(Point origin)
{
    const double dx = origin.x - m_description.frame.origin.x;
    const double dy = origin.y - m_description.frame.origin.y;
    if (dx == 0.0 && dy == 0.0)
        return;
    for (const auto& child : childWindows())
        child->setFrame(child->frame().offsetBy(dx, dy));
}

void Window::setFrameInternal(const Rect& frame)
{
    // Compared before the frame is overwritten, because the notifications go out only after the
    // new frame is stored and applied. Listeners therefore read the new frame, and a pure move
    // posts no did-resize.
    const bool moved = !(frame.origin == m_description.frame.origin);
    const bool resized = !(frame.size == m_description.frame.size);
    if (frame == m_description.frame)
        return;
    m_description.frame = frame;
    apply(Aspect::Frame);
    if (moved)
        m_system.notificationCenter().postNotificationName(kWindowDidMoveNotification, this);
    if (resized)
        m_system.notificationCenter().postNotificationName(kWindowDidResizeNotification, this);
    m_system.checkScreenOfWindow(*this);
}

void Window::noteFrameChangedBySystem(const Rect& frame)
{
    const Size current = m_description.frame.size;
    // The represented object is asked only about a new size; a pure move, or a window without such
    // an object, takes the frame as it comes.
    if (frame.size == current || !m_representedObject) {
        moveChildrenWithOrigin(frame.origin);
        setFrameInternal(frame);
        return;
    }
    const Size answered = m_representedObject->windowWillResizeToSize(frame.size);
    // Screen coordinates grow upwards: the top-left corner stays where the system put it.
    const Rect taken(frame.minX(), frame.maxY() - answered.height, answered.width, answered.height);
    moveChildrenWithOrigin(taken.origin);
    setFrameInternal(taken);
    // If the answer leaves the frame as it was, setFrameInternal returns early and the backend
    // would keep the system's size, so it is told here in any case.
    if (!(answered == frame.size))
        apply(Aspect::Frame);
    if (!(answered == current))
        m_representedObject->windowDidResize();
}

void Window::setFrameViewWidget(QWidget* widget)
{
    m_frameView->m_widget = widget;
}

void Window::postWillMove(Value::Dictionary userInfo)
{
    m_system.notificationCenter().postNotificationName(kWindowWillMoveNotification, this, std::move(userInfo));
}

void Window::setLevel(int level)
{
    if (level == m_description.level)
        return;
    m_description.level = level;
    apply(Aspect::Level);
    m_system.restack(true);
}

void Window::setVisible(bool visible, bool front)
{
    const bool wasVisible = m_visible;
    // A new stamp is taken even when the visibility stays the same, which is how ordering a
    // visible window front raises it again.
    m_orderStamp = front ? m_system.nextFrontStamp() : m_system.nextBackStamp();
    m_visible = visible;
    // Placed before the visibility is applied, so the backend shows the window at its final
    // position. setFrameInternal leaves the children where they are.
    if (visible && !wasVisible)
        if (const std::optional<Point> placed = m_system.placementOnOrderFront(*this))
            setFrameInternal(Rect(*placed, frame().size));
    if (visible != wasVisible)
        apply(Aspect::Visibility);
    if (!visible && isKeyWindow())
        m_system.setKeyWindow(nullptr);
    m_system.restack();
}

void Window::orderFront()
{
    if (m_miniaturizedByDesktop) {
        // deminiaturize clears the desktop flag and calls orderFront again, which then goes on to
        // setVisible.
        deminiaturize();
        return;
    }
    setVisible(true, true);
}

void Window::orderBack()
{
    // Coming back orders the window front first; the back stamp taken after that puts it behind.
    if (m_miniaturizedByDesktop)
        deminiaturize();
    setVisible(true, false);
}

void Window::orderOut()
{
    // The window already counts as not visible in this state, so the ordinary path below would do
    // nothing and leave it in the desktop's hands.
    if (m_miniaturizedByDesktop) {
        leaveDesktopMiniaturized();
        return;
    }
    if (m_visible)
        setVisible(false, true);
}

void Window::close()
{
    // Posted first, so listeners still find the window as it was before it is ordered out.
    m_system.notificationCenter().postNotificationName(kWindowWillCloseNotification, this);
    m_system.forgetHiddenWindow(*this);
    orderOut();
}

void Window::miniaturize()
{
    if (m_miniaturized)
        return;
    m_system.notificationCenter().postNotificationName(kWindowWillMiniaturizeNotification, this);
    m_miniaturized = true;
    apply(Aspect::Miniaturized);
    orderOutChildrenForMiniaturize();
    orderOut();
    m_system.notificationCenter().postNotificationName(kWindowDidMiniaturizeNotification, this);
}

void Window::deminiaturize()
{
    if (!m_miniaturized)
        return;
    // The flag has to be cleared before orderFront. If it stayed set, orderFront would call back
    // here, find m_miniaturized already false and return without showing the window.
    const bool heldByDesktop = std::exchange(m_miniaturizedByDesktop, false);
    m_miniaturized = false;
    apply(Aspect::Miniaturized);
    orderFront();
    // The children follow their parent, so they take later front stamps than it does.
    orderFrontChildrenAfterMiniaturize();
    m_system.notificationCenter().postNotificationName(kWindowDidDeminiaturizeNotification, this);
    if (heldByDesktop)
        m_system.bringBackDesktopMiniaturized();
}

void Window::setMiniwindowImage(std::optional<Image> image)
{
    m_miniwindowImage = std::move(image);
    apply(Aspect::MiniwindowImage);
}

void Window::noteMiniaturizedBySystem(bool miniaturized)
{
    // Also drops the desktop's echo of a change the program made itself, so the notifications are
    // not posted twice.
    if (miniaturized == m_miniaturized)
        return;
    // A window manager iconifies a window's transients with it, also one ordered out meanwhile (a child
    // going out with its miniaturised window): its word on a window the program has ordered out comes
    // late and miniaturises nothing, so that its withdrawal after brings nothing back either.
    if (miniaturized && !m_visible)
        return;
    NotificationCenter& center = m_system.notificationCenter();
    if (miniaturized) {
        center.postNotificationName(kWindowWillMiniaturizeNotification, this);
        m_miniaturized = true;
        apply(Aspect::Miniaturized);
        orderOutChildrenForMiniaturize();
        // Ordered out without hiding the backend's window, which the desktop holds miniaturised.
        m_visible = false;
        m_miniaturizedByDesktop = true;
        if (isKeyWindow())
            m_system.setKeyWindow(nullptr);
        m_system.restack();
        center.postNotificationName(kWindowDidMiniaturizeNotification, this);
        return;
    }
    m_miniaturized = false;
    m_miniaturizedByDesktop = false;
    apply(Aspect::Miniaturized);
    // Set directly and without applying the visibility aspect, as the desktop has already brought
    // the backend's window back. The front stamp puts it on top of its level, and the children are
    // ordered front after it.
    m_visible = true;
    m_orderStamp = m_system.nextFrontStamp();
    m_system.restack();
    orderFrontChildrenAfterMiniaturize();
    center.postNotificationName(kWindowDidDeminiaturizeNotification, this);
    m_system.bringBackDesktopMiniaturized();
}

void Window::leaveDesktopMiniaturized()
{
    // Out of the desktop's hands without coming back: the backend's window is withdrawn, the children
    // that went out with it stay out, and what the desktop minimised with it comes back, since nothing
    // could bring that back now.
    m_miniaturizedByDesktop = false;
    m_miniaturized = false;
    m_childrenOutWhileMiniaturized.clear();
    // m_visible has been false since the desktop took the window; this makes the backend act on it
    // now.
    apply(Aspect::Visibility);
    apply(Aspect::Miniaturized);
    m_system.bringBackDesktopMiniaturized();
}

void Window::orderOutChildrenForMiniaturize()
{
    m_childrenOutWhileMiniaturized.clear();
    // Only children visible at this moment are remembered, so one that was hidden before does not
    // appear when the parent returns.
    for (const auto& child : childWindows())
        if (child->isVisible()) {
            m_childrenOutWhileMiniaturized.push_back(child);
            child->orderOut();
        }
}

void Window::orderFrontChildrenAfterMiniaturize()
{
    // The list is emptied before anything is ordered front, and windows that have gone since drop
    // out. A child that was given another parent meanwhile is left alone.
    const auto children = existingWindows(std::exchange(m_childrenOutWhileMiniaturized, {}));
    for (const auto& child : children)
        if (child->parentWindow() == this)
            child->orderFront();
}

bool Window::isKeyWindow() const
{
    return m_system.keyWindow().get() == this;
}

void Window::makeKeyWindow()
{
    if (!canBecomeKeyWindow())
        return;
    // The window becomes key for the program at once; m_keyAwaitingFocus records that the
    // desktop's focus has yet to follow.
    m_system.setKeyWindow(this);
    // A window that has the desktop's focus already hears of none.
    if (m_system.m_focusedBySystem.lock().get() == this)
        m_system.m_keyAwaitingFocus.reset();
    else
        m_system.m_keyAwaitingFocus = weak_from_this();
    apply(Aspect::Key);
}

void Window::makeKeyAndOrderFront()
{
    orderFront();
    makeKeyWindow();
}

void Window::setTitle(std::string title)
{
    if (title == m_description.title)
        return;
    m_description.title = std::move(title);
    apply(Aspect::Title);
}

void Window::setIgnoresMouseEvents(bool ignores)
{
    if (ignores == m_description.ignoresMouseEvents)
        return;
    m_description.ignoresMouseEvents = ignores;
    apply(Aspect::MouseEvents);
}

void Window::setJoinsAllSpaces(bool joins)
{
    if (joins == m_description.joinsAllSpaces)
        return;
    m_description.joinsAllSpaces = joins;
    apply(Aspect::Spaces);
}

void Window::setAlphaValue(double alpha)
{
    // Clamped before the comparison: 1.7 on an opaque window becomes 1.0 and changes nothing.
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (alpha == m_description.alphaValue)
        return;
    m_description.alphaValue = alpha;
    apply(Aspect::Alpha);
}

void Window::setRole(WindowRole role)
{
    if (role == m_description.role)
        return;
    m_description.role = role;
    apply(Aspect::Role);
    m_system.restack(true);
}

void Window::setFullScreen(bool fullScreen)
{
    if (fullScreen == m_description.fullScreen)
        return;
    m_description.fullScreen = fullScreen;
    // Full screen has no aspect of its own; the backend hears of it through the role.
    apply(Aspect::Role);
    m_system.restack(true);
}

void Window::setGroupOfItsOwn(bool own)
{
    if (own == m_description.groupOfItsOwn)
        return;
    m_description.groupOfItsOwn = own;
    m_system.restack(true);
}

// The result holds shared pointers, so the windows stay alive while a caller walks the list, even
// if a listener releases its own reference. It is also a copy, which lets children be added or
// removed during the walk.
std::vector<std::shared_ptr<Window>> existingWindows(const std::vector<std::weak_ptr<Window>>& windows)
{
    std::vector<std::shared_ptr<Window>> existing;
    for (const auto& entry : windows)
        if (auto window = entry.lock())
            existing.push_back(std::move(window));
    return existing;
}

std::vector<std::shared_ptr<Window>> Window::childWindows() const
{
    return existingWindows(m_children);
}

void Window::addChildWindow(Window& child)
{
    if (&child == this || child.m_parent == this)
        return;
    // Leaving the former parent first keeps the child in one list at a time, as m_parent can name
    // only one window.
    if (child.m_parent)
        child.m_parent->removeChildWindow(child);
    child.m_parent = this;
    // This needs a child owned by a shared_ptr; otherwise the weak reference is empty and the
    // entry counts as gone.
    m_children.push_back(child.weak_from_this());
    m_system.restack();
}

void Window::removeChildWindow(Window& child)
{
    if (child.m_parent != this)
        return;
    child.m_parent = nullptr;
    std::erase_if(m_children, [&child](const std::weak_ptr<Window>& entry) {
        auto window = entry.lock();
        // Expired entries are swept out along with the child. This also covers a child in its
        // destructor, whose reference can no longer be locked and compared.
        return !window || window.get() == &child;
    });
    m_system.restack();
}

} // namespace platform
