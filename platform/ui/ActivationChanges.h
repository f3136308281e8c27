#pragma once

#include "platform/foundation/TimerScheduler.h"

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

// Tells the application's activation changes from the toolkit's application state. A loss of
// activation counts once it has lasted kSettleTime: a window manager may pass the keyboard focus
// through none of our windows on its way between two of them (xfwm4 does when the window that had
// the focus is hidden, also when the window shown in its place asked for the focus), and such a
// passage is no resignation. Nor is a loss after which no other program holds the keyboard
// (`lostToAnotherProgram`, asked as the loss settles): without a window manager the focus that our
// windows let go (a closed alert, a window that lets clicks through) stays with no program, and the
// user who clicks our tool bar next has not left us; the application then stays active until the
// toolkit next tells of a loss. Main thread; the timers run on TimerScheduler::main().
class ActivationChanges {
public:
    static constexpr std::chrono::milliseconds kSettleTime {300};

    // `changed` hears true on becoming active and false on resigning, each only after the other;
    // without `lostToAnotherProgram` every loss that lasts is a resignation.
    explicit ActivationChanges(
        std::function<void(bool active)> changed, std::function<bool()> lostToAnotherProgram = {});
    ~ActivationChanges();
    ActivationChanges(const ActivationChanges&) = delete;
    ActivationChanges& operator=(const ActivationChanges&) = delete;

    // The toolkit's state now.
    void noteActive(bool active);

private:
    std::function<void(bool)> m_changed;
    std::function<bool()> m_lostToAnotherProgram;
    bool m_active = false; // as last told
    std::unique_ptr<Timer> m_resignation; // a loss waiting to settle
};

} // namespace platform
