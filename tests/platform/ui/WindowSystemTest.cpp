#include "platform/ui/WindowSystem.h"
#include "platform/ui/ScreenProvider.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

using platform::InMemoryWindowSystem;
using platform::Point;
using platform::Rect;
using platform::Window;
using platform::WindowDescription;

namespace {

class WindowSystemTest : public ::testing::Test {
protected:
    std::shared_ptr<Window> make(std::string name, int level = 0, Rect frame = Rect(0, 0, 100, 100))
    {
        WindowDescription description;
        description.classNames = {"ZAMWindow"};
        description.title = std::move(name);
        description.level = level;
        description.frame = frame;
        return system.createWindow(description);
    }
    std::vector<std::string> frontToBack() const
    {
        std::vector<std::string> titles;
        for (const auto& window : system.orderedWindows())
            titles.push_back(window->title());
        return titles;
    }

    platform::NotificationCenter center;
    InMemoryWindowSystem system {center};
};

} // namespace

TEST_F(WindowSystemTest, WindowsStackByLevelThenByTheirLastOrderingFront)
{
    auto cursor = make("cursor", 1999);
    auto panel = make("panel", 26);
    auto a = make("a");
    auto b = make("b");
    for (const auto& window : {cursor, panel, a, b})
        window->orderFront();
    EXPECT_EQ(frontToBack(), (std::vector<std::string> {"cursor", "panel", "b", "a"}));

    a->orderFront();
    EXPECT_EQ(frontToBack(), (std::vector<std::string> {"cursor", "panel", "a", "b"}));
    panel->orderBack();
    b->orderBack();
    EXPECT_EQ(frontToBack(), (std::vector<std::string> {"cursor", "panel", "a", "b"}));
    b->setLevel(27);
    EXPECT_EQ(frontToBack(), (std::vector<std::string> {"cursor", "b", "panel", "a"}));
    cursor->orderOut();
    EXPECT_EQ(frontToBack(), (std::vector<std::string> {"b", "panel", "a"}));
}

TEST_F(WindowSystemTest, ChildWindowsStackRightAboveTheirParentAndMoveWithIt)
{
    auto parent = make("parent", 0, Rect(10, 10, 100, 100));
    auto other = make("other");
    auto child = make("child", 0, Rect(20, 30, 10, 10));
    parent->orderFront();
    other->orderFront();
    child->orderFront();
    parent->addChildWindow(*child);
    EXPECT_EQ(frontToBack(), (std::vector<std::string> {"other", "child", "parent"}));
    parent->orderFront();
    EXPECT_EQ(frontToBack(), (std::vector<std::string> {"child", "parent", "other"}));

    parent->setFrameOrigin(Point(15, 5));
    EXPECT_EQ(child->frame(), Rect(25, 25, 10, 10));
    parent->removeChildWindow(*child);
    parent->setFrameOrigin(Point(0, 0));
    EXPECT_EQ(child->frame(), Rect(25, 25, 10, 10));

    parent->addChildWindow(*child);
    parent.reset();
    EXPECT_EQ(child->parentWindow(), nullptr);
    // On its own again, the child stacks by its own last ordering front (after "other").
    EXPECT_EQ(frontToBack(), (std::vector<std::string> {"child", "other"}));
}

