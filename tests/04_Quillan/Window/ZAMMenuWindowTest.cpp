// The pen-driven menu window base: placement in the target frame, per-pen hover, the release rule
// on the virtual clock, and the window's forwarding.

#include "WindowKitTestSupport.h"

#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/Window/ZAMMenuWindow.h"

using namespace windowkit_test;
using ::testing::ElementsAre;

namespace {

using platform::Size;

// The frame of the tables: 1920 x 1080 at the origin.
const Rect kFrame(0, 0, 1920, 1080);

struct PointCase {
    const char* name;
    Point point;
    Point expected;
};

TEST(ZAMMenuWindowPlacement, PointFormFlipsLeftOrUpAndStaysUnderTheTop)
{
    const Size size(200, 100);
    const PointCase cases[] = {
        {"lower right of the point", Point(500, 500), Point(505, 395)},
        {"at the right edge", Point(1800, 500), Point(1800 - 200 - 5, 395)},
        {"below 0", Point(500, 50), Point(505, 55)},
        {"past the top", Point(500, 1070), Point(505, 1070 - 105)},
        {"below 0 and then past the top", Point(500, 60), Point(505, 65)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZAMMenuWindowController::launchPosition(c.point, size, kFrame), c.expected) << c.name;
    // A frame lower than the menu: the top wins.
    EXPECT_EQ(ZAMMenuWindowController::launchPosition(Point(500, 50), size, Rect(0, 0, 1920, 120)), Point(505, 20));
}

struct RectCase {
    const char* name;
    Rect control;
    bool horizontal;
    bool child;
    Point inside; // kept inside the frame (not mode 2)
    Point outside; // mode 2
};

TEST(ZAMMenuWindowPlacement, RectangleFormBesideTheControlInsideTheFrameOutsideModeTwo)
{
    const Size size(200, 100);
    const Rect frame(0, 50, 1920, 1030);
    const RectCase cases[] = {
        {"horizontal, above", Rect(500, 500, 40, 40), true, false, Point(500, 540), Point(500, 540)},
        {"horizontal at the right edge", Rect(1800, 500, 40, 40), true, false, Point(1720, 540), Point(1800, 540)},
        {"horizontal at the top: below r", Rect(500, 1000, 40, 40), true, false, Point(500, 900), Point(500, 1040)},
        {"child, right of r", Rect(500, 500, 40, 40), false, true, Point(540, 440), Point(540, 440)},
        {"child at the right edge: left of r", Rect(1800, 500, 40, 40), false, true, Point(1600, 440),
            Point(1840, 440)},
        {"child past the top", Rect(500, 1060, 40, 40), false, true, Point(540, 980), Point(540, 1000)},
        {"child low: never under the frame's y", Rect(500, 50, 40, 40), false, true, Point(540, 50), Point(540, -10)},
        {"default, left of r", Rect(500, 500, 40, 40), false, false, Point(300, 440), Point(300, 440)},
        {"default at the left edge: right of r", Rect(100, 500, 40, 40), false, false, Point(140, 440),
            Point(-100, 440)},
        {"default right of r then at the right edge", Rect(100, 500, 1800, 40), false, false, Point(1720, 440),
            Point(-100, 440)},
        {"default past the top", Rect(500, 1060, 40, 40), false, false, Point(300, 980), Point(300, 1000)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            ZAMSubMenuWindowController::launchPositionWithRect(c.control, size, frame, c.horizontal, c.child, true),
            c.inside)
            << c.name;
        EXPECT_EQ(
            ZAMSubMenuWindowController::launchPositionWithRect(c.control, size, frame, c.horizontal, c.child, false),
            c.outside)
            << c.name << " in mode 2";
    }
}

// A menu of two rows at the top and bottom half of a 200 x 100 window.
class TwoRowMenu : public ZAMMenuWindowController {
public:
    explicit TwoRowMenu(shell_test::Journal& journal) : ZAMMenuWindowController(Rect(0, 0, 200, 100), 31)
    {
        for (int row = 0; row < 2; ++row) {
            auto& item = *items.emplace_back(std::make_unique<ZAMMenuButton>());
            item.setFrame(Rect(0, row == 0 ? 50 : 0, 200, 50));
            backgroundView().addSubview(item);
            const std::string name = row == 0 ? "top" : "bottom";
            item.setAction([&journal, name](ZAMMenuButton& sender) {
                journal.note("action " + name + " by " + std::to_string(sender.actionVM()->identifierValue()));
            });
        }
    }
    ~TwoRowMenu() override { items.clear(); }
    ZAMMenuButton* hittestMenuButton(Point point) override
    {
        for (const auto& item : items)
            if (item->convertRectToBase(item->bounds()).containsPoint(point))
                return item.get();
        return nullptr;
    }
    void penExitAll() override
    {
        for (const auto& item : items)
            item->penExited(nullptr);
    }
    void resetExecFlags()
    {
        for (const auto& item : items)
            item->resetExecFlag();
    }
    bool highlighted(int row) const { return items[row]->cell().isMouseEntered(); }

    std::vector<std::unique_ptr<ZAMMenuButton>> items;
};

class ZAMMenuWindowTest : public WindowKitTest {
protected:
    void SetUp() override
    {
        WindowKitTest::SetUp();
        menu = std::make_unique<TwoRowMenu>(journal);
    }
    void TearDown() override
    {
        menu.reset();
        WindowKitTest::TearDown();
    }
    std::vector<std::string> actions() const { return entriesStartingWith("action"); }

    // Opened at (500, 600) by a pen still pressed (on the desktop, as on the button that opens the
    // menu): the window spans (505, 495)-(705, 595).
    void openWithPressedPen(ZAMVirtualHIDMouse& mouse)
    {
        press(mouse, Point(150, 720));
        ASSERT_EQ(mouse.buttonState() & 1, 1);
        menu->showWindowWithPoint(Point(500, 600), &mouse);
        ASSERT_EQ(menu->window().frame(), Rect(505, 495, 200, 100));
    }

    const Point topRow {600, 570};
    const Point bottomRow {600, 510};
    std::unique_ptr<TwoRowMenu> menu;
};

TEST_F(ZAMMenuWindowTest, ReleaseBeforeHalfASecondChoosesNothingAtHalfASecondTheRowActsOnce)
{
    ZAMVirtualHIDMouse& mouse = pen(0x1000);
    openWithPressedPen(mouse);
    EXPECT_EQ(mouse.trackingTarget(), &menu->window()) << "the pen that opened the menu drags on it";
    drag(mouse, Point(300, 650));
    drag(mouse, topRow);
    EXPECT_TRUE(menu->highlighted(0));
    // Releases reach the menu kDelayedLeftUpInterval (100 ms) after the pen lifts: at 0.49 s.
    advance(390ms);
    release(mouse, topRow);
    EXPECT_TRUE(actions().empty());
    EXPECT_TRUE(menu->window().window().isVisible()) << "the release that opened the menu chooses nothing";
    EXPECT_EQ(mouse.trackingTarget(), nullptr);

    menu->close();
    menu->resetExecFlags();
    openWithPressedPen(mouse);
    drag(mouse, topRow);
    advance(400ms);
    release(mouse, topRow);
    EXPECT_FALSE(menu->window().window().isVisible());
    advance(140ms);
    EXPECT_THAT(actions(), ElementsAre("action top by 4096"));
    advance(1s);
    EXPECT_EQ(actions().size(), 1u);
}

TEST_F(ZAMMenuWindowTest, TwoPensHighlightTwoRowsAndTheOneThatLeavesClearsOnlyItsOwn)
{
    menu->showWindowWithPoint(Point(500, 600), nullptr);
    ZAMVirtualHIDMouse& first = pen(0x1000);
    ZAMVirtualHIDMouse& second = pen(0x2000);
    first.move(display(topRow), 0);
    second.move(display(bottomRow), 0);
    EXPECT_TRUE(menu->highlighted(0));
    EXPECT_TRUE(menu->highlighted(1));
    EXPECT_EQ(menu->selectedMenuItems().size(), 2u);

    second.move(display(Point(1000, 300)), 0);
    EXPECT_TRUE(menu->highlighted(0));
    EXPECT_FALSE(menu->highlighted(1)) << "a pen that leaves for another target is over no row";
    EXPECT_EQ(menu->selectedMenuItems().count(0x2000), 0u);
}

TEST_F(ZAMMenuWindowTest, ReleaseOutsideEveryRowClosesWithoutAChoiceAndRightButtonsDoNothing)
{
    ZAMVirtualHIDMouse& mouse = pen(0x1000);
    menu->showWindowWithPoint(Point(500, 600), nullptr);
    advance(600ms);
    mouse.rightDown(display(topRow), 0);
    mouse.rightUp(display(topRow), 0);
    EXPECT_TRUE(menu->window().window().isVisible());
    EXPECT_TRUE(actions().empty());

    // A gap of 10 points between the rows, at screen y 545 to 555.
    menu->items[0]->setFrame(Rect(0, 60, 200, 40));
    press(mouse, Point(600, 545));
    mouse.leftUp(display(Point(600, 545)), 0);
    advance(1s);
    EXPECT_FALSE(menu->window().window().isVisible());
    EXPECT_TRUE(actions().empty());
    EXPECT_TRUE(menu->selectedMenuItems().empty());
}

} // namespace

TEST_F(ZAMMenuWindowTest, AButtonWhoseClickOpensTheMenuBeforeThePensReleaseTakesItsNextPress)
{
    // The system cursor's press reaches a button both ways while the application is inactive: its virtual mouse
    // presses first and holds the button, the platform's click acts and opens the menu for that still pressed
    // mouse, and the mouse's own release comes after. That release ends the button's hold; the menu stays open
    // (the release that opened it chooses nothing), and the button's next press opens the menu again.
    auto window = shown(Rect(100, 100, 400, 300));
    ZAMButton button;
    button.setFrame(Rect(50, 50, 100, 40));
    window->contentView().addSubview(button);
    ZAMVirtualHIDMouse& cursor = pen(0x1000);
    int openings = 0;
    button.setAction([&](ZAMButton&) {
        ++openings;
        menu->close();
        menu->showWindowWithPoint(Point(500, 600), &cursor);
    });
    mice->mode = 2;
    mice->add(0, ZAMVirtualHIDMouseInterface::kDeviceTypeMouse);
    windowSystem.setActive(false);
    application->sendEvent(platform::Event {});
    const Point onButton(200, 170);

    press(cursor, onButton);
    systemClick(button, QPointF(10, 10));
    ASSERT_EQ(openings, 1);
    release(cursor, onButton);
    EXPECT_TRUE(menu->window().window().isVisible());
    EXPECT_EQ(cursor.trackingTarget(), nullptr) << "the release ends every hold of the pen";

    windowSystem.setActive(true);
    application->sendEvent(platform::Event {});
    advance(600ms);
    click(cursor, onButton);
    EXPECT_EQ(openings, 2) << "the button's next press acts";
    EXPECT_TRUE(menu->window().window().isVisible());
    button.removeFromSuperview();
}
