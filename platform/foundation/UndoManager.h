#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace platform {

// Records undo actions and plays them back: the undo history of one document page.
//
// An action is a callable together with the identity of the object it acts on (its target).
// Actions are collected in groups; one top-level group is one step of undo or redo. Groups nest,
// and a nested group simply joins the step of the group around it. An action registered outside
// any group is a step of its own (there is no event loop that would group actions by event).
//
// Undoing a step runs its actions last first. Actions registered while a step is undone form the
// matching redo step; actions registered while a step is redone go to the undo history again.
// Registering a new action otherwise clears the redo history. With a level limit, the oldest steps
// are dropped beyond it. Used on one thread.
class UndoManager {
public:
    using Target = const void*;
    using Action = std::function<void()>;
    using ObserverToken = std::uint64_t;

    // What observers are told after it happened.
    enum class Change { DidCloseUndoGroup, DidUndo, DidRedo, DidRemoveAllActions };

    UndoManager() = default;
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    // Records `action` on `target`; ignored while registration is disabled.
    void registerUndo(Target target, Action action);

    void beginUndoGrouping();
    // Closes the innermost open group; a closed top-level group without actions is dropped.
    // Answers false (and changes nothing) when no group is open.
    bool endUndoGrouping();
    int groupingLevel() const { return static_cast<int>(m_openLevels); }

    // Kept for callers that switch event grouping off before they open their own group.
    void setGroupsByEvent(bool groupsByEvent) { m_groupsByEvent = groupsByEvent; }
    bool groupsByEvent() const { return m_groupsByEvent; }

    // The largest number of undo (and of redo) steps kept; 0, the start value, keeps all. Lowering
    // it drops the oldest steps at once.
    void setLevelsOfUndo(std::size_t levels);
    std::size_t levelsOfUndo() const { return m_levels; }

    void disableUndoRegistration() { ++m_disabled; }
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const { return m_disabled == 0; }

    // False while a group is open or an undo or redo is running.
    bool canUndo() const;
    bool canRedo() const;
    // Undoes (redoes) the latest step. Refused, answering false, while a group is open, while an
    // undo or redo is running, or when there is nothing to undo (redo).
    bool undo();
    bool redo();
    bool isUndoing() const { return m_state == State::Undoing; }
    // Whether every action of the latest undo (redo) step acts on `target`; false without a step.
    bool undoActsOnlyOn(Target target) const { return actsOnlyOn(m_undoStack, target); }
    bool redoActsOnlyOn(Target target) const { return actsOnlyOn(m_redoStack, target); }

    // The name of the step being built (of the latest step when none is open).
    void setActionName(std::string name);
    std::string undoActionName() const;
    std::string redoActionName() const;

    // Forgets every step and every open group, and enables registration again.
    void removeAllActions();
    // Forgets the actions on `target`; steps left without actions disappear.
    void removeAllActionsWithTarget(Target target);

    std::size_t undoCount() const { return m_undoStack.size(); }
    std::size_t redoCount() const { return m_redoStack.size(); }

    ObserverToken addObserver(std::function<void(Change)> observer);
    void removeObserver(ObserverToken token);

private:
    struct Entry {
        Target target;
        Action action;
    };
    struct Group {
        std::vector<Entry> entries;
        std::string actionName;
    };
    enum class State { Idle, Undoing, Redoing };

    std::vector<Group>& registrationStack();
    void closeGroupInto(std::vector<Group>& stack);
    void trim(std::vector<Group>& stack) const;
    bool playBack(std::vector<Group>& from, State state, Change change);
    void notify(Change change);
    static bool actsOnlyOn(const std::vector<Group>& stack, Target target);

    std::vector<Group> m_undoStack;
    std::vector<Group> m_redoStack;
    Group m_openGroup;
    std::size_t m_openLevels = 0;
    std::size_t m_levels = 0;
    int m_disabled = 0;
    bool m_groupsByEvent = true;
    State m_state = State::Idle;
    std::map<ObserverToken, std::function<void(Change)>> m_observers;
    ObserverToken m_nextToken = 1;
};

} // namespace platform
