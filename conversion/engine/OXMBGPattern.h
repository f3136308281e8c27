#pragma once

#include <optional>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

// The generated page backgrounds of the conversion core (squared paper, music paper, horizontal and
// vertical lines, the dashed grid and a plain colour), drawn as pictures of a given size in points, one
// pixel per point, in the colours of the application's page backgrounds. Each picture is drawn on the
// calling thread into its own bitmap (origin at the top left). A picture that cannot be made (a size below
// one point, or too large) is none.
class OXMBGPattern {
public:
    OXMBGPattern() = delete;

    static platform::Color bgColorWhite();
    static platform::Color bgColorBlack();
    static platform::Color bgColorGreen();
    static platform::Color patternColorWhite();
    static platform::Color patternColorBlack();
    static platform::Color patternColorGreen();

    // Background colour, a one-point frame inside the edges, then the pattern's lines.
    static std::optional<platform::Image> graphPaperImageWithSizeBgColorPatternColor(
        platform::Size size, const platform::Color& bgColor, const platform::Color& patternColor);
    static std::optional<platform::Image> musicPaperImageWithSizeBgColorPatternColor(
        platform::Size size, const platform::Color& bgColor, const platform::Color& patternColor);
    static std::optional<platform::Image> horizontalLineImageWithSizeBgColorPatternColor(
        platform::Size size, const platform::Color& bgColor, const platform::Color& patternColor);
    static std::optional<platform::Image> verticalLineImageWithSizeBgColorPatternColor(
        platform::Size size, const platform::Color& bgColor, const platform::Color& patternColor);
    static std::optional<platform::Image> crossImageWithSizeBgColorPatternColor(
        platform::Size size, const platform::Color& bgColor, const platform::Color& patternColor);
    // The colour alone, without frame.
    static std::optional<platform::Image> colorImageWithSizeColor(platform::Size size, const platform::Color& color);

    // The patterns in the white, black and green colour schemes.
    static std::optional<platform::Image> graphPaperImageWithSize(platform::Size size);
    static std::optional<platform::Image> graphPaperBlackImageWithSize(platform::Size size);
    static std::optional<platform::Image> graphPaperGreenImageWithSize(platform::Size size);
    static std::optional<platform::Image> musicPaperImageWithSize(platform::Size size);
    static std::optional<platform::Image> musicPaperBlackImageWithSize(platform::Size size);
    static std::optional<platform::Image> musicPaperGreenImageWithSize(platform::Size size);
    static std::optional<platform::Image> horizontalLineWhiteImageWithSize(platform::Size size);
    static std::optional<platform::Image> horizontalLineBlackImageWithSize(platform::Size size);
    static std::optional<platform::Image> horizontalLineGreenImageWithSize(platform::Size size);
    static std::optional<platform::Image> verticalLineWhiteImageWithSize(platform::Size size);
    static std::optional<platform::Image> verticalLineBlackImageWithSize(platform::Size size);
    static std::optional<platform::Image> verticalLineGreenImageWithSize(platform::Size size);
    static std::optional<platform::Image> crossWhiteImageWithSize(platform::Size size);
    static std::optional<platform::Image> crossBlackImageWithSize(platform::Size size);
    static std::optional<platform::Image> crossGreenImageWithSize(platform::Size size);
};
