#pragma once

#include "platform/ui/ProgramInFront.h"
#include "platform/ui/WindowSystem.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class QObject;
class QTimer;
class QWidget;
class QWindow;

namespace platform {

class ScreenProvider;

// Windows as frameless top-level widgets (Qt's xcb platform in the application, offscreen in
// widget tests). Frames convert between screen coordinates and the X root window's through the
// screen provider's display space. The level manager's order goes to the X server as
// WindowManagerHints.h decides: without a window manager our windows are raised in turn; under an
// EWMH window manager each window is told its type, states and the window it is transient for,
// and restacks are asked for after every change and whenever the window manager restacked. Qt's
// own dialogs (file and print dialogs) count as dialogs just above our windows of level 103. Windows
// of programs the user asked for from ours come in front of ours as they appear, and stay there until
// the user turns to ours (see ProgramInFront.h).
// Click-through windows are transparent for input, clear ones have a translucent background, and
// windows on all desktops set _NET_WM_DESKTOP. Needs a QApplication; main thread only.
class QtWindowSystem : public WindowSystem {
public:
    explicit QtWindowSystem(
        const ScreenProvider& screens, NotificationCenter& center = NotificationCenter::defaultCenter());
    ~QtWindowSystem() override;

    // A window on a plain widget.
    [[nodiscard]] std::shared_ptr<Window> createWindow(WindowDescription description) override;
    // A window on the given widget (a widget class of the application that draws the content);
    // the window owns it and sets its window flags.
    [[nodiscard]] std::shared_ptr<Window> createWindowWithWidget(
        WindowDescription description, std::unique_ptr<QWidget> widget);

    // Releases the widget of a window that has gone: at once hidden with its child windows (dialogs, menus)
    // and deaf (no event reaches it, a widget of it or their native windows, whose handlers may reach
    // objects of the application gone with the window), and deleted once Qt is back in the event loop it
    // was released from (deleteLater), so never while Qt delivers an event to it or to one of its widgets:
    // the last owner of a window may let go from inside that delivery (an event filter, the window's own
    // handler). Those still waiting when the window system goes are deleted before it, and so are those
    // their deletion releases.
    void releaseWidgetLater(std::unique_ptr<QWidget> widget);

    // The window whose widget, or whose native window, this is.
    std::shared_ptr<Window> windowForWidget(const QWidget* widget) const;
    std::shared_ptr<Window> windowForQWindow(const QWindow* window) const;

    // The X id of the window's native window (0 without one). Qt may replace the native window
    // (a changed stays-on-top hint): the id is read anew each time.
    static std::uint32_t nativeWindowId(const Window& window);

    bool isActive() const override;
    void activateIgnoringOtherApps() override;
    // This process while active, else 0 (unknown).
    std::int64_t activeApplicationProcessIdentifier() const override;

    const ScreenProvider& screens() const { return m_screens; }

    // Stands for the desktop's compositing manager (none: the X server's answer, looked at every
    // kCompositingPollInterval; off X11, as under the offscreen platform of the tests, one counts as
    // running).
    void setCompositingOverride(std::optional<bool> compositing);
    static constexpr std::chrono::milliseconds kCompositingPollInterval {1000};

