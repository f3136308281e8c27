#pragma once

// The widget that shows a canvas in its canvas window: it fills the window's content, paints the
// page background under the objects while the whiteboard is opaque (a clear window shows black
// where it draws nothing on an X server without a compositing manager), scales the canvas's page
// units to the window, and repaints the rectangles the canvas marks for display. Pens and the
// system cursor reach the canvas through the virtual mice, not through this widget. Main thread
// only.

#include <QTimer>
#include <QWidget>

#include <functional>

class GraphicCanvasView;
class ZAMCanvasWindow;
class ZAMPage;

class ZAMCanvasHostWidget : public QWidget {
public:
    // The page whose background is painted under the objects; none: the canvas stays clear.
    using BackgroundPage = std::function<ZAMPage*()>;
    static constexpr int kRefreshIntervalMs = 15;

    ZAMCanvasHostWidget(ZAMCanvasWindow& window, GraphicCanvasView& canvas, BackgroundPage backgroundPage);

    // Fills the canvas window's content again (after a frame change).
    void fitToWindow();
    // Repaints what the canvas marked for display since the last call.
    void flushCanvasDisplay();
    // The whole canvas as the widget paints it.
    QImage picture();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintInto(QPainter& painter, const QRectF& dirty);

    ZAMCanvasWindow& m_window;
    GraphicCanvasView& m_canvas;
    BackgroundPage m_backgroundPage;
    QTimer m_refresh;
};
