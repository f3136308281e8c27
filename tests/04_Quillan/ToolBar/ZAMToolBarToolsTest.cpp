// The drawing tools: the pen that pressed a button gets the tool (its touch siblings with it), the
// bar shows the last operating pen's family and palette, the usage counters, the guarded tables.

#include "04_Quillan/ToolBar/ToolBarTestSupport.h"
#include "04_Quillan/ToolBar/ZAMToolColorNames.h"

namespace toolbar_test {
namespace {

using platform::Color;

// A sub-panel window that records its showing.
class FakePanel : public ZAMToolBarSubPanel {
public:
    // The panel gets a window from the platform's window system, so the tests can read the
    // visibility and the origin that the controller really produced.
    explicit FakePanel(Rect frame)
        : m_window(platform::WindowSystem::shared().createWindow(platform::WindowDescription::make({"Panel"}, frame)))
    {
    }
    std::shared_ptr<platform::Window> window() const override { return m_window; }
    bool isVisible() const override { return m_window->isVisible(); }
    void showWindow() override
    {
        // Counts the calls, so a test can tell a panel that was closed from one that was shown a
        // second time.
        ++shows;
        m_window->orderFront();
    }
    // Hides the window but keeps it, so that its state can still be examined after closing.
    void close() override { m_window->orderOut(); }
    void updatePanelSize(std::int32_t) override {}
    int shows = 0;

private:
    std::shared_ptr<platform::Window> m_window;
};

// Gives the controller fake panels and remembers them, so that the tests can look at what the
// controller owns.
class PanelServices : public FakeToolBarServices {
public:
    using FakeToolBarServices::FakeToolBarServices;
    std::unique_ptr<ZAMToolBarSubPanel> makePenSettingsPanel(ZAMToolBarWindowController&) override
    {
        auto made = std::make_unique<FakePanel>(Rect(0, 0, 300, 200));
        // A plain pointer beside the unique_ptr that is handed over. It is null until the
        // controller asks for the panel, and valid for as long as the controller keeps it.
        penSettings = made.get();
        return made;
    }
    std::unique_ptr<ZAMToolBarSubPanel> makeEraserPanel(ZAMToolBarWindowController&) override
    {
        auto made = std::make_unique<FakePanel>(Rect(0, 0, 200, 100));
        eraser = made.get();
        return made;
    }
    FakePanel* penSettings = nullptr;
    FakePanel* eraser = nullptr;
};

class ToolBarToolsTest : public ToolBarTest {
protected:
    void SetUp() override
    {
        ToolBarTest::SetUp();
        // These services replace the ones from the base fixture, so they need the cursor set
        // again, and the exchange must come before makeBar() for the bar to work with them. Both
        // names refer to one object; panels merely gives access to the fake panels.
        panels = std::make_shared<PanelServices>(journal);
        panels->systemCursor = cursor;
        services = panels;
        services->mode = 1;
        penA = &pen(0x1000);
        penB = &pen(0x2000);
        services->actingPen = penA;
        makeBar();
        bar->windowObject().setFrameOrigin(Point(500, 10));
        // The whiteboard look and layout are applied directly, without going through a mode
        // switch.
        bar->setWhiteboardModeAppearance();
        bar->whiteboardModeButtonsPosition();
    }
    // A control carrying the tag, as the panels' controls do.
    ZAMButton& tagged(long tag)
    {
        // The vector holds pointers, so a returned reference stays valid when later controls make
        // the vector grow.
        auto& made = *controls.emplace_back(std::make_unique<ZAMButton>());
        made.cell().tag = tag;
        return made;
    }
    // The pen's tool shown on the bar.
    void show(ZAMVirtualHIDMouse& pen)
    {
        // The bar shows the tool of the last operating user, so lastUser has to be set before the
        // refresh.
        services->lastUser = &pen;
        bar->updatePenSettingsButton();
    }
    std::vector<int> colourStates() const
    {
        std::vector<int> states;
        // Relies on the six colour buttons being consecutive in Control; the result is in palette
        // order.
        for (int index = kColorButton1; index <= kColorButton6; ++index)
            states.push_back(control(static_cast<Control>(index)).state());
        return states;
    }
    std::shared_ptr<PanelServices> panels;
    ZAMVirtualHIDMouse* penA = nullptr;
    ZAMVirtualHIDMouse* penB = nullptr;
    std::vector<std::unique_ptr<ZAMButton>> controls;
};

// Three devices are kept apart: pen B, whose highlighter the bar shows, the finger that presses,
// and pen A, which takes no part. The colour comes from the palette on the bar but goes to the
// finger and the other touch device.
TEST_F(ToolBarToolsTest, AColourPressedByAPenChangesThatPenAndItsTouchSiblingsOnly)
{
    ZAMVirtualHIDMouse& finger = pen(0x3001, ZAMVirtualHIDMouseInterface::kDeviceTypeTouch);
    ZAMVirtualHIDMouse& otherFinger = pen(0x3002, ZAMVirtualHIDMouseInterface::kDeviceTypeTouch);
    penB->setDefaultHighlightSettings();
    const Color colourOfB = penB->penColor();
    const Color colourOfA = penA->penColor();
    show(*penB);
    // The tag of this button holds the family in the tens and the choice within it in the units: 4
    // is a pen width, 1x a highlighter and 25 the shape with code 5.
    ASSERT_EQ(control(kDrawingToolsButton).cell().tag / 10, 1);
    services->actingPen = &finger;

    bar->colorButton(&control(kColorButton2));

    const Color green = Color::highlighterColorWithColorType(1);
    EXPECT_EQ(finger.penColor(), green);
    EXPECT_EQ(otherFinger.penColor(), green);
    EXPECT_TRUE(finger.isHighlighterColor());
    EXPECT_EQ(penB->penColor(), colourOfB);
    EXPECT_EQ(penA->penColor(), colourOfA);
    EXPECT_EQ(services->lastUser, &finger);
    EXPECT_EQ(control(kDrawingToolsButton).cell().tag / 10, 1);
    EXPECT_EQ(colourStates(), (std::vector<int> {0, 1, 0, 0, 0, 0}));
    // The counter names the family and then the colour index: 28 for pens, 29 for highlighters and
    // 30 for shapes. The second button has index 1, hence "29:1".
    EXPECT_EQ(services->usage, std::vector<std::string> {"29:1"});
    EXPECT_EQ(services->nameOf(control(kDrawingToolsButton).cell().image), "ToolBar_Highlighter_Green_Normal_L.png");
    EXPECT_EQ(services->nameOf(control(kColorButton1).cell().image), "ToolBar_Color_Yellow_Normal_L.png");
    EXPECT_EQ(services->nameOf(control(kColorButton1).cell().alternateImage), "ToolBar_Color_Yellow_Selected_L.png");
    EXPECT_EQ(control(kColorButton3).tooltipStringForVM(), "L:STR_TOOLTIP_COLOR_AQUA");
}

// Uses the program's own services in place of the fake ones, so the pictures examined are those
// the application loads. It covers six colours in two families and two sizes.
TEST(ToolBarPicturesTest, TheColourButtonsAndPensShowTheInkTheyGive)
{
    const ZAMToolBarServices program;
    // Components from 0 to 1 become whole steps of 255 by rounding, because the pixels are
    // compared exactly, without a tolerance.
    const auto rgb = [](const Color& colour) {
        return QColor(qRound(colour.redComponent() * 255), qRound(colour.greenComponent() * 255),
            qRound(colour.blueComponent() * 255));
    };
    // The ink is opaque, so a half-transparent edge pixel does not count as a match; one fully
    // covered pixel is enough.
    const auto shows = [](const QImage& picture, const QColor& ink) {
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.pixelColor(x, y) == ink)
                    return true;
        return false;
    };
    for (long index = 0; index < 6; ++index)
        for (const bool highlighter : {false, true}) {
            const std::string name = (highlighter ? kHighlighterColorNames : kPenColorNames)[index];
            SCOPED_TRACE(name);
            const QColor ink =
                rgb(highlighter ? Color::highlighterColorWithColorType(index) : Color::colorWithColorType(index));
            for (const char* size : {"L", "S"}) {
                const auto swatch = program.imageNamed("ToolBar_Color_" + name + "_Normal_" + size + ".png");
                ASSERT_TRUE(swatch);
                const QImage& bitmap = swatch->bitmap();
                // A swatch must have the ink right at its centre. A tool picture has the ink
                // somewhere in the drawing, so it is searched as a whole below.
                EXPECT_EQ(bitmap.pixelColor(bitmap.width() / 2, bitmap.height() / 2), ink) << size;
                const auto tool =
                    program.imageNamed(std::string(highlighter ? "ToolBar_Highlighter_" : "ToolBar_Pen_") + name +
                        "_Normal_" + size + ".png");
                ASSERT_TRUE(tool);
                EXPECT_TRUE(shows(tool->bitmap().convertToFormat(QImage::Format_ARGB32), ink)) << size;
            }
        }
}

// The same button gives yellow or black depending on the family shown, and is counted under that
// family.
TEST_F(ToolBarToolsTest, TheFirstColourFollowsTheFamilyShown)
{
    const struct {
        const char* family;
        std::function<void(ZAMVirtualHIDMouse&)> load;
        Color colour;
        const char* usage;
        const char* toolPicture;
    } cases[] = {
        {"highlighter", [](ZAMVirtualHIDMouse& pen) { pen.setDefaultHighlightSettings(); },
            Color::highlighterColorWithColorType(0), "29:0", "ToolBar_Highlighter_Yellow_Normal_L.png"},
        {"pen", [](ZAMVirtualHIDMouse& pen) { pen.setDefaultPenSettings(); }, Color::colorWithColorType(0), "28:0",
            "ToolBar_Pen_Black_Normal_L.png"},
        {"shape", [](ZAMVirtualHIDMouse& pen) { pen.setDefaultDiagramSettings(); }, Color::colorWithColorType(0),
            "30:0", "ToolBar_Diagram_Line_Normal_L.png"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.family);
        services->usage.clear();
        test.load(*penA);
        // Another colour of the same family.
        penA->setPenColor(
            penA->isHighlighterColor() ? Color::highlighterColorWithColorType(2) : Color::colorWithColorType(2), false);
        // Must follow the change of colour: the bar then shows the family of this pen, and the
        // first button has a real change to make.
        show(*penA);
        bar->colorButton(&control(kColorButton1));
        EXPECT_EQ(penA->penColor(), test.colour);
        EXPECT_EQ(services->usage, std::vector<std::string> {test.usage});
        EXPECT_EQ(services->nameOf(control(kDrawingToolsButton).cell().image), test.toolPicture);
        EXPECT_EQ(colourStates(), (std::vector<int> {1, 0, 0, 0, 0, 0}));
    }
}

// Codes 5 and 2 share the class ZAMRectanglePath and differ in the fill alone. The button's tag is
// 20 plus the code, giving 25 and 22.
TEST_F(ToolBarToolsTest, ShapeCodesChooseClassAndFill)
{
    penA->setPenColor(Color::colorWithColorType(1), false);
    bar->diagramButtonControls(&tagged(5));
    EXPECT_EQ(penA->penClass(), "ZAMRectanglePath");
    ASSERT_TRUE(penA->penFillColor());
    EXPECT_EQ(*penA->penFillColor(), penA->penColor());
    EXPECT_EQ(control(kDrawingToolsButton).cell().tag, 25);
    EXPECT_EQ(
        services->nameOf(control(kDrawingToolsButton).cell().image), "ToolBar_Diagram_Rectangle_fill_Normal_L.png");
    // A colour keeps the fill with the stroke.
    bar->diagramColorButtonControls(&tagged(2));
    EXPECT_EQ(penA->penColor(), Color::colorWithColorType(2));
    EXPECT_EQ(*penA->penFillColor(), Color::colorWithColorType(2));

    // Going from the filled rectangle to the outlined one must remove the fill left by the earlier
    // choice, although the class stays the same.
    bar->diagramButtonControls(&tagged(2));
    EXPECT_EQ(penA->penClass(), "ZAMRectanglePath");
    EXPECT_FALSE(penA->penFillColor());
    EXPECT_EQ(control(kDrawingToolsButton).cell().tag, 22);
}

TEST_F(ToolBarToolsTest, OutOfRangeWidthTagsChangeNoToolButStillRecordThePen)
{
    penA->setDefaultPenSettings();
    const double width = penA->penSize();
    // Another user is put in first, so that the check below can see the pen being recorded even
    // though its tool does not change.
    services->lastUser = cursor;
    bar->eraserButtonControls(&tagged(3));
    EXPECT_EQ(penA->penClass(), "ZAMBezierPath");
    EXPECT_EQ(penA->penSize(), width);
    EXPECT_EQ(services->lastUser, penA);

    services->lastUser = cursor;
    bar->penWidthButtonControls(&tagged(6));
    EXPECT_EQ(penA->penSize(), width);
    EXPECT_EQ(services->lastUser, penA);

    bar->eraserButtonControls(&tagged(1));
    EXPECT_EQ(penA->penClass(), "ZAMEraser");
    EXPECT_EQ(penA->penSize(), 60.0);
    EXPECT_EQ(control(kEraserButton).state(), 1);
    EXPECT_EQ(colourStates(), (std::vector<int> {0, 0, 0, 0, 0, 0}));
    // The drawing-tools button keeps showing the last drawing tool.
    EXPECT_EQ(services->nameOf(control(kDrawingToolsButton).cell().image), "ToolBar_Pen_Black_Normal_L.png");

    // Choosing a width also leaves the eraser: the class returns to ZAMBezierPath, and width code
    // 4 gives 20 points and the tag 4.
    bar->penWidthButtonControls(&tagged(4));
    EXPECT_EQ(penA->penClass(), "ZAMBezierPath");
    EXPECT_EQ(penA->penSize(), 20.0);
    EXPECT_EQ(control(kDrawingToolsButton).cell().tag, 4);
}

TEST_F(ToolBarToolsTest, AColourOutsideThePalettesTurnsEveryColourButtonOff)
{
    penA->setDefaultPenSettings();
    show(*penA);
    EXPECT_EQ(colourStates(), (std::vector<int> {1, 0, 0, 0, 0, 0}));
    // This colour matches no entry of the palette, so the button that was on a moment ago has to
    // go off without another taking its place.
    penA->setPenColor(Color::colorWithCalibratedRed(0.3, 0.4, 0.5, 1.0), false);
    show(*penA);
    EXPECT_EQ(colourStates(), (std::vector<int> {0, 0, 0, 0, 0, 0}));
}

TEST_F(ToolBarToolsTest, TextAndSelectionButtons)
{
    bar->textButton(&control(kTextButton));
    EXPECT_EQ(penA->penClass(), "ZAMText");
    EXPECT_EQ(control(kTextButton).state(), 1);
    EXPECT_EQ(services->usage, std::vector<std::string> {"27"});
    bar->selectionButton(&control(kSelectionButton));
    // Selection is expressed by an empty class name, since the pen then draws nothing.
    EXPECT_EQ(penA->penClass(), "");
    EXPECT_EQ(control(kSelectionButton).state(), 1);
    EXPECT_EQ(control(kTextButton).state(), 0);
}

TEST_F(ToolBarToolsTest, DrawingToolsButtonOpensThePenSettingsBesideItAndASecondPressClosesThem)
{
    ZAMButton& drawingTools = control(kDrawingToolsButton);
    // The handler is called directly, so no click toggles the button. The test sets the state a
    // click would leave: 1 for the press that opens, 0 for the one that closes.
    drawingTools.setState(1);
    bar->drawingToolsButton(&drawingTools);
    ASSERT_TRUE(panels->penSettings->isVisible());
    // Horizontal standard bar: the anchor moves left by 11; the panel opens above the button.
    const Rect button = bar->screenFrameOfControl(kDrawingToolsButton);
    EXPECT_EQ(panels->penSettings->window()->frame().origin, Point(button.minX() - 11, button.maxY()));

    // A colour chosen while the panel is open must survive the closing press, which the last check
    // confirms.
    penA->setPenColor(Color::colorWithColorType(3), false);
    drawingTools.setState(0);
    bar->drawingToolsButton(&drawingTools);
    EXPECT_FALSE(panels->penSettings->isVisible());
    EXPECT_EQ(panels->penSettings->shows, 1);
    EXPECT_EQ(penA->penColor(), Color::colorWithColorType(3));
}

TEST_F(ToolBarToolsTest, EraserButtonOpensItsPanelAndAPressWhileShownClosesIt)
{
    bar->eraserButton(&control(kEraserButton));
    EXPECT_TRUE(panels->eraser->isVisible());
    // Unlike the drawing-tools test, the state is not touched between the presses; the second one
    // closes the panel because it is visible.
    bar->eraserButton(&control(kEraserButton));
    EXPECT_FALSE(panels->eraser->isVisible());
    EXPECT_EQ(panels->eraser->shows, 1);
    // Counted also without a pen.
    services->actingPen = nullptr;
    bar->eraserButton(&control(kEraserButton));
    EXPECT_EQ(services->usage, (std::vector<std::string> {"26", "26", "26"}));
}

TEST(ToolBarShapes, ClassesAndNamesOfTheShapeCodes)
{
    EXPECT_EQ(ZAMToolBarWindowController::diagramClassWithIndex(0), "ZAMLinePath");
    EXPECT_EQ(ZAMToolBarWindowController::diagramClassWithIndex(4), "ZAMTrianglePath");
    EXPECT_EQ(ZAMToolBarWindowController::diagramClassWithIndex(6), "ZAMCirclePath");
    // Code 7 lies past the last shape. The class lookup reports that with an empty optional, while
    // getDiagramString falls back to "Line", as code 9 shows below.
    EXPECT_EQ(ZAMToolBarWindowController::diagramClassWithIndex(7), std::nullopt);
    EXPECT_EQ(ZAMToolBarWindowController::getDiagramString(5), "Rectangle_fill");
    EXPECT_EQ(ZAMToolBarWindowController::getDiagramString(0), "Line");
    EXPECT_EQ(ZAMToolBarWindowController::getDiagramString(9), "Line");
}

} // namespace
} // namespace toolbar_test
