#pragma once

// The pictures of the quick tool bars, the pop-up menus and the text tool window: the one of the
// name among the application's resources when it is there, else our own drawing of it made here
// (backgrounds, mode items, text tool buttons and colour panels), else none. Main thread only.

#include "04_Quillan/ToolBar/ZAMToolBarServices.h"

#include "platform/graphics/Color.h"

#include <optional>
#include <string>

std::optional<platform::Image> toolWindowPicture(const ZAMToolBarServices& services, const std::string& name);

// The text tool's text-colour button, small or standard, pressed or not: an "A" over a bar of the
// colour that the next typed characters get.
platform::Image textColorButtonPicture(bool small, bool pressed, const platform::Color& color);
