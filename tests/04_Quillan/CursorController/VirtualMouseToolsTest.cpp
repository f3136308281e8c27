// The tools a virtual mouse carries: fresh settings, the eraser toggle, setters shared by the
// fingers of a touch unit, saved tools, and the codes and cursor shapes derived from the tool.

#include "VirtualMouseTestSupport.h"

using namespace mouse_test;
using platform::Color;

namespace {

// Fresh pens are expected to be black, so tests that need to see a setter take effect use red or
// blue.
const Color kBlack = Color::colorWithColorType(0);
const Color kRed = Color::colorWithColorType(1);
const Color kBlue = Color::colorWithColorType(2);

} // namespace

TEST_F(VirtualMouseTest, NewMouseCarriesTheFreshTools)
{
    ZAMVirtualHIDMouse& mouse = pen();
    EXPECT_EQ(mouse.penClass(), "ZAMBezierPath");
    EXPECT_EQ(mouse.penSize(), 2.0);
    EXPECT_EQ(mouse.penColor(), kBlack);
    EXPECT_FALSE(mouse.penFillColor());
    EXPECT_EQ(mouse.defaultDiagramPenClass(), "ZAMLinePath");
    EXPECT_EQ(mouse.defaultDiagramPenSize(), 10.0);
    EXPECT_EQ(mouse.defaultHighlightPenSize(), 20.0);
    EXPECT_EQ(mouse.defaultHighlightPenColor(), Color::colorWithColorType(4).colorWithAlphaComponent(0.5));
    // Two eraser widths exist side by side: the saved setting and the width that the next toggle
    // switches to. They start equal at 35 but can drift apart, as the touch unit test below shows.
    EXPECT_EQ(mouse.defaultEraserSize(), 35.0);
    EXPECT_EQ(mouse.prevPenEraserWidth(), 35.0);
    EXPECT_TRUE(mouse.cursorIsHiddenUntilMouseMoved());
    EXPECT_FALSE(mouse.hasPenCursor());
}

// The tool class, colour, size and fill are set away from the fresh values first. A toggle that
// fell back to the fresh tool instead of the remembered one would fail here.
TEST_F(VirtualMouseTest, ToggleEraserTwiceRestoresTheWholeTool)
{
    ZAMVirtualHIDMouse& mouse = pen();
    mouse.setPenClass("ZAMRectanglePath", false);
    mouse.setPenColor(kRed, false);
    mouse.setPenSize(15.0, false);
    mouse.setPenFillColor(kBlue, false);
    mouse.setPenFixedAspect(true, false);

    mouse.toggleEraser();
    EXPECT_EQ(mouse.penClass(), ZAMEraser::className);
    // The pen's 15.0 has to be put aside, because the size now reports the eraser's own width.
    EXPECT_EQ(mouse.penSize(), 35.0);
    EXPECT_EQ(mouse.getCursorShapeType(), ZAMCursorWindow::kShapeEraser);

    mouse.toggleEraser();
    EXPECT_EQ(mouse.penClass(), "ZAMRectanglePath");
    EXPECT_EQ(mouse.penColor(), kRed);
    EXPECT_EQ(mouse.penSize(), 15.0);
    EXPECT_EQ(mouse.penFillColor(), kBlue);
    EXPECT_TRUE(mouse.isPenFixedAspect());
    // The picture name takes the pen colour, red, and not the blue fill. The fill only selects the
    // "fill" variant of the rectangle.
    EXPECT_EQ(mouse.cursorWindow()->imageName(), "Cursor_Diaglam_Rectangle_fill_Red.png");
}

// Pen and eraser each keep their own width. The size goes 2 to 35 on the first toggle, is set to
// 60, returns to 2 on the second toggle, and is 60 again on the third.
TEST_F(VirtualMouseTest, WidthChangedWhileErasingIsTheEraserWidthToReturnTo)
{
    ZAMVirtualHIDMouse& mouse = pen();
    mouse.toggleEraser();
    mouse.setPenSize(60.0, true);
    mouse.toggleEraser();
    EXPECT_EQ(mouse.penSize(), 2.0);
    mouse.setPenClass("ZAMLinePath", false);
    mouse.toggleEraser();
    EXPECT_EQ(mouse.penSize(), 60.0);
    // The tool to return to is recorded at each switch to the eraser. The line tool chosen between
    // the toggles therefore replaces the Bezier pen remembered the first time.
    EXPECT_EQ(mouse.prevPenClass(), "ZAMLinePath");
}

