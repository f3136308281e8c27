/*
 * Answers layout questions for the tool bar from constant tables, with no state of its own, so
 * that equal arguments give equal results. A mode and a width class choose a button set; the set,
 * size and direction form a Form, which picks one table column; the control picks the row. The
 * lists of visible buttons are written out separately from the tables, so a control added to or
 * dropped from a set has to change in both places. The rest builds picture file names and tool-tip
 * keys from the same modes, classes and sizes.
 */
#include "04_Quillan/ToolBar/ZAMToolBarLayout.h"

#include <cmath>

namespace ZAMToolBarLayout {

namespace {

using platform::Rect;
using platform::Size;

// Marks a control that the set doesn't have. Zero could not serve, since the mode button of a
// vertical bar really sits at x 0. The value is stored and read back unchanged, so comparing it
// with == is exact.
constexpr double kNone = -1;

// Columns: for each set (annotation, whiteboard 0, 1, 2, mouse) standard then small.
using Row = std::array<double, 2 * kSetCount>;
using Cell = std::array<double, 2>;
using VerticalRow = std::array<Cell, 2 * kSetCount>;

// Turns a form into the column shared by all the tables: two columns per set, standard first.
// Whiteboard set 1 (value 2) in the small size gives 2 * 2 + 1 = 5. Reordering ButtonSet would
// silently shift every lookup.
constexpr std::size_t column(const Form& form)
{
    return static_cast<std::size_t>(form.set) * 2 + (form.standard ? 0 : 1);
}

// Window sizes: horizontal (width, height), vertical (width, height).
constexpr std::array<std::array<Cell, 2 * kSetCount>, 2> kWindowSizes {{
    {{{992, 50}, {793, 40}, {894, 50}, {715, 40}, {796, 50}, {637, 40}, {636, 50}, {509, 40}, {289, 50}, {232, 40}}},
    {{{107, 610}, {85, 486}, {107, 552}, {85, 440}, {107, 503}, {85, 401}, {107, 423}, {85, 337}, {107, 187},
        {85, 149}}},
}};

// The x of every control on a horizontal bar.
constexpr std::array<Row, kControlCount> kHorizontalX {{
    {9, 7, 9, 7, 9, 7, 9, 7, 9, 7}, // top (left) drag area
    {31, 25, 31, 25, 31, 25, 31, 25, 31, 25}, // mode
    {120, 96, 120, 96, kNone, kNone, kNone, kNone, kNone, kNone}, // save
    {169, 135, 169, 135, kNone, kNone, kNone, kNone, 120, 96}, // capture
    {218, 174, 218, 174, 120, 96, 120, 96, 169, 135}, // tool box
    {276, 220, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}, // page up
    {316, 252, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}, // page down
    {374, 298, 276, 220, 178, 142, 178, 142, kNone, kNone}, // drawing tools
    {414, 330, 316, 252, 218, 174, 218, 174, kNone, kNone}, // colour 1
    {454, 362, 356, 284, 258, 206, 258, 206, kNone, kNone}, // colour 2
    {494, 394, 396, 316, 298, 238, 298, 238, kNone, kNone}, // colour 3
    {534, 426, 436, 348, 338, 270, 338, 270, kNone, kNone}, // colour 4
    {574, 458, 476, 380, 378, 302, 378, 302, kNone, kNone}, // colour 5
    {614, 490, 516, 412, 418, 334, 418, 334, kNone, kNone}, // colour 6
    {654, 522, 556, 444, 458, 366, 458, 366, kNone, kNone}, // eraser
    {712, 568, 614, 490, 516, 412, kNone, kNone, kNone, kNone}, // text
    {752, 600, 654, 522, 556, 444, kNone, kNone, kNone, kNone}, // selection
    {792, 632, 694, 554, 596, 476, kNone, kNone, kNone, kNone}, // undo
    {832, 664, 734, 586, 636, 508, kNone, kNone, kNone, kNone}, // redo
    {872, 696, 774, 618, 676, 540, kNone, kNone, kNone, kNone}, // clear all
    {kNone, kNone, kNone, kNone, kNone, kNone, 516, 412, kNone, kNone}, // edit tools
    {921, 735, 823, 657, 725, 579, 565, 451, 218, 174}, // exit
    {976, 780, 878, 701, 780, 623, 620, 495, 273, 218}, // bottom (right) drag area
}};

// Fills both coordinates, although controlFrame tests only the x.
constexpr Cell N {kNone, kNone};

// The (x, y) of every control on a vertical bar.
constexpr std::array<VerticalRow, kControlCount> kVerticalOrigin {{
    {{{9, 591}, {7, 473}, {9, 536}, {7, 427}, {9, 487}, {7, 388}, {9, 407}, {7, 324}, {9, 171}, {7, 136}}},
    {{{0, 503}, {0, 401}, {0, 445}, {0, 355}, {0, 396}, {0, 316}, {0, 316}, {0, 252}, {0, 80}, {0, 64}}},
    {{{9, 454}, {7, 362}, {9, 396}, {7, 316}, N, N, N, N, N, N}},
    {{{58, 454}, {47, 362}, {58, 396}, {47, 316}, N, N, N, N, {9, 31}, {7, 25}}},
    {{{9, 405}, {7, 323}, {9, 347}, {7, 277}, {33.5, 347}, {26.5, 277}, {33.5, 267}, {26.5, 213}, {58, 31}, {47, 25}}},
    {{{9, 347}, {7, 277}, N, N, N, N, N, N, N, N}},
    {{{58, 347}, {47, 277}, N, N, N, N, N, N, N, N}},
    {{{9, 289}, {7, 231}, {9, 289}, {7, 231}, {9, 289}, {7, 231}, {9, 209}, {7, 167}, N, N}},
    {{{9, 249}, {7, 199}, {9, 249}, {7, 199}, {9, 249}, {7, 199}, {9, 169}, {7, 135}, N, N}},
    {{{58, 249}, {47, 199}, {58, 249}, {47, 199}, {58, 249}, {47, 199}, {58, 169}, {47, 135}, N, N}},
    {{{9, 209}, {7, 167}, {9, 209}, {7, 167}, {9, 209}, {7, 167}, {9, 129}, {7, 103}, N, N}},
    {{{58, 209}, {47, 167}, {58, 209}, {47, 167}, {58, 209}, {47, 167}, {58, 129}, {47, 103}, N, N}},
    {{{9, 169}, {7, 135}, {9, 169}, {7, 135}, {9, 169}, {7, 135}, {9, 89}, {7, 71}, N, N}},
    {{{58, 169}, {47, 135}, {58, 169}, {47, 135}, {58, 169}, {47, 135}, {58, 89}, {47, 71}, N, N}},
    {{{58, 289}, {47, 231}, {58, 289}, {47, 231}, {58, 289}, {47, 231}, {58, 209}, {47, 167}, N, N}},
    {{{9, 111}, {7, 89}, {9, 111}, {7, 89}, {9, 111}, {7, 89}, N, N, N, N}},
    {{{58, 111}, {47, 89}, {58, 111}, {47, 89}, {58, 111}, {47, 89}, N, N, N, N}},
    {{{9, 71}, {7, 57}, {9, 71}, {7, 57}, {9, 71}, {7, 57}, N, N, N, N}},
    {{{58, 71}, {47, 57}, {58, 71}, {47, 57}, {58, 71}, {47, 57}, N, N, N, N}},
    {{{9, 31}, {7, 25}, {9, 31}, {7, 25}, {9, 31}, {7, 25}, N, N, N, N}},
    {{N, N, N, N, N, N, {33, 31}, {26, 25}, N, N}},
    {{{58, 553}, {47, 441}, {58, 495}, {47, 395}, {58, 446}, {47, 356}, {58, 366}, {47, 292}, {58, 130}, {47, 104}}},
    {{{9, 9}, {7, 7}, {9, 9}, {7, 6}, {9, 9}, {7, 6}, {9, 9}, {7, 6}, {9, 9}, {7, 7}}},
}};

bool isDragArea(Control control)
{
    return control == kTopDragArea || control == kBottomDragArea;
}

// The size of the control on a bar of the direction and size.
Size controlSize(Control control, bool vertical, bool standard)
{
    // The mode button spans the bar's full thickness: 107 or 85 wide on a vertical bar, 50 or 40
    // high on a horizontal one, the same figures as in kWindowSizes.
    if (control == kModeButton)
        return vertical ? (standard ? Size(107, 50) : Size(85, 40)) : (standard ? Size(80, 50) : Size(64, 40));
    // The exit button keeps its size in both directions.
    if (control == kExitButton)
        return standard ? Size(40, 26) : Size(32, 20);
    // The handle leaves an even margin across the bar: 9 + 89 + 9 = 107 on a standard vertical
    // bar, 5 + 40 + 5 = 50 on a standard horizontal one.
    if (isDragArea(control))
        return vertical ? (standard ? Size(89, 7) : Size(71, 6)) : (standard ? Size(7, 40) : Size(6, 32));
    return standard ? Size(40, 40) : Size(32, 32);
}

// The y of a control on a horizontal bar.
double horizontalY(Control control, bool standard)
{
    if (control == kModeButton)
        return 0;
    // Lines up the top edge of the lower exit button with its neighbours: 19 + 26 = 5 + 40 = 45 in
    // the standard size, 16 + 20 = 4 + 32 = 36 in the small one.
    if (control == kExitButton)
        return standard ? 19 : 16;
    return standard ? 5 : 4;
}

} // namespace

// The width class counts only in modes 1 and 2, where any value but 1 or 2 means the full set.
// Mode -1 ends up with the mouse set.
ButtonSet buttonSetForMode(std::int32_t mode, std::int32_t whiteboardWidthClass)
{
    if (mode == 0)
        return kAnnotationSet;
    if (mode == 1 || mode == 2)
        return whiteboardWidthClass == 1 ? kWhiteboardSet1
            : whiteboardWidthClass == 2  ? kWhiteboardSet2
                                         : kWhiteboardSet0;
    return kMouseSet;
}

// The set must be a real one, below kSetCount, because the array index is not checked.
Size windowSize(const Form& form)
{
    const Cell& size = kWindowSizes[form.vertical ? 1 : 0][column(form)];
    return Size(size[0], size[1]);
}

// Looks up the origin and adds the size, which depends on control, direction and size but not on
// the set. The exit button of whiteboard set 2, small and horizontal, reads column 7 and gets x
// 451, y 16, 32 by 20. The control must be below kControlCount, as it indexes the tables directly.
std::optional<Rect> controlFrame(const Form& form, Control control)
{
    const Size size = controlSize(control, form.vertical, form.standard);
    if (form.vertical) {
        const Cell& origin = kVerticalOrigin[control][column(form)];
        if (origin[0] == kNone)
            return std::nullopt;
        return Rect(origin[0], origin[1], size.width, size.height);
    }
    const double x = kHorizontalX[control][column(form)];
    if (x == kNone)
        return std::nullopt;
    return Rect(x, horizontalY(control, form.standard), size.width, size.height);
}

// kControlCount is the end marker of the enum, not a control, so it is refused along with the drag
// areas.
bool isButton(Control control)
{
    return !isDragArea(control) && control != kControlCount;
}

// For each set this must name exactly the buttons that have a position in the tables; otherwise a
// button would be listed without a frame, or have a frame and never be listed.
std::vector<Control> visibleButtons(ButtonSet set)
{
    switch (set) {
    case kAnnotationSet:
        return {kExitButton, kModeButton, kSaveButton, kToolboxButton, kCaptureButton, kPageUpButton, kPageDownButton,
            kDrawingToolsButton, kColorButton1, kColorButton2, kColorButton3, kColorButton4, kColorButton5,
            kColorButton6, kEraserButton, kTextButton, kSelectionButton, kRedoButton, kUndoButton, kDeleteButton};
    case kMouseSet: return {kCaptureButton, kToolboxButton, kModeButton, kExitButton};
    default: break;
    }
    // These eleven buttons are common to the three whiteboard sets.
    std::vector<Control> shown {kDrawingToolsButton, kColorButton1, kColorButton2, kColorButton3, kColorButton4,
        kColorButton5, kColorButton6, kEraserButton, kToolboxButton, kExitButton, kModeButton};
    // The compact set has one edit-tools button in place of text, selection, redo, undo and clear
    // all, which brings it to 12 buttons against 16 in set 1.
    if (set == kWhiteboardSet2)
        shown.push_back(kEditToolsButton);
    else
        shown.insert(shown.end(), {kTextButton, kSelectionButton, kRedoButton, kUndoButton, kDeleteButton});
    // Only the full whiteboard set has room for save and capture, 18 buttons in all.
    if (set == kWhiteboardSet0)
        shown.insert(shown.end(), {kSaveButton, kCaptureButton});
    return shown;
}

std::int32_t whiteboardWidthClass(std::int32_t whiteboardMode, bool vertical, bool standard,
    const std::optional<Rect>& whiteboardWindowFrame, double titleFrameHeight)
{
    if (whiteboardMode == 0)
        return 0;
    // With no window the width is 0, which falls through to the compact class.
    const Rect frame = whiteboardWindowFrame.value_or(Rect());
    if (!vertical) {
        const double width = frame.width();
        // The limits are exclusive. In the standard size a width of 895 gives class 0, 894 gives 1
        // and 806 gives 2.
        if (width > (standard ? 894 : 914))
            return 0;
        return width > (standard ? 806 : 837) ? 1 : 2;
    }
    // The height left for a vertical bar, with the fraction cut off: 600 high with a title of 28
    // leaves 556, class 0, while 552.9 counts as 552, class 1. The limits lie one point above the
    // standard vertical bar heights of sets 0 and 1 (552 and 503) and serve both bar sizes.
    const auto usable = static_cast<long long>(std::trunc(frame.height() - titleFrameHeight - 16));
    if (usable >= 553)
        return 0;
    return usable >= 504 ? 1 : 2;
}

const char* sizeLetter(bool standard)
{
    return standard ? "L" : "S";
}

const char* directionLetter(bool vertical)
{
    return vertical ? "V" : "H";
}

// An unknown class yields "L", in step with buttonSetForMode, which falls back to the full set.
// "S" and "L" here speak of the width class, not of the bar size as in sizeLetter.
const char* widthClassLetter(std::int32_t widthClass)
{
    return widthClass == 1 ? "M" : widthClass == 2 ? "S" : "L";
}

// Mode and width class matter for the tool box alone.
std::optional<std::string> buttonPictureStem(Control control, std::int32_t mode, std::int32_t widthClass)
{
    switch (control) {
    case kSaveButton: return "Save";
    case kCaptureButton: return "Capture";
    case kPageUpButton: return "PageUp";
    case kPageDownButton: return "PageDown";
    case kTextButton: return "Text";
    case kSelectionButton: return "Select";
    case kUndoButton: return "Undo";
    case kRedoButton: return "Redo";
    case kDeleteButton: return "ClearAll";
    case kEditToolsButton: return "EditTools";
    case kEraserButton: return "Eraser";
    case kExitButton: return "Exit";
    // The second picture needs mode 2 as well as a narrow class; mode 1 keeps "Toolbox1" even with
    // class 1 or 2.
    case kToolboxButton: return mode == 2 && (widthClass == 1 || widthClass == 2) ? "Toolbox2" : "Toolbox1";
    default: return std::nullopt;
    }
}

// The stem is meant to come from buttonPictureStem, whose result must first be checked for a
// value.
std::string buttonPictureName(const std::string& stem, const char* state, bool standard)
{
    return "ToolBar_" + stem + "_" + state + "_" + sizeLetter(standard) + ".png";
}

// Modes 1 and 2 share one picture. Mode 2, "Press", vertical and small gives
// "ToolBar_Mode_Whiteboard_V_Press_S.png".
std::optional<std::string> modePictureName(std::int32_t mode, const char* state, bool vertical, bool standard)
{
    const char* name = mode == 0   ? "Annotation"
        : (mode == 1 || mode == 2) ? "Whiteboard"
        : mode == 3                ? "Mouse"
                                   : nullptr;
    // Unlike the button set and the background, an unknown mode does not fall back to mouse here.
    if (!name)
        return std::nullopt;
    return std::string("ToolBar_Mode_") + name + "_" + directionLetter(vertical) + "_" + state + "_" +
        sizeLetter(standard) + ".png";
}

std::string backgroundPictureName(std::int32_t mode, std::int32_t widthClass, bool vertical, bool standard)
{
    // Only whiteboard backgrounds carry the width class, because only their bar length varies with
    // it. Mode 1, class 2, horizontal and standard gives "ToolBar_BG_Whiteboard_H_S_L.png": first
    // the width class, then the size.
    if (mode == 1 || mode == 2)
        return std::string("ToolBar_BG_Whiteboard_") + directionLetter(vertical) + "_" + widthClassLetter(widthClass) +
            "_" + sizeLetter(standard) + ".png";
    return std::string(mode == 0 ? "ToolBar_BG_Annotation_" : "ToolBar_BG_Mouse_") + directionLetter(vertical) + "_" +
        sizeLetter(standard) + ".png";
}

// Both drag areas share this picture, as they have the same size.
std::string dragAreaPictureName(bool vertical, bool standard)
{
    return std::string("ToolBar_DragArea_") + directionLetter(vertical) + "_" + sizeLetter(standard) + ".png";
}

// Returns string literals, so the caller frees nothing and the pointer is never null.
const char* tooltipKey(Control control)
{
    switch (control) {
    case kModeButton: return "STR_TOOLTIP_MODE";
    case kSaveButton: return "STR_TOOLTIP_SAVE";
    case kCaptureButton: return "STR_TOOLTIP_CAPTURE";
    case kPageUpButton: return "STR_TOOLTIP_PAGEUP";
    case kPageDownButton: return "STR_TOOLTIP_PAGEDOWN";
    case kToolboxButton: return "STR_MENU_TOOL";
    case kDrawingToolsButton: return "STR_TOOLTIP_PEN_SETTINGS";
    case kColorButton1: return "STR_TOOLTIP_COLOR_BLACK";
    case kColorButton2: return "STR_TOOLTIP_COLOR_RED";
    case kColorButton3: return "STR_TOOLTIP_COLOR_BLUE";
    case kColorButton4: return "STR_TOOLTIP_COLOR_GREEN";
    case kColorButton5: return "STR_TOOLTIP_COLOR_YELLOW";
    case kColorButton6: return "STR_TOOLTIP_COLOR_WHITE";
    case kEraserButton: return "STR_TOOLTIP_ERASER";
    case kTextButton: return "STR_TOOLTIP_ADD_TEXT";
    case kSelectionButton: return "STR_TOOLTIP_SELECT";
    case kUndoButton: return "STR_TOOLTIP_UNDO";
    case kRedoButton: return "STR_TOOLTIP_REDO";
    case kDeleteButton: return "STR_TOOLTIP_CLEAR_SCREEN";
    case kEditToolsButton: return "STR_MENU_EDIT";
    case kExitButton: return "STR_TOOLTIP_EXIT";
    default: return "";
    }
}

} // namespace ZAMToolBarLayout
