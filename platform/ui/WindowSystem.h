#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ScopedInstallation.h"
#include "platform/foundation/TimerScheduler.h"
#include "platform/ui/ProgramsAskedFor.h"
#include "platform/ui/Window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

// Posted on the window system's notification centre, with the window system as object, when a
// compositing manager arrives on the desktop or leaves it.
inline constexpr const char* kWindowSystemCompositingDidChangeNotification =
    "WindowSystemCompositingDidChangeNotification";

// The application's windows and its activation. Two backends: InMemoryWindowSystem for tests
// (frames, order, parents and activation as plain state) and QtWindowSystem (frameless top-level
// widgets on X11). Both share the level manager here: our windows stack by level, within a level
// by the order they were last ordered front (or back), and child windows right above their parent;
// after every change the backend restacks its real windows to match. Main thread only.
class WindowSystem {
public:
    virtual ~WindowSystem();
    WindowSystem(const WindowSystem&) = delete;
    WindowSystem& operator=(const WindowSystem&) = delete;

    // A new window, ordered out.
    [[nodiscard]] virtual std::shared_ptr<Window> createWindow(WindowDescription description) = 0;

    // The visible windows front to back, as stacked.
    std::vector<std::shared_ptr<Window>> orderedWindows() const;
    // The same back to front.
    std::vector<Window*> stackingBackToFront() const;
    // Every window, visible or not, in the order they were made.
    std::vector<std::shared_ptr<Window>> windows() const;
    std::shared_ptr<Window> windowWithNumber(std::uint64_t number) const;
    // The window a notification's object stands for; none once it has gone.
    std::shared_ptr<Window> windowForIdentity(const void* object) const;
    std::shared_ptr<Window> keyWindow() const { return m_keyWindow.lock(); }

    // --- The application among the desktop's programs -----------------------------------------
    // Whether one of our windows has the desktop's focus.
    virtual bool isActive() const = 0;
    // Makes the application active (unhiding it): its key window (else its front window) takes the focus.
    virtual void activateIgnoringOtherApps() = 0;
    // The process identifier of the active application; 0 when unknown.
    virtual std::int64_t activeApplicationProcessIdentifier() const = 0;
    // Whether the application is hidden as a whole.
    bool isHidden() const { return m_hidden; }
    // Hides the application as a whole: its visible windows are ordered out and remembered. Nothing
    // when it is hidden already.
    void hide();
    // Ends the hidden state: the windows that hide ordered out come back in their old stacking
    // (those gone meanwhile are left out). Activating the application unhides it.
    void unhide();
    // A program the user asked for from ours was started (its process, the startup identifier it was
    // given): its windows show in front of ours as they come (see ProgramsAskedFor.h).
    void noteProgramAskedFor(std::int64_t process, std::string startupIdentifier)
    {
        m_programsAskedFor.add(process, std::move(startupIdentifier));
    }
    ProgramsAskedFor& programsAskedFor() { return m_programsAskedFor; }

    // Holds back what the desktop is told of the windows' order and hints while it lives: a set of
    // windows rebuilt step by step (detached and attached again as child windows, a level raised
    // and lowered again) reaches it once, as it stands at the end. A window manager acts on every
    // state it hears (its layers and transient chains follow each one), and some keep a window in
    // the layer an intermediate state gave it. Batches nest; the outermost one's end restacks.
    class StackingBatch {
    public:
        explicit StackingBatch(WindowSystem& system);
        ~StackingBatch();
        StackingBatch(const StackingBatch&) = delete;
        StackingBatch& operator=(const StackingBatch&) = delete;

    private:
        WindowSystem& m_system;
    };

    // --- Clear windows ------------------------------------------------------------------------
    // Whether the desktop shows clear windows with their alpha (a compositing manager runs).
    // Without one a clear window shows black wherever it draws nothing: clear windows then show only
    // what they draw, through their window shape. Posts kWindowSystemCompositingDidChangeNotification
    // on each change.
    bool isCompositing() const { return m_compositing; }

    // --- Deferred releases --------------------------------------------------------------------
    // Keeps an owner of windows until the next turn of the run loop, so that a caller still inside
    // its completion handling keeps a valid object. Owners still waiting when the window system
    // goes are released before it does, never after: their windows need it.
    void releaseOnNextTurn(std::shared_ptr<void> owner);
    // Releases the waiting owners now, and those their release hands over meanwhile.
    void releaseWaitingOwners();
    bool hasWaitingOwners() const { return !m_waitingOwners.empty(); }

    NotificationCenter& notificationCenter() const { return m_center; }