TEST_F(VirtualMouseTest, SettersReachEveryFingerOfATouchUnitButCopyingOnlyTheReceiver)
{
    // The first two ids belong to one touch unit, while 0x4100 belongs to another. The stylus has
    // the id next to the fingers' but a different device type, so closeness of ids alone must not
    // make it a sibling.
    ZAMVirtualHIDMouse& first = pen(0x4000, ZAMVirtualHIDMouseInterface::kDeviceTypeTouch);
    ZAMVirtualHIDMouse& second = pen(0x4001, ZAMVirtualHIDMouseInterface::kDeviceTypeTouch);
    ZAMVirtualHIDMouse& otherUnit = pen(0x4100, ZAMVirtualHIDMouseInterface::kDeviceTypeTouch);
    ZAMVirtualHIDMouse& stylus = pen(0x4002, ZAMVirtualHIDMouseInterface::kDeviceTypePen);
    // The receiver counts among its own siblings: the two are the first and second finger.
    ASSERT_EQ(first.siblingPens().size(), 2u);

    // The calls go to the second finger, so the first one can only have these values if the
    // setters pass them on.
    second.setPenColor(kRed, true);
    second.setPenSize(30.0, true);
    second.setPenClass("ZAMCirclePath", true);
    second.setPenFillColor(kBlue, true);
    second.setPenFixedAspect(true, true);
    second.setExecMagnifier(true);
    for (ZAMVirtualHIDMouse* finger : {&first, &second}) {
        EXPECT_EQ(finger->penColor(), kRed);
        EXPECT_EQ(finger->penSize(), 30.0);
        EXPECT_EQ(finger->penClass(), "ZAMCirclePath");
        EXPECT_EQ(finger->penFillColor(), kBlue);
        EXPECT_TRUE(finger->isPenFixedAspect());
        EXPECT_TRUE(finger->execMagnifier());
    }
    for (ZAMVirtualHIDMouse* other : {&otherUnit, &stylus}) {
        EXPECT_EQ(other->penColor(), kBlack);
        EXPECT_EQ(other->penClass(), "ZAMBezierPath");
        EXPECT_FALSE(other->execMagnifier());
    }

    // Saving is shared as well: the first finger saves the circle tool, and the second finger's
    // diagram default changes with it.
    first.backupDiagramSettings();
    EXPECT_EQ(second.defaultDiagramPenClass(), "ZAMCirclePath");

    // The stylus gets a state in which each remembered value is distinct: blue and 10 for the pen
    // behind the eraser, and 106 for the eraser. A mix-up between the copied fields would show.
    stylus.setPenColor(kBlue, false);
    stylus.setPenSize(10.0, false);
    stylus.toggleEraser();
    stylus.setPenSize(106.0, false);
    // This also makes 106 the stylus's saved eraser width, which is what gives the check for 35 on
    // the first finger its meaning.
    stylus.backupEraserSettings();
    // The copy takes the tool in hand along with the tool behind it, so a toggle on the receiver
    // has the stylus's pen to go back to.
    first.copyCurrentSettingsFromVirtualMouse(stylus);
    EXPECT_EQ(first.penClass(), ZAMEraser::className);
    EXPECT_EQ(first.penSize(), 106.0);
    EXPECT_EQ(first.prevPenColor(), kBlue);
    EXPECT_EQ(first.prevPenWidth(), 10.0);
    EXPECT_EQ(first.prevPenEraserWidth(), 106.0);
    // Its saved eraser width stays its own, and its sibling keeps its tool.
    EXPECT_EQ(first.defaultEraserSize(), 35.0);
    EXPECT_EQ(second.penClass(), "ZAMCirclePath");
    EXPECT_EQ(second.penSize(), 30.0);
}

