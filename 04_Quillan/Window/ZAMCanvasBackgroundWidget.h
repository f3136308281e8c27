#pragma once

// The page background inside a canvas window, under the canvas's own widget: while the whiteboard
// is opaque it paints the page's background (white paper by default) over the window's content, so
// the clear canvas above it shows the page (a clear window shows black where nothing is drawn on an
// X server without a compositing manager); while transparent it paints nothing. It takes no mouse
// events. Main thread only.

#include <QWidget>

#include <functional>

class ZAMCanvasWindow;
class ZAMPage;

class ZAMCanvasBackgroundWidget : public QWidget {
public:
    // The page whose background is painted; none: nothing is painted.
    using BackgroundPage = std::function<ZAMPage*()>;

    ZAMCanvasBackgroundWidget(ZAMCanvasWindow& window, BackgroundPage backgroundPage);

    // Fills the canvas window's content again, beneath its other widgets.
    void fitToWindow();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ZAMCanvasWindow& m_window;
    BackgroundPage m_backgroundPage;
};
