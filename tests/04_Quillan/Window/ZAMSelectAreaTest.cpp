// The select-area window and the capture menu: the default square, resizing with its 250-point
// minimum, moving against the allowed area's edge, the grab zone, one pen per gesture, the close
// on a display change, and the menu's size and pictures.

#include "EditWindowTestSupport.h"

#include "04_Quillan/Graphic/ZAMBGSelectWindowController.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"
#include "04_Quillan/Window/ZAMSelectAreaWindowController.h"

namespace editwindow_test {
namespace {

// Stands in for the program's capture commands and notes each call by name in order, so a test can
// compare the whole list and catch an extra or missing call.
class RecordingCommands : public ZAMCaptureCommanding {
public:
    void fullscreenCapture(ZAMActionSender*) override { calls.push_back("fullscreen"); }
    void selectAreaCapture(ZAMActionSender*) override { calls.push_back("selectArea"); }
    void executeSelectAreaCapture(const Rect& rect) override
    {
        calls.push_back("execute");
        executed = rect;
    }
    void cancelSelectAreaCapture() override { calls.push_back("cancel"); }
    std::vector<std::string> calls;
    Rect executed;
};

class SelectAreaTest : public EditWindowTest {
protected:
    // The selectable rectangle is set before the window shows, because the first showing places
    // the default square inside it.
    void SetUp() override
    {
        EditWindowTest::SetUp();
        m_controller = std::make_unique<ZAMSelectAreaWindowController>();
        m_controller->setCommands(&commands);
        // A 1000 x 800 canvas window.
        m_controller->setSelectableRect(Rect(460, 140, 1000, 800));
        m_controller->showWindow();
    }
    // The shared menu outlives a single test unless it is released, and it may hold a pointer to
    // this fixture's commands. Releasing it here also gives the next test a fresh menu. The base
    // fixture is torn down last.
    void TearDown() override
    {
        m_controller.reset();
        ZAMCaptureMenuWindowController::releaseSharedController();
        EditWindowTest::TearDown();
    }
    ZAMSelectAreaView& view() const { return m_controller->selectAreaView(); }
    Point screen(Point inView) const { return view().convertPointToScreen(inView); }
    // Presses as a real pen does: the hit test at the point comes first, then the press at the
    // same point. The tests read direction() afterwards to see which part was taken.
    void down(ZAMVirtualHIDMouse& mouse, Point inView)
    {
        view().hitTestLocation(mouse, screen(inView));
        view().penLeftDown(mouse, screen(inView), 0);
    }
    // Moves the caller's point along, so successive drags add up and the view receives absolute
    // positions. View coordinates run y down, so a positive dy goes towards the bottom.
    void dragBy(ZAMVirtualHIDMouse& mouse, Point& at, double dx, double dy)
    {
        at = Point(at.x + dx, at.y + dy);
        view().penLeftDrag(mouse, screen(at), 0);
    }