TEST_F(VirtualMouseTest, SavedToolsComeBack)
{
    ZAMVirtualHIDMouse& mouse = pen();
    mouse.setPenSize(10.0, false);
    mouse.setPenColor(kRed, false);
    // The snapshot is taken while the tool is a red Bezier pen of width 10 without fill. The
    // triangle and the fill set afterwards must not leak into it.
    mouse.backupPenSettings();
    mouse.setPenClass("ZAMTrianglePath", false);
    mouse.setPenFillColor(kBlue, false);
    mouse.setDefaultPenSettings();
    EXPECT_EQ(mouse.penClass(), "ZAMBezierPath");
    EXPECT_EQ(mouse.penSize(), 10.0);
    EXPECT_EQ(mouse.penColor(), kRed);
    // Restoring a pen saved without a fill clears the current fill instead of leaving the blue one
    // in place.
    EXPECT_FALSE(mouse.penFillColor());

    mouse.setDefaultHighlightSettings();
    EXPECT_TRUE(mouse.isHighlighterColor());
    EXPECT_EQ(mouse.penSize(), 20.0);

    // No diagram tool was saved in this test, so the fresh line tool of width 10 comes back. The
    // triangle used earlier was never stored.
    mouse.setDefaultDiagramSettings();
    EXPECT_EQ(mouse.penClass(), "ZAMLinePath");
    EXPECT_EQ(mouse.penSize(), 10.0);
    EXPECT_FALSE(mouse.isHighlighterColor());

    mouse.setDefaultEraserSettings();
    EXPECT_EQ(mouse.penClass(), ZAMEraser::className);
    EXPECT_EQ(mouse.penSize(), 35.0);
    // The tool in use before the eraser is the one to return to.
    EXPECT_EQ(mouse.prevPenClass(), "ZAMLinePath");

    // Only the saved pen colour goes from red back to black. The tool in hand is left alone, so
    // the eraser stays.
    mouse.setDefaultPenColor();
    EXPECT_EQ(mouse.defaultPenColor(), kBlack);
    EXPECT_EQ(mouse.penClass(), ZAMEraser::className);
}

TEST_F(VirtualMouseTest, TouchContactInWhiteboardWindowModeHasNoToolAndShowsTheArrow)
{
    ZAMVirtualHIDMouse& finger = pen(0x5000, ZAMVirtualHIDMouseInterface::kDeviceTypeTouch);
    ZAMVirtualHIDMouse& stylus = pen(0x6000);
    // The mode belongs to the application, not to the mouse, and it is consulted when the mouse is
    // asked. Both the finger's missing tool here and its return in mode 0 happen without any call
    // that changes the mouse.
    application->setCurrentZAMMode(2);
    EXPECT_EQ(finger.penClass(), "");
    // The second getter still gives the stored tool, so the mode masks the tool without erasing
    // it.
    EXPECT_EQ(finger.penClass2(), "ZAMBezierPath");
    EXPECT_EQ(finger.getCursorShapeType(), ZAMCursorWindow::kShapeArrow);
    EXPECT_EQ(stylus.getCursorShapeType(), ZAMCursorWindow::kShapePen);
    finger.cursorUnhide();
    EXPECT_EQ(finger.cursorWindow()->imageName(), "Cursor_Touch.png");
    application->setCurrentZAMMode(0);
    EXPECT_EQ(finger.getCursorShapeType(), ZAMCursorWindow::kShapePen);

    // The reset hands the eraser to a touch device and leaves a mouse that is not one with the
    // tool it had.
    finger.resetTouchDeviceSettings();
    EXPECT_EQ(finger.penClass(), ZAMEraser::className);
    stylus.resetTouchDeviceSettings();
    EXPECT_EQ(stylus.penClass(), "ZAMBezierPath");
}

