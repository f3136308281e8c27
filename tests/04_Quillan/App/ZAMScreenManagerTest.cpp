/*
 * Drives the shared screen manager through scripted screen layouts and checks which arrangement,
 * frame and window positions come out. Calling setScreens plays the part of plugging or unplugging
 * a display; the manager's reaction is read from its getters, from the count of posted
 * notifications and from the alert entries in the journal. Tests that want another arrangement set
 * the screens and the preference first and then restart the manager. Alerts stay open until the
 * test calls their stored end callback, which matters because an open alert holds back the next
 * one.
 */
#include "ShellTestSupport.h"

#include "04_Quillan/App/ZAMScreenHelpers.h"
#include "04_Quillan/Graphic/ZAMBGSelectWindowController.h"

using namespace shell_test;
using platform::Point;
using platform::Rect;
using platform::ScreenInfo;
using platform::ScriptedScreenProvider;

namespace {

const Rect kFirst(0, 0, 1920, 1080);

class ZAMScreenManagerTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The callback captures this fixture, so the token is kept and the observer is removed in
        // TearDown before the fixture goes away.
        m_observation = platform::NotificationCenter::defaultCenter().addObserver(
            ZAMDidChangeScreenParametersNotification, [this](const platform::Notification&) { ++changes; });
    }
    void TearDown() override
    {
        platform::NotificationCenter::defaultCenter().removeObserver(m_observation);
        ShellTest::TearDown();
    }
    // Fetched anew on each call, because restartManager replaces the shared object and a reference
    // kept across it would point to the old one.
    ZAMScreenManager& manager() { return ZAMScreenManager::sharedManager(); }
    // Ids are given by position from 1, so the first screen keeps its id from one layout to the
    // next and only its frame can differ.
    void setScreens(std::vector<Rect> frames)
    {
        std::vector<ScreenInfo> layout;
        std::uint32_t id = 1;
        for (const Rect& frame : frames)
            layout.push_back(ScriptedScreenProvider::screen(frame, id++));
        screens.setScreens(layout);
    }
    // A new manager over the current screens and settings, as at launch.
    void restartManager() { ZAMScreenManager::setSharedManager(std::make_unique<ZAMScreenManager>(*preferences)); }
    std::vector<std::string> alertsShown() const
    {
        std::vector<std::string> shown;
        for (const std::string& entry : journal.entries())
            if (entry.starts_with("alert."))
                shown.push_back(entry);
        return shown;
    }
    // Two equal screens side by side in arrangement 2, the tool bar on the second; then the second
    // screen goes.
    void unplugSecondScreenInArrangementTwo(bool noticeOff)
    {
        // Both screens are 1920 wide, so arrangement 2 spans 3840 points.
        setScreens({kFirst, Rect(1920, 0, 1920, 1080)});
        preferences->setDisplayArrangement(2);
        preferences->setCheckShowDisplayEnvironmentMessage(noticeOff ? 1 : 0);
        // The manager is replaced after the preferences are set and before launch, so that the
        // shell starts with arrangement 2 in force.
        restartManager();
        launch();
        // A failed ASSERT leaves only this helper, and the calling test still runs on.
        ASSERT_EQ(manager().frame(), Rect(0, 0, 3840, 1080));
        auto toolBar = factory->toolBar->window();
        toolBar->setFrameOrigin(Point(3000, 500));
        // Clears what the set-up posted, so that the count below covers the unplugging alone.
        changes = 0;

        setScreens({kFirst});
        EXPECT_EQ(manager().displayArrangement(), 0);
        EXPECT_EQ(manager().frame(), kFirst);
        // The tool bar is 400 wide and stood at x 3000, beyond the remaining screen, so it is
        // pulled back to 1920 - 400 = 1520. Its height of 500 still fits and is left alone.
        EXPECT_EQ(toolBar->frame().origin, Point(1920 - 400, 500));
        EXPECT_EQ(changes, 1);
    }

    int changes = 0;

private:
    platform::NotificationCenter::Token m_observation = 0;
};

} // namespace