TEST_F(WindowSystemTest, ABatchHandsTheDesktopOnlyTheOrderItEndsWith)
{
    auto parent = make("parent");
    auto child = make("child");
    auto panel = make("panel", 3);
    for (auto* window : {parent.get(), child.get(), panel.get()})
        window->orderFront();
    parent->addChildWindow(*child);
    const auto titles = [](const std::vector<Window*>& backToFront) {
        std::vector<std::string> result;
        for (const Window* window : backToFront)
            result.push_back(window->title());
        return result;
    };
    const auto steps = [&] {
        // Taken apart and put together again, the panel raised and lowered on the way.
        parent->removeChildWindow(*child);
        panel->setLevel(0);
        parent->orderFront();
        panel->setLevel(3);
        parent->addChildWindow(*child);
    };

    int before = system.appliedStackings();
    steps();
    EXPECT_GT(system.appliedStackings() - before, 1) << "each step alone reaches the desktop";

    before = system.appliedStackings();
    {
        const platform::WindowSystem::StackingBatch outer(system);
        {
            const platform::WindowSystem::StackingBatch inner(system);
            steps();
        }
        EXPECT_EQ(system.appliedStackings(), before) << "an inner batch's end hands nothing over";
        child->orderFront();
    }
    EXPECT_EQ(system.appliedStackings(), before + 1);
    EXPECT_EQ(titles(system.lastAppliedStacking()), (std::vector<std::string> {"parent", "child", "panel"}));

    // A level changed and changed back leaves the order as it was, yet what the desktop was told
    // of the window changed: the batch's end still hands it over.
    before = system.appliedStackings();
    {
        const platform::WindowSystem::StackingBatch batch(system);
        panel->setLevel(0);
        panel->setLevel(3);
    }
    EXPECT_EQ(system.appliedStackings(), before + 1);
    // A batch in which nothing changed hands nothing over.
    {
        const platform::WindowSystem::StackingBatch batch(system);
    }
    EXPECT_EQ(system.appliedStackings(), before + 1);
}

TEST_F(WindowSystemTest, MovesAndClosesAreAnnounced)
{
    auto window = make("w");
    std::vector<std::string> seen;
    for (const char* name : {platform::kWindowWillMoveNotification, platform::kWindowDidMoveNotification,
             platform::kWindowWillCloseNotification})
        center.addObserver(name, [&, name](const platform::Notification& notification) {
            EXPECT_EQ(notification.object, window.get());
            std::string entry = name;
            if (notification.userInfo.contains("ZAMEventSender"))
                entry += "+pen";
            seen.push_back(entry);
        });
    window->setFrame(Rect(0, 0, 200, 200)); // resized in place: no move
    window->postWillMove({{"ZAMEventSender", 1}});
    window->setFrameOrigin(Point(5, 5));
    window->setFrameOrigin(Point(5, 5));
    window->orderFront();
    window->close();
    EXPECT_EQ(seen,
        (std::vector<std::string> {std::string(platform::kWindowWillMoveNotification) + "+pen",
            platform::kWindowDidMoveNotification, platform::kWindowWillCloseNotification}));
    EXPECT_FALSE(window->isVisible());
}

TEST_F(WindowSystemTest, KeyWindowGoesWhenOrderedOutAndIdentitiesEndWithTheWindow)
{
    auto window = make("w");
    auto cursorDescription = WindowDescription::make({"ZAMCursorWindow"});
    cursorDescription.canBecomeKey = false;
    auto noKey = system.createWindow(cursorDescription);
    window->makeKeyAndOrderFront();
    noKey->makeKeyAndOrderFront();
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_EQ(system.windowForIdentity(window.get()), window);
    window->orderOut();
    EXPECT_EQ(system.keyWindow(), nullptr);
    const void* identity = window.get();
    window.reset();
    EXPECT_EQ(system.windowForIdentity(identity), nullptr);
}

TEST_F(WindowSystemTest, ClassChainsAnswerExactAndKindRules)
{
    auto panel = system.createWindow(WindowDescription::make({"ZAMKeyboardPanel", "Panel"}));
    auto resizable = system.createWindow(WindowDescription::make({"ZAMResizableWindow", "ZAMWindow"}));
    EXPECT_EQ(panel->superclassName(), platform::kPanelClassName);
    EXPECT_EQ(panel->classNames().back(), platform::kWindowClassName);
    EXPECT_TRUE(resizable->isMemberOfClass("ZAMResizableWindow"));
    EXPECT_TRUE(resizable->isKindOfClass("ZAMWindow"));
    EXPECT_FALSE(resizable->isMemberOfClass("ZAMWindow"));
    EXPECT_EQ(platform::WindowDescription().classNames.size(), 0u);
    EXPECT_EQ(system.createWindow({})->className(), platform::kWindowClassName);
}