    // The level at which Qt's own dialogs stand among ours.
    static constexpr int kToolkitDialogLevel = 103;

protected:
    void applyStacking(const std::vector<Window*>& backToFront) override;

private:
    class FocusWatcher;
    class StackingWatcher;
    // Restack requests go out in rounds, one round at a time: the window manager works through a
    // round's requests one by one, and each step changes its stacking list, which must not be taken
    // for a refusal. The next round, if one is still needed, goes kRestackSettleTime after a first
    // round, twice as long after each further one (up to 2^kRestackBackOffSteps times as long), so
    // that a window manager that keeps another order is asked less and less often.
    static constexpr std::chrono::milliseconds kRestackSettleTime {100};
    static constexpr int kRestackBackOffSteps = 5;
    // Sends hints and order of every shown window to the X server.
    void sendStacking();
    // Sends them on the next turn: the window manager restacked, or a toolkit window came or went.
    void scheduleStacking();
    // Without a window manager, and while programs asked for are known, sends them on the next turn when the
    // root window's shown children stand otherwise than we left them: another program's window came, went or
    // was raised.
    void lookAtRootChildren();
    bool hasWindowManager();

public:
    // Whether the window manager takes windows exactly a screen's size for full-screen windows, so
    // that those stand a pixel larger on the X server (see ScreenSizedWindows.h).
    bool widensScreenSizedWindows();
    // A window that lets clicks through to other programs leaves them the keyboard: a window manager
    // gives the focus to the window the user clicks; without one, the focus on the window goes to
    // PointerRoot, where the keys follow the pointer (a click on one of our windows takes it again).
    // Whether the window leaves the keyboard so (no window manager runs).
    bool leaveKeyboardFrom(const Window& window);
    // Without a window manager, a window of ours made key sets the X focus itself: Qt asks for it with
    // the time of the last event it saw, which the X server ignores when the focus went to PointerRoot
    // later.
    void takeKeyboardFor(const Window& window);
    // The keyboard for a window made key or activated with the application: it takes the focus, unless
    // it has it already, the window manager holds it iconic, or it lets clicks through and leaves the
    // keyboard to the programs below (no window manager). Taking the focus only for the window to give
    // it back would be a loss of activation of our own making, which the application would count as
    // resigning once it lasted.
    void focusKeyWindow(const Window& window);
    // Whether the application lost the keyboard to another program: always under a window manager,
    // which moves the focus where the user goes (the bare desktop too); without one only when another
    // program took the focus for its window, since the focus our windows let go stays with no window.
    bool keyboardWentToAnotherProgram();

private:
    // Takes the compositing manager's presence from the override, else from the X server.
    void checkCompositing();
    // The windows of programs the user asked for from ours (see ProgramsAskedFor.h) among `windows`
    // (the window manager's clients, or the root window's children) that came since the last look,
    // other than `ours`. Each window (its id with its process) is looked at once; those claimed stay in
    // m_windowsAskedFor while listed.
    std::vector<std::uint32_t> newWindowsAskedFor(
        const std::vector<std::uint32_t>& windows, const std::vector<std::uint32_t>& ours);
    // Looks at which stands in front, ours or a window of a program asked for (see ProgramInFront.h),
    // given the stacking (the window manager's, or the root window's children), our windows and our
    // managed ones, and the round of restack requests going out with this look or still settling; keeps the
    // answer.
    InFrontDecision lookInFront(const std::vector<std::uint32_t>& stacking, const std::vector<std::uint32_t>& ours,
        const std::vector<std::uint32_t>& managed, bool windowManager, bool roundSent, bool roundSettling);

public:
    // A press of the user's on a window of ours (the application's events): ours come in front of a
    // program asked for, also where the window takes no keyboard focus and the active window stays.
    void notePressOnOurs();
    // A question, alert or dialog of ours came up: ours come in front of a program asked for, so that it is
    // seen and answered (the program may ask on its own, as a quit from the session does).
    void noteQuestionOfOurs();

private:
    const ScreenProvider& m_screens;
    // Holds the widgets waiting for their release (see releaseWidgetLater).
    std::unique_ptr<QObject> m_releasedWidgets;
    std::unique_ptr<FocusWatcher> m_focusWatcher;
    std::unique_ptr<StackingWatcher> m_stackingWatcher;
    std::optional<bool> m_windowManager;
    bool m_netRestack = false;
    bool m_widensScreenSized = false;
    bool m_stackingScheduled = false;
    bool m_rootLookScheduled = false;
    // Without a window manager, the root window's shown children as our last stacking left them, back to front.
    std::vector<std::uint32_t> m_rootOrderLeft;
    // Runs while a round of restack requests settles.
    std::unique_ptr<QTimer> m_restackSettle;
    // Looks for the compositing manager's selection owner, which has no change event of its own on
    // Qt's connection.
    std::unique_ptr<QTimer> m_compositingPoll;
    std::optional<bool> m_compositingOverride;
    // Rounds of restack requests sent since the window manager last stacked our windows in order,
    // our order changed or one of our windows came under its management.
    int m_restackRounds = 0;
    // Our managed windows that the window manager lists, by id.
    std::vector<std::uint32_t> m_managedPresent;
    // Other programs' windows looked at since they came (by id and process), and those of programs asked
    // for among them.
    std::vector<std::pair<std::uint32_t, std::int64_t>> m_otherWindowsSeen;
    std::vector<std::uint32_t> m_windowsAskedFor;
    // Which stands in front, and whether the user pressed a window of ours since the last look.
    ProgramInFront m_programInFront;
    bool m_pressedOurs = false;
    bool m_questionOfOurs = false;
    // When the window in front came in front.
    std::chrono::steady_clock::time_point m_inFrontSince;
    // What Qt's own dialogs were told, by their X id: each change of it makes the window manager
    // restack.
    std::map<std::uint32_t, std::pair<WindowManagerHints, std::uint32_t>> m_toolkitHints;
};

} // namespace platform
