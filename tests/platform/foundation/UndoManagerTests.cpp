/*
 * Exercises the undo manager through a small value whose setter registers its inverse, and through
 * bare lambdas where only order, targets or flags matter. A registration outside a group forms a
 * step of its own, nested groups fold into the outermost one, and what the actions register during
 * an undo becomes the redo step. Results are read from the value, the step counts of both sides,
 * the action names and the changes an observer hears.
 */
#include "platform/foundation/UndoManager.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using platform::UndoManager;

namespace {

// A value whose setter registers its own inverse, as page operations do: undoing calls the setter
// again, which registers the redo.
class UndoableValue {
public:
    // The manager is held by reference and the registered actions capture this, so the manager
    // must outlive the calls to set, and the value must stay in place as long as one of its steps
    // can still run.
    explicit UndoableValue(UndoManager& undo) : m_undo(undo) {}

    void set(int value)
    {
        // Read before the assignment and captured by value. With the value at 1, set(2) registers
        // set(1); undoing calls set(1), which in turn registers set(2) as the redo.
        const int old = m_value;
        m_undo.registerUndo(this, [this, old] { set(old); });
        m_value = value;
    }
    int value() const { return m_value; }

private:
    UndoManager& m_undo;
    int m_value = 0;
};

struct Script {
    const char* steps; // "=N" set, "(" begin group, ")" end group, "u"/"r" undo/redo, "u!" refused undo, "x" remove all
    // The value and the step counts expected once the whole script has run.
    int value;
    std::size_t undoSteps;
    std::size_t redoSteps;
};

} // namespace

TEST(UndoManager, ScriptsOfRegistrationGroupingUndoAndRedo)
{
    // For "=1 =2 u =7", the undo leaves value 1 with one step on either side; setting 7 adds an
    // undo step and drops the redo step, giving 7, 2, 0. Groups that stay empty leave no step, and
    // an undo inside an open group is refused without disturbing the group.
    const Script scripts[] = {
        {"=1 =2 =3 u", 2, 2, 1},
        {"=1 =2 u u r", 1, 1, 1},
        {"=1 =2 u u r r", 2, 2, 0},
        {"( =1 =2 ( =3 ) ) u", 0, 0, 1},
        {"( =1 =2 ( =3 ) ) u r", 3, 1, 0},
        {"( ) ( ( ) )", 0, 0, 0},
        {"=1 =2 u =7", 7, 2, 0},
        {"=1 =2 u u r =7 u", 1, 1, 1},
        {"=1 ( =2 u! ) u", 1, 1, 1},
        {"=1 ( =2 ( u! ) =3 ) u", 1, 1, 1},
        {"=1 =2 u x", 1, 0, 0},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.steps);
        UndoManager undo;
        UndoableValue value(undo);
        std::istringstream steps(script.steps);
        // Steps are split at white space, so brackets need blanks around them. The step "u!"
        // passes only if canUndo() is false and undo() then refuses as well.
        for (std::string step; steps >> step;) {
            if (step[0] == '=')
                value.set(std::stoi(step.substr(1)));
            else if (step == "(")
                undo.beginUndoGrouping();
            else if (step == ")")
                EXPECT_TRUE(undo.endUndoGrouping());
            else if (step == "u")
                EXPECT_TRUE(undo.undo());
            else if (step == "u!")
                EXPECT_FALSE(undo.canUndo() || undo.undo());
            else if (step == "r")
                EXPECT_TRUE(undo.redo());
            else if (step == "x")
                undo.removeAllActions();
        }
        EXPECT_EQ(value.value(), script.value);
        EXPECT_EQ(undo.undoCount(), script.undoSteps);
        EXPECT_EQ(undo.redoCount(), script.redoSteps);
        EXPECT_EQ(undo.canUndo(), script.undoSteps > 0);
        EXPECT_EQ(undo.canRedo(), script.redoSteps > 0);
        EXPECT_EQ(undo.groupingLevel(), 0);
    }
}

