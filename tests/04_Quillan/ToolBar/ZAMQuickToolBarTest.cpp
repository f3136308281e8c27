// The quick tool bars: the manager's list of at most three bars, hand-over, placement, the usage
// count, the main-loop close, and the pages' marks and choices for the pen that acts.

#include "ToolWindowTestSupport.h"

#include "04_Quillan/ToolBar/ZAMQuickToolBarManager.h"
#include "04_Quillan/ToolBar/ZAMQuickToolBarPages.h"
#include "04_Quillan/ToolBar/ZAMQuickToolBarWindowController.h"

#include <thread>

using namespace toolbar_test;
using platform::Color;
using ::testing::ElementsAre;

namespace {

// Fixture with one manager and four pens whose fixed identifiers (0x1000 to 0x4000) let the tests
// read the manager's list as plain numbers. The pointers do not own the pens; a test that removes
// a pen must stop using its pointer.
class ZAMQuickToolBarTest : public ToolWindowTest {
protected:
    void SetUp() override
    {
        ToolWindowTest::SetUp();
        manager = std::make_unique<ZAMQuickToolBarManager>(tools);
        penA = &pen(0x1000);
        penB = &pen(0x2000);
        penC = &pen(0x3000);
        penD = &pen(0x4000);
        // Every pen starts from the default settings, so the marks a page shows at first are the
        // same in each test.
        for (ZAMVirtualHIDMouse* each : {penA, penB, penC, penD})
            each->setDefaultPenSettings();
    }
    void TearDown() override
    {
        // The manager was built on tools, so it goes before the base fixture takes its own parts
        // down.
        manager.reset();
        ToolWindowTest::TearDown();
    }
    // Gives the owners' identifiers in list order, so one comparison checks the count, the order
    // and the owners together. A bar without an owner shows as -1.
    std::vector<std::int64_t> owners() const
    {
        std::vector<std::int64_t> found;
        for (const auto& bar : manager->controllers())
            found.push_back(bar->owner().value_or(-1));
        return found;
    }
    // Finds the pen's bar through the manager's own index lookup. The pen must own a bar: the
    // index goes into the list unchecked.
    ZAMQuickToolBarWindowController& barOf(const ZAMVirtualHIDMouse& mouse) const
    {
        return *manager->controllers()[static_cast<std::size_t>(manager->getTargetOwnerIndex(mouse.identifierValue()))];
    }
    // The count is kept as text in the usage record, so tests compare it with "1" or "2", not with
    // numbers.
    std::string usageCount() { return tools->records[ZAMQuickToolBarManager::kQuickToolUsageType]["event_action"]; }

