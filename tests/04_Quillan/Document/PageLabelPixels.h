#pragma once

// The check that a page label reads on any page: the same label drawn on a white and on a black page.
// Its glyphs are the pixels that are dark on the white page; the pixels just round them are its outline.
// On both pages the glyphs' inner pixels are dark and the outline's pixels light.

#include <QImage>

#include <gtest/gtest.h>

#include <string>

namespace page_label_test {

inline int lightness(const QImage& picture, int x, int y)
{
    return qGray(picture.pixel(x, y));
}

inline void expectLegibleOnWhiteAndBlack(const QImage& onWhite, const QImage& onBlack, const std::string& where)
{
    SCOPED_TRACE(where);
    ASSERT_EQ(onWhite.size(), onBlack.size());
    const int width = onWhite.width();
    const int height = onWhite.height();
    const auto glyph = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < width && y < height && lightness(onWhite, x, y) < 100;
    };
    int inner = 0;
    int darkInner = 0;
    int outline = 0;
    long outlineOnWhite = 0;
    long outlineOnBlack = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool left = glyph(x - 1, y), right = glyph(x + 1, y), up = glyph(x, y - 1), down = glyph(x, y + 1);
            if (glyph(x, y)) {
                // Inside the glyph, away from its anti-aliased edge.
                if (left && right && up && down && glyph(x - 1, y - 1) && glyph(x + 1, y + 1) && glyph(x - 1, y + 1) &&
                    glyph(x + 1, y - 1)) {
                    ++inner;
                    darkInner += lightness(onWhite, x, y) < 64 && lightness(onBlack, x, y) < 64 ? 1 : 0;
                }
            } else if (left || right || up || down) {
                ++outline;
                outlineOnWhite += lightness(onWhite, x, y);
                outlineOnBlack += lightness(onBlack, x, y);
            }
        }
    }
    ASSERT_GT(inner, 20) << "no label's glyphs on the white page";
    EXPECT_EQ(darkInner, inner) << "glyph pixels that are not dark on both pages";
    ASSERT_GT(outline, 0);
    // The outline's pixels share some of their area with the glyphs' anti-aliased edges.
    EXPECT_GT(outlineOnWhite / outline, 160) << "the outline on the white page";
    EXPECT_GT(outlineOnBlack / outline, 160) << "the outline on the black page";
}

} // namespace page_label_test
