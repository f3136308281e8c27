#pragma once

// Which of the main tool bar's tool and colour buttons show as chosen (state on).

#include "04_Quillan/ToolBar/ZAMToolBarWindowController.h"

#include <vector>

namespace chosen_tools {

inline std::vector<ZAMToolBarLayout::Control> chosenTools(const ZAMToolBarWindowController& bar)
{
    using L = ZAMToolBarLayout::Control;
    std::vector<L> on;
    for (const L control : {L::kTextButton, L::kSelectionButton, L::kEraserButton, L::kColorButton1, L::kColorButton2,
             L::kColorButton3, L::kColorButton4, L::kColorButton5, L::kColorButton6})
        if (bar.button(control)->state() == 1)
            on.push_back(control);
    return on;
}

} // namespace chosen_tools
