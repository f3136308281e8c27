// The bar's button sets: window sizes, frames, visible sets, pictures and tool tips for every mode,
// size, direction and width class; the width classes of whiteboard windows; the picture views.

#include "04_Quillan/ToolBar/ToolBarTestSupport.h"

#include "04_Quillan/ToolBar/ZAMModeBackgroundView.h"

namespace toolbar_test {
namespace {

// One row of the table: the first fields set up the bar, the others are what it must then show.
// Rectangles count from the bar's bottom left corner, so in a vertical bar the exit button near
// the top has a high y, such as 553 in a bar 610 high.
struct FormCase {
    const char* name;
    std::int32_t mode;
    // 0 is the whole set, 1 and 2 are shorter sets for smaller whiteboard windows. The annotation
    // and mouse rows have 0.
    std::int32_t widthClass;
    // True goes with the pictures ending in L, false with those ending in S.
    bool standard;
    bool vertical;
    Size window;
    Rect modeButton;
    // May hold half points: in the shorter vertical sets the button is centred on a bar of odd
    // width, (85 - 32) / 2 = 26.5 and (107 - 40) / 2 = 33.5.
    Rect toolbox;
    Rect exit;
    Rect bottomDrag;
    const char* modePicture;
    const char* background;
    const char* toolboxPicture;
};

// From the bar's tables; whiteboard class 0 of mode 1, classes 1 and 2 of mode 2 (window).
const FormCase kForms[] = {
    {"AnnotationStdH", 0, 0, true, false, {992, 50}, {31, 0, 80, 50}, {218, 5, 40, 40}, {921, 19, 40, 26},
        {976, 5, 7, 40}, "ToolBar_Mode_Annotation_H_Normal_L.png", "ToolBar_BG_Annotation_H_L.png",
        "ToolBar_Toolbox1_Normal_L.png"},
    {"AnnotationSmallH", 0, 0, false, false, {793, 40}, {25, 0, 64, 40}, {174, 4, 32, 32}, {735, 16, 32, 20},
        {780, 4, 6, 32}, "ToolBar_Mode_Annotation_H_Normal_S.png", "ToolBar_BG_Annotation_H_S.png",
        "ToolBar_Toolbox1_Normal_S.png"},
    {"AnnotationStdV", 0, 0, true, true, {107, 610}, {0, 503, 107, 50}, {9, 405, 40, 40}, {58, 553, 40, 26},
        {9, 9, 89, 7}, "ToolBar_Mode_Annotation_V_Normal_L.png", "ToolBar_BG_Annotation_V_L.png",
        "ToolBar_Toolbox1_Normal_L.png"},
    {"AnnotationSmallV", 0, 0, false, true, {85, 486}, {0, 401, 85, 40}, {7, 323, 32, 32}, {47, 441, 32, 20},
        {7, 7, 71, 6}, "ToolBar_Mode_Annotation_V_Normal_S.png", "ToolBar_BG_Annotation_V_S.png",
        "ToolBar_Toolbox1_Normal_S.png"},
    {"Whiteboard0StdH", 1, 0, true, false, {894, 50}, {31, 0, 80, 50}, {218, 5, 40, 40}, {823, 19, 40, 26},
        {878, 5, 7, 40}, "ToolBar_Mode_Whiteboard_H_Normal_L.png", "ToolBar_BG_Whiteboard_H_L_L.png",
        "ToolBar_Toolbox1_Normal_L.png"},
    {"Whiteboard0SmallV", 1, 0, false, true, {85, 440}, {0, 355, 85, 40}, {7, 277, 32, 32}, {47, 395, 32, 20},
        {7, 6, 71, 6}, "ToolBar_Mode_Whiteboard_V_Normal_S.png", "ToolBar_BG_Whiteboard_V_L_S.png",
        "ToolBar_Toolbox1_Normal_S.png"},
    {"Whiteboard1StdH", 2, 1, true, false, {796, 50}, {31, 0, 80, 50}, {120, 5, 40, 40}, {725, 19, 40, 26},
        {780, 5, 7, 40}, "ToolBar_Mode_Whiteboard_H_Normal_L.png", "ToolBar_BG_Whiteboard_H_M_L.png",
        "ToolBar_Toolbox2_Normal_L.png"},
    {"Whiteboard1SmallV", 2, 1, false, true, {85, 401}, {0, 316, 85, 40}, {26.5, 277, 32, 32}, {47, 356, 32, 20},
        {7, 6, 71, 6}, "ToolBar_Mode_Whiteboard_V_Normal_S.png", "ToolBar_BG_Whiteboard_V_M_S.png",
        "ToolBar_Toolbox2_Normal_S.png"},
    {"Whiteboard2SmallH", 2, 2, false, false, {509, 40}, {25, 0, 64, 40}, {96, 4, 32, 32}, {451, 16, 32, 20},
        {495, 4, 6, 32}, "ToolBar_Mode_Whiteboard_H_Normal_S.png", "ToolBar_BG_Whiteboard_H_S_S.png",
        "ToolBar_Toolbox2_Normal_S.png"},
    {"Whiteboard2StdV", 2, 2, true, true, {107, 423}, {0, 316, 107, 50}, {33.5, 267, 40, 40}, {58, 366, 40, 26},
        {9, 9, 89, 7}, "ToolBar_Mode_Whiteboard_V_Normal_L.png", "ToolBar_BG_Whiteboard_V_S_L.png",
        "ToolBar_Toolbox2_Normal_L.png"},
    {"MouseStdH", 3, 0, true, false, {289, 50}, {31, 0, 80, 50}, {169, 5, 40, 40}, {218, 19, 40, 26}, {273, 5, 7, 40},
        "ToolBar_Mode_Mouse_H_Normal_L.png", "ToolBar_BG_Mouse_H_L.png", "ToolBar_Toolbox1_Normal_L.png"},
    {"MouseSmallV", 3, 0, false, true, {85, 149}, {0, 64, 85, 40}, {47, 25, 32, 32}, {47, 104, 32, 20}, {7, 7, 71, 6},
        "ToolBar_Mode_Mouse_V_Normal_S.png", "ToolBar_BG_Mouse_V_S.png", "ToolBar_Toolbox1_Normal_S.png"},
};

// A whiteboard window whose frame gives the width class for every size and direction.
Rect windowOfClass(std::int32_t widthClass)
{
    // Both sides have to fall into the class, because the direction decides which one counts. For
    // class 1, the width 850 lies below the 895 and 915 at which class 0 starts for the two sizes,
    // and the height 560 leaves 522 after the 38 for title and margin, between 504 and 552.
    return widthClass == 0 ? Rect(0, 0, 1000, 1000) : widthClass == 1 ? Rect(0, 0, 850, 560) : Rect(0, 0, 500, 500);
}

class ToolBarFormTest : public ToolBarTest, public ::testing::WithParamInterface<FormCase> {
protected:
    // The bar laid out for the case's mode, as the mode switches lay it out.
    void layOut(const FormCase& form)
    {
        // The services are filled before makeBar, so the bar is already built with the size,
        // direction and mode of the row.
        services->size = form.standard ? 1 : 0;
        services->direction = form.vertical ? 1 : 0;
        services->mode = form.mode;
        // Mode 2 is the whiteboard in a window, which wbMode 1 stands for. With wbMode 0 the class
        // would be 0 whatever the window's size, and the rows for classes 1 and 2 could not be
        // reached.
        services->wbMode = form.mode == 2 ? 1 : 0;
        services->whiteboardWindow = windowOfClass(form.widthClass);
        makeBar();
        if (form.mode == 0) {
            bar->setAnnotationModeAppearance();
            bar->annotationModeButtonsPosition();
        } else if (form.mode == 3) {
            bar->setMouseModeAppearance();
            bar->mouseModeButtonsPosition();
        } else {
            // The class picks the button set, so it is worked out before the appearance shows the
            // buttons and the last call places them.
            bar->updateWhiteboardModeToolbarType();
            bar->setWhiteboardModeAppearance();
            bar->whiteboardModeButtonsPosition();
        }
    }
};

TEST_P(ToolBarFormTest, WindowFramesPicturesAndToolTipsFollowTheTables)
{
    const FormCase& form = GetParam();
    layOut(form);
    // In the annotation and mouse rows layOut does not update the class, so it must still be 0.
    EXPECT_EQ(bar->whiteboardToolBarSizeType(), form.widthClass);
    EXPECT_EQ(bar->windowObject().frame().size, form.window);
    EXPECT_EQ(control(kModeButton).frame(), form.modeButton);
    // The table's half points; the widget stands on whole pixels beside them.
    EXPECT_EQ(
        controlFrame(Form {buttonSetForMode(form.mode, form.widthClass), form.standard, form.vertical}, kToolboxButton),
        form.toolbox);
    // Half a point of play lets 26.5 land on 26 or on 27. The y values have no halves and are
    // compared exactly.
    EXPECT_NEAR(control(kToolboxButton).frame().minX(), form.toolbox.minX(), 0.5);
    EXPECT_EQ(control(kToolboxButton).frame().minY(), form.toolbox.minY());
    EXPECT_EQ(control(kExitButton).frame(), form.exit);
    EXPECT_EQ(bar->view(kBottomDragArea)->frame(), form.bottomDrag);
    EXPECT_EQ(services->nameOf(control(kModeButton).cell().image), form.modePicture);
    EXPECT_EQ(services->nameOf(bar->backgroundView().image()), form.background);
    EXPECT_EQ(services->nameOf(control(kToolboxButton).cell().image), form.toolboxPicture);
    // These names follow a pattern, so the expected pictures of the drag area, undo and clear are
    // put together from the row's flags and need no columns of their own.
    const std::string size = form.standard ? "L" : "S";
    const std::string direction = form.vertical ? "V" : "H";
    EXPECT_EQ(
        services->nameOf(bar->view(kTopDragArea)->image()), "ToolBar_DragArea_" + direction + "_" + size + ".png");
    EXPECT_EQ(services->nameOf(control(kUndoButton).cell().disableImage), "ToolBar_Undo_Disable_" + size + ".png");
    EXPECT_EQ(
        services->nameOf(control(kDeleteButton).cell().alternateImage), "ToolBar_ClearAll_Press_" + size + ".png");
    EXPECT_EQ(control(kDeleteButton).tooltipStringForVM(), "L:STR_TOOLTIP_CLEAR_SCREEN");
    EXPECT_EQ(control(kToolboxButton).tooltipStringForVM(), "L:STR_MENU_TOOL");
    EXPECT_EQ(control(kEditToolsButton).tooltipStringForVM(), "L:STR_MENU_EDIT");
}

// Every shown control lies inside the bar and none covers another: a wrong table entry shows.
TEST_P(ToolBarFormTest, ShownControlsFitTheBarWithoutOverlapping)
{
    const FormCase& form = GetParam();
    layOut(form);
    std::vector<std::pair<Control, Rect>> placed;
    for (const Control shownControl : shownButtons())
        placed.emplace_back(shownControl, control(shownControl).frame());
    // The drag areas are views and not buttons, so they are added by hand to take part in the
    // check.
    placed.emplace_back(kTopDragArea, bar->view(kTopDragArea)->frame());
    placed.emplace_back(kBottomDragArea, bar->view(kBottomDragArea)->frame());
    // The frames of the controls count from the bar's own corner, so the rectangle starts at zero
    // and not at the bar's place on the screen.
    const Rect window(Point(), bar->windowObject().frame().size);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        EXPECT_TRUE(window.containsRect(placed[i].second)) << "control " << placed[i].first;
        // Starting at i + 1 compares each pair once and leaves out a control with itself, which
        // would overlap.
        for (std::size_t j = i + 1; j < placed.size(); ++j)
            EXPECT_FALSE(placed[i].second.intersectsRect(placed[j].second))
                << "controls " << placed[i].first << " and " << placed[j].first;
    }
}

// The row's name becomes the end of the test's name, so a failure tells its form at once.
// GoogleTest needs these names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Forms, ToolBarFormTest, ::testing::ValuesIn(kForms),
    [](const ::testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

TEST_F(ToolBarTest, EachSetShowsItsButtons)
{
    const std::vector<Control> colours {
        kColorButton1, kColorButton2, kColorButton3, kColorButton4, kColorButton5, kColorButton6};
    // Takes the list by value, adds the six colours and sorts the result, so the rows below may
    // name their controls in whatever order they like.
    const auto with = [&](std::vector<Control> controls) {
        controls.insert(controls.end(), colours.begin(), colours.end());
        return sorted(controls);
    };
    // Annotation has the page buttons that the whiteboard sets lack. From class 0 to class 1 save
    // and capture go, and in class 2 kEditToolsButton takes the place of text, selection, redo,
    // undo and delete. The mouse set has no colours.
    const struct {
        std::int32_t mode;
        std::int32_t widthClass;
        std::vector<Control> expected;
    } cases[] = {
        {0, 0,
            with({kExitButton, kModeButton, kSaveButton, kToolboxButton, kCaptureButton, kPageUpButton, kPageDownButton,
                kDrawingToolsButton, kEraserButton, kTextButton, kSelectionButton, kRedoButton, kUndoButton,
                kDeleteButton})},
        {1, 0,
            with({kDrawingToolsButton, kEraserButton, kToolboxButton, kExitButton, kModeButton, kTextButton,
                kSelectionButton, kRedoButton, kUndoButton, kDeleteButton, kSaveButton, kCaptureButton})},
        {2, 1,
            with({kDrawingToolsButton, kEraserButton, kToolboxButton, kExitButton, kModeButton, kTextButton,
                kSelectionButton, kRedoButton, kUndoButton, kDeleteButton})},
        {2, 2, with({kDrawingToolsButton, kEraserButton, kToolboxButton, kExitButton, kModeButton, kEditToolsButton})},
        {3, 0, sorted({kCaptureButton, kToolboxButton, kModeButton, kExitButton})},
    };
    // One bar runs through all the sets in turn, so a button left over from the set before would
    // show up in the comparison.
    makeBar();
    for (const auto& set : cases) {
        services->mode = set.mode;
        services->wbMode = set.mode == 2 ? 1 : 0;
        services->whiteboardWindow = windowOfClass(set.widthClass);
        bar->updateWhiteboardModeToolbarType();
        if (set.mode == 0)
            bar->setAnnotationModeAppearance();
        else if (set.mode == 3)
            bar->setMouseModeAppearance();
        else
            bar->setWhiteboardModeAppearance();
        EXPECT_EQ(shownButtons(), set.expected) << "mode " << set.mode << " class " << set.widthClass;
    }
}

TEST(ToolBarWidthClass, FollowsTheWhiteboardWindowsSize)
{
    // The rows stand on either side of the limits. For the horizontal standard bar a width from
    // 895 gives class 0, 807 to 894 gives class 1 and 806 or less gives class 2. The small bar has
    // limits of its own, with class 0 starting at 915. Without a window frame the class is 2.
    const struct {
        bool vertical;
        bool standard;
        std::optional<Rect> frame;
        std::int32_t expected;
    } cases[] = {
        {false, true, Rect(0, 0, 894, 600), 1},
        {false, true, Rect(0, 0, 895, 600), 0},
        {false, false, Rect(0, 0, 914, 600), 1},
        {false, false, Rect(0, 0, 915, 600), 0},
        {false, true, Rect(0, 0, 806, 600), 2},
        {false, true, Rect(0, 0, 807, 600), 1},
        {false, false, Rect(0, 0, 837, 600), 2},
        // Vertical: usable height = height - title (22) - 16, truncated.
        {true, true, Rect(0, 0, 800, 553 + 38), 0},
        {true, false, Rect(0, 0, 800, 552.9 + 38), 1},
        {true, true, Rect(0, 0, 800, 504 + 38), 1},
        {true, true, Rect(0, 0, 800, 503 + 38), 2},
        {false, true, std::nullopt, 2},
        {true, true, std::nullopt, 2},
    };
    // The vertical row with 552.9 left over shows the truncation: 552 is below the 553 that class
    // 0 needs, whereas rounding up would reach it. For a row without a frame the message prints -1
    // as the height.
    for (const auto& test : cases)
        EXPECT_EQ(whiteboardWidthClass(1, test.vertical, test.standard, test.frame, 22), test.expected)
            << (test.vertical ? "vertical " : "horizontal ") << (test.frame ? test.frame->size.height : -1);
    // The full-screen whiteboard always shows the whole set.
    EXPECT_EQ(whiteboardWidthClass(0, false, true, Rect(0, 0, 100, 100), 22), 0);
}

TEST_F(ToolBarTest, EnablingAfterADialogFollowsUndoRedoAndPageCount)
{
    makeBar();
    bar->disableControls();
    EXPECT_FALSE(control(kExitButton).isEnabled());
    // The state changes while the controls are off, so enableControls has to ask the services
    // anew. Switching everything on, or bringing back the earlier state, would fail here.
    services->canUndo = true;
    services->pages = 999;
    bar->enableControls();
    EXPECT_TRUE(control(kUndoButton).isEnabled());
    EXPECT_FALSE(control(kRedoButton).isEnabled());
    EXPECT_FALSE(control(kCaptureButton).isEnabled());
    EXPECT_TRUE(control(kExitButton).isEnabled());
    // 999 pages are the limit, so at 998 there is room for one more. updateCaptureButton alone has
    // to notice this, without another round of disabling and enabling.
    services->pages = 998;
    bar->updateCaptureButton();
    EXPECT_TRUE(control(kCaptureButton).isEnabled());
}

TEST_F(ToolBarTest, APinnedBarStaysWhereItIsUnderPenAndMouseDragsAndMovesAgainOnceReleased)
{
    makeBar();
    ZAMToolBarWindow& window = bar->windowObject();
    ZAMVirtualHIDMouse& mover = pen(0x1000);
    // A pen pressed on the bar's background and dragged 50 to the right and 20 up; the system mouse
    // dragging the background view by the same amount.
    const struct {
        const char* name;
        // The pen's start point is worked out when the function is called, from the frame the bar
        // has then. The pen gives positions on the screen and the mouse gives a distance, yet both
        // must come to 50 and 20.
        std::function<void()> dragBy50And20;
    } roads[] = {
        {"pen",
            [&] {
                const Point start(window.frame().minX() + 5, window.frame().minY() + 5);
                ASSERT_TRUE(window.hitTestLocation(mover, start));
                window.penLeftDown(mover, start, 0);
                window.penLeftDrag(mover, Point(start.x + 50, start.y + 20), 0);
                window.penLeftUp(mover, Point(start.x + 50, start.y + 20), 0);
            }},
        {"system mouse",
            [&] { static_cast<ZAMToolBarBackgroundView&>(bar->backgroundView()).mouseDragged(Point(50, 20)); }},
    };
    for (const auto& road : roads) {
        // Read again for each road, because the first one leaves the bar 50 further right and 20
        // higher.
        const Point before = window.frame().origin;
        // The pinned drag comes first and is a whole gesture, so the free drag after it also shows
        // that nothing of the blocked one was left behind.
        bar->setMovableByWindowBackground(false);
        road.dragBy50And20();
        EXPECT_EQ(window.frame().origin, before) << road.name;
        bar->setMovableByWindowBackground(true);
        road.dragBy50And20();
        EXPECT_EQ(window.frame().origin, Point(before.x + 50, before.y + 20)) << road.name;
    }
}

TEST_F(ToolBarTest, ModeBackgroundSeparatorBySize)
{
    for (const bool small : {true, false}) {
        ZAMModeBackgroundView view;
        view.color = platform::Color::whiteColor();
        view.setFrame(Rect(0, 0, 200, 160));
        view.setSmall(small);
        const QImage picture = view.picture();
        // The place and length of the line are separate numbers for each size: the small one
        // stands at 32 and is 118 long, the large one stands at 40 and is 144 long.
        const int x = small ? 32 : 40;
        const int height = small ? 118 : 144;
        // Bottom-left coordinates: the line runs from the bottom edge up `height` points.
        EXPECT_NE(picture.pixelColor(x, 160 - 1), picture.pixelColor(x + 5, 160 - 1)) << small;
        // Picture rows count from the top, so the line's highest row is 160 - 118 = 42 for the
        // small size and 160 - 144 = 16 for the large one. The row above must be plain. The pixel
        // 5 to the right gives the background to compare with, so no colour of the line is fixed
        // here.
        EXPECT_NE(picture.pixelColor(x, 160 - height), picture.pixelColor(x + 5, 160 - height)) << small;
        EXPECT_EQ(picture.pixelColor(x, 160 - height - 1), picture.pixelColor(x + 5, 160 - height - 1)) << small;
    }
}

} // namespace
} // namespace toolbar_test
