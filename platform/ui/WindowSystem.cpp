/*
 * Keeps the registry of the program's windows and derives their stacking, screen, key and hidden
 * state from it. Windows are held weakly, so an entry can expire. The stacking is computed afresh
 * from visibility, parent links, levels and order stamps, and handed to `applyStacking` when it
 * differs from the last one or is forced; an open `StackingBatch` holds that back. State is
 * written before observers are told, since they may call back in. A system in memory serves as the
 * fallback for `shared()`.
 */
#include "platform/ui/WindowSystem.h"

#include "platform/ui/ScreenProvider.h"

#include <algorithm>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// Returned by reference so that `setShared` can write the pointer that `shared` reads.
WindowSystem*& installedSystem()
{
    static WindowSystem* system = nullptr;
    return system;
}

} // namespace

WindowSystem::WindowSystem(NotificationCenter& center) : m_center(center)
{
    // The screen providers announce their changes on the default centre.
    m_screensObserver = NotificationCenter::defaultCenter().addObserver(
        kApplicationDidChangeScreenParametersNotification, [this](const Notification&) {
            // `windows()` hands out strong pointers, so a window stays alive through the loop even
            // if an observer of its screen change drops it.
            for (const auto& window : windows())
                checkScreenOfWindow(*window);
        });
}

WindowSystem::~WindowSystem()
{
    releaseWaitingOwners();
    NotificationCenter::defaultCenter().removeObserver(m_screensObserver);
}

// Holds the owner until a zero-delay timer fires, so code still running inside it can return
// first. One pending timer serves several owners.
void WindowSystem::releaseOnNextTurn(std::shared_ptr<void> owner)
{
    if (!owner)
        return;
    m_waitingOwners.push_back(std::move(owner));
    if (!m_releaseTimer || !m_releaseTimer->isValid())
        m_releaseTimer = TimerScheduler::main().scheduledTimer(
            TimerScheduler::Duration::zero(), false, [this] { releaseWaitingOwners(); });
}

// The list is moved out before it is cleared, so an owner whose destructor hands over another one
// appends to a fresh list, not the one being destroyed.
void WindowSystem::releaseWaitingOwners()
{
    if (m_releaseTimer)
        m_releaseTimer->invalidate();
    // A release may hand over further owners: they go in the same call.
    while (!m_waitingOwners.empty())
        std::exchange(m_waitingOwners, {}).clear();
}

WindowSystem& WindowSystem::shared()
{
    if (WindowSystem* installed = installedSystem())
        return *installed;
    static InMemoryWindowSystem inMemory;
    return inMemory;
}

// The pointer is not owned: the system must outlive its installation. Null brings the one in
// memory back.
void WindowSystem::setShared(WindowSystem* system)
{
    installedSystem() = system;
}

// A window with no screen recorded yet gets its first one here without a notification.
void WindowSystem::registerWindow(const std::shared_ptr<Window>& window)
{
    m_windows.push_back(window);
    checkScreenOfWindow(*window);
}

void WindowSystem::noteFrameChangedBySystem(Window& window, const Rect& frame)
{
    window.noteFrameChangedBySystem(frame);
}

void WindowSystem::noteCompositingChanged(bool compositing)
{
    if (compositing == m_compositing)
        return;
    m_compositing = compositing;
    m_center.postNotificationName(kWindowSystemCompositingDidChangeNotification, this);
}

// The screen that holds the largest part of the window; a window on no screen keeps the one it had.
void WindowSystem::checkScreenOfWindow(Window& window)
{
    const Rect frame = window.frame();
    std::optional<Window::ScreenMark> found;
    double largest = 0.0;
    for (const ScreenInfo& screen : ScreenProvider::shared().screens()) {
        const Rect common = screen.frame.intersectionWith(frame);
        const double area = common.width() * common.height();
        // Strictly greater, so a screen with no shared area is not taken and the first listed wins
        // a tie. A 100 by 50 window with 60 of its width on one screen and 40 on the next compares
        // 3000 with 2000 and belongs to the first.
        if (area > largest) {
            largest = area;
            found = Window::ScreenMark {screen.name, screen.displayID, screen.frame};
        }
    }
    if (!found || found == window.m_screen)
        return;
    const bool known = window.m_screen.has_value();
    window.m_screen = std::move(found);
    if (known)
        m_center.postNotificationName(kWindowDidChangeScreenNotification, &window);
}

void WindowSystem::unregisterWindow(Window& window)
{
    // Expired entries go too. That also covers a window already being destroyed, whose weak entry
    // can no longer be locked.
    std::erase_if(m_windows, [&window](const std::weak_ptr<Window>& entry) {
        auto known = entry.lock();
        return !known || known.get() == &window;
    });
    if (window.m_visible)
        restack();
}

std::vector<std::shared_ptr<Window>> WindowSystem::windows() const
{
    return existingWindows(m_windows);
}