    std::unique_ptr<ZAMQuickToolBarManager> manager;
    ZAMVirtualHIDMouse* penA = nullptr;
    ZAMVirtualHIDMouse* penB = nullptr;
    ZAMVirtualHIDMouse* penC = nullptr;
    ZAMVirtualHIDMouse* penD = nullptr;
};

TEST_F(ZAMQuickToolBarTest, AFourthPenClosesTheEarliestAndAPenThatTakesABarOverLosesItsOwn)
{
    manager->showQuickToolBarWindowWithLocation(Point(100, 900), penA);
    manager->showQuickToolBarWindowWithLocation(Point(500, 900), penB);
    manager->showQuickToolBarWindowWithLocation(Point(900, 900), penC);
    // By number: the closed bar's memory may be reused by the new one.
    const auto barOfA = barOf(*penA).window().windowNumber();
    manager->showQuickToolBarWindowWithLocation(Point(1300, 900), penD);
    // The limit is three: A's bar, the first in the list, goes, the other two keep their order and
    // D's is added at the end.
    EXPECT_THAT(owners(), ElementsAre(0x2000, 0x3000, 0x4000));
    const auto windows = windowSystem.windows();
    EXPECT_FALSE(std::any_of(windows.begin(), windows.end(),
        [&](const auto& window) { return window->windowNumber() == barOfA && window->isVisible(); }));

    // B presses the background of C's bar (left of its tab area's bottom row, no control there).
    ZAMQuickToolBarWindowController& barOfC = barOf(*penC);
    const Rect frame = barOfC.window().frame();
    // C's bar opened with its top left corner at (900, 900) and is 188 high, so its frame starts
    // at (900, 712) and this press lands at (1200, 742).
    penB->leftDown(display(Point(frame.minX() + 300, frame.minY() + 30)), 0);
    // B had the first place and pressed the bar in the second. Its old bar leaves the list, and
    // the pressed one stays before D's.
    EXPECT_THAT(owners(), ElementsAre(0x2000, 0x4000));
    EXPECT_EQ(&barOf(*penB), &barOfC) << "C's former bar is B's now, at C's place in the list";
    EXPECT_EQ(tools->lastUser, penB);
}

TEST_F(ZAMQuickToolBarTest, AskingAgainMovesTheSameBarAndCountsTheShowing)
{
    manager->showQuickToolBarWindowWithLocation(Point(100, 900), penA);
    EXPECT_EQ(usageCount(), "1");
    EXPECT_EQ(tools->records[22]["name"], "Func_Quick_Tool");
    // Kept to compare identity later: the second request must move this very bar, not close it and
    // build another.
    ZAMQuickToolBarWindowController* first = manager->controllers().front().get();
    manager->showQuickToolBarWindowWithLocation(Point(700, 600), penA);
    ASSERT_EQ(manager->controllers().size(), 1u);
    EXPECT_EQ(manager->controllers().front().get(), first);
    // The location asked for is the bar's top left corner while a frame's origin is its lower
    // left, so the height of 188 is taken off: 600 - 188 = 412.
    EXPECT_EQ(first->window().frame().origin, Point(700, 600 - 188));
    EXPECT_EQ(usageCount(), "2");
}

TEST_F(ZAMQuickToolBarTest, ACloseAskedFromAWorkerThreadHappensOnlyOnTheMainLoop)
{
    manager->showQuickToolBarWindowWithLocation(Point(100, 900), penA);
    manager->showQuickToolBarWindowWithLocation(Point(500, 900), penB);
    std::thread worker([&] { manager->closeQuickToolBarControl(penA); });
    // Joining first makes sure the request has been made when the count is read. Otherwise two
    // bars could simply mean that the worker had not run yet.
    worker.join();
    EXPECT_EQ(manager->controllers().size(), 2u) << "nothing closes before the main loop runs";
    runMainLoop();
    EXPECT_THAT(owners(), ElementsAre(0x2000));

    // A null pen is a valid request too. It takes the one bar left, B's, and again only once the
    // main loop runs.
    manager->closeQuickToolBarControl(nullptr);
    EXPECT_EQ(manager->controllers().size(), 1u);
    runMainLoop();
    EXPECT_TRUE(manager->controllers().empty());
}

TEST_F(ZAMQuickToolBarTest, ABarWhosePenWasRemovedCloses)
{
    manager->showQuickToolBarWindowWithLocation(Point(100, 900), penA);
    manager->showQuickToolBarWindowWithLocation(Point(500, 900), penB);
    mice->remove(*penA);
    // The pointer is cleared because the removed mouse may be gone; nothing below may use it.
    penA = nullptr;
    // B already has a bar, so this showing only moves it. The list is read after it without
    // running the main loop, so A's ownerless bar must be gone by the time the call returns.
    manager->showQuickToolBarWindowWithLocation(Point(500, 600), penB);
    EXPECT_THAT(owners(), ElementsAre(0x2000));
}

TEST_F(ZAMQuickToolBarTest, TheBarStaysInsideTheTargetFrameExceptInTheWhiteboardWindow)
{
    manager->showQuickToolBarWindowWithLocation(Point(1900, 500), penA);
    // Unheld, the bar would reach 1900 + 320 = 2220; it is pushed left until its right edge meets
    // the frame's at 1920.
    EXPECT_EQ(manager->controllers().front()->window().frame().maxX(), 1920);
    // Mode 2 is the whiteboard window's. The same request then keeps its x, and the bar runs past
    // 1920.
    tools->mode = 2;
    manager->showQuickToolBarWindowWithLocation(Point(1900, 500), penA);
    EXPECT_GT(manager->controllers().front()->window().frame().maxX(), 1920);

    const Size size(320, 188);
    const Rect screen(0, 0, 1920, 1080);
    // Each pair is a location and the origin expected for it. The y loses the height first (900 -
    // 188 = 712), then both values are held in range: x at most 1920 - 320 = 1600, y at most 1080
    // - 188 = 892 and neither below 0, so 100 - 188 = -88 becomes 0.
    const std::pair<Point, Point> cases[] = {
        {Point(100, 900), Point(100, 712)},
        {Point(-50, 900), Point(0, 712)},
        {Point(1900, 900), Point(1600, 712)},
        {Point(100, 100), Point(100, 0)},
        {Point(100, 1200), Point(100, 892)},
    };
    for (const auto& [location, origin] : cases)
        EXPECT_EQ(ZAMQuickToolBarWindowController::originForLocation(location, size, screen, true), origin)
            << location.x << "," << location.y;
}

TEST_F(ZAMQuickToolBarTest, PagesMarkTheOwnersChoices)
{
    manager->showQuickToolBarWindowWithLocation(Point(100, 900), penA);
    ZAMQuickToolBarWindowController& bar = barOf(*penA);
    // Refreshes the bar from its owner's settings, checks that the expected page was chosen, and
    // returns the marked columns of the colour row and the lower row. A column of -1 means that
    // nothing is marked.
    const auto marks = [&](int tab) {
        bar.updateTabView();
        EXPECT_EQ(bar.tabtype(), tab);
        const ZAMQuickToolBarPageViewController& page = bar.page(tab);
        return std::make_pair(ZAMQuickToolBarPageViewController::selectedColumn(page.colorMatrix()),
            ZAMQuickToolBarPageViewController::selectedColumn(page.lowerMatrix()));
    };
    penA->setPenClass("ZAMBezierPath", false);
    penA->setPenColor(Color::colorWithColorType(2), false);
    penA->setPenSize(2.0, false);
    EXPECT_EQ(marks(0), std::make_pair(2, 1)) << "width 2.0 marks the second width";
    penA->setPenSize(2.5, false);
    EXPECT_EQ(marks(0), std::make_pair(2, -1)) << "width 2.5 marks none";

    penA->setPenClass("ZAMEraser", false);
    penA->setPenSize(60, false);
    // The eraser page marks no colour, only a size: 60 is its second.
    EXPECT_EQ(marks(3), std::make_pair(-1, 1));

    penA->setPenClass("ZAMRectanglePath", false);
    penA->setPenColor(Color::colorWithColorType(1), false);
    // The fill has the same colour as the outline, and that is what the lower row shows as column
    // 5.
    penA->setPenFillColor(Color::colorWithColorType(1), false);
    EXPECT_EQ(marks(2), std::make_pair(1, 5)) << "a filled red rectangle";
    EXPECT_EQ(bar.diagramButton().state(), 1);
    EXPECT_EQ(bar.penButton().state(), 0);

    penA->setPenClass("ZAMBezierPath", false);
    // The class is the same one that led to page 0 above; with a highlighter colour and this width
    // the bar turns to page 1 instead.
    penA->setPenColor(Color::highlighterColorWithColorType(3), false);
    penA->setPenSize(10, false);
    EXPECT_EQ(marks(1), std::make_pair(3, 2)) << "a pink highlighter";
}

TEST_F(ZAMQuickToolBarTest, TheTextToolMarksNothingAndKeepsThePageAndItsTab)
{
    manager->showQuickToolBarWindowWithLocation(Point(100, 900), penA);
    ZAMQuickToolBarWindowController& bar = barOf(*penA);
    ASSERT_EQ(bar.tabtype(), 0);
    // The default settings mark the second width. Checking this first gives the -1 after the tap
    // its meaning: the mark was there and went away.
    ASSERT_EQ(ZAMQuickToolBarPageViewController::selectedColumn(bar.page(0).lowerMatrix()), 1);
    tap(bar.textButton(), *penA);
    EXPECT_EQ(penA->penClass(), "ZAMText");
    EXPECT_EQ(bar.tabtype(), 0);
    EXPECT_EQ(bar.shownPageView(), &bar.page(0).view());
    EXPECT_EQ(bar.textButton().state(), 1);
    EXPECT_EQ(bar.penButton().state(), 1) << "the page shown keeps its tab marked";
    EXPECT_EQ(bar.selectionButton().state(), 0);
    EXPECT_EQ(ZAMQuickToolBarPageViewController::selectedColumn(bar.page(0).colorMatrix()), -1);
    EXPECT_EQ(ZAMQuickToolBarPageViewController::selectedColumn(bar.page(0).lowerMatrix()), -1);

    tap(bar.eraserButton(), *penA);
    EXPECT_EQ(penA->penClass(), "ZAMEraser");
    EXPECT_EQ(bar.tabtype(), 3);
    EXPECT_EQ(bar.shownPageView(), &bar.page(3).view());
    EXPECT_EQ(bar.textButton().state(), 0);
    EXPECT_EQ(bar.penButton().state(), 0);
    // Two tools were tapped, text and eraser, yet the usage list holds a single entry.
    EXPECT_THAT(tools->usage, ElementsAre("26"));
}

TEST_F(ZAMQuickToolBarTest, AnotherPenTappingAColourTakesTheBarOverAndItsOwnBarCloses)
{
    manager->showQuickToolBarWindowWithLocation(Point(100, 900), penA);
    manager->showQuickToolBarWindowWithLocation(Point(900, 900), penB);
    // Taken before the tap, because afterwards A owns no bar and barOf would have no valid index
    // for it. The reference stays good since this is the bar that survives.
    ZAMQuickToolBarWindowController& bar = barOf(*penA);
    tapCell(*bar.page(0).colorMatrix(), 1, *penB);
    EXPECT_THAT(owners(), ElementsAre(0x2000));
    // The hand-over comes before the choice is applied; in the other order the colour would have
    // gone to A, the owner at the time of the tap.
    EXPECT_EQ(penB->penColor(), Color::colorWithColorType(1)) << "the choice is B's";
    EXPECT_NE(penA->penColor(), Color::colorWithColorType(1));
    EXPECT_EQ(ZAMQuickToolBarPageViewController::selectedColumn(bar.page(0).colorMatrix()), 1);
    // The page keeps an owner of its own, which has to follow the bar's, or later choices on it
    // would still be for A.
    EXPECT_EQ(bar.page(0).owner(), std::optional<std::int64_t>(0x2000));
}

TEST_F(ZAMQuickToolBarTest, ASystemMousePressOnTheBarMakesTheCursorTheOwner)
{
    manager->showQuickToolBarWindowWithLocation(Point(100, 900), penA);
    ZAMQuickToolBarWindowController& bar = barOf(*penA);
    // Qt counts y from the top, so (300, 150) lies 38 above the bottom edge of the 188 high bar.
    QWidget* background = bar.windowObject().contentWidget()->childAt(300, 150);
    ASSERT_NE(background, nullptr);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the press before it returns, so the new owner can be checked without
    // running the main loop.
    QCoreApplication::sendEvent(background, &press);
    EXPECT_EQ(bar.owner(), std::optional<std::int64_t>(cursor->identifierValue()));
    EXPECT_EQ(tools->lastUser, cursor);
}

TEST_F(ZAMQuickToolBarTest, UndoAndRedoFollowTheActiveWindowOnEveryBar)
{
    tools->canUndo = true;
    manager->showQuickToolBarWindowWithLocation(Point(100, 900), penA);
    manager->showQuickToolBarWindowWithLocation(Point(900, 900), penB);
    // A new bar reads the undo state while it is being shown; no separate update is needed here.
    EXPECT_TRUE(barOf(*penA).undoButton().cell().enabled);
    EXPECT_FALSE(barOf(*penA).redoButton().cell().enabled);
    tools->canUndo = false;
    tools->canRedo = true;
    // The two flags above changed without any notice to the bars; this call carries them to every
    // bar in the list.
    manager->updateUndoRedoButton();
    for (const auto& bar : manager->controllers()) {
        EXPECT_FALSE(bar->undoButton().cell().enabled);
        EXPECT_TRUE(bar->redoButton().cell().enabled);
    }
}

TEST_F(ZAMQuickToolBarTest, TheCloseButtonClosesTheBarOfThePenThatPressedIt)
{
    manager->showQuickToolBarWindowWithLocation(Point(100, 900), penA);
    // B owns no bar at this point. Its press first makes it the owner of A's bar, so a close asked
    // for B finds this one.
    tap(barOf(*penA).closeButton(), *penB);
    // The button's close is deferred like any other, so the list empties only after the main loop
    // has run.
    runMainLoop();
    EXPECT_TRUE(manager->controllers().empty());
}

} // namespace
