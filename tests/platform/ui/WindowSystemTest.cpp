#include "platform/ui/WindowSystem.h"

#include <gtest/gtest.h>

#include <string>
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