namespace {

// The key, resign-key and screen notifications of the windows, as "name title" entries.
class WindowNotificationsTest : public WindowSystemTest {
protected:
    void watch(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            center.addObserver(name, [this, name](const platform::Notification& notification) {
                const auto window = system.windowForIdentity(notification.object);
                seen.push_back(std::string(name) + " " + (window ? window->title() : "?"));
            });
    }
    std::vector<std::string> take() { return std::exchange(seen, {}); }
    // The key window's changes, told as `become` and `resign` with the window's title.
    void watchKeyChanges()
    {
        watch({platform::kWindowDidBecomeKeyNotification, platform::kWindowDidResignKeyNotification});
    }

    const std::string become = platform::kWindowDidBecomeKeyNotification;
    const std::string resign = platform::kWindowDidResignKeyNotification;
    std::vector<std::string> seen;
};

// Answers a fixed size to every proposed resize and counts the resizes.
class FixedSizeObject : public platform::WindowRepresentedObject {
public:
    explicit FixedSizeObject(const std::shared_ptr<Window>& window) { representWindow(window); }
    platform::Size windowWillResizeToSize(platform::Size proposed) override
    {
        proposals.push_back(proposed);
        return answer.value_or(proposed);
    }
    void windowDidResize() override { ++resizes; }

    std::optional<platform::Size> answer;
    std::vector<platform::Size> proposals;
    int resizes = 0;
};

} // namespace

TEST_F(WindowNotificationsTest, KeyChangesAreAnnouncedWhoeverMovesTheFocus)
{
    watchKeyChanges();
    auto a = make("a");
    auto b = make("b");
    auto description = WindowDescription::make({"ZAMCursorWindow"});
    description.canBecomeKey = false;
    auto cursor = system.createWindow(description);

    a->makeKeyAndOrderFront();
    EXPECT_EQ(take(), (std::vector<std::string> {become + " a"}));
    b->makeKeyAndOrderFront();
    EXPECT_EQ(take(), (std::vector<std::string> {resign + " a", become + " b"}));
    b->makeKeyWindow();
    cursor->makeKeyAndOrderFront();
    EXPECT_EQ(take(), std::vector<std::string> {}) << "no change, and a window that cannot become key";
    b->orderOut();
    EXPECT_EQ(take(), (std::vector<std::string> {resign + " b"}));
    // The desktop moves the focus: to one of ours, then to another program.
    system.focusBySystem(a.get());
    system.focusBySystem(nullptr);
    EXPECT_EQ(take(), (std::vector<std::string> {become + " a", resign + " a"}));
}

TEST_F(WindowNotificationsTest, AFocusTheDesktopPassesOnBeforeTheChosenKeyWindowHadItLeavesTheKeyWindow)
{
    // The camera window gives way to its full-screen window, made key as the camera window goes: a window
    // manager handing the camera's focus to the page below, before the full-screen window has had it, is
    // no choice of the user's. The full-screen window stays key; the desktop's next word is taken.
    watchKeyChanges();
    auto page = make("page");
    auto camera = make("camera");
    auto full = make("full");
    page->orderFront();
    camera->makeKeyAndOrderFront();
    system.focusBySystem(camera.get());
    take();

    full->makeKeyAndOrderFront();
    camera->orderOut();
    system.focusBySystem(page.get());
    EXPECT_EQ(system.keyWindow(), full);
    EXPECT_EQ(take(), (std::vector<std::string> {resign + " camera", become + " full"}));
    // Once per choice: passed over again, the desktop's choice is taken.
    system.focusBySystem(page.get());
    EXPECT_EQ(system.keyWindow(), page);
    EXPECT_EQ(take(), (std::vector<std::string> {resign + " full", become + " page"}));

    // Made key again, it has the focus; a later click on the page moves the key there, also after the
    // window was made key once more while it had the focus (a click on it).
    full->makeKeyWindow();
    system.focusBySystem(full.get());
    system.focusBySystem(page.get());
    EXPECT_EQ(system.keyWindow(), page);
    full->makeKeyWindow();
    system.focusBySystem(full.get());
    full->makeKeyWindow();
    system.focusBySystem(page.get());
    EXPECT_EQ(system.keyWindow(), page);
    // A chosen window that is no longer shown, or the focus leaving the program, change the key too.
    full->makeKeyWindow();
    full->orderOut();
    system.focusBySystem(camera.get());
    EXPECT_EQ(system.keyWindow(), camera);
    full->makeKeyAndOrderFront();
    system.focusBySystem(nullptr);
    EXPECT_EQ(system.keyWindow(), nullptr);
}

