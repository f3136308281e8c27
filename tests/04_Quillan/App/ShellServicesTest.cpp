#include "ShellTestSupport.h"

#include "04_Quillan/App/QuillanShellServices.h"

#include "04_Quillan/Document/ZAMControllerServices.h"
#include "04_Quillan/Document/ZAMDocumentController.h"
#include "04_Quillan/Document/ZAMPrintServices.h"

using namespace shell_test;
using namespace std::chrono_literals;

TEST_F(ShellTest, TheDocumentsServicesReachTheShell)
{
    launch();
    auto window = makeWindow({"ZAMWindow"});
    application->setCurrentZAMMode(2);

    ZAMDocumentRoadServices& road = ZAMDocumentRoadServices::shared();
    EXPECT_EQ(road.currentZAMMode(), 2);
    road.hideAllWindows();
    EXPECT_FALSE(window->isVisible());
    road.showAllWindows();
    EXPECT_TRUE(window->isVisible());

    ASSERT_NE(ZAMPrintServices::shared(), nullptr);
    EXPECT_EQ(ZAMPrintServices::shared()->targetFrame(), ZAMScreenManager::sharedManager().frame());
    EXPECT_EQ(ZAMPrintServices::shared()->currentZAMMode(), 2);
}

TEST_F(ShellTest, TheDocumentControllersDelayedWorkRunsOnTheShellsTimers)
{
    launch();
    // The controller's services are the shell's; their delayed work waits for the virtual clock.
    bool ran = false;
    QuillanControllerServices services(*application);
    // Due at exactly 1000 ms on the virtual clock: after 999 ms it has not run, one more
    // millisecond runs it.
    services.performAfterDelay(1000ms, [&] { ran = true; });
    scheduler.advanceBy(999ms);
    EXPECT_FALSE(ran);
    scheduler.advanceBy(1ms);
    EXPECT_TRUE(ran);
    EXPECT_EQ(services.screenFrame(), platform::Rect(0, 0, 1920, 1080));
    services.setMouseMode(0);
    EXPECT_TRUE(journal.contains("toolbar.setMouseMode:NO"));
    services.mouseModeButton();
    EXPECT_TRUE(journal.contains("toolbar.mouseModeButton"));
}

TEST_F(ShellTest, ThePenControllersServicesCloseTheQuickToolBarsAndRecordTheUnit)
{
    launch();
    QuillanPenControllerServices services(*application);
    // No sender is named, so the bars of all pens are closed rather than those of one.
    services.closeQuickToolBarControl();
    EXPECT_TRUE(journal.contains("quick.close:all"));
    services.measureSingleEventAction("KYRNO_DEVICE_2", KyrnoPenController::kUsageEventTypeConnectedDevice);
    // The entry holds the event type as a number, then the unit's name.
    EXPECT_TRUE(journal.contains("usage.single:6:KYRNO_DEVICE_2"));
}

TEST_F(ShellTest, TheShellsServicesGoWithTheApplication)
{
    // The print services disappear, whereas the road services remain callable and fall back to
    // answers such as mode -1. The fixture's later reset of the empty pointer does nothing.
    application.reset();
    EXPECT_EQ(ZAMPrintServices::shared(), nullptr);
    EXPECT_FALSE(ZAMDocumentRoadServices::shared().isTerminating());
    EXPECT_EQ(ZAMDocumentRoadServices::shared().currentZAMMode(), -1);
}
