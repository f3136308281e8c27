#pragma once

// The borderless window that holds the editing view while a text object is edited on a canvas. It
// lies over the canvas window, at its level, as its child window; its flipped content view holds
// the editing view at the text's place and passes the system mouse's presses and releases that
// reach it to the canvas. The window closes when this object goes. Main thread only.

#include "04_Quillan/Graphic/ZAMTextView.h"

#include "platform/ui/PenAwareNode.h"
#include "platform/ui/Window.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class GraphicCanvasView;
namespace platform {
class DrawnWindowShape;
}

class ZAMTextEditWindowContentsView : public QWidget, public platform::PenAwareNode {
public:
    using platform::PenAwareNode::isHidden;
    using platform::PenAwareNode::setHidden;
    using platform::PenAwareNode::window;
    explicit ZAMTextEditWindowContentsView(GraphicCanvasView& canvas);
    bool isFlipped() const override { return true; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    GraphicCanvasView& m_canvas;
};

class ZAMTextEditWindow {
public:
    // A window over the canvas's window holding the view; the view's frame changes are reported
    // to `frameChanged`.
    ZAMTextEditWindow(GraphicCanvasView& canvas, std::unique_ptr<ZAMTextView> view, std::function<void()> frameChanged);
    ~ZAMTextEditWindow();
    ZAMTextEditWindow(const ZAMTextEditWindow&) = delete;
    ZAMTextEditWindow& operator=(const ZAMTextEditWindow&) = delete;

    platform::Window& window() const { return *m_window; }
    ZAMTextEditWindowContentsView& contentView() const { return *m_contentView; }
    ZAMTextView* editingView() const { return m_view; }
    // Gives the window the keyboard and the editing view the focus.
    void makeKeyWithEditingView();

private:
    std::shared_ptr<platform::Window> m_window;
    std::unique_ptr<ZAMTextEditWindowContentsView> m_contentView;
    QPointer<ZAMTextView> m_view;
    std::unique_ptr<QObject> m_frameWatcher;
    // Without a compositing manager the window shows only what it draws.
    std::unique_ptr<platform::DrawnWindowShape> m_shape;
};