TEST_F(WindowNotificationsTest, TheSystemsResizesAreAnsweredByTheRepresentedObject)
{
    auto window = make("w", 0, Rect(100, 100, 400, 300));
    FixedSizeObject object(window);
    // A move alone asks nothing.
    system.setFrameBySystem(*window, Rect(120, 100, 400, 300));
    EXPECT_TRUE(object.proposals.empty());
    EXPECT_EQ(object.resizes, 0);
    // A refused resize keeps the size, with the top-left corner where the system put it.
    object.answer = platform::Size(400, 300);
    system.setFrameBySystem(*window, Rect(120, 0, 800, 500));
    EXPECT_EQ(object.proposals, (std::vector<platform::Size> {platform::Size(800, 500)}));
    EXPECT_EQ(window->frame(), Rect(120, 200, 400, 300));
    EXPECT_EQ(object.resizes, 0);
    // An accepted one is taken whole.
    object.answer.reset();
    system.setFrameBySystem(*window, Rect(0, 0, 640, 480));
    EXPECT_EQ(window->frame(), Rect(0, 0, 640, 480));
    EXPECT_EQ(object.resizes, 1);
    // Without a represented object the system's frame is taken as it is.
    auto plain = make("plain");
    system.setFrameBySystem(*plain, Rect(0, 0, 50, 60));
    EXPECT_EQ(plain->frame(), Rect(0, 0, 50, 60));
}

TEST_F(WindowNotificationsTest, ChildrenPlacedOnAResizeStayAndFollowTheSystemsMoves)
{
    // A did-resize listener lays the child out for the parent's new frame (as the whiteboard window
    // places its page): a resize that also moves the origin leaves the child where the listener put
    // it, not shifted once more by the move.
    auto parent = make("parent", 0, Rect(100, 100, 400, 300));
    auto child = make("child", 0, Rect(110, 110, 100, 100));
    parent->addChildWindow(*child);
    center.addObserver(platform::kWindowDidResizeNotification, [&](const platform::Notification& notification) {
        if (notification.object == parent.get())
            child->setFrame(Rect(parent->frame().minX() + 10, parent->frame().minY() + 10, 100, 100));
    });
    parent->setFrame(Rect(50, 80, 450, 320));
    EXPECT_EQ(child->frame(), Rect(60, 90, 100, 100));
    // The desktop moves the parent, and resizes and moves it: the child keeps its place by it.
    system.setFrameBySystem(*parent, Rect(70, 90, 450, 320));
    EXPECT_EQ(child->frame(), Rect(80, 100, 100, 100));
    system.setFrameBySystem(*parent, Rect(30, 40, 500, 300));
    EXPECT_EQ(child->frame(), Rect(40, 50, 100, 100));
}

