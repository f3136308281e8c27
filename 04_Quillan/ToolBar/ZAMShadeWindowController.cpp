/*
 * Puts a black cover with a grey rim over the target frame and lets the user drag it or pull its
 * edges. The view only paints and passes mouse input on; the borderless window does the moving and
 * resizing, and its frame handler calls back into the controller to refit the view and the close
 * button. The window's latest frame is the shared state that says where the shade belongs:
 * setDefault writes it and windowDidMove returns to it. One function-local slot holds the shared
 * controller.
 */
#include "04_Quillan/ToolBar/ZAMShadeWindowController.h"

#include "04_Quillan/ToolBar/ZAMPresentationToolServices.h"
#include "04_Quillan/Window/ZAMControlSupport.h"

#include <QMouseEvent>
#include <QPainter>

using platform::Point;
using platform::Rect;

namespace {

// Returned by reference so that the three static methods can fill, read and empty the same slot;
// it is built empty on the first call.
std::unique_ptr<ZAMShadeWindowController>& sharedShadeSlot()
{
    static std::unique_ptr<ZAMShadeWindowController> shared;
    return shared;
}

} // namespace

// --- ZAMShadeView ------------------------------------------------------------------------------------

void ZAMShadeView::drawRect(QPainter& painter, const QRectF&)
{
    painter.save();
    const QRectF all(0, 0, width(), height());
    // Source replaces the pixels, alpha included, instead of blending with what was there; save
    // and restore keep the mode from reaching later painting.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(all, QColor::fromRgbF(1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f));
    // Grey fills everything first and black covers the inside, which leaves the rim: an 800 x 600
    // view gets a 760 x 560 black area at (20, 20).
    painter.fillRect(all.adjusted(kBorderWidth, kBorderWidth, -kBorderWidth, -kBorderWidth), Qt::black);
    painter.restore();
}

// Null when the view is in no window or in one of another type; the three mouse handlers then do
// nothing.
ZAMResizableBorderlessWindow* ZAMShadeView::resizableWindow() const
{
    return dynamic_cast<ZAMResizableBorderlessWindow*>(zamWindowOfView(*this));
}

void ZAMShadeView::mousePressEvent(QMouseEvent* event)
{
    if (ZAMResizableBorderlessWindow* window = resizableWindow(); window && event->button() == Qt::LeftButton)
        window->mouseDown(screenLocationOfMouseEvent(*this, *event));
}

void ZAMShadeView::mouseMoveEvent(QMouseEvent* event)
{
    // There is no button test as in press and release, because button() reports NoButton for a
    // move event.
    if (ZAMResizableBorderlessWindow* window = resizableWindow())
        window->mouseDragged(screenLocationOfMouseEvent(*this, *event));
}

void ZAMShadeView::mouseReleaseEvent(QMouseEvent* event)
{
    if (ZAMResizableBorderlessWindow* window = resizableWindow(); window && event->button() == Qt::LeftButton)
        window->mouseUp();
}

// --- ZAMShadeWindowController ------------------------------------------------------------------------

ZAMShadeWindowController& ZAMShadeWindowController::sharedWindowController()
{
    auto& shared = sharedShadeSlot();
    if (!shared)
        shared = std::make_unique<ZAMShadeWindowController>();
    return *shared;
}

ZAMShadeWindowController* ZAMShadeWindowController::existingSharedWindowController()
{
    return sharedShadeSlot().get();
}

// References handed out earlier are invalid after this; the next sharedWindowController call
// builds a new controller.
void ZAMShadeWindowController::releaseSharedWindowController()
{
    sharedShadeSlot().reset();
}

// The window file "ShadeWindow": a resizable borderless window, the shade view filling the
// content, the close button inside its border at the top right.
ZAMShadeWindowController::ZAMShadeWindowController(std::shared_ptr<ZAMPresentationToolServices> services)
    : ZAMPresentationWindowController(std::move(services), kCloseButtonSide)
{
    // The services parameter has already been moved into the base class, so the target comes from
    // m_services.
    const Rect target = m_services->targetFrame();
    attachWindow(std::make_unique<ZAMResizableBorderlessWindow>(target, 0, kWindowLevel, m_services, true));
    window().setTitle("ShadeWindow");
    m_shadeView = std::make_unique<ZAMShadeView>(Rect(Point(), target.size));
    zamWindow().contentView().addSubview(*m_shadeView);
    // Set only once the view exists, because layoutViews dereferences it.
    windowObject().setFrameDidChangeHandler([this] { layoutViews(); });
    windowDidLoad();
}

ZAMShadeWindowController::~ZAMShadeWindowController()
{
    m_shadeView.reset();
}

ZAMResizableBorderlessWindow& ZAMShadeWindowController::windowObject() const
{
    return static_cast<ZAMResizableBorderlessWindow&>(zamWindow());
}

void ZAMShadeWindowController::windowDidLoad()
{
    applyWindowSettings();
    setDefault();
    ZAMResizableBorderlessWindow& resizable = windowObject();
    // The bands match the painted kBorderWidth, so the grey rim is what resizes. The two constants
    // are separate and have to change together.
    resizable.setTopResizableSize(kBorderBand);
    resizable.setBottomResizableSize(kBorderBand);
    resizable.setLeftResizableSize(kBorderBand);
    resizable.setRightResizableSize(kBorderBand);
    resizable.setMinWidth(kMinimumSide);
    resizable.setMinHeight(kMinimumSide);
    resizable.setMoveMode(ZAMResizableBorderlessWindow::kKeepCentreInside);
}

void ZAMShadeWindowController::layoutViews()
{
    m_shadeView->setFrame(Rect(Point(), zamWindow().contentView().frame().size));
    placeCloseButton(kCloseButtonMargin);
}

void ZAMShadeWindowController::setDefault()
{
    const Rect target = m_services->targetFrame();
    // The latest frame first: the move it makes is the shade's own.
    windowObject().setLatestFrame(target);
    windowObject().setFrame(target);
    // Called directly so that the layout does not depend on setFrame having reported a change.
    layoutViews();
    if (isVisible())
        m_shadeView->update();
}

void ZAMShadeWindowController::showWindow(ZAMActionSender*)
{
    // A hidden shade starts again from the full target and is counted as one use; a visible one is
    // only raised and keeps its dragged place.
    if (!isVisible()) {
        setDefault();
        m_services->measureControlUsageCountForSingle(kUsageEvent);
    }
    window().orderFront();
}

void ZAMShadeWindowController::windowDidMove()
{
    ZAMResizableBorderlessWindow& resizable = windowObject();
    if (resizable.isDragging())
        return;
    const Point origin = resizable.latestFrame().origin;
    // The comparison also ends the chain: putting the origin back may report another move, which
    // then finds both origins equal. Only the origin is checked, not the size.
    if (!(window().frame().origin == origin))
        resizable.setFrameOrigin(origin);
}
