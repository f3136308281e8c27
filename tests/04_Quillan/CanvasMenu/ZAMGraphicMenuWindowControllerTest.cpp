// The object menu: thickness buttons following the owner's width, enabled states from the
// target's validation, and the release rule choosing a command.

#include "04_Quillan/Window/WindowKitTestSupport.h"

#include "04_Quillan/CanvasMenu/ZAMGraphicMenuWindowController.h"

using namespace windowkit_test;

namespace {

// Logs each action as its name, a space and the tag, for example "delete: 0", and reports it as
// handled.
class RecordingTarget : public ZAMActionTarget {
public:
    bool performAction(std::string_view action, int tag) override
    {
        actions.push_back(std::string(action) + " " + std::to_string(tag));
        return true;
    }
    std::vector<std::string> actions;
};

// Adds validation to the recorder. The menu can therefore be opened with a target that offers it
// or, using the base class, with one that does not.
class ValidatingTarget : public RecordingTarget, public ZAMUserInterfaceValidating {
public:
    bool validateUserInterfaceItem(std::string_view action, int tag) const override
    {
        // Refuses one action whatever its tag, and the stroke width action for a single tag, so
        // the other thickness buttons stay enabled.
        return action != disabledAction && !(action == "changeDiagramStrokeWidth:" && tag == disabledTag);
    }
    std::string disabledAction = "paste:";
    int disabledTag = 5;
};

class GraphicMenuTest : public WindowKitTest {
protected:
    void SetUp() override
    {
        WindowKitTest::SetUp();
        // Has to come before makeGraphic, which looks the class up by name.
        registerBuiltInGraphicClasses();
        menu = std::make_unique<ZAMGraphicMenuWindowController>();
        owner = ZAMGraphicClassRegistry::makeGraphic("ZAMRectanglePath");
        owner->setBounds(Rect(10, 10, 50, 50));
        owner->setSelected(true);
    }
    void TearDown() override
    {
        menu.reset();
        WindowKitTest::TearDown();
    }
    // One state per thickness button in index order, so a test can compare the whole row and
    // notice a second button left on.
    std::vector<int> thicknessStates() const
    {
        std::vector<int> states;
        for (std::size_t index = 0; index < ZAMGraphicMenuWindowController::kThicknessCount; ++index)
            states.push_back(menu->thicknessButton(index).state());
        return states;
    }
    // The screen centre of a command item.
    Point commandPoint(std::size_t index) const
    {
        const Rect onScreen = menu->commandButton(index).convertRectToScreen(menu->commandButton(index).bounds());
        return Point(onScreen.midX(), onScreen.midY());
    }

    std::unique_ptr<ZAMGraphicMenuWindowController> menu;
    std::shared_ptr<ZAMGraphic> owner;
};

TEST_F(GraphicMenuTest, TheWhiteMenuIsFramedAndItsItemsReadTheirTexts)
{
    ZAMRoundedRectView& background = menu->backgroundView();
    // Converted to a fixed format so that pixel colours compare exactly.
    const QImage picture = background.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(picture.isNull());
    const int middle = picture.height() / 2;
    const QColor frame = platform::Color::menuBackgroundFrameColor().toQColor();
    EXPECT_EQ(picture.pixelColor(0, middle).rgb(), frame.rgb());
    EXPECT_EQ(picture.pixelColor(picture.width() - 1, middle).rgb(), frame.rgb());
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, 0).rgb(), frame.rgb());
    // Four pixels in from the left edge is already past the frame.
    EXPECT_EQ(picture.pixelColor(4, middle), QColor(Qt::white));
    // rfind from position 0 returns 0 only if the title begins with "STR_", which would mean a
    // text key is shown instead of its text.
    for (std::size_t index = 0; index < ZAMGraphicMenuWindowController::kCommandCount; ++index)
        EXPECT_NE(menu->commandButton(index).cell().title.rfind("STR_", 0), 0u)
            << menu->commandButton(index).cell().title;
}

TEST_F(GraphicMenuTest, TheThicknessButtonOfTheOwnersWidthIsOn)
{
    ValidatingTarget target;
    ZAMVirtualHIDMouse& mouse = pen(0x1000);
    struct Case {
        double width;
        std::vector<int> states;
    };
    // Width 10 belongs to the third button. Width 12 matches none, so the row must be cleared and
    // not keep the state from the first pass.
    for (const Case& test : {Case {10.0, {0, 0, 1, 0, 0, 0}}, Case {12.0, {0, 0, 0, 0, 0, 0}}}) {
        owner->setStrokeWidth(test.width);
        menu->showWindowWithPoint(Point(500, 600), mouse, target, owner);
        EXPECT_EQ(thicknessStates(), test.states) << test.width;
        EXPECT_EQ(menu->ownerGraphic(), owner.get());
        menu->close();
        // The owner is dropped on closing; ownerGraphic is null between uses of the menu.
        EXPECT_EQ(menu->ownerGraphic(), nullptr);
    }
    // Tag 5 is the one the target refuses, and its neighbour 4 shows that the refusal is per tag.
    EXPECT_FALSE(menu->thicknessButton(5).cell().enabled);
    EXPECT_TRUE(menu->thicknessButton(4).cell().enabled);
}

// A target without the validation interface is not treated as allowing everything. Paste, at index
// 4, keeps the disabled state left by the previous target, so enabled states outlive a close.
TEST_F(GraphicMenuTest, ATargetWithoutValidationLeavesTheEnabledStates)
{
    ValidatingTarget validating;
    ZAMVirtualHIDMouse& mouse = pen(0x1000);
    menu->showWindowWithPoint(Point(500, 600), mouse, validating, owner);
    EXPECT_FALSE(menu->commandButton(4).isEnabled()) << "paste is disabled by the first target";
    menu->close();

    RecordingTarget plain;
    menu->showWindowWithPoint(Point(500, 600), mouse, plain, owner);
    EXPECT_FALSE(menu->commandButton(4).isEnabled());
    EXPECT_TRUE(menu->commandButton(0).isEnabled());
}

TEST_F(GraphicMenuTest, AnEarlyReleaseKeepsTheMenuALaterOneOverDeleteDeletes)
{
    RecordingTarget target;
    ZAMVirtualHIDMouse& mouse = pen(0x1000);
    // The menu opens while the pen is down, so the release that follows belongs to the opening
    // press and must not pick an item.
    press(mouse, Point(500, 600));
    menu->showWindowWithPoint(Point(500, 600), mouse, target, owner);
    release(mouse, Point(500, 600));
    EXPECT_TRUE(menu->window().window().isVisible()) << "the release of the opening press chooses nothing";
    EXPECT_TRUE(target.actions.empty());

    // Moves past the early period in which a release is ignored.
    advance(600ms);
    // Taken after the menu is shown, because the item's screen position depends on where the
    // window was placed.
    const Point deleteItem = commandPoint(12);
    press(mouse, deleteItem);
    release(mouse, deleteItem);
    // The action and the closing are checked after this further step, not straight after the
    // release.
    advance(200ms);
    EXPECT_EQ(target.actions, (std::vector<std::string> {"delete: 0"}));
    EXPECT_FALSE(menu->window().window().isVisible());
}

} // namespace