TEST_F(WindowNotificationsTest, AScreenChangeIsAnnouncedWhenMostOfTheWindowLiesOnAnotherScreen)
{
    platform::ScriptedScreenProvider screens {{platform::ScriptedScreenProvider::screen(Rect(0, 0, 1920, 1080), 1),
        platform::ScriptedScreenProvider::screen(Rect(1920, 0, 1280, 1024), 2)}};
    platform::ScopedScreenProvider installed {screens};
    const std::string changed = std::string(platform::kWindowDidChangeScreenNotification) + " w";
    watch({platform::kWindowDidChangeScreenNotification});
    auto window = make("w", 0, Rect(100, 100, 400, 300));
    window->orderFront();
    EXPECT_EQ(take(), std::vector<std::string> {}) << "a new window has not changed screens";

    window->setFrameOrigin(Point(1600, 100)); // three quarters still on the first screen
    EXPECT_EQ(take(), std::vector<std::string> {});
    window->setFrameOrigin(Point(1800, 100));
    EXPECT_EQ(take(), (std::vector<std::string> {changed}));
    window->setFrameOrigin(Point(2000, 100));
    EXPECT_EQ(take(), std::vector<std::string> {});

    // The second screen takes another resolution; then a change that leaves it alone.
    screens.setScreens({platform::ScriptedScreenProvider::screen(Rect(0, 0, 1920, 1080), 1),
        platform::ScriptedScreenProvider::screen(Rect(1920, 0, 1024, 768), 2)});
    EXPECT_EQ(take(), (std::vector<std::string> {changed}));
    screens.setScreens(screens.screens());
    EXPECT_EQ(take(), std::vector<std::string> {});
}

// --- What window managers are told --------------------------------------------------------------

namespace {

// What one window of a stacking is told.
struct HintsCase {
    std::string title;
    // The transient-for window's title; empty: none.
    std::string transientFor;
    std::vector<std::string> states;
    bool overrideRedirect = false;
    bool acceptsFocus = true;
    std::string type = "_NET_WM_WINDOW_TYPE_NORMAL";
};

} // namespace

