#include "platform/ui/PenAwareNode.h"
#include "platform/ui/WindowSystem.h"

#include "conversion/testkit/ApplicationEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

using platform::PenAwareNode;
using platform::Point;
using platform::Rect;

namespace {

const auto* const kApplication = testkit::addApplicationEnvironment<QApplication>("platform_ui_tests");

// A window at (1000, 500) of 400 x 300 with: an unflipped panel at (50, 40, 200, 100) holding a
// flipped list at (10, 10, 100, 80) holding a row at (0, 0, 100, 20) (at the list's top).
class NodeTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = system.createWindow(platform::WindowDescription::make({}, Rect(1000, 500, 400, 300)));
        panel.setFrame(Rect(50, 40, 200, 100));
        list.setFrame(Rect(10, 10, 100, 80));
        list.setFlipped(true);
        row.setFrame(Rect(0, 0, 100, 20));
        window->frameView().addSubview(panel);
        panel.addSubview(list);
        list.addSubview(row);
    }

    platform::NotificationCenter center;
    platform::InMemoryWindowSystem system {center};
    std::shared_ptr<platform::Window> window;
    PenAwareNode panel, list, row;
};

} // namespace

TEST_F(NodeTreeTest, ConversionsThroughFlippedAndUnflippedNodes)
{
    // The row's bottom-left corner (its (0, 20) in the flipped list's sense) in window coordinates:
    // list top at panel y 90, row bottom 20 below it.
    EXPECT_EQ(row.convertPointToBase(Point(0, 0)), Point(60, 110));
    EXPECT_EQ(list.convertPointToBase(Point(0, 20)), Point(60, 110));
    EXPECT_EQ(list.convertPointFromBase(Point(60, 110)), Point(0, 20));
    EXPECT_EQ(row.convertPointToScreen(Point(5, 5)), Point(1065, 615));
    EXPECT_EQ(row.convertPointFromScreen(Point(1065, 615)), Point(5, 5));
    EXPECT_EQ(row.convertRectToScreen(Rect(0, 0, 100, 20)), Rect(1060, 610, 100, 20));
    EXPECT_EQ(row.window(), window.get());
    EXPECT_EQ(panel.convertPointFromNode(Point(0, 0), &row), Point(10, 70));
}

TEST_F(NodeTreeTest, HitTestFindsTheFrontMostVisibleNode)
{
    PenAwareNode cover;
    cover.setFrame(Rect(10, 70, 100, 20)); // over the row, in the panel
    panel.addSubview(cover);
    // Points in window coordinates.
    EXPECT_EQ(window->frameView().hitTest(Point(65, 125)), &cover);
    cover.setHidden(true);
    EXPECT_EQ(window->frameView().hitTest(Point(65, 125)), &row);
    EXPECT_EQ(window->frameView().hitTest(Point(65, 105)), &list);
    EXPECT_EQ(window->frameView().hitTest(Point(55, 45)), &panel);
    EXPECT_EQ(window->frameView().hitTest(Point(5, 5)), &window->frameView());
    EXPECT_EQ(window->frameView().hitTest(Point(400, 5)), nullptr);
    // The panel's frame holds its left and bottom edges, not its right and top ones.
    EXPECT_EQ(window->frameView().hitTest(Point(50, 40)), &panel);
    EXPECT_EQ(window->frameView().hitTest(Point(250, 60)), &window->frameView());
    EXPECT_EQ(window->frameView().hitTest(Point(60, 140)), &window->frameView());
}

TEST_F(NodeTreeTest, ABoundsSizeScalesWhatTheNodeHolds)
{
    // The panel (200 x 100 in the window) works in units of a 400 x 400 area: its flipped list
    // of 100 x 80 of those units shows as 50 x 20 points.
    panel.setBoundsSize(platform::Size(400, 400));
    EXPECT_EQ(panel.bounds(), Rect(0, 0, 400, 400));
    EXPECT_EQ(panel.frame(), Rect(50, 40, 200, 100));
    // The list's top-left corner (its (0, 0)) lies at panel (10, 90) units: window (55, 62.5).
    EXPECT_EQ(list.convertPointToBase(Point(0, 0)), Point(55, 62.5));
    EXPECT_EQ(list.convertPointFromBase(Point(55, 62.5)), Point(0, 0));
    EXPECT_EQ(row.convertRectToScreen(row.bounds()), Rect(1055, 557.5, 50, 5));
    EXPECT_EQ(window->frameView().hitTest(Point(60, 61)), &row);
    EXPECT_EQ(window->frameView().hitTest(Point(60, 70)), &panel);
    // An empty size makes the bounds follow the frame again.
    panel.setBoundsSize(platform::Size());
    EXPECT_EQ(list.convertPointToBase(Point(0, 20)), Point(60, 110));
}

TEST_F(NodeTreeTest, NodesLeaveTheTreeWhenDestroyed)
{
    {
        PenAwareNode temporary;
        row.addSubview(temporary);
        EXPECT_EQ(row.subviews().size(), 1u);
    }
    EXPECT_TRUE(row.subviews().empty());
    auto detached = std::make_unique<PenAwareNode>();
    detached->addSubview(panel);
    EXPECT_EQ(panel.window(), nullptr);
    detached.reset();
    EXPECT_EQ(panel.superview(), nullptr);
    EXPECT_TRUE(window->frameView().subviews().empty());
}

TEST(WidgetBackedNode, FramesFollowTheWidgetInItsParentsSense)
{
    QWidget top;
    top.resize(300, 200);
    auto* child = new QWidget(&top);
    PenAwareNode root(&top);
    PenAwareNode node(child);
    root.setFrame(Rect(0, 0, 300, 200));
    node.setFrame(Rect(10, 20, 50, 30));
    root.addSubview(node);
    // An unflipped superview: y up from its bottom, so the widget's top is at 200 - 20 - 30.
    EXPECT_EQ(child->geometry(), QRect(10, 150, 50, 30));
    EXPECT_EQ(node.frame(), Rect(10, 20, 50, 30));
    child->move(40, 0);
    EXPECT_EQ(node.frame(), Rect(40, 170, 50, 30));
    root.setFlipped(true);
    EXPECT_EQ(node.frame(), Rect(40, 0, 50, 30));
    node.setHidden(true);
    EXPECT_TRUE(child->isHidden());
    EXPECT_TRUE(node.isHiddenOrHasHiddenAncestor());
}
