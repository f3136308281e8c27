/*
 * Checks what the facade does with whole windows: hiding and restoring them, choosing the key
 * window, finding the target screen and activating the application after a click. The windows live
 * in an in-memory window system whose front-to-back order, levels and placement the tests control.
 * makeWindow orders each new window front, so the order of creation decides the stacking that the
 * expectations rely on. Activation is put off to the scheduler, so a click shows its effect after
 * the due work has run.
 */
#include "ShellTestSupport.h"

#include "04_Quillan/App/QuillanApplicationClass.h"

#include "platform/ui/PenAwareNode.h"

using namespace shell_test;
using platform::Point;
using platform::Rect;
using platform::Window;

namespace {

class FacadeWindowsTest : public ShellTest {
protected:
    // Gives raw pointers for comparing order alone; they stay usable just as long as the test
    // holds the windows.
    std::vector<const Window*> visibleFrontToBack() const
    {
        std::vector<const Window*> windows;
        for (const auto& window : windowSystem.orderedWindows())
            windows.push_back(window.get());
        return windows;
    }
};

// Joins a node that can be hit inside a window with the interface through which a control says
// that a click on it must not activate the application.
class NonactivatingButton : public platform::PenAwareNode, public ZAMNonactivatingControl {
public:
    bool nonactivate() const override { return true; }
};

} // namespace

TEST_F(FacadeWindowsTest, HidingTwiceThenShowingRestoresEveryWindowInItsOrderAndPlace)
{
    // Made in the order a, c, b and then a is brought front, so the stacking is a, b, c and
    // differs from the order of creation. A restore that followed creation would be caught.
    auto a = makeWindow({"ZAMWindow"}, Rect(0, 0, 10, 10));
    auto c = makeWindow({"ZAMWindow"}, Rect(20, 0, 10, 10));
    auto b = makeWindow({"ZAMWindow"}, Rect(40, 0, 10, 10));
    a->orderFront();
    auto keyboard = makeWindow({"ZAMKeyboardPanelWindow", kZAMKeyboardWindowClass});
    auto cursor = makeWindow({kZAMCursorWindowClass});
    // The high level keeps the cursor window in front of windows that are ordered front later.
    cursor->setLevel(1999);

    application->hideAllWindows();
    EXPECT_EQ(visibleFrontToBack(), (std::vector<const Window*> {cursor.get(), keyboard.get()}));
    // Made while the others are hidden, so it is in front of the keyboard window and absent from
    // the hidden list.
    auto late = makeWindow({"ZAMWindow"});
    application->hideAllWindows(); // already hidden: the list stays, the late window stays shown
    EXPECT_TRUE(late->isVisible());

    // A window manager that places windows where it likes when they come back.
    windowSystem.setPlacement([](const Window& window) { return Point(window.frame().minX() + 7, 500); });
    // The restored windows come back above `late` but keep their order among themselves. The
    // placement would put a at (7, 500), so its origin (0, 0) shows that the old frame is set
    // again after the window is ordered front.
    application->showAllWindows();
    EXPECT_EQ(visibleFrontToBack(),
        (std::vector<const Window*> {cursor.get(), a.get(), b.get(), c.get(), late.get(), keyboard.get()}));
    EXPECT_EQ(a->frame().origin, Point(0, 0));
    EXPECT_EQ(b->frame().origin, Point(40, 0));
    EXPECT_EQ(c->frame().origin, Point(20, 0));
    EXPECT_FALSE(application->hiddenWindows());
    // The placement is real: a window ordered front on its own is moved.
    late->orderOut();
    late->orderFront();
    // `late` started at x 0 and was not restored from the list, so the placement holds: 0 + 7 and
    // 500.
    EXPECT_EQ(late->frame().origin, Point(7, 500));
}

TEST_F(FacadeWindowsTest, AWindowDeletedFromTheHiddenListStaysHidden)
{
    auto kept = makeWindow({"ZAMWindow"});
    auto closed = makeWindow({"ZAMWindow"});
    application->hideAllWindows();
    closed->close();
    // The test still holds the closed window, so the object is alive and would be ordered front
    // again if it stayed in the list.
    application->deleteHiddenWindow(closed.get());
    // Null is accepted and leaves the list as it is.
    application->deleteHiddenWindow(nullptr);
    application->showAllWindows();
    EXPECT_TRUE(kept->isVisible());
    EXPECT_FALSE(closed->isVisible());
    // A window that went away while hidden is skipped.
    application->hideAllWindows();
    kept.reset();
    application->showAllWindows();
    EXPECT_FALSE(closed->isVisible());
}