// The second screen must have the same size, the same y and an x equal to the first one's right
// edge; being off by one point is enough to fail. An arrangement that cannot be had answers 0, the
// first screen alone, which is valid in each layout here.
TEST_F(ZAMScreenManagerTest, ArrangementsNeedAnEqualScreenRightBesideTheFirst)
{
    struct Case {
        const char* name;
        Rect second;
        bool besides;
    };
    const Case cases[] = {
        {"equal, to the right", Rect(1920, 0, 1920, 1080), true},
        {"one point lower", Rect(1920, -1, 1920, 1080), false},
        {"another size", Rect(1920, 0, 1280, 1024), false},
        {"to the left", Rect(-1920, 0, 1920, 1080), false},
        {"a gap between", Rect(1921, 0, 1920, 1080), false},
    };
    for (const Case& c : cases) {
        setScreens({kFirst, c.second});
        EXPECT_EQ(manager().targetScreenFrom(1), c.besides ? 1 : 0) << c.name;
        EXPECT_EQ(manager().targetScreenFrom(2), c.besides ? 2 : 0) << c.name;
        EXPECT_TRUE(manager().isValidDisplayArrangement(0)) << c.name;
        EXPECT_EQ(manager().isValidDisplayArrangement(2), c.besides) << c.name;
    }
    // The layout in force is still the last case, with the second screen at 1921. The expected
    // 1920 therefore comes from the first frame moved by its own width, and 3840 from doubling
    // that width, without asking whether the arrangement is valid.
    EXPECT_EQ(manager().targetScreenFrame(0), kFirst);
    EXPECT_EQ(manager().targetScreenFrame(1), Rect(1920, 0, 1920, 1080));
    EXPECT_EQ(manager().targetScreenFrame(2), Rect(0, 0, 3840, 1080));
    // A number beyond the known arrangements also falls back to 0.
    EXPECT_EQ(manager().targetScreenFrom(3), 0);
}

TEST_F(ZAMScreenManagerTest, TheWantedArrangementComesIntoForceWithItsFrame)
{
    setScreens({kFirst, Rect(1920, 0, 1920, 1080)});
    preferences->setDisplayArrangement(1);
    restartManager();
    EXPECT_EQ(manager().displayArrangement(), 1);
    EXPECT_EQ(manager().frame(), Rect(1920, 0, 1920, 1080));
    // Subtracts the frame's origin: 2000 - 1920 = 80.
    EXPECT_EQ(manager().locationInFrame(Point(2000, 5)), Point(80, 5));
    EXPECT_EQ(manager().sizeRect(), Rect(0, 0, 1920, 1080));
    // Turns a rectangle measured from the top into a bottom-up origin: 1080 - 20 - 50 = 1010. The
    // x stays 10, without the frame's 1920 added.
    EXPECT_EQ(manager().upperLeftOriginToScreen(Rect(10, 20, 100, 50)), Point(10, 1010));
    // The text editing of drawing objects reads the same frame.
    EXPECT_EQ(ZAMScreenFrameProviding::sharedManager()->frame(), manager().frame());
}

// The second screen has another size, so the target frame stays that of the first screen both when
// it comes and when it goes.
TEST_F(ZAMScreenManagerTest, AChangeWithoutEffectPostsNothingAndShowsNoAlert)
{
    launch();
    setScreens({kFirst, Rect(1920, 0, 1280, 1024)});
    setScreens({kFirst});
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(journal.entries().empty());
}

TEST_F(ZAMScreenManagerTest, OneScreenResolutionAlertAtATime)
{
    launch();
    setScreens({Rect(0, 0, 1280, 1024)});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(manager().frame(), Rect(0, 0, 1280, 1024));
    EXPECT_EQ(alertsShown(), (std::vector<std::string> {"alert.screenResolution"}));
    // The first alert is still open, so this change is posted but adds no second alert.
    setScreens({Rect(0, 0, 1600, 900)});
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(alertsShown().size(), 1u);
    EXPECT_EQ(manager().screenDidChangeAlertCount(), 1);

    // The exchange empties the stored callback before it runs, so the same alert cannot be ended
    // twice. Once the count is back to 0, the next change may show an alert again.
    std::exchange(alerts->endScreenResolution, nullptr)();
    EXPECT_EQ(manager().screenDidChangeAlertCount(), 0);
    setScreens({kFirst});
    EXPECT_EQ(alertsShown().size(), 2u);
}

