#include "ShellTestSupport.h"

#include "04_Quillan/App/QuillanApplicationClass.h"

using namespace shell_test;
using platform::Event;
using platform::EventType;
using platform::Rect;

namespace {

// The defaults give an event without window or modifier flags, so a call names just what its case
// depends on.
Event eventOf(EventType type, std::shared_ptr<platform::Window> window = nullptr, std::uint64_t flags = 0)
{
    Event event;
    event.type = type;
    event.window = std::move(window);
    event.modifierFlags = flags;
    return event;
}

} // namespace

TEST_F(ShellTest, AMouseDownAfterASystemCursorMoveIsNotHandedToThePens)
{
    launch();
    auto window = makeWindow({"ZAMWindow"});
    auto cursorWindow = makeWindow({kZAMCursorWindowClass});

    // A will-move without user info counts as a move by the system cursor and marks the window.
    window->postWillMove();
    EXPECT_EQ(application->systemCursorMovingWindow(), window.get());
    // The first press is swallowed and uses up the mark; the same press sent again gets through,
    // so the count goes from 0 to 1.
    application->sendEvent(eventOf(EventType::LeftMouseDown, window));
    EXPECT_EQ(journal.count("vc.sendMouseDown"), 0u);
    application->sendEvent(eventOf(EventType::LeftMouseDown, window));
    EXPECT_EQ(journal.count("vc.sendMouseDown"), 1u);

    // Pen moves and cursor windows do not count; a finished move clears the mark.
    window->postWillMove({{kZAMEventSenderKey, 1}});
    cursorWindow->postWillMove();
    EXPECT_EQ(application->systemCursorMovingWindow(), nullptr);
    window->postWillMove();
    window->setFrameOrigin(platform::Point(30, 30));
    EXPECT_EQ(application->systemCursorMovingWindow(), nullptr);
    // A right press without a window goes nowhere but clears the mark too.
    window->postWillMove();
    application->sendEvent(eventOf(EventType::RightMouseDown));
    EXPECT_EQ(journal.count("vc.sendMouseDown"), 1u);
    // The count rises to 2 because the windowless press before it already used up the mark;
    // otherwise this press would have been swallowed.
    application->sendEvent(eventOf(EventType::RightMouseDown, window));
    EXPECT_EQ(journal.count("vc.sendMouseDown"), 2u);
}

TEST_F(ShellTest, KeyEquivalentsWithAltOrSuperGoToTheMenuApplicationFirst)
{
    // Set before the launch, because the link is requested during it and yields no menu
    // application while this is false.
    companions->menuRunning = true;
    launch();
    // `asked` is whether the menu application sees the key at all, `taken` is what sendEvent
    // returns. In the Control row the menu application would take the key but is not asked, so the
    // flags decide first and its answer second.
    struct Case {
        std::uint64_t flags;
        bool menuTakes;
        bool asked;
        bool taken;
    };
    const Case cases[] = {
        {platform::EventModifierFlag::Command, true, true, true},
        {platform::EventModifierFlag::Command, false, true, false},
        {platform::EventModifierFlag::Alternate, true, true, true},
        {platform::EventModifierFlag::Control, true, false, false},
        {0, true, false, false},
    };
    for (const Case& c : cases) {
        // Without this an entry left by the Command rows would make the later rows, which expect
        // no question, fail.
        journal.clear();
        companions->halvern->takesKeyEquivalents = c.menuTakes;
        EXPECT_EQ(application->sendEvent(eventOf(EventType::KeyDown, nullptr, c.flags)), c.taken) << c.flags;
        EXPECT_EQ(journal.contains("halvern.handleKeyEquivalent"), c.asked) << c.flags;
    }
}

