#pragma once

// The background of the pen-driven pop-up menus (the mode menu and the capture menu): the rounded
// rectangle of the menus with a separator line 1 point wide in the menu separator colour, from
// (32, 0) and 118 high for the small tool-bar size, else from (40, 0) and 144 high (bottom-left
// coordinates of the view). Main thread only.

#include "04_Quillan/Window/ZAMPanelViews.h"

class ZAMModeBackgroundView : public ZAMRoundedRectView {
public:
    bool small() const { return m_small; }
    void setSmall(bool small) { m_small = small; }
    // The separator in the view's bottom-left coordinates.
    platform::Rect separatorRect() const;

protected:
    void drawRect(QPainter& painter) const override;

private:
    bool m_small = false;
};