    // Declared before the controller that points to it, so it is also destroyed after it.
    RecordingCommands commands;
    std::unique_ptr<ZAMSelectAreaWindowController> m_controller;
};

TEST_F(SelectAreaTest, TheFirstShowingCentresA300SquareInTheInsetCanvasFrame)
{
    EXPECT_TRUE(m_controller->window().isVisible());
    // The selectable rectangle inset by 8.5 on each side: 460 + 8.5 = 468.5 and 1000 - 17 = 983.
    EXPECT_EQ(view().validateRect(), Rect(468.5, 148.5, 983, 783));
    // The middle of the inset frame is (960, 540), and half of 300 taken off each gives (810,
    // 390).
    EXPECT_EQ(view().selection(), Rect(810, 390, 300, 300));
    // The capture rectangle in the window's base coordinates (y up).
    EXPECT_EQ(view().clipRect(), Rect(810, 1080 - 690, 300, 300));
    const Rect capture = m_controller->captureButtonControl().frame();
    // The button's right edge lies 5 left of the selection's middle at x 960, and its bottom 32
    // above the selection's lower edge at y 690.
    EXPECT_EQ(capture.maxX(), 960 - 5);
    EXPECT_EQ(capture.maxY(), 690 - 32);
    clickButton(m_controller->captureButtonControl());
    EXPECT_EQ(commands.calls, std::vector<std::string> {"execute"});
    // The square is centred on a screen 1080 high, so its y is 390 whether counted from the top or
    // from the bottom.
    EXPECT_EQ(commands.executed, Rect(810, 390, 300, 300));
    EXPECT_FALSE(m_controller->window().isVisible());
}

TEST_F(SelectAreaTest, TheBottomRightHandleStopsShrinkingAt250)
{
    auto& mouse = pen(0x2000);
    // The handle's centre lies 8.5 outside the selection's corner (1110, 690), the same distance
    // as the inset of the allowed frame.
    Point at(1110 + 8.5, 690 + 8.5);
    down(mouse, at);
    EXPECT_EQ(view().direction(), 1);
    dragBy(mouse, at, -100, -100);
    // The pen asks for 200 x 200, and each side is held at 250.
    EXPECT_EQ(view().selection(), Rect(810, 390, 250, 250));
    dragBy(mouse, at, 150, 70);
    // The size follows the pen's whole way and not the held size: 300 - 100 + 150 = 350 wide and
    // 300 - 100 + 70 = 270 high. Counting on from 250 would give 400 x 320.
    EXPECT_EQ(view().selection(), Rect(810, 390, 350, 270));
    view().penLeftUp(mouse, screen(at), 0);
    EXPECT_FALSE(view().draggingPen());
}

TEST_F(SelectAreaTest, AResizePastTheEdgeWaitsForThePenToComeBack)
{
    auto& mouse = pen(0x2000);
    Point at(810 - 8.5, 390 - 8.5);
    down(mouse, at);
    EXPECT_EQ(view().direction(), 4);
    dragBy(mouse, at, -400, 0);
    // The left edge would go to 410, beyond the allowed 468.5. The step is refused as a whole, not
    // cut off at the edge.
    EXPECT_EQ(view().selection(), Rect(810, 390, 300, 300));
    dragBy(mouse, at, 300, 0);
    // The pen is now 100 left of its start, so the left edge is 810 - 100 = 710 and the width
    // grows to 400.
    EXPECT_EQ(view().selection(), Rect(710, 390, 400, 300));
}

TEST_F(SelectAreaTest, AMoveAgainstTheEdgeResumesFromTheTurningPoint)
{
    auto& mouse = pen(0x2000);
    Point at(960, 540);
    down(mouse, at);
    EXPECT_EQ(view().direction(), 9);
    dragBy(mouse, at, -400, 0);
    // A move to x 410 is refused too, and the selection stays where it was instead of sliding to
    // the edge.
    EXPECT_EQ(view().selection(), Rect(810, 390, 300, 300));
    dragBy(mouse, at, 10, 0);
    // Unlike a resize, a move counts from where the pen turned back: 10 to the right gives 820 at
    // once, although the pen is still 390 left of its start.
    EXPECT_EQ(view().selection(), Rect(820, 390, 300, 300));
}

TEST_F(SelectAreaTest, APressOnNoHandleOrByASecondPenChangesNothing)
{
    auto& first = pen(0x2000);
    auto& second = pen(0x3000);
    // 10 points above the top edge, away from the handles.
    down(first, Point(810 + 75, 390 - 10));
    // Direction -1 means nothing was grabbed, so the drag that follows has no effect.
    EXPECT_EQ(view().direction(), -1);
    Point at(810 + 75, 380);
    dragBy(first, at, 0, -50);
    EXPECT_EQ(view().selection(), Rect(810, 390, 300, 300));
    view().penLeftUp(first, screen(at), 0);

    Point moving(960, 540);
    down(first, moving);
    Point other(900, 500);
    down(second, other);
    dragBy(second, other, 50, 50);
    EXPECT_EQ(view().selection(), Rect(810, 390, 300, 300));
    // The second pen pressed inside the selection, yet the gesture still belongs to the first,
    // whose next drag moves the square from 810 to 830.
    EXPECT_EQ(view().draggingPen(), first.identifierValue());
    dragBy(first, moving, 20, 0);
    EXPECT_EQ(view().selection(), Rect(830, 390, 300, 300));
}

TEST_F(SelectAreaTest, ADisplayChangeClosesLikeTheCloseButton)
{
    platform::NotificationCenter::defaultCenter().postNotificationName(
        ZAMDidChangeScreenParametersNotification, nullptr);
    EXPECT_FALSE(m_controller->window().isVisible());
    // The list holds a single "cancel", so closing this way reports once and executes nothing.
    EXPECT_EQ(commands.calls, std::vector<std::string> {"cancel"});
    // Shown again: the default square once more.
    m_controller->showWindow();
    EXPECT_EQ(view().selection(), Rect(810, 390, 300, 300));
}

TEST_F(SelectAreaTest, TheCaptureMenuIs129HighWithSmallCellsAndTheDisabledPicture)
{
    // The size is set before the menu is first fetched in this test, so it holds however early the
    // menu reads it.
    ZAMPreferenceManager::sharedManager().setToolPanelSize(0);
    ZAMCaptureMenuWindowController& menu = ZAMCaptureMenuWindowController::sharedController();
    menu.setCommands(&commands);
    menu.setIsEnableSelectAreaCapture(false);
    menu.showWindowWithRectPen(Rect(100, 100, 40, 40), nullptr);
    EXPECT_EQ(menu.window().frame().height(), 129);
    EXPECT_TRUE(menu.fullScreenItem().cell().smallControlSize);
    const Rect selectArea = menu.selectAreaItem().frame();
    EXPECT_EQ(selectArea.origin, Point(1, 20));
    // The row leaves one point free on each side of the window, with a tolerance of 1.
    EXPECT_NEAR(selectArea.width(), menu.window().frame().width() - 2, 1);
    EXPECT_EQ(selectArea.height(), 40);
    EXPECT_FALSE(menu.selectAreaItem().isEnabled());
    ASSERT_TRUE(menu.selectAreaItem().cell().image);
    EXPECT_EQ(menu.selectAreaItem().cell().image->bitmap(), capturePicture("Capture_Select_Area_Disable.png").bitmap());
    const Rect item = menu.fullScreenItem().frame();
    EXPECT_EQ(menu.hittestMenuButton(Point(item.midX(), item.midY())), &menu.fullScreenItem());
    // The lower row starts at y 20, so y 5 lies in the margin and hits no button.
    EXPECT_EQ(menu.hittestMenuButton(Point(item.midX(), 5)), nullptr);
    menu.fullScreenCapture(nullptr);
    EXPECT_EQ(commands.calls, std::vector<std::string> {"fullscreen"});

    // Both rows draw their 40 x 40 picture at x 20 and their title after it: the full-screen row
    // has a picture of its own.
    for (ZAMMenuButton* row : {&menu.fullScreenItem(), &menu.selectAreaItem()}) {
        // The margins belong to the capture menu's own cell class, so a cell of another class ends
        // the test here.
        const auto* cell = dynamic_cast<const ZAMCaptureMenuButtonCell*>(&row->cell());
        ASSERT_TRUE(cell);
        EXPECT_TRUE(cell->small);
        EXPECT_EQ(cell->imageRect(), Rect(20, 0, 40, 40));
        // The picture ends at x 20 + 40 = 60, which leaves 9 points before the title.
        EXPECT_EQ(cell->titleLeftMargin(), 69);
    }
    ASSERT_TRUE(menu.fullScreenItem().cell().image);
    // The select-area row is still disabled here, so its side of the comparison is the disabled
    // picture.
    EXPECT_NE(menu.fullScreenItem().cell().image->bitmap(), menu.selectAreaItem().cell().image->bitmap());
}

} // namespace
} // namespace editwindow_test