TEST_F(ZAMScreenManagerTest, UnpluggingTheSecondScreenInArrangementTwoFallsBackToTheFirst)
{
    unplugSecondScreenInArrangementTwo(false);
    EXPECT_EQ(alertsShown(), (std::vector<std::string> {"alert.invalidArrangement"}));
    // Ticking the box turns the notice off in the settings file.
    std::exchange(alerts->endInvalidArrangement, nullptr)(1);
    EXPECT_EQ(manager().screenDidChangeAlertCount(), 0);
    // A second preference manager over the same store proves that the choice reached the store.
    EXPECT_EQ(ZAMPreferenceManager(*store).checkShowDisplayEnvironmentMessage(), 1);
}

TEST_F(ZAMScreenManagerTest, UnpluggingWithTheNoticeTurnedOffShowsNoAlert)
{
    unplugSecondScreenInArrangementTwo(true);
    EXPECT_TRUE(alertsShown().empty());
}

TEST_F(ZAMScreenManagerTest, ANewMainDisplayCountsAsAChangeWithTheSameFrame)
{
    launch();
    // Goes past the fixture's setScreens, which would number the screen 1 again; here the id must
    // change to 77 while the frame stays equal. Repeating the same id and frame posts nothing
    // more.
    screens.setScreens({ScriptedScreenProvider::screen(kFirst, 77)});
    EXPECT_EQ(changes, 1);
    screens.setScreens({ScriptedScreenProvider::screen(kFirst, 77)});
    EXPECT_EQ(changes, 1);
}

// Only the origin moves, never the size. In the first case 1900 + 100 passes 1920, so x becomes
// 1820, and 1070 + 50 passes 1080, so y becomes 1030.
TEST_F(ZAMScreenManagerTest, WindowsAreKeptInsideTheTargetFrame)
{
    struct Case {
        Rect window;
        Point expected;
    };
    const Case cases[] = {
        {Rect(1900, 1070, 100, 50), Point(1820, 1030)}, {Rect(-10, -10, 100, 50), Point(0, 0)},
        {Rect(50, 60, 100, 50), Point(50, 60)},
        {Rect(100, 100, 2500, 1500), Point(0, 0)}, // larger than the frame: at its left and bottom
    };
    for (const Case& c : cases) {
        auto window = makeWindow({"ZAMWindow"}, c.window);
        manager().moveInsideScreenIfNeeds(*window);
        EXPECT_EQ(window->frame(), Rect(c.expected, c.window.size));
    }
}

TEST_F(ZAMScreenManagerTest, CenteringPutsTheWindowAFifthAboveTheMiddle)
{
    setScreens({kFirst, Rect(1920, 0, 1920, 1080)});
    preferences->setDisplayArrangement(2);
    restartManager();
    auto window = makeWindow({"ZAMWindow"}, Rect(0, 0, 401, 301));
    manager().centering(*window, ZAMScreenManager::kTargetFrame);
    // x: 3840/2 - 200.5 rounded down; free height (1080 - 301)/2 = 389 -> 389*5/4 = 486.
    EXPECT_EQ(window->frame(), Rect(1719, 486, 401, 301));
    manager().centering(*window, ZAMScreenManager::kFirstScreen);
    EXPECT_EQ(window->frame().origin, Point(759, 486));
    auto tall = makeWindow({"ZAMWindow"}, Rect(5, 7, 100, 2000));
    manager().centering(*tall, ZAMScreenManager::kFirstScreen);
    // At 2000 points the window is taller than the screen, so its y of 7 is kept and only x is
    // centred: 960 - 50 = 910.
    EXPECT_EQ(tall->frame().origin, Point(910, 7));
    centeringInScreen(*window, *firstScreen());
    // This helper places the window differently from the manager: 1080 - 301 - 563 leaves 216
    // points above it, a fifth of the screen height.
    EXPECT_EQ(window->frame().origin, Point(759, 563));
    EXPECT_EQ(manager().visibleFrame(), Rect(0, 0, 3840, 1080));
}
