#pragma once

// Generated page backgrounds: squared paper, music paper, horizontal lines, vertical lines and a
// dashed grid in a white, black or green scheme, and plain colours. Each picture is a bitmap of
// one pixel per point, drawn in a y-down space (origin at the top left), for the document's page
// size. Music paper, horizontal lines and plain colours are half the page wide on a two-screen
// page (the painter shows the same picture on both halves); the other patterns are always the
// full page wide (the painter cuts them into a left and a right half).

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

#include <functional>
#include <optional>

class ZAMBGPattern {
public:
    // The patterns of a page of the size; `multi` for a page that spans several screens.
    ZAMBGPattern(platform::Size pageSize, bool multi);

    // The colour schemes (calibrated RGB, alpha 1). The black scheme's background is 0.2 grey,
    // not the black of a plain black page.
    static platform::Color bgColorWhite();
    static platform::Color bgColorBlack();
    static platform::Color bgColorGreen();
    static platform::Color patternColorWhite();
    static platform::Color patternColorBlack();
    static platform::Color patternColorGreen();

    // The patterns in their schemes.
    std::optional<platform::Image> graphPaperImage() const;
    std::optional<platform::Image> graphPaperBlackImage() const;
    std::optional<platform::Image> graphPaperGreenImage() const;
    std::optional<platform::Image> musicPaperImage() const;
    std::optional<platform::Image> musicPaperBlackImage() const;
    std::optional<platform::Image> musicPaperGreenImage() const;
    std::optional<platform::Image> horizontalLineWhiteImage() const;
    std::optional<platform::Image> horizontalLineBlackImage() const;
    std::optional<platform::Image> horizontalLineGreenImage() const;
    std::optional<platform::Image> verticalLineWhiteImage() const;
    std::optional<platform::Image> verticalLineBlackImage() const;
    std::optional<platform::Image> verticalLineGreenImage() const;
    std::optional<platform::Image> crossWhiteImage() const;
    std::optional<platform::Image> crossBlackImage() const;
    std::optional<platform::Image> crossGreenImage() const;

    // Each answers a new picture, or none when the page size gives no picture (a width or
    // height below one point, or too large for a bitmap).
    std::optional<platform::Image> graphPaperImageWithBGColorPatternColor(
        const platform::Color& bgColor, const platform::Color& patternColor) const;
    std::optional<platform::Image> musicPaperImageWithBGColorPatternColor(
        const platform::Color& bgColor, const platform::Color& patternColor) const;
    std::optional<platform::Image> horizontalLineImageWithBGColorPatternColor(
        const platform::Color& bgColor, const platform::Color& patternColor) const;
    std::optional<platform::Image> verticalLineImageWithBGColorPatternColor(
        const platform::Color& bgColor, const platform::Color& patternColor) const;
    std::optional<platform::Image> crossImageWithBGColorPatternColor(
        const platform::Color& bgColor, const platform::Color& patternColor) const;
    // The colour alone, no frame.
    std::optional<platform::Image> colorImage(const platform::Color& color) const;

private:
    struct Lines;
    // A picture `width` wide and as high as the page: the background colour, a frame and the lines
    // that `drawLines` fills in the pattern colour.
    std::optional<platform::Image> framedPattern(double width, const platform::Color& bgColor,
        const platform::Color& patternColor, const std::function<void(const Lines&)>& drawLines) const;
    // floor(W / 2) on a two-screen page, else W: the width of the half-width pictures.
    double halfWidthIfMulti() const;

    platform::Size m_pageSize;
    bool m_isMultiPage = false;
};