// A whiteboard over the desktop as the program stacks it: an ordinary window below, the edit window
// with its canvas and title strip, the tool bar, the camera with its canvas (a group of its own), a
// full-screen window with its control bar, a menu, an alert and a pen's cursor.
TEST_F(WindowSystemTest, WindowManagersKeepOurLevelsThroughChainsOfTransientWindows)
{
    platform::ScreenInfo first;
    first.name = "first";
    first.frame = first.visibleFrame = Rect(0, 0, 1920, 1080);
    platform::ScriptedScreenProvider screen {{first}};
    platform::ScopedScreenProvider screenInstalled {screen};
    auto normal = make("normal", 0);
    normal->setRole(platform::WindowRole::Main);
    auto edit = make("edit", 26, Rect(0, 0, 1920, 1102));
    edit->setRole(platform::WindowRole::Main);
    auto canvas = make("canvas", 0, Rect(0, 0, 1920, 1080));
    auto strip = make("strip", 26);
    auto toolbar = make("toolbar", 27);
    toolbar->setRole(platform::WindowRole::ToolBar);
    auto camera = make("camera", 29);
    camera->setRole(platform::WindowRole::Main);
    camera->setGroupOfItsOwn(true);
    auto cameraCanvas = make("camera canvas", 0);
    auto full = make("full", 29, Rect(0, 0, 1920, 1080));
    full->setFullScreen(true);
    auto bar = make("bar", 31);
    bar->setRole(platform::WindowRole::Panel);
    auto alert = make("alert", 999);
    alert->setRole(platform::WindowRole::Dialog);
    auto menu = make("menu", 31);
    menu->setRole(platform::WindowRole::Menu);
    auto cursor = make("cursor", 1999);
    cursor->setRole(platform::WindowRole::Cursor);
    for (const auto& window :
        {normal, edit, canvas, strip, toolbar, camera, cameraCanvas, full, bar, alert, menu, cursor})
        window->orderFront();
    edit->addChildWindow(*canvas);
    edit->addChildWindow(*strip);
    camera->addChildWindow(*cameraCanvas);

    const std::vector<Window*> stacking = system.stackingBackToFront();
    const std::vector<platform::WindowManagerHints> hints =
        platform::windowManagerHints(platform::managedWindowEntries(stacking));
    // Main windows and dialogs are offered to task switchers; every other window is skipped.
    const std::vector<std::string> offered = {"_NET_WM_STATE_ABOVE"};
    const std::vector<std::string> floating = {
        "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"};
    const std::vector<HintsCase> expected = {
        {"normal", "", {}},
        {"edit", "", offered},
        {"canvas", "edit", floating},
        {"strip", "canvas", floating},
        {"toolbar", "strip", floating, false, false},
        // The camera's group has a chain of its own, which the program's chain passes over.
        {"camera", "", offered},
        {"camera canvas", "camera", floating},
        {"full", "toolbar",
            {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_SKIP_TASKBAR",
                "_NET_WM_STATE_SKIP_PAGER"}},
        {"bar", "full", floating},
        // The menu is unmanaged: the alert goes on the chain from the control bar.
        {"menu", "", {}, true, false, "_NET_WM_WINDOW_TYPE_POPUP_MENU"},
        {"alert", "bar", offered, false, true, "_NET_WM_WINDOW_TYPE_DIALOG"},
        {"cursor", "", {}, true, false, "_NET_WM_WINDOW_TYPE_DND"},
    };
    ASSERT_EQ(stacking.size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        const HintsCase& want = expected[index];
        SCOPED_TRACE(want.title);
        EXPECT_EQ(stacking[index]->title(), want.title);
        const platform::WindowManagerHints& got = hints[index];
        EXPECT_EQ(got.transientFor ? stacking[*got.transientFor]->title() : std::string(), want.transientFor);
        EXPECT_EQ(got.states, want.states);
        EXPECT_EQ(got.overrideRedirect, want.overrideRedirect);
        EXPECT_EQ(got.acceptsFocus, want.acceptsFocus);
        EXPECT_EQ(got.type, want.type);
    }

    // In a whiteboard window (level 0) the family stays with other programs' windows: its child
    // windows neither float nor leave it, and a second ordinary window starts a chain of its own.
    edit->setLevel(0);
    const std::vector<Window*> window = system.stackingBackToFront();
    const auto windowHints = platform::windowManagerHints(platform::managedWindowEntries(window));
    for (std::size_t index = 0; index < window.size(); ++index) {
        const std::string& title = window[index]->title();
        if (title == "edit" || title == "canvas" || title == "normal") {
            SCOPED_TRACE(title);
            const bool above = std::find(windowHints[index].states.begin(), windowHints[index].states.end(),
                                   "_NET_WM_STATE_ABOVE") != windowHints[index].states.end();
            EXPECT_FALSE(above);
            EXPECT_EQ(windowHints[index].transientFor.has_value(), title == "canvas");
        }
    }
}

TEST(RestackRequestsTest, OnlyTheWindowsFromTheFirstOneOutOfPlaceAreRestacked)
{
    using platform::RestackRequest;
    const struct {
        const char* what;
        std::vector<std::uint32_t> wanted;
        std::vector<std::uint32_t> actual;
        std::vector<RestackRequest> requests;
    } cases[] = {
        {"in order among other programs' windows", {1, 2, 3}, {9, 1, 8, 2, 3}, {}},
        {"the top one fell below", {1, 2, 3}, {1, 3, 2}, {{2, 1}, {3, 2}}},
        {"the bottom one was raised", {1, 2, 3}, {2, 3, 1}, {{2, 1}, {3, 2}}},
        {"a window not managed yet is skipped", {1, 2, 3}, {2, 1}, {{2, 1}}},
        {"nothing managed", {1, 2}, {7}, {}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        EXPECT_EQ(platform::restackRequests(each.wanted, each.actual), each.requests);
    }
}
