/*
 * Keeps two stacks of action groups and moves steps between them by running their actions.
 * Registrations gather in one open group, which goes onto a stack when the outermost level closes;
 * the state decides which stack that is. playBack() serves both undo and redo: it takes a step off
 * one stack and holds a level open itself, so that whatever the actions register becomes the
 * opposite step. Observers are told after the stacks have changed.
 */
#include "platform/foundation/UndoManager.h"

#include <algorithm>
#include <utility>

namespace platform {

// Only undoing feeds the redo stack; new work and redoing both feed the undo stack.
std::vector<UndoManager::Group>& UndoManager::registrationStack()
{
    return m_state == State::Undoing ? m_redoStack : m_undoStack;
}

void UndoManager::registerUndo(Target target, Action action)
{
    if (m_disabled > 0 || !action)
        return;
    // New work makes the redo steps obsolete. During a playback they must stay, or redoing one
    // step would lose the others.
    if (m_state == State::Idle)
        m_redoStack.clear();
    if (m_openLevels > 0) {
        m_openGroup.entries.push_back({target, std::move(action)});
        return;
    }
    // No level is open, so the open group is empty and this action becomes a complete, unnamed
    // step.
    m_openGroup.entries.push_back({target, std::move(action)});
    closeGroupInto(registrationStack());
    notify(Change::DidCloseUndoGroup);
}

void UndoManager::beginUndoGrouping()
{
    ++m_openLevels;
}

bool UndoManager::endUndoGrouping()
{
    // During an undo or redo the outermost group belongs to the playback itself.
    const std::size_t floor = m_state == State::Idle ? 0 : 1;
    if (m_openLevels <= floor)
        return false;
    // Closing an inner level only lowers the count: with two levels open, the first call leaves
    // the actions in the group and the second one stores them.
    if (--m_openLevels == 0) {
        closeGroupInto(registrationStack());
        notify(Change::DidCloseUndoGroup);
    }
    return true;
}

void UndoManager::closeGroupInto(std::vector<Group>& stack)
{
    // An empty group is discarded along with its name, so stored steps have at least one action.
    // Callers still announce the close.
    if (!m_openGroup.entries.empty()) {
        stack.push_back(std::move(m_openGroup));
        trim(stack);
    }
    m_openGroup = Group();
}

void UndoManager::trim(std::vector<Group>& stack) const
{
    // With a limit of 3 and 5 steps, the first 2 are erased; the newest sit at the back.
    if (m_levels > 0 && stack.size() > m_levels)
        stack.erase(stack.begin(), stack.begin() + static_cast<std::ptrdiff_t>(stack.size() - m_levels));
}

void UndoManager::setLevelsOfUndo(std::size_t levels)
{
    m_levels = levels;
    trim(m_undoStack);
    trim(m_redoStack);
}

void UndoManager::enableUndoRegistration()
{
    // Disabling nests, so each call undoes one disable; a surplus call is ignored rather than
    // driving the count below zero.
    if (m_disabled > 0)
        --m_disabled;
}

bool UndoManager::canUndo() const
{
    return m_state == State::Idle && m_openLevels == 0 && !m_undoStack.empty();
}

bool UndoManager::canRedo() const
{
    return m_state == State::Idle && m_openLevels == 0 && !m_redoStack.empty();
}

bool UndoManager::undo()
{
    return playBack(m_undoStack, State::Undoing, Change::DidUndo);
}

bool UndoManager::redo()
{
    return playBack(m_redoStack, State::Redoing, Change::DidRedo);
}

bool UndoManager::playBack(std::vector<Group>& from, State state, Change change)
{
    if (m_state != State::Idle || m_openLevels > 0 || from.empty())
        return false;
    // The step leaves its stack before its actions run, so they can change the history without
    // touching the list being walked.
    Group step = std::move(from.back());
    from.pop_back();

    // The actions' own registrations collect in one group that becomes the opposite step, named
    // like the step played back.
    m_state = state;
    m_openLevels = 1;
    m_openGroup = Group {{}, step.actionName};
    {
        // Ends the playback even when an action throws.
        struct Restore {
            UndoManager& manager;
            ~Restore()
            {
                // The group must be stored before the state returns to Idle, because
                // registrationStack() reads the state. Resetting the levels also closes groups
                // that an action left open.
                manager.closeGroupInto(manager.registrationStack());
                manager.m_openLevels = 0;
                manager.m_state = State::Idle;
            }
        } restore {*this};
        for (auto entry = step.entries.rbegin(); entry != step.entries.rend(); ++entry)
            entry->action();
    }
    // By now the state is Idle again, so an observer sees current answers from canUndo() and may
    // even start another undo. An action that throws skips this call.
    notify(change);
    return true;
}

bool UndoManager::actsOnlyOn(const std::vector<Group>& stack, Target target)
{
    return !stack.empty() &&
        std::ranges::all_of(stack.back().entries, [target](const Entry& entry) { return entry.target == target; });
}

// A name given during a playback replaces the one copied from the step being played. With no open
// group and no undo step, the name is dropped.
void UndoManager::setActionName(std::string name)
{
    if (m_openLevels > 0)
        m_openGroup.actionName = std::move(name);
    else if (std::vector<Group>& stack = registrationStack(); !stack.empty())
        stack.back().actionName = std::move(name);
}

std::string UndoManager::undoActionName() const
{
    return m_undoStack.empty() ? std::string() : m_undoStack.back().actionName;
}

std::string UndoManager::redoActionName() const
{
    return m_redoStack.empty() ? std::string() : m_redoStack.back().actionName;
}

void UndoManager::removeAllActions()
{
    m_undoStack.clear();
    m_redoStack.clear();
    m_openGroup = Group();
    // A running playback keeps its own level, so actions registered after this still join its
    // group.
    m_openLevels = m_state == State::Idle ? 0 : 1;
    m_disabled = 0;
    notify(Change::DidRemoveAllActions);
}

void UndoManager::removeAllActionsWithTarget(Target target)
{
    const auto dropTarget = [target](Group& group) {
        std::erase_if(group.entries, [target](const Entry& entry) { return entry.target == target; });
        return group.entries.empty();
    };
    std::erase_if(m_undoStack, dropTarget);
    std::erase_if(m_redoStack, dropTarget);
    // The result is ignored on purpose: an emptied open group stays open until its levels are
    // closed.
    dropTarget(m_openGroup);
}

UndoManager::ObserverToken UndoManager::addObserver(std::function<void(Change)> observer)
{
    // Tokens count up from 1, so 0 is free to mean "no observer", and the map's order is the order
    // of registration.
    const ObserverToken token = m_nextToken++;
    m_observers.emplace(token, std::move(observer));
    return token;
}

void UndoManager::removeObserver(ObserverToken token)
{
    m_observers.erase(token);
}

// An observer removed by an earlier one in the same round is skipped; one added during the round
// hears only later changes.
void UndoManager::notify(Change change)
{
    // A copy, so that observers may add or remove observers while they are told.
    const auto observers = m_observers;
    for (const auto& [token, observer] : observers)
        if (m_observers.contains(token))
            observer(change);
}

} // namespace platform
