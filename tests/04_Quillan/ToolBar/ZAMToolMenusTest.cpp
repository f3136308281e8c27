// The mode, recent-files and save menus: the release rule on the virtual clock through a real
// item, per-pen hover, titles and heights of the recent rows, the mode layout, and what the
// items do in each operating mode.

#include "ToolWindowTestSupport.h"

#include "04_Quillan/ToolBar/ZAMToolMenuWindowControllers.h"

using namespace toolbar_test;
using ::testing::ElementsAre;
using namespace std::chrono_literals;

namespace {

class ZAMToolMenusTest : public ToolWindowTest {
protected:
    void TearDown() override
    {
        // The menus were built on the fixture's tools, so they go before the base class takes down
        // what it set up.
        mode.reset();
        recent.reset();
        save.reset();
        ToolWindowTest::TearDown();
    }
    ZAMModeMenuWindowController& modeMenu()
    {
        // A second call builds the new controller first and then destroys the old one, so a
        // reference from an earlier call dangles.
        mode = std::make_unique<ZAMModeMenuWindowController>(tools);
        return *mode;
    }
    ZAMRecentFileMenuWindowController& recentMenu()
    {
        recent = std::make_unique<ZAMRecentFileMenuWindowController>(tools);
        recent->setIsChildMenu(true);
        return *recent;
    }
    // The middle of an item in screen coordinates.
    static Point middleOf(const ZAMMenuButton& item)
    {
        return item.convertPointToScreen(Point(item.bounds().midX(), item.bounds().midY()));
    }
    void press(ZAMVirtualHIDMouse& mouse, Point at) { mouse.leftDown(display(at), 0); }
    void drag(ZAMVirtualHIDMouse& mouse, Point at) { mouse.leftDrag(display(at), 0); }
    // Releases reach their target 100 ms after the pen lifts.
    void release(ZAMVirtualHIDMouse& mouse, Point at)
    {
        mouse.leftUp(display(at), 0);
        advance(100ms);
    }
    std::size_t modeSwitches() const
    {
        // With start position 0, rfind can match at the front of the entry and nowhere else: "8:1"
        // counts, "18:1" does not.
        return static_cast<std::size_t>(std::count_if(services->usage.begin(), services->usage.end(),
            [](const std::string& entry) { return entry.rfind("8:", 0) == 0; }));
    }

