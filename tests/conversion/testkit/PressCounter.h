#pragma once

// A widget that counts the mouse presses it gets: the X11 tests click through windows at it.
// Programs that use it link Qt Widgets themselves; the kit does not.

#include <QWidget>

namespace testkit {

class PressCounter : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

} // namespace testkit
