#pragma once

// The main tool bar's layout as data: the bar's window size and the frame of every control for each
// button set (annotation, whiteboard in the width classes 0 to 2, mouse), direction and size; which
// controls a set shows; the whiteboard width class of a whiteboard window; and the picture names of
// the bar. Frames are points in the bar window's content, origin at the lower-left corner, y up.

#include "platform/graphics/Geometry.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ZAMToolBarLayout {

// The controls of the bar, in the order of the tables.
enum Control : int {
    kTopDragArea,
    kModeButton,
    kSaveButton,
    kCaptureButton,
    kToolboxButton,
    kPageUpButton,
    kPageDownButton,
    kDrawingToolsButton,
    kColorButton1,
    kColorButton2,
    kColorButton3,
    kColorButton4,
    kColorButton5,
    kColorButton6,
    kEraserButton,
    kTextButton,
    kSelectionButton,
    kUndoButton,
    kRedoButton,
    kDeleteButton,
    kEditToolsButton,
    kExitButton,
    kBottomDragArea,
    kControlCount
};

// The button sets: annotation, whiteboard width classes 0 (full), 1 (medium), 2 (compact), mouse.
enum ButtonSet : int { kAnnotationSet, kWhiteboardSet0, kWhiteboardSet1, kWhiteboardSet2, kMouseSet, kSetCount };

// One bar form: the set, the "ToolBarSize" (0 small, anything else standard) and the
// "ToolBarDirection" (0 horizontal, anything else vertical).
struct Form {
    ButtonSet set = kAnnotationSet;
    bool standard = true;
    bool vertical = false;
};

// The set of an operating mode (0 annotation, 1 and 2 whiteboard, otherwise mouse) with the width class.
ButtonSet buttonSetForMode(std::int32_t mode, std::int32_t whiteboardWidthClass);

// The bar window's size.
platform::Size windowSize(const Form& form);
// The control's frame; none when the set hides it.
std::optional<platform::Rect> controlFrame(const Form& form, Control control);
// The buttons the set shows (the drag areas are always shown and not listed).
std::vector<Control> visibleButtons(ButtonSet set);
bool isButton(Control control);

// The whiteboard width class. Full-screen whiteboard (whiteboard mode 0): 0. Otherwise from the
// whiteboard window's frame (none: an empty frame) and the height of its title strip.
std::int32_t whiteboardWidthClass(std::int32_t whiteboardMode, bool vertical, bool standard,
    const std::optional<platform::Rect>& whiteboardWindowFrame, double titleFrameHeight);

// --- Picture names -----------------------------------------------------------------------------------
// "S" small, "L" standard; "H" horizontal, "V" vertical; width class "L" (0), "M" (1), "S" (2).
const char* sizeLetter(bool standard);
const char* directionLetter(bool vertical);
const char* widthClassLetter(std::int32_t widthClass);

// The stem of a plain button's pictures ("Save" of "ToolBar_Save_Normal_L.png"); none for the mode,
// drawing-tools and colour buttons and the drag areas.
std::optional<std::string> buttonPictureStem(Control control, std::int32_t mode, std::int32_t widthClass);
// "ToolBar_<stem>_<state>_<size>.png".
std::string buttonPictureName(const std::string& stem, const char* state, bool standard);
// The mode button's picture of the operating mode (none in mode -1); state "Normal" or "Press".
std::optional<std::string> modePictureName(std::int32_t mode, const char* state, bool vertical, bool standard);
std::string backgroundPictureName(std::int32_t mode, std::int32_t widthClass, bool vertical, bool standard);
std::string dragAreaPictureName(bool vertical, bool standard);

// The tool-tip keys of the buttons ("" for the drag areas).
const char* tooltipKey(Control control);

} // namespace ZAMToolBarLayout
