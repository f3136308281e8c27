#include "04_Quillan/GraphicCanvas/ZAMTextEditWindow.h"

#include "04_Quillan/Graphic/ZAMTextView.h"
#include "04_Quillan/GraphicCanvas/GraphicCanvasView.h"

#include "platform/ui/DrawnWindowShape.h"
#include "platform/ui/WindowSystem.h"

#include <QEvent>
#include <QMouseEvent>

namespace {

// Reports the moves and resizes of the watched widget.
class FrameWatcher : public QObject {
public:
    explicit FrameWatcher(std::function<void()> changed) : m_changed(std::move(changed)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && m_changed)
            m_changed();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_changed;
};

} // namespace

ZAMTextEditWindowContentsView::ZAMTextEditWindowContentsView(GraphicCanvasView& canvas)
    : platform::PenAwareNode(this), m_canvas(canvas)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void ZAMTextEditWindowContentsView::mousePressEvent(QMouseEvent* event)
{
    m_canvas.mouseDown();
    event->accept();
}

void ZAMTextEditWindowContentsView::mouseReleaseEvent(QMouseEvent* event)
{
    m_canvas.mouseUp();
    event->accept();
}

ZAMTextEditWindow::ZAMTextEditWindow(
    GraphicCanvasView& canvas, std::unique_ptr<ZAMTextView> view, std::function<void()> frameChanged)
{
    platform::Window* canvasWindow = canvas.window();
    auto description = platform::WindowDescription::make({"ZAMTextEditWindow", "Window"},
        canvasWindow ? canvasWindow->frame() : canvas.convertRectToScreen(canvas.bounds()),
        canvasWindow ? canvasWindow->level() : 0);
    description.clear = true;
    m_window = platform::WindowSystem::shared().createWindow(std::move(description));
    m_shape = platform::DrawnWindowShape::follow(*m_window);
    m_contentView = std::make_unique<ZAMTextEditWindowContentsView>(canvas);
    m_window->frameView().addSubview(*m_contentView);
    m_contentView->setFrame(m_window->frameView().bounds());
    m_view = view.get();
    // The content view's widget owns the editing view from now on.
    view.release()->setParent(m_contentView.get());
    m_view->show();
    m_frameWatcher = std::make_unique<FrameWatcher>(std::move(frameChanged));
    m_view->installEventFilter(m_frameWatcher.get());
    if (canvasWindow)
        canvasWindow->addChildWindow(*m_window);
    m_window->orderFront();
}

ZAMTextEditWindow::~ZAMTextEditWindow()
{
    // Detached and closed: the desktop hears of the window's going once, never of it standing
    // alone at the bottom on the way.
    const platform::WindowSystem::StackingBatch batch(platform::WindowSystem::shared());
    if (m_view)
        m_view->removeEventFilter(m_frameWatcher.get());
    if (platform::Window* parent = m_window->parentWindow())
        parent->removeChildWindow(*m_window);
    // The editing may end inside an event handler of the content view (a release passed on to the
    // canvas): the view leaves the window now and is deleted once that event is done.
    m_contentView->removeFromSuperview();
    m_contentView->hide();
    m_contentView.release()->deleteLater();
    m_window->close();
}

void ZAMTextEditWindow::makeKeyWithEditingView()
{
    m_window->makeKeyAndOrderFront();
    if (m_view)
        m_view->setFocus(Qt::OtherFocusReason);
}
