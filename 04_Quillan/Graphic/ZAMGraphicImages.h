#pragma once

// The application's pictures looked up by name ("Graphic_Resize.png"), embedded as Qt resources
// under ":/images/". Pictures are loaded once and kept; a missing picture is a null image.

#include <QImage>

#include <string_view>

QImage ZAMGraphicImageNamed(std::string_view name);
