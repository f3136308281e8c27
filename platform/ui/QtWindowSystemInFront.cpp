// The windows of programs the user asked for from ours, and which stands in front: ours or one of them
// (see ProgramInFront.h).

#include "platform/ui/QtWindowSystem.h"
#include "platform/ui/X11Support.h"

#include <algorithm>
#include <unistd.h>

namespace platform {

std::vector<std::uint32_t> QtWindowSystem::newWindowsAskedFor(
    const std::vector<std::uint32_t>& windows, const std::vector<std::uint32_t>& ours)
{
    if (programsAskedFor().empty()) {
        m_otherWindowsSeen.clear();
        m_windowsAskedFor.clear();
        return {};
    }
    std::vector<std::uint32_t> others;
    for (const std::uint32_t window : windows)
        if (std::find(ours.begin(), ours.end(), window) == ours.end())
            others.push_back(window);
    // A window is known by its id with its process: the X server gives a closed window's id to a window of
    // another program later, maybe before the next look.
    const std::vector<std::int64_t> processes = x11::windowProcessIdentifiers(others);
    std::vector<std::pair<std::uint32_t, std::int64_t>> listed;
    for (std::size_t index = 0; index < others.size(); ++index)
        listed.emplace_back(others[index], processes[index]);
    const auto isListed = [&](const std::pair<std::uint32_t, std::int64_t>& window) {
        return std::find(listed.begin(), listed.end(), window) != listed.end();
    };
    std::erase_if(m_otherWindowsSeen, [&](const auto& window) { return !isListed(window); });
    std::erase_if(m_windowsAskedFor, [&](std::uint32_t window) {
        return std::none_of(m_otherWindowsSeen.begin(), m_otherWindowsSeen.end(),
            [&](const auto& seen) { return seen.first == window; });
    });
    std::vector<std::uint32_t> found;
    // While an identifier we gave has not been seen, the windows looked at already are looked at again: a program
    // that runs already may write it on a window it had, taking the request.
    const bool again = programsAskedFor().awaitsWindow();
    for (const auto& window : listed) {
        if (std::find(m_otherWindowsSeen.begin(), m_otherWindowsSeen.end(), window) != m_otherWindowsSeen.end()) {
            if (!again ||
                std::find(m_windowsAskedFor.begin(), m_windowsAskedFor.end(), window.first) != m_windowsAskedFor.end())
                continue;
        } else {
            m_otherWindowsSeen.push_back(window);
        }
        if (window.second != ::getpid() &&
            programsAskedFor().claims(window.second, x11::startupIdentifier(window.first))) {
            found.push_back(window.first);
            m_windowsAskedFor.push_back(window.first);
        }
    }
    return found;
}

InFrontDecision QtWindowSystem::lookInFront(const std::vector<std::uint32_t>& stacking,
    const std::vector<std::uint32_t>& ours, const std::vector<std::uint32_t>& managed, bool windowManager,
    bool roundSent, bool roundSettling)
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
    look.questionOfOurs = m_questionOfOurs;
    m_pressedOurs = m_questionOfOurs = false;
    look.roundSent = roundSent;
    look.roundSettling = roundSettling;
    const auto now = std::chrono::steady_clock::now();
    look.inFrontSettling =
        m_programInFront.window != 0 && now - m_inFrontSince < std::chrono::milliseconds(kInFrontSettleTime);
    const InFrontDecision decision = decideInFront(m_programInFront, look);
    if (decision.bringInFront != 0 || (decision.next.window != 0 && decision.next.window != m_programInFront.window))
        m_inFrontSince = now;
    m_programInFront = decision.next;
    return decision;
}

void QtWindowSystem::notePressOnOurs()
{
    // Counted also while ours stand in front: a window asked for may have come since the last look. The look goes
    // on the next turn, so the press never counts against a window that comes later.
    if (programsAskedFor().empty())
        return;
    m_pressedOurs = true;
    scheduleStacking();
}

void QtWindowSystem::noteQuestionOfOurs()
{
    if (programsAskedFor().empty())
        return;
    m_questionOfOurs = true;
    scheduleStacking();
}

} // namespace platform