// One mouse runs through both tables, so each row has to set everything its result depends on.
TEST_F(VirtualMouseTest, WidthLevelsAndShapeToolCodes)
{
    ZAMVirtualHIDMouse& mouse = pen();
    // Widths are matched exactly, and a width without a level of its own gives 6. That holds for
    // 3.0 and even for 2.0 + 1e-12, which a comparison with tolerance would have put at level 1.
    for (const auto& [width, level] :
        std::vector<std::pair<double, int>> {{1.0, 0}, {2.0, 1}, {3.0, 6}, {10.0, 2}, {30.0, 5}, {2.0 + 1e-12, 6}}) {
        mouse.setPenSize(width, false);
        EXPECT_EQ(mouse.penWidthLevel(), level) << width;
    }
    struct Case {
        const char* tool;
        bool filled;
        int diagramType;
        int shape;
    };
    // Fill matters to rectangles and circles but not to lines. Text, links and images share the
    // rectangle's codes, 2 plain and 5 filled, and tools without a shape give 7. The cursor shape
    // is a separate answer: a link has code 5 and still shows the text cursor.
    const Case cases[] = {
        {"ZAMLinePath", false, 0, ZAMCursorWindow::kShapeDiagram},
        {"ZAMLinePath", true, 0, ZAMCursorWindow::kShapeDiagram},
        {"ZAMTrianglePath", false, 1, ZAMCursorWindow::kShapeDiagram},
        {"ZAMRectanglePath", true, 5, ZAMCursorWindow::kShapeDiagram},
        {"ZAMCirclePath", false, 3, ZAMCursorWindow::kShapeDiagram},
        {"ZAMCirclePath", true, 6, ZAMCursorWindow::kShapeDiagram},
        {"ZAMText", false, 2, ZAMCursorWindow::kShapeText},
        {"ZAMLink", true, 5, ZAMCursorWindow::kShapeText},
        {"ZAMImage", false, 2, ZAMCursorWindow::kShapeDiagram},
        {"ZAMBezierPath", false, 7, ZAMCursorWindow::kShapePen},
        {"ZAMPresetPenBezierPath", false, 7, ZAMCursorWindow::kShapePen},
        {"ZAMEraser", false, 7, ZAMCursorWindow::kShapeEraser},
        {"ZAMGrouping", false, 7, ZAMCursorWindow::kShapeArrow},
        {"", false, 7, ZAMCursorWindow::kShapeArrow},
    };
    for (const Case& c : cases) {
        mouse.setPenClass(c.tool, false);
        // Passing no colour is what removes the fill left by the preceding row. The explicit
        // optional gives both branches of the conditional a common type.
        mouse.setPenFillColor(c.filled ? std::optional<Color>(kRed) : std::nullopt, false);
        EXPECT_EQ(mouse.diagramType(), c.diagramType) << c.tool;
        EXPECT_EQ(mouse.getCursorShapeType(), c.shape) << c.tool;
    }
}

TEST_F(VirtualMouseTest, CursorOverATargetFollowsWhatTheTargetAsks)
{
    ZAMVirtualHIDMouse& mouse = pen();
    auto window = shownWindow({"ZAMWindow"}, Rect(100, 100, 300, 300));
    FakeView& button = viewIn(*window, "button");
    button.arrow = true;
    advance(1s);
    // The point lies inside the window, which spans 100 to 400 both ways, so the move itself has
    // to find the button and ask it for its cursor.
    mouse.move(display(Point(200, 200)), 0);
    EXPECT_EQ(mouse.cursorWindow()->cursorShape(), ZAMCursorWindow::kShapeArrow);
    EXPECT_EQ(mouse.cursorWindow()->imageName(), "Cursor_Arrow.png");

    // The magnifier shows where the target allows it.
    button.arrow = false;
    mouse.setExecMagnifier(true);
    mouse.changeToTargetCursor(&button);
    EXPECT_EQ(mouse.getCursorShapeType(), ZAMCursorWindow::kShapeMagnifier);
    // The magnifier stays switched on for this part. Only the target's refusal makes the cursor
    // fall back to the shape of the tool in hand.
    struct Refusing : FakeView {
        using FakeView::FakeView;
        bool canMagnifier(ZAMVirtualHIDMouse&) override { return false; }
    } refusing("refusing", journal, Rect());
    mouse.changeToTargetCursor(&refusing);
    EXPECT_FALSE(mouse.canMagnifier());
    EXPECT_EQ(mouse.getCursorShapeType(), ZAMCursorWindow::kShapePen);
}

TEST_F(VirtualMouseTest, ToolSettersRedrawTheCursorOnlyWhenItChanges)
{
    ZAMVirtualHIDMouse& mouse = pen();
    mouse.setPenSize(10.0, true);
    // The reference is kept across the setters below, so they have to update this same cursor
    // window rather than replace it.
    const ZAMCursorWindow& cursor = *mouse.cursorWindow();
    EXPECT_EQ(cursor.cursorShape(), ZAMCursorWindow::kShapePen);
    EXPECT_EQ(cursor.penSize(), 10.0);
    // Qt gives an image a new cache key whenever its contents change, so an equal key proves that
    // the picture was not drawn again, even with identical pixels.
    const qint64 drawn = cursor.image().bitmap().cacheKey();
    mouse.setPenSize(10.0, true);
    EXPECT_EQ(cursor.image().bitmap().cacheKey(), drawn);
    mouse.setPenColor(kRed, true);
    EXPECT_NE(cursor.image().bitmap().cacheKey(), drawn);
    EXPECT_EQ(cursor.penColor(), kRed);
}
