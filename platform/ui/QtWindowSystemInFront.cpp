// The windows of programs the user asked for from ours, and which stands in front: ours or one of them
// (see ProgramInFront.h).

#include "platform/ui/QtWindowSystem.h"
#include "platform/ui/X11Support.h"

#include <QTimer>

#include <algorithm>
#include <unistd.h>

namespace platform {

std::vector<std::uint32_t> QtWindowSystem::newWindowsAskedFor(
    const std::vector<std::uint32_t>& windows, const std::vector<std::uint32_t>& ours)
{
    const auto listed = [&](std::uint32_t window) {
        return std::find(windows.begin(), windows.end(), window) != windows.end();
    };
    std::erase_if(m_otherWindowsSeen, [&](std::uint32_t window) { return !listed(window); });
    std::erase_if(m_windowsAskedFor, [&](std::uint32_t window) { return !listed(window); });
    std::vector<std::uint32_t> found;
    if (programsAskedFor().empty())
        return found;
    for (const std::uint32_t window : windows) {
        if (std::find(ours.begin(), ours.end(), window) != ours.end() ||
            std::find(m_otherWindowsSeen.begin(), m_otherWindowsSeen.end(), window) != m_otherWindowsSeen.end())
            continue;
        m_otherWindowsSeen.push_back(window);
        const std::int64_t process = x11::windowProcessIdentifier(window).value_or(0);
        if (process != ::getpid() && programsAskedFor().claims(process, x11::startupIdentifier(window))) {
            found.push_back(window);
            m_windowsAskedFor.push_back(window);
        }
    }
    return found;
}

InFrontDecision QtWindowSystem::lookInFront(const std::vector<std::uint32_t>& stacking,
    const std::vector<std::uint32_t>& ours, const std::vector<std::uint32_t>& managed, bool windowManager,
    bool roundSent)
{
    InFrontLook look;
    look.stacking = stacking;
    look.ours = managed;
    look.arrived = newWindowsAskedFor(stacking, ours);
    // Shown: not held minimised by the window manager; without one, mapped.
    look.askedFor = m_windowsAskedFor;
    if (windowManager) {
        const std::vector<std::uint32_t> iconic = x11::iconicWindows(look.askedFor);
        std::erase_if(look.askedFor,
            [&](std::uint32_t window) { return std::find(iconic.begin(), iconic.end(), window) != iconic.end(); });
    } else {
        look.askedFor = x11::viewableWindows(look.askedFor);
    }
    if (windowManager) {
        look.active = x11::activeWindow();
    } else if (const std::uint32_t focus = x11::inputFocus();
               std::find(stacking.begin(), stacking.end(), focus) != stacking.end()) {
        // Without a window manager the user works in the window that has the keyboard.
        look.active = focus;
    }
    look.pressedOurs = m_pressedOurs;
    m_pressedOurs = false;
    look.roundSent = roundSent;
    look.roundSettling = !roundSent && m_restackSettle->isActive();
    const InFrontDecision decision = decideInFront(m_programInFront, look);
    m_programInFront = decision.next;
    return decision;
}

void QtWindowSystem::notePressOnOurs()
{
    // With ours in front already a press changes nothing; a press noted then would count at a later look.
    if (m_programInFront.window == 0)
        return;
    m_pressedOurs = true;
    scheduleStacking();
}

} // namespace platform