TEST(UndoManager, StepRunsItsActionsLastFirstWithTheUndoingFlagSet)
{
    UndoManager undo;
    std::vector<std::string> log;
    undo.beginUndoGrouping();
    // The flag is read inside the action, since it is set only while the step plays back.
    undo.registerUndo(nullptr, [&] { log.push_back(std::string("a") + (undo.isUndoing() ? "-undoing" : "")); });
    undo.beginUndoGrouping();
    undo.registerUndo(nullptr, [&] { log.push_back("b"); });
    undo.endUndoGrouping();
    undo.registerUndo(nullptr, [&] { log.push_back("c"); });
    undo.endUndoGrouping();

    // The actions were registered as a, b, c with b in an inner group; the inner group takes its
    // place in the reverse order, giving c, b, a.
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(log, (std::vector<std::string> {"c", "b", "a-undoing"}));
    EXPECT_FALSE(undo.isUndoing());
    EXPECT_FALSE(undo.canRedo()) << "the actions registered nothing to redo";
}

TEST(UndoManager, LevelLimitDropsTheOldestSteps)
{
    constexpr int kLevels = 200;
    UndoManager undo;
    undo.setLevelsOfUndo(kLevels);
    UndoableValue value(undo);
    // Sets 1 to 205. The first five inverses, which would restore 0 to 4, fall out, and the oldest
    // one kept restores 5.
    for (int i = 1; i <= kLevels + 5; ++i)
        value.set(i);
    EXPECT_EQ(undo.undoCount(), std::size_t(kLevels));

    int undone = 0;
    // Ends because undo() answers false once no step is left.
    while (undo.undo())
        ++undone;
    EXPECT_EQ(undone, kLevels);
    EXPECT_EQ(value.value(), 5) << "the five oldest steps are gone";
    EXPECT_EQ(undo.redoCount(), std::size_t(kLevels)) << "the redo history is limited alike";

    // Lowering the limit trims the existing redo history at once. The three steps nearest to the
    // present value stay, those that set 6, 7 and 8, so the next redo gives 6.
    undo.setLevelsOfUndo(3);
    EXPECT_EQ(undo.redoCount(), 3u);
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(value.value(), 6) << "the newest redo steps are kept";

    // No limit is set here, so none of the steps may be dropped.
    UndoManager unlimited;
    UndoableValue other(unlimited);
    for (int i = 1; i <= 1000; ++i)
        other.set(i);
    EXPECT_EQ(unlimited.undoCount(), 1000u);
}

TEST(UndoManager, RemovingTheActionsOfOneTargetKeepsTheOthers)
{
    UndoManager undo;
    int a = 0;
    int b = 0;
    // The address serves to tell targets apart; the action reaches the integer through its own
    // capture.
    undo.registerUndo(&a, [&] { ++a; });
    undo.beginUndoGrouping();
    undo.registerUndo(&a, [&] { ++a; });
    undo.registerUndo(&b, [&] { ++b; });
    undo.endUndoGrouping();
    undo.registerUndo(&a, [&] { ++a; });
    // There are three steps, {a}, {a, b} and {a}. The first and the last become empty and go, and
    // the middle one stays with only the action of b.
    undo.removeAllActionsWithTarget(&a);

    EXPECT_EQ(undo.undoCount(), 1u) << "steps left empty disappear";
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_FALSE(undo.canUndo());
}