TEST_F(ShellTest, ThePenBehindAControlDependsOnThePenAndOperatingModes)
{
    launch();
    FakeMouseController& mice = *factory->mice;
    auto& pen = *mice.pens.emplace_back(std::make_unique<FakePen>(5, ZAMVirtualHIDMouseInterface::kDeviceTypePen, 1));
    FakeControl pressed(&pen);
    // A sender that is no ZAMPenActionSender and so cannot name a pen.
    ZAMActionSender plain;
    // The sender's pen counts just for pen mode 2 with operating mode 1, and there a sender
    // without a pen gives null. Changing either number gives the system cursor, even when the
    // control names a pen, as the last row shows.
    struct Case {
        int penMode;
        std::int32_t mode;
        ZAMActionSender* sender;
        ZAMVirtualHIDMouseInterface* expected;
    };
    const Case cases[] = {
        {2, 1, &pressed, &pen},
        {2, 1, &plain, nullptr},
        {2, 1, nullptr, nullptr},
        {1, 1, &plain, &mice.systemCursor},
        {2, 3, &pressed, &mice.systemCursor},
    };
    for (const Case& c : cases) {
        mice.mode = c.penMode;
        application->setCurrentZAMMode(c.mode);
        EXPECT_EQ(QuillanApplicationClass::virtualHIDMouseWithSender(c.sender), c.expected)
            << c.penMode << " " << c.mode;
    }
}

TEST_F(ShellTest, PensByColourSkipTheSystemCursor)
{
    launch();
    FakeMouseController& mice = *factory->mice;
    // Blue is added before orange, so a lookup that went by position rather than by report id (2
    // for blue, 1 for orange) would swap them.
    auto& blue = *mice.pens.emplace_back(std::make_unique<FakePen>(7, ZAMVirtualHIDMouseInterface::kDeviceTypePen, 2));
    auto& orange =
        *mice.pens.emplace_back(std::make_unique<FakePen>(8, ZAMVirtualHIDMouseInterface::kDeviceTypePen, 1));
    EXPECT_EQ(application->orangePen(), &orange);
    EXPECT_EQ(application->bluePen(), &blue);
    EXPECT_EQ(application->touchDevice(), nullptr);
    application->copyToSystemVirtualMouseSettings(&blue);
    EXPECT_EQ(mice.systemCursor.copiedFrom, 7);
}

TEST_F(ShellTest, ACanvasClickClosesThePensQuickToolBarAndThePanelsOfTheSameUser)
{
    launch();
    FakeMouseController& mice = *factory->mice;
    auto& first = *mice.pens.emplace_back(std::make_unique<FakePen>(3, ZAMVirtualHIDMouseInterface::kDeviceTypePen, 1));
    auto& touch =
        *mice.pens.emplace_back(std::make_unique<FakePen>(4, ZAMVirtualHIDMouseInterface::kDeviceTypeTouch, 0));
    // The touch contact names the first pen as its sibling; this link alone makes the two count as
    // one user.
    touch.siblings = {&first};
    const auto click = [](std::int64_t pen) {
        platform::NotificationCenter::defaultCenter().postNotificationName(
            GraphicCanvasClickedNotification, nullptr, {{kGraphicCanvasClickedPenKey, pen}});
    };
    auto& other = *mice.pens.emplace_back(std::make_unique<FakePen>(9, ZAMVirtualHIDMouseInterface::kDeviceTypePen, 2));
    // Pen 3 is the last user. A click by pen 9 therefore leaves the tool bar's panel open, while
    // one by touch 4 closes it.
    application->setLastOperationUser(&first);

    click(other.identifierValue());
    EXPECT_EQ(journal.entries(), (std::vector<std::string> {"quick.close:9", "quick.updateUndoRedoButton"}));
    journal.clear();
    click(touch.identifierValue()); // a contact of the same unit as the last pen: the same user
    EXPECT_EQ(journal.entries(),
        (std::vector<std::string> {"toolbar.closeSubPanel", "quick.close:4", "quick.updateUndoRedoButton"}));
    journal.clear();
    // With the eraser on, the panel closes for another user's click too.
    factory->toolBar->eraser = true;
    click(other.identifierValue());
    EXPECT_EQ(journal.entries().front(), "toolbar.closeSubPanel");
    journal.clear();
    // An unknown identifier stops the handling early: not even the undo and redo buttons are
    // refreshed.
    click(99); // no such pen
    EXPECT_TRUE(journal.entries().empty());
}

TEST_F(ShellTest, HideIsEnabledOnlyWhileTheApplicationIsNotHidden)
{
    EXPECT_TRUE(application->validateUserInterfaceItem("hide:"));
    windowSystem.setHidden(true);
    EXPECT_FALSE(application->validateUserInterfaceItem("hide:"));
    EXPECT_TRUE(application->validateUserInterfaceItem("terminate:"));
}