TEST_F(FacadeWindowsTest, MakeActiveWindowKeyWindowPrefersPanelsCameraWindowsThenEditWindows)
{
    // Each window is described by its class names, its own class first and its ancestors after it.
    // `avoided` and `expected` are indexes into the front-to-back list.
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> frontToBack;
        int avoided; // index, -1 none
        int expected; // index, -1 none
    };
    const std::vector<std::string> panel {"ZAMPenPanel", platform::kPanelClassName};
    const std::vector<std::string> subPanel {"ZAMSubPanel", "ZAMPenPanel", platform::kPanelClassName};
    const std::vector<std::string> camera {kZAMResizableWindowClass, "ZAMWindow"};
    const std::vector<std::string> edit {kZAMEditWindowClass, "ZAMWindow"};
    const std::vector<std::string> editSubclass {"ZAMCanvasEditWindow", kZAMEditWindowClass};
    // In the third row the front panel is avoided and the second panel is not tried, so the edit
    // window at index 2 wins. Camera windows differ: when the first is avoided, the next one is
    // taken.
    const Case cases[] = {
        {"panel first", {panel, edit}, -1, 0},
        {"avoided panel leaves the edit window", {panel, edit}, 0, 1},
        {"only the front-most panel counts", {panel, panel, edit}, 0, 2},
        {"a panel of a panel subclass is no candidate", {subPanel, edit}, -1, 1},
        {"camera window replaces the panel", {panel, camera, edit}, -1, 1},
        {"avoided camera window leaves the next one", {camera, camera}, 0, 1},
        {"edit windows only of the exact class", {editSubclass}, -1, -1},
    };
    for (const Case& c : cases) {
        std::vector<std::shared_ptr<Window>> windows;
        // Runs from back to front because makeWindow puts each new window in front; inserting at
        // the beginning keeps index 0 the front-most window.
        for (auto it = c.frontToBack.rbegin(); it != c.frontToBack.rend(); ++it)
            windows.insert(windows.begin(), makeWindow(*it));
        const Window* avoided = c.avoided < 0 ? nullptr : windows[c.avoided].get();
        QuillanApplicationClass::makeActiveWindowKeyWindow(avoided);
        const auto key = windowSystem.keyWindow();
        EXPECT_EQ(key.get(), c.expected < 0 ? nullptr : windows[c.expected].get()) << c.name;
        // Windows left in the order would be candidates in the next row.
        for (const auto& window : windows)
            window->orderOut();
    }
}

TEST_F(FacadeWindowsTest, TargetScreenFollowsTheDocumentWindowInModeTwoAndTheToolBarOtherwise)
{
    // The left screen covers x 0 to 1919 and the right one starts at 1920. The document at x 2000
    // is on the right, the fake tool bar at x 100 on the left, so the two modes must give
    // different answers.
    screens.setScreens({platform::ScriptedScreenProvider::screen(Rect(0, 0, 1920, 1080), 1, "left"),
        platform::ScriptedScreenProvider::screen(Rect(1920, 0, 1920, 1080), 2, "right")});
    launch();
    auto document = makeWindow({kZAMEditWindowClass}, Rect(2000, 100, 800, 600));
    InstalledEditWindowController installed(std::make_shared<FakeEditWindowController>(document));
    application->setCurrentZAMMode(2);
    EXPECT_EQ(application->targetScreen()->name, "right");
    application->setCurrentZAMMode(0);
    EXPECT_EQ(application->targetScreen()->name, "left");
    // The window's top-left corner decides: one reaching over the edge still counts where it starts.
    factory->toolBar->window()->setFrameOrigin(Point(1919, 900));
    // At x 1919 a single column of the 400 wide tool bar is still on the left screen, yet the left
    // one is chosen.
    EXPECT_EQ(application->targetScreen()->name, "left");
    factory->toolBar->window()->setFrameOrigin(Point(1920, 900));
    EXPECT_EQ(application->targetScreen()->name, "right");
}

TEST_F(FacadeWindowsTest, AContentClickActivatesOnTheNextTurnUnlessANonactivatingControlWasHit)
{
    companions->menuRunning = true;
    launch();
    auto edit = makeWindow({kZAMEditWindowClass}, Rect(0, 0, 400, 300));
    InstalledEditWindowController installed(std::make_shared<FakeEditWindowController>(edit));
    NonactivatingButton button;
    // The button covers x 10 to 60 and y 10 to 30: the click at (20, 20) hits it, those at (200,
    // 200) miss it.
    button.setFrame(Rect(10, 10, 50, 20));
    edit->frameView().addSubview(button);
    windowSystem.setActive(false);
    // Stands for some other program, neither this application nor the menu application, whose
    // identifier is 4242.
    windowSystem.setOtherActiveProcessIdentifier(4243);

    // Sending the event merely schedules the activation. Running the due work at once makes the
    // result visible and leaves nothing pending for the next case.
    const auto click = [&](Point location) {
        platform::Event event;
        event.type = platform::EventType::LeftMouseDown;
        event.window = edit;
        event.locationInWindow = location;
        application->sendEvent(event);
        scheduler.runDueWork();
    };
    click(Point(20, 20));
    EXPECT_EQ(windowSystem.activationCount(), 0);
    // A dimming shield is up.
    shields->dimming = 1;
    click(Point(200, 200));
    EXPECT_EQ(windowSystem.activationCount(), 0);
    // Each obstacle is removed before the next one is set, so every zero count has a single cause.
    shields->dimming = 0;
    // A slide show runs.
    factory->slideshow->presenting = true;
    click(Point(200, 200));
    EXPECT_EQ(windowSystem.activationCount(), 0);
    EXPECT_FALSE(journal.contains("halvern.activate"));
    factory->slideshow->presenting = false;
    // The menu application is the active one.
    windowSystem.setOtherActiveProcessIdentifier(companions->halvern->processIdentifier);
    click(Point(200, 200));
    EXPECT_EQ(windowSystem.activationCount(), 0);
    windowSystem.setOtherActiveProcessIdentifier(4243);

    // The same point with every obstacle gone: exactly one activation, which shows that the clicks
    // before were held back by the obstacles and not by the place.
    click(Point(200, 200));
    EXPECT_EQ(windowSystem.activationCount(), 1);
    EXPECT_TRUE(edit->isKeyWindow());
    EXPECT_TRUE(journal.contains("halvern.activate"));
}