// Sorts the visible parentless windows, then walks each family depth first. A child's level counts
// only among its siblings: with root A at level 0, its child C at level 3 and root B at level 1,
// the result is A, C, B. A visible child of a hidden parent is not reached and so left out.
std::vector<Window*> WindowSystem::stackingBackToFront() const
{
    const std::vector<std::shared_ptr<Window>> all = windows();
    const auto byOrder = [](const Window* a, const Window* b) {
        return std::make_pair(a->level(), a->m_orderStamp) < std::make_pair(b->level(), b->m_orderStamp);
    };
    std::vector<Window*> roots;
    for (const auto& window : all)
        if (window->isVisible() && !window->parentWindow())
            roots.push_back(window.get());
    std::sort(roots.begin(), roots.end(), byOrder);
    // Each window is followed by its visible children (and theirs), so they stack right above it.
    std::vector<Window*> stacking;
    const auto append = [&](const auto& self, Window* window) -> void {
        stacking.push_back(window);
        std::vector<Window*> children;
        for (const auto& child : window->childWindows())
            if (child->isVisible())
                children.push_back(child.get());
        std::sort(children.begin(), children.end(), byOrder);
        for (Window* child : children)
            self(self, child);
    };
    for (Window* root : roots)
        append(append, root);
    return stacking;
}

std::vector<std::shared_ptr<Window>> WindowSystem::orderedWindows() const
{
    std::vector<std::shared_ptr<Window>> ordered;
    const std::vector<Window*> stacking = stackingBackToFront();
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it)
        ordered.push_back((*it)->shared_from_this());
    return ordered;
}

void WindowSystem::restack(bool force)
{
    if (m_stackingBatches > 0) {
        // A forced request stays forced: false, true, false held in one batch ends as true.
        m_heldRestack = m_heldRestack.value_or(false) || force;
        return;
    }
    const std::vector<Window*> stacking = stackingBackToFront();
    std::vector<std::uint64_t> numbers;
    for (const Window* window : stacking)
        numbers.push_back(window->windowNumber());
    if (numbers == m_lastStacking && !force)
        return;
    // Recorded before it is applied, so an unforced restack of the same order from within
    // `applyStacking` stops at the comparison above.
    m_lastStacking = std::move(numbers);
    applyStacking(stacking);
}

WindowSystem::StackingBatch::StackingBatch(WindowSystem& system) : m_system(system)
{
    ++m_system.m_stackingBatches;
}

// Batches nest; only the outermost one restacks, and only if a restack was asked for meanwhile.
// The held request is cleared first, or the next batch would repeat it.
WindowSystem::StackingBatch::~StackingBatch()
{
    if (--m_system.m_stackingBatches > 0 || !m_system.m_heldRestack)
        return;
    const bool force = *m_system.m_heldRestack;
    m_system.m_heldRestack.reset();
    m_system.restack(force);
}

// Entries keep the order of `backToFront`, so the indices in `transientFor` computed from them fit
// that list as well.
std::vector<ManagedWindowEntry> managedWindowEntries(const std::vector<Window*>& backToFront)
{
    const std::vector<ScreenInfo> screens = ScreenProvider::shared().screens();
    std::vector<ManagedWindowEntry> entries;
    entries.reserve(backToFront.size());
    for (const Window* window : backToFront) {
        // Layer and group come from the top of the parent chain, so a family shares both: a child
        // at level 3 under a root at level 0 has family level 0 and does not float.
        const Window* root = window;
        while (root->parentWindow())
            root = root->parentWindow();
        ManagedWindowEntry entry;
        entry.level = window->level();
        entry.familyLevel = root->level();
        entry.child = window->parentWindow() != nullptr;
        entry.role = window->role();
        entry.bypassesWindowManager = window->bypassesWindowManager();
        entry.canBecomeKey = window->canBecomeKeyWindow();
        entry.fullScreen = window->isFullScreen() && !entry.child &&
            std::any_of(screens.begin(), screens.end(),
                [&](const ScreenInfo& screen) { return screen.frame == window->frame(); });
        entry.group = root->isGroupOfItsOwn() ? root->windowNumber() : 0;
        entries.push_back(entry);
    }
    return entries;
}

std::shared_ptr<Window> WindowSystem::windowWithNumber(std::uint64_t number) const
{
    for (const auto& window : windows())
        if (window->windowNumber() == number)
            return window;
    return nullptr;
}

// Compares addresses without dereferencing `object`, so it may point to something that is not a
// window.
std::shared_ptr<Window> WindowSystem::windowForIdentity(const void* object) const
{
    for (const auto& window : windows())
        if (window.get() == object)
            return window;
    return nullptr;
}