TEST(UndoManager, TellsWhetherTheLatestStepActsOnOneTargetAlone)
{
    UndoManager undo;
    UndoableValue a(undo);
    UndoableValue b(undo);
    EXPECT_FALSE(undo.undoActsOnlyOn(&a)) << "no step";
    // Two registrations in one step, but both have the same target, so the step still counts as
    // acting on a alone.
    undo.beginUndoGrouping();
    a.set(1);
    a.set(2);
    undo.endUndoGrouping();
    EXPECT_TRUE(undo.undoActsOnlyOn(&a));
    EXPECT_FALSE(undo.undoActsOnlyOn(&b));
    undo.beginUndoGrouping();
    a.set(3);
    b.set(1);
    undo.endUndoGrouping();
    EXPECT_FALSE(undo.undoActsOnlyOn(&a)) << "the latest step acts on both";
    // Brings the first group back to the top of the undo side and leaves a redo step that acts on
    // both values.
    ASSERT_TRUE(undo.undo());
    EXPECT_TRUE(undo.undoActsOnlyOn(&a)) << "the step below";
    EXPECT_FALSE(undo.redoActsOnlyOn(&a));
    ASSERT_TRUE(undo.undo());
    EXPECT_TRUE(undo.redoActsOnlyOn(&a)) << "the redo step the undo registered";
}

TEST(UndoManager, DisabledRegistrationAndUnbalancedGroupsChangeNothing)
{
    UndoManager undo;
    UndoableValue value(undo);
    // With no group open, closing one is refused by the return value.
    EXPECT_FALSE(undo.endUndoGrouping());
    undo.disableUndoRegistration();
    // The value changes, but its inverse is not recorded, so there is nothing to undo.
    value.set(1);
    EXPECT_FALSE(undo.isUndoRegistrationEnabled());
    EXPECT_FALSE(undo.canUndo());
    undo.removeAllActions();
    EXPECT_TRUE(undo.isUndoRegistrationEnabled()) << "removing all enables registration again";
    value.set(2);
    EXPECT_TRUE(undo.canUndo());
    EXPECT_FALSE(undo.redo());
}

TEST(UndoManager, ActionNamesFollowTheirStepToTheRedoSide)
{
    UndoManager undo;
    UndoableValue value(undo);
    undo.beginUndoGrouping();
    value.set(1);
    // Given while the group is still open, the name belongs to the step the group becomes.
    undo.setActionName("Move");
    undo.endUndoGrouping();
    value.set(2);
    // No group is open here, so the name goes to the step that the preceding set just formed.
    undo.setActionName("Delete");
    EXPECT_EQ(undo.undoActionName(), "Delete");
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(undo.undoActionName(), "Move");
    EXPECT_EQ(undo.redoActionName(), "Delete");
}

TEST(UndoManager, ObserversHearOfClosedGroupsUndoRedoAndRemovalUntilRemoved)
{
    UndoManager undo;
    UndoableValue value(undo);
    std::vector<UndoManager::Change> heard;
    const auto token = undo.addObserver([&](UndoManager::Change change) { heard.push_back(change); });
    // Two registrations in one group are heard as a single closing. The inverses registered during
    // undo and redo bring no closing of their own, so four changes are heard in all.
    undo.beginUndoGrouping();
    value.set(1);
    value.set(2);
    undo.endUndoGrouping();
    undo.undo();
    undo.redo();
    undo.removeAllActions();
    // The set that follows forms a step as well, but must no longer be heard.
    undo.removeObserver(token);
    value.set(3);
    using C = UndoManager::Change;
    EXPECT_EQ(heard, (std::vector<C> {C::DidCloseUndoGroup, C::DidUndo, C::DidRedo, C::DidRemoveAllActions}));
}

TEST(UndoManager, ActionThatThrowsEndsThePlayback)
{
    UndoManager undo;
    undo.registerUndo(nullptr, [] { throw std::runtime_error("failed"); });
    EXPECT_THROW(undo.undo(), std::runtime_error);
    // The flag and the group level have to be restored although the exception left undo() early;
    // the registration below then forms an ordinary undo step again.
    EXPECT_FALSE(undo.isUndoing());
    EXPECT_EQ(undo.groupingLevel(), 0);
    UndoableValue value(undo);
    value.set(1);
    EXPECT_TRUE(undo.undo());
}