    std::unique_ptr<ZAMModeMenuWindowController> mode;
    std::unique_ptr<ZAMRecentFileMenuWindowController> recent;
    std::unique_ptr<ZAMSaveMenuWindowController> save;
};

TEST_F(ZAMToolMenusTest, AModeItemReleasedOnBeforeHalfASecondDoesNothingAtHalfASecondItSwitchesOnce)
{
    // Services and tools each keep a mode of their own, so a test sets both to the same value
    // before it opens the menu.
    services->mode = 0;
    tools->mode = 0;
    ZAMVirtualHIDMouse& mouse = pen(0x1000);
    ZAMModeMenuWindowController& menu = modeMenu();
    const Rect button(400, 100, 80, 50);
    // The pen goes down in the middle of the button (400 + 80/2, 100 + 50/2) and stays down while
    // the menu opens, so one stroke runs from the button to the item.
    press(mouse, Point(440, 125));
    menu.showWindowWithRectPen(button, &mouse);
    EXPECT_EQ(menu.annotationButton().cell().state, 1);
    const Point whiteboard = middleOf(menu.whiteboardButton());
    drag(mouse, whiteboard);
    EXPECT_TRUE(menu.whiteboardButton().cell().isMouseEntered());
    // 390 ms here and the 100 ms inside release() make 490 ms, 10 ms short of the limit: the menu
    // stays open and the mode stays 0. The clock is not advanced between opening the menu and
    // entering the item, so this does not tell from which of the two the time counts.
    advance(390ms);
    release(mouse, whiteboard);
    EXPECT_TRUE(menu.window().window().isVisible());
    EXPECT_EQ(services->mode, 0);

    menu.close();
    press(mouse, Point(440, 125));
    menu.showWindowWithRectPen(button, &mouse);
    drag(mouse, whiteboard);
    // 400 + 100 ms is exactly 500 ms, so the limit itself already counts as long enough.
    advance(400ms);
    release(mouse, whiteboard);
    // Nothing is checked between the release and the end of these 200 ms, so the switch and the
    // closing may come anywhere within them.
    advance(200ms);
    EXPECT_FALSE(menu.window().window().isVisible());
    EXPECT_EQ(services->mode, 1);
    EXPECT_EQ(modeSwitches(), 1u);
    // Another second passes to show that no timer left over from the stroke switches the mode
    // again.
    advance(1s);
    EXPECT_EQ(modeSwitches(), 1u);
}

TEST_F(ZAMToolMenusTest, TwoPensHoverTwoItemsAndOnlyTheOneThatLeavesLosesItsHighlight)
{
    ZAMModeMenuWindowController& menu = modeMenu();
    // The menu opens without a pen, so any highlight below comes from the two moves.
    menu.showWindowWithRectPen(Rect(400, 100, 80, 50), nullptr);
    ZAMVirtualHIDMouse& first = pen(0x1000);
    ZAMVirtualHIDMouse& second = pen(0x2000);
    first.move(display(middleOf(menu.whiteboardButton())), 0);
    second.move(display(middleOf(menu.mouseButton())), 0);
    EXPECT_TRUE(menu.whiteboardButton().cell().isMouseEntered());
    EXPECT_TRUE(menu.mouseButton().cell().isMouseEntered());
    // The first pen does not move again, so its item must keep the highlight on its own account.
    // One hover flag shared by the pens would fail here.
    second.move(display(Point(1500, 900)), 0);
    EXPECT_TRUE(menu.whiteboardButton().cell().isMouseEntered());
    EXPECT_FALSE(menu.mouseButton().cell().isMouseEntered());
}

TEST_F(ZAMToolMenusTest, ModeItemsLieAtTheirPlacesInBothSizes)
{
    // Each pair holds the size and the lower edges of the whiteboard, annotation and mouse items.
    // In size 1 the items are 40 high with 1 between them: 11 + 40 + 1 = 52, 52 + 40 + 1 = 93, and
    // 93 + 40 = 133 leaves 11 of the 144 at the top. In size 0 they are 32 high: 10, 43, 76, and
    // 10 of the 118 left over.
    for (const auto& [size, expected] :
        {std::pair(1, std::array<double, 3> {93, 52, 11}), std::pair(0, std::array<double, 3> {76, 43, 10})}) {
        tools->size = size;
        ZAMModeMenuWindowController& menu = modeMenu();
        menu.setIsHorizontal(true);
        menu.showWindowWithRectPen(Rect(400, 100, 80, 50), nullptr);
        EXPECT_EQ(menu.window().frame().height(), size ? 144 : 118);
        EXPECT_EQ(menu.whiteboardButton().frame().minY(), expected[0]);
        EXPECT_EQ(menu.annotationButton().frame().minY(), expected[1]);
        EXPECT_EQ(menu.mouseButton().frame().minY(), expected[2]);
        EXPECT_EQ(menu.mouseButton().frame().height(), size ? 40 : 32);
        EXPECT_EQ(menu.whiteboardButton().frame().width(), menu.window().frame().width() - 2);
        EXPECT_EQ(menu.modeBackgroundView().small(), size == 0);
        // The button's lower edge 100 plus its height 50 gives 150, where the menu's lower edge
        // must stand.
        EXPECT_EQ(menu.window().frame().origin, Point(400, 150)) << "a horizontal bar's menu opens above the button";
    }
}

TEST_F(ZAMToolMenusTest, TheWhiteboardItemOnlyClosesInTheFullScreenWhiteboardAndSwitchesInTheWindow)
{
    ZAMModeMenuWindowController& menu = modeMenu();
    services->mode = 1;
    tools->mode = 1;
    menu.showWindowWithRectPen(Rect(400, 100, 80, 50), nullptr);
    // The desktop capture serves as the trace of the bar's own whiteboard button: no entry means
    // that the item just closed the menu.
    menu.whiteboard(nullptr);
    EXPECT_FALSE(menu.window().window().isVisible());
    EXPECT_TRUE(entriesStartingWith("services.captureDesktopBG").empty()) << "the bar's whiteboard button did not run";

    // The call log is not emptied between the halves, so the single entry expected below also
    // relies on the first half having left none.
    services->mode = 2;
    tools->mode = 2;
    services->wbMode = 0;
    menu.showWindowWithRectPen(Rect(400, 100, 80, 50), nullptr);
    EXPECT_EQ(menu.whiteboardButton().cell().state, 1);
    menu.whiteboard(nullptr);
    EXPECT_EQ(entriesStartingWith("services.captureDesktopBG").size(), 1u) << "the bar's whiteboard button ran";
}

TEST_F(ZAMToolMenusTest, RecentTitlesAreCutAfterSeventeenWholeCharacters)
{
    // The folder is dropped before the cut. The second name has 16 + 4 = 20 characters, as many as
    // a cut title (17 + 3 dots), and stays whole. The accented cases rule out counting bytes or
    // code points: 17 two-byte letters are 34 bytes, and a letter with a combining accent is two
    // code points in three bytes. The literals are split after each \x81 because a hex escape
    // would swallow the following "e" as another digit.
    const std::pair<std::string, std::string> cases[] = {
        {"/home/me/abcdefghijklmnopqrstuvwxyz12345.zam", "abcdefghijklmnopq..."},
        {"/home/me/abcdefghijklmnop.zam", "abcdefghijklmnop.zam"},
        {"/home/me/\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.dzv2",
            "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
            "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9..."},
        // Seventeen letters with combining accents stay whole.
        {"/home/me/e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81"
         "e\xcc\x81",
            "e\xcc\x81"
            "e\xcc\x81"
            "e\xcc\x81"
            "e\xcc\x81"
            "e\xcc\x81"
            "e\xcc\x81"
            "e\xcc\x81"
            "e\xcc\x81"
            "e\xcc\x81"
            "e\xcc\x81"
            "e\xcc\x81"
            "e\xcc\x81"
            "e\xcc\x81"
            "e\xcc\x81"
            "e\xcc\x81"
            "e\xcc\x81"
            "e\xcc\x81..."},
    };
    for (const auto& [path, title] : cases)
        EXPECT_EQ(ZAMRecentFileMenuWindowController::titleForPath(path), title) << path;
}

TEST_F(ZAMToolMenusTest, RecentRowsListTheFilesTheSeparatorAndTheClearingRow)
{
    tools->recents = {
        "/a/one.zam", "/a/two.zam", "/a/abcdefghijklmnopqrstuvwxyz12345.zam", "/a/four.iwb", "/a/five.dzv"};
    ZAMRecentFileMenuWindowController& menu = recentMenu();
    menu.showWindowWithRectPen(Rect(300, 500, 40, 40), nullptr);
    // A file row takes 25: five files give 183, and the single placeholder row further down gives
    // 83, which is 4 * 25 less.
    EXPECT_EQ(menu.window().frame().height(), 183);
    EXPECT_EQ(menu.rowCount(), 7u);
    const std::vector<ZAMMenuButton*> rows = menu.menuItems();
    EXPECT_EQ(rows[2]->cell().title, "abcdefghijklmnopq...");
    EXPECT_EQ(rows[2]->toolTip().toStdString(), "/a/abcdefghijklmnopqrstuvwxyz12345.zam");
    // The separator takes a place in the list as a null pointer, so code that walks the items must
    // test each one.
    EXPECT_EQ(rows[5], nullptr) << "the separator";
    EXPECT_EQ(rows[6]->cell().title, "L:STR_HOME_RECENT_DELETE");
    EXPECT_TRUE(rows[6]->isEnabled());
    // The top row ends at 183 - 29 + 25 = 179, 4 below the window's top edge, and leaves 1 free at
    // each side.
    EXPECT_EQ(rows[0]->frame(), Rect(1, 183 - 29, menu.window().frame().width() - 2, 25));
    EXPECT_EQ(menu.window().frame().origin, Point(340, 540 - 183)) << "right of the button, top edges aligned";

    tools->mode = 0;
    menu.recentFileMenuAction(rows[1]);
    EXPECT_FALSE(menu.window().window().isVisible());
    EXPECT_EQ(entriesStartingWith("tools.openRecentDocument"),
        std::vector<std::string> {"tools.openRecentDocument /a/two.zam 1"});

    tools->recents.clear();
    // The same controller is shown again after the list changed, so showing must build the rows
    // anew, not just the constructor.
    menu.showWindowWithRectPen(Rect(300, 500, 40, 40), nullptr);
    EXPECT_EQ(menu.window().frame().height(), 83);
    const std::vector<ZAMMenuButton*> none = menu.menuItems();
    // An assertion that stops the test, because the lines below index the rows.
    ASSERT_EQ(none.size(), 3u);
    EXPECT_EQ(none[0]->cell().title, "L:STR_HOME_RECENT_NONE");
    EXPECT_FALSE(none[0]->isEnabled());
    EXPECT_EQ(none[1], nullptr);
    EXPECT_FALSE(none[2]->isEnabled());
}

TEST_F(ZAMToolMenusTest, ClearingEmptiesTheListOnlyWhenItHasFiles)
{
    tools->recents = {"/a/one.zam"};
    ZAMRecentFileMenuWindowController& menu = recentMenu();
    menu.showWindowWithRectPen(Rect(300, 500, 40, 40), nullptr);
    menu.clearRecentDocuments(nullptr);
    EXPECT_TRUE(tools->recents.empty());
    EXPECT_FALSE(menu.window().window().isVisible());
    // The list is empty by now, so this call must not reach the tools: the log still holds one
    // clearing.
    menu.clearRecentDocuments(nullptr);
    EXPECT_EQ(entriesStartingWith("tools.clearRecentDocuments").size(), 1u);
}

TEST_F(ZAMToolMenusTest, TheSaveMenuSavesOnTheNextTurnOfTheMainLoop)
{
    save = std::make_unique<ZAMSaveMenuWindowController>(tools);
    save->showWindowWithPointPen(Point(500, 500), nullptr);
    EXPECT_EQ(save->window().frame().width(), save->saveDocumentButton().frame().width());
    // The action only queues the save. The log must be read before the loop runs, or a save made
    // at once would pass unnoticed.
    save->saveDocumentAs(nullptr);
    EXPECT_TRUE(entriesStartingWith("tools.saveDocument").empty());
    runMainLoop();
    // The prefix also matches a plain save, so the exact list shows that "save as" ran once and
    // nothing else did.
    EXPECT_THAT(entriesStartingWith("tools.saveDocument"), ElementsAre("tools.saveDocumentAs"));
}

TEST_F(ZAMToolMenusTest, AModeButtonCellPressedDrawsItsBlueInnerEdge)
{
    ZAMModeButtonCell cell;
    const QImage normal = cell.render(Size(80, 50));
    cell.highlighted = true;
    const QImage pressed = cell.render(Size(80, 50));
    // One point near the top edge at half the width and one at the left edge: the two sides have
    // different blues. The expected colours pass through QColor as well, so both sides are rounded
    // to 8 bits.
    EXPECT_EQ(pressed.pixelColor(40, 3).rgb(), QColor::fromRgbF(0.41f, 0.69f, 0.94f).rgb());
    EXPECT_EQ(pressed.pixelColor(1, 20).rgb(), QColor::fromRgbF(0.34f, 0.61f, 0.87f).rgb());
    EXPECT_NE(normal.pixelColor(40, 3).rgb(), pressed.pixelColor(40, 3).rgb());
}

} // namespace
