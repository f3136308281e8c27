#pragma once

// The named cursor pictures of the virtual mice, drawn by the program itself: the arrow, the touch
// mark, the text beam, the magnifier, the open and closed hands and the shape-tool symbols in the
// six pen colours. Names are looked up without regard to case ("Cursor_Diaglam_Line_Black.png"
// and "Cursor_Diaglam_Line_black.png" are one picture).

#include "platform/graphics/Image.h"

#include <optional>
#include <string_view>

// Our names for the pictures of the two hands.
inline constexpr const char* kCursorOpenHandPictureName = "Cursor_OpenHand.png";
inline constexpr const char* kCursorClosedHandPictureName = "Cursor_ClosedHand.png";

// The picture of that name; none for a name that names no cursor picture.
std::optional<platform::Image> cursorPictureNamed(std::string_view name);