void WindowSystem::hide()
{
    if (m_hidden)
        return;
    m_hidden = true;
    const std::vector<std::shared_ptr<Window>> shown = orderedWindows();
    // Remembered front to back before the first window is ordered out, since afterwards they no
    // longer count as visible. A second `hide` returns early and so keeps this list.
    m_hiddenWindows.assign(shown.begin(), shown.end());
    for (const auto& window : shown)
        window->orderOut();
}

void WindowSystem::unhide()
{
    if (!m_hidden)
        return;
    m_hidden = false;
    // Taken out of the member first, so ordering a window front cannot alter the list being
    // walked. The walk starts at the back-most window, and each later one comes to lie over it.
    const std::vector<std::weak_ptr<Window>> hidden = std::exchange(m_hiddenWindows, {});
    for (auto it = hidden.rbegin(); it != hidden.rend(); ++it)
        if (const std::shared_ptr<Window> window = it->lock())
            window->orderFront();
}

void WindowSystem::bringBackDesktopMiniaturized()
{
    std::vector<std::shared_ptr<Window>> held;
    for (const auto& window : windows())
        if (window->m_miniaturizedByDesktop)
            held.push_back(window);
    std::sort(held.begin(), held.end(), [](const auto& a, const auto& b) { return a->m_orderStamp < b->m_orderStamp; });
    // All marks are cleared before the first window returns, so nothing that follows finds one
    // still marked.
    for (const auto& window : held)
        window->m_miniaturizedByDesktop = false;
    // Declared after `held`, the batch ends first: its single restack runs while the windows are
    // still kept alive.
    const StackingBatch batch(*this);
    for (const auto& window : held)
        window->deminiaturize();
}

// A window taken off this list is not shown again by `unhide`.
void WindowSystem::forgetHiddenWindow(const Window& window)
{
    std::erase_if(m_hiddenWindows, [&](const std::weak_ptr<Window>& hidden) {
        const std::shared_ptr<Window> alive = hidden.lock();
        return !alive || alive.get() == &window;
    });
}

void WindowSystem::setKeyWindow(Window* window)
{
    const std::shared_ptr<Window> former = m_keyWindow.lock();
    if (former.get() == window)
        return;
    m_keyWindow = window ? window->weak_from_this() : std::weak_ptr<Window>();
    if (former)
        m_center.postNotificationName(kWindowDidResignKeyNotification, former.get());
    // An observer of the resignation may have chosen another key window; that nested call has made
    // its own announcement, so this one is dropped.
    if (window && m_keyWindow.lock().get() == window)
        m_center.postNotificationName(kWindowDidBecomeKeyNotification, window);
}

void WindowSystem::noteKeyWindowChangedBySystem(Window* window)
{
    m_focusedBySystem = window ? window->weak_from_this() : std::weak_ptr<Window>();
    if (const std::shared_ptr<Window> chosen = passedOverKeyWindow(window)) {
        // It asks for the focus again.
        chosen->apply(Window::Aspect::Key);
        return;
    }
    // The wait ends when its window got the focus or is gone. A report of no focus leaves it
    // standing.
    const std::shared_ptr<Window> awaiting = m_keyAwaitingFocus.lock();
    if (!awaiting || awaiting.get() == window)
        m_keyAwaitingFocus.reset();
    setKeyWindow(window);
}

// Finds the key window still waiting for focus when the system focused another of our windows
// instead. The wait is cleared here, so it asks again only once: if A waits and B is reported, A
// is returned; if B is reported again, B becomes key.
std::shared_ptr<Window> WindowSystem::passedOverKeyWindow(const Window* focused)
{
    const std::shared_ptr<Window> awaiting = m_keyAwaitingFocus.lock();
    if (!awaiting || !focused || focused == awaiting.get() || !awaiting->isVisible() || keyWindow() != awaiting)
        return nullptr;
    m_keyAwaitingFocus.reset();
    return awaiting;
}

// --- In memory -------------------------------------------------------------------------------------

namespace {

class InMemoryWindow : public Window {
public:
    InMemoryWindow(WindowSystem& system, WindowDescription description) : Window(system, std::move(description)) {}
};

} // namespace

// Registration needs the shared pointer, so it follows construction instead of happening in the
// window's constructor.
std::shared_ptr<Window> InMemoryWindowSystem::createWindow(WindowDescription description)
{
    auto window = std::make_shared<InMemoryWindow>(*this, std::move(description));
    registerWindow(window);
    return window;
}

void InMemoryWindowSystem::activateIgnoringOtherApps()
{
    unhide();
    // Counts each call, even when already active.
    ++m_activations;
    m_active = true;
}

std::int64_t InMemoryWindowSystem::activeApplicationProcessIdentifier() const
{
    return m_active ? static_cast<std::int64_t>(::getpid()) : m_otherActivePid;
}

std::optional<Point> InMemoryWindowSystem::placementOnOrderFront(const Window& window)
{
    return m_placement ? m_placement(window) : std::nullopt;
}

} // namespace platform
