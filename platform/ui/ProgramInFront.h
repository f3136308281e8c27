#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// Which stands in front: our windows, or a window of a program the user asked for from ours (see
// ProgramsAskedFor.h). The user's last choice holds, and only the user's acts count as one:
// - A window of a program asked for that comes (the converter started from the menu, the page
//   opened in the desktop's browser) comes in front: it is asked to become the active window and
//   to stand right above our front-most window.
// - The active window changing to a window of a program asked for is the user turning to it (a task
//   bar, Alt+Tab, a click on it): that window comes in front. Changing to another program's window
//   (the user working in an xterm), ours come in front again. Turning to none, or staying as it is,
//   changes nothing.
// - A press on a window of ours, one that takes the keyboard or one that does not (the tool bar),
//   brings ours in front: the program sees it itself, as the active window may not change.
// - The active window changing to one of ours (Alt+Tab, a task bar) brings ours in front, so that the
//   keyboard never goes to a window of ours that cannot be seen; but not while the window in front has
//   just come in front: a window manager hands the keyboard back to a window of ours of its own accord
//   right after our requests to it (openbox did), which is no choice of the user's, and the program just
//   asked for comes in front once all the same.
// - A question, alert or dialog of ours that comes up brings ours in front: the program asks it on its
//   own (a quit from the menu bar or the session), and it must be seen and answered, whoever stands in
//   front. One that answers a press on ours finds ours in front already.
// - A window in front that closes or is minimised leaves ours in front.
// While another program's window is in front, ours step down from the layer above ordinary
// windows, and that window is lifted right above our front-most window again after each round of
// our own restack requests (a window manager raises each window restacked to the top of its layer,
// xfwm4 with the windows transient for it), and when found below ours once a round has settled, a
// few times at most until it is seen in front. Nothing of the other program's window is changed
// beyond its stacking and the activation as it comes: no state or layer of it outlasts the moment.
// Without a window manager only the window in front matters: it is raised above ours, with the other shown
// windows of programs asked for below it as they stood (the converter's question below the statement it opened).

// What is kept from one look at the desktop to the next.
struct ProgramInFront {
    // The window of a program asked for that stands in front of ours; 0: ours stand in front.
    std::uint32_t window = 0;
    // The active window at the last look that had one.
    std::uint32_t activeSeen = 0;
    // The lifts asked for since `window` was last seen in front of ours.
    int lifts = 0;
    friend bool operator==(const ProgramInFront&, const ProgramInFront&) = default;
};

// What a look at the desktop finds.
struct InFrontLook {
    // The window manager's stacking (without one, the root window's children), back to front.
    std::vector<std::uint32_t> stacking;
    // Our managed windows.
    std::vector<std::uint32_t> ours;
    // The shown windows (managed and not minimised) of programs asked for, and of those the ones that
    // came since the last look, in the order they came.
    std::vector<std::uint32_t> askedFor;
    std::vector<std::uint32_t> arrived;
    // The active window (_NET_ACTIVE_WINDOW; without a window manager the window with the keyboard
    // focus); 0: none.
    std::uint32_t active = 0;
    // The user pressed a window of ours since the last look.
    bool pressedOurs = false;
    // A question, alert or dialog of ours came up since the last look.
    bool questionOfOurs = false;
    // The window in front came in front less than kInFrontSettleTime ago: an activation of ours is the
    // window manager's, not the user's.
    bool inFrontSettling = false;
    // A round of our restack requests goes out with this look; one sent before still settles.
    bool roundSent = false;
    bool roundSettling = false;
};

struct InFrontDecision {
    ProgramInFront next;
    // Our windows leave the layer above ordinary windows (_NET_WM_STATE_ABOVE).
    bool oursStepDown = false;
    // A window just come, asked to become the active window and to stand right above our
    // front-most window; 0: none.
    std::uint32_t bringInFront = 0;
    // The window in front, asked to stand right above our front-most window again; 0: none.
    std::uint32_t lift = 0;
    friend bool operator==(const InFrontDecision&, const InFrontDecision&) = default;
};

// How many lifts of a window found below ours are asked for until it is seen in front again: a window
// manager that keeps it where it is would otherwise be asked on each change it makes.
inline constexpr int kInFrontLifts = 4;

// How long after a window came in front the active window changing to one of ours is taken for the window
// manager's doing.
inline constexpr int kInFrontSettleTime = 1000; // milliseconds

InFrontDecision decideInFront(const ProgramInFront& before, const InFrontLook& look);

} // namespace platform
