#pragma once

// The six colours of the pens' and the highlighters' palettes as the tool windows name them: the
// word of their pictures ("ToolBar_Color_Red_Normal_L.png") and the key of their tool tip.

#include <array>

inline constexpr std::array<const char*, 6> kPenColorNames {"Black", "Red", "Blue", "Green", "Yellow", "White"};
inline constexpr std::array<const char*, 6> kHighlighterColorNames {"Yellow", "Green", "Aqua", "Pink", "Red", "Blue"};
inline constexpr std::array<const char*, 6> kPenColorKeys {"STR_TOOLTIP_COLOR_BLACK", "STR_TOOLTIP_COLOR_RED",
    "STR_TOOLTIP_COLOR_BLUE", "STR_TOOLTIP_COLOR_GREEN", "STR_TOOLTIP_COLOR_YELLOW", "STR_TOOLTIP_COLOR_WHITE"};
inline constexpr std::array<const char*, 6> kHighlighterColorKeys {"STR_TOOLTIP_COLOR_YELLOW",
    "STR_TOOLTIP_COLOR_GREEN", "STR_TOOLTIP_COLOR_AQUA", "STR_TOOLTIP_COLOR_PINK", "STR_TOOLTIP_COLOR_RED",
    "STR_TOOLTIP_COLOR_BLUE"};
