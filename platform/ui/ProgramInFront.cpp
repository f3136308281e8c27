/*
 * Decides from the kept state and one look at the desktop who stands in front and which requests
 * should go out. It has no side effects: the caller carries out the decision and passes `next`
 * back in as `before`. Acts are applied in a fixed order, a later one overriding an earlier one,
 * and lifts are considered only afterwards.
 */
#include "platform/ui/ProgramInFront.h"

#include <algorithm>

namespace platform {

namespace {

bool contains(const std::vector<std::uint32_t>& windows, std::uint32_t window)
{
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

} // namespace

InFrontDecision decideInFront(const ProgramInFront& before, const InFrontLook& look)
{
    InFrontDecision decision;
    ProgramInFront& next = decision.next;
    next = before;
    // The acts in the order they come: the active window changing, windows just come, a press on ours or a question
    // of ours coming up.
    if (look.active != 0 && look.active != before.activeSeen) {
        next.activeSeen = look.active;
        if (contains(look.askedFor, look.active))
            next.window = look.active;
        else if (!contains(look.ours, look.active) || !look.inFrontSettling)
            next.window = 0;
    }
    for (const std::uint32_t window : look.arrived)
        if (contains(look.askedFor, window))
            next.window = decision.bringInFront = window;
    if (look.pressedOurs || look.questionOfOurs)
        next.window = decision.bringInFront = 0;
    // A window closed or minimised is missing from askedFor, which puts ours in front.
    if (!contains(look.askedFor, next.window))
        next.window = 0;
    if (next.window != before.window)
        next.lifts = 0;
    decision.oursStepDown = next.window != 0;
    if (next.window == 0)
        return decision;
    if (decision.bringInFront != 0) {
        next.lifts = 1;
        return decision;
    }
    const auto at = std::find(look.stacking.begin(), look.stacking.end(), next.window);
    // Only windows of ours above it count, not those of other programs.
    const bool inFront = at != look.stacking.end() &&
        std::none_of(at + 1, look.stacking.end(), [&](std::uint32_t above) { return contains(look.ours, above); });
    if (inFront)
        next.lifts = 0;
    // A round sent always lifts; otherwise the limit holds, and as coming in front counts as 1,
    // three more lifts can follow.
    if (look.roundSent || (!inFront && !look.roundSettling && next.lifts < kInFrontLifts)) {
        decision.lift = next.window;
        ++next.lifts;
    }
    return decision;
}

} // namespace platform