    // The window system in use: the one installed (the Qt one in the application), else an
    // in-memory one.
    static WindowSystem& shared();
    static void setShared(WindowSystem* system);

protected:
    explicit WindowSystem(NotificationCenter& center);
    // Makes the system know a new window of the backend.
    void registerWindow(const std::shared_ptr<Window>& window);
    // Restacks the backend's real windows, listed back to front.
    virtual void applyStacking(const std::vector<Window*>&) {}
    // Restacks the backend's windows when their order changed since the last time, or always
    // (`force`: what the desktop is told of them changed).
    void restack(bool force = false);
    // The desktop gave the focus to one of our windows, or took it from all of them. The key window
    // the application chose keeps its place when the desktop hands the focus to another window of
    // ours before the chosen one has had it (see passedOverKeyWindow).
    void noteKeyWindowChangedBySystem(Window* window);
    // A window comes to the front from being ordered out: the backend may place it elsewhere, as
    // window managers do (none: it stays where it is).
    virtual std::optional<Point> placementOnOrderFront(const Window&) { return std::nullopt; }
    // The system moved or resized one of our windows.
    static void noteFrameChangedBySystem(Window& window, const Rect& frame);
    // A compositing manager arrived or left: posts the notification when that changes the answer.
    void noteCompositingChanged(bool compositing);

private:
    friend class Window;
    void unregisterWindow(Window& window);
    // A window closed while the application is hidden stays out when it is unhidden.
    void forgetHiddenWindow(const Window& window);
    // The windows the desktop holds miniaturised come back, in their old order.
    void bringBackDesktopMiniaturized();
    std::int64_t nextFrontStamp() { return ++m_frontStamp; }
    std::int64_t nextBackStamp() { return --m_backStamp; }
    void setKeyWindow(Window* window);
    // The key window the application chose, shown and still waiting for the focus, when the desktop
    // hands the focus to `focused`, another window of ours, instead: a window manager passing on the
    // focus of a window hidden meanwhile (the one the key window replaced), which is no choice of the
    // user's. Once per choice, so that a user's later click elsewhere is taken.
    std::shared_ptr<Window> passedOverKeyWindow(const Window* focused);
    // Posts did-change-screen when the window's screen changed since the last look.
    void checkScreenOfWindow(Window& window);
    std::uint64_t nextWindowNumber() { return m_nextNumber++; }

    NotificationCenter& m_center;
    std::vector<std::weak_ptr<Window>> m_windows;
    std::vector<std::uint64_t> m_lastStacking;
    std::weak_ptr<Window> m_keyWindow;
    // The window the application made key, until the desktop has given it the focus; the window the
    // desktop last gave the focus to.
    std::weak_ptr<Window> m_keyAwaitingFocus;
    std::weak_ptr<Window> m_focusedBySystem;
    bool m_hidden = false;
    bool m_compositing = true;
    // The windows hide ordered out, front to back.
    std::vector<std::weak_ptr<Window>> m_hiddenWindows;
    std::uint64_t m_nextNumber = 1;
    std::int64_t m_frontStamp = 0;
    std::int64_t m_backStamp = 0;
    NotificationCenter::Token m_screensObserver = 0;
    std::vector<std::shared_ptr<void>> m_waitingOwners;
    std::unique_ptr<Timer> m_releaseTimer;
    // Open stacking batches, and the restack they hold back (forced or not).
    int m_stackingBatches = 0;
    std::optional<bool> m_heldRestack;
    ProgramsAskedFor m_programsAskedFor;
};

// What a window manager is told of each window listed back to front: level, family, role, key rule,
// and full screen where the window asks for it and its frame is exactly one screen's frame.
std::vector<ManagedWindowEntry> managedWindowEntries(const std::vector<Window*>& backToFront);

// Installs a window system as WindowSystem::shared() for the lifetime of the object.
using ScopedWindowSystem = ScopedInstallation<WindowSystem, &WindowSystem::setShared>;

// Windows as plain state, for tests. The application counts as active until told otherwise;
// `placement` stands for a window manager that places windows when they are ordered front.
class InMemoryWindowSystem : public WindowSystem {
public:
    explicit InMemoryWindowSystem(NotificationCenter& center = NotificationCenter::defaultCenter())
        : WindowSystem(center)
    {
    }
    [[nodiscard]] std::shared_ptr<Window> createWindow(WindowDescription description) override;

    bool isActive() const override { return m_active; }
    void activateIgnoringOtherApps() override;
    std::int64_t activeApplicationProcessIdentifier() const override;

    void setActive(bool active) { m_active = active; }
    // The process that is active while the application is not (0: unknown).
    void setOtherActiveProcessIdentifier(std::int64_t pid) { m_otherActivePid = pid; }
    void setHidden(bool hidden) { hidden ? hide() : unhide(); }
    void setPlacement(std::function<std::optional<Point>(const Window&)> placement)
    {
        m_placement = std::move(placement);
    }
    int activationCount() const { return m_activations; }
    // How often the windows' order was handed to the backend (the desktop), and the last order
    // handed, back to front.
    int appliedStackings() const { return m_appliedStackings; }
    const std::vector<Window*>& lastAppliedStacking() const { return m_lastApplied; }
    // Stands for the desktop: it moves or resizes the window, or moves the focus to one of our
    // windows (none: to another program).
    void setFrameBySystem(Window& window, const Rect& frame) { noteFrameChangedBySystem(window, frame); }
    void focusBySystem(Window* window) { noteKeyWindowChangedBySystem(window); }
    // Stands for a compositing manager arriving or leaving (one runs from the start).
    void setCompositing(bool compositing) { noteCompositingChanged(compositing); }

protected:
    std::optional<Point> placementOnOrderFront(const Window& window) override;
    void applyStacking(const std::vector<Window*>& backToFront) override
    {
        ++m_appliedStackings;
        m_lastApplied = backToFront;
    }

private:
    bool m_active = true;
    std::int64_t m_otherActivePid = 0;
    int m_activations = 0;
    int m_appliedStackings = 0;
    std::vector<Window*> m_lastApplied;
    std::function<std::optional<Point>(const Window&)> m_placement;
};

} // namespace platform
