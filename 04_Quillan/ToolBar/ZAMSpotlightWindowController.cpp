/*
 * Owns the one spotlight window and keeps it on the target frame. The constructor makes the
 * window, fills its content with the view, then lays both out and applies the window settings.
 * Showing a hidden window reads the target frame and the shape setting again before the spot goes
 * back to its default, and a move of the window is answered by putting its origin back.
 */
#include "04_Quillan/ToolBar/ZAMSpotlightWindowController.h"

#include "04_Quillan/ToolBar/ZAMPresentationToolServices.h"

using platform::Point;
using platform::Rect;

namespace {

std::unique_ptr<ZAMSpotlightWindowController>& sharedSpotlightSlot()
{
    static std::unique_ptr<ZAMSpotlightWindowController> shared;
    return shared;
}

} // namespace

ZAMSpotlightWindowController& ZAMSpotlightWindowController::sharedWindowController()
{
    auto& shared = sharedSpotlightSlot();
    if (!shared)
        shared = std::make_unique<ZAMSpotlightWindowController>();
    return *shared;
}

ZAMSpotlightWindowController* ZAMSpotlightWindowController::existingSharedWindowController()
{
    return sharedSpotlightSlot().get();
}

void ZAMSpotlightWindowController::releaseSharedWindowController()
{
    sharedSpotlightSlot().reset();
}

// The window file "SpotlightWindow": a clear borderless window, the spotlight view filling the
// content, the close button at the top right above it.
ZAMSpotlightWindowController::ZAMSpotlightWindowController(std::shared_ptr<ZAMPresentationToolServices> services)
    : ZAMPresentationWindowController(std::move(services), kCloseButtonSide)
{
    attachWindow(std::make_unique<ZAMBorderlessWindow>(m_services->targetFrame(), 0, kWindowLevel, true));
    window().setTitle("SpotlightWindow");
    m_spotlightView = std::make_unique<ZAMSpotlightView>(Rect(Point(), window().frame().size), m_services);
    zamWindow().contentView().addSubview(*m_spotlightView);
    layoutViews();
    windowDidLoad();
}

ZAMSpotlightWindowController::~ZAMSpotlightWindowController()
{
    // The view was added to the content of the window handed to the base class, so it goes before
    // the base part is destroyed.
    m_spotlightView.reset();
}

void ZAMSpotlightWindowController::windowDidLoad()
{
    applyWindowSettings();
    // Pens go to the view, never to the window.
    zamWindow().setIgnoreVirtualMouseEvent(true);
}

void ZAMSpotlightWindowController::layoutViews()
{
    m_spotlightView->setFrame(Rect(Point(), zamWindow().contentView().frame().size));
    placeCloseButton(kCloseButtonMargin);
}

void ZAMSpotlightWindowController::showWindow(ZAMActionSender*)
{
    // A window that is already visible is just brought to the front: the spot stays where the user
    // dragged it and no further use is counted.
    if (!isVisible()) {
        zamWindow().setFrame(m_services->targetFrame());
        loadShape();
        layoutViews();
        // The spot is reset last, once the view has its new frame and shape.
        m_spotlightView->setDefault();
        m_services->measureControlUsageCountForSingle(kUsageEvent);
    }
    window().orderFront();
}

void ZAMSpotlightWindowController::loadShape()
{
    m_spotlightView->setShape(m_services->spotlightShape());
}

void ZAMSpotlightWindowController::windowDidMove()
{
    const Point origin = m_services->targetFrame().origin;
    // The comparison stops a correction that is itself reported as a move from starting another
    // one.
    if (!(window().frame().origin == origin))
        zamWindow().setFrameOrigin(origin);
}
