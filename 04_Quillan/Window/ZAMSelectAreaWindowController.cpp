/*
 * Lets a pen or the mouse choose a rectangle of the screen for a capture, and offers the menu that
 * starts a full-screen or an area capture. The select-area view keeps the selection with y
 * downwards; pen and mouse input both end in dragTo, which moves or resizes it within
 * validateRect. Its window controller lays the view out when the window is shown and hands
 * clipRect, with y upwards, to the commands object. The menu controller sizes its two rows before
 * showing and forwards their actions. Both controllers are shared objects made on first use and
 * released explicitly.
 */
#include "04_Quillan/Window/ZAMSelectAreaWindowController.h"

#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"
#include "04_Quillan/Graphic/ZAMBGSelectWindowController.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"
#include "04_Quillan/Window/ZAMAlert.h"
#include "04_Quillan/Window/ZAMButtonCell.h"
#include "04_Quillan/Window/ZAMControlSupport.h"
#include "04_Quillan/Window/ZAMWBOperationAreaWindowController.h"

#include "platform/graphics/Color.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using platform::Image;
using platform::Point;
using platform::Rect;
using platform::Size;

// ==== Pictures ======================================================================================

Image capturePicture(const std::string& name)
{
    // The start of the name picks the drawing, and a name that matches none of the three gets the
    // resize handle. The picture is drawn anew on each call, so no image file is needed.
    const bool move = name.starts_with("Capture_Move");
    const bool selectArea = name.starts_with("Capture_Select_Area");
    const bool fullScreen = name.starts_with("Capture_Full_Screen");
    const int side = move          ? static_cast<int>(ZAMSelectAreaView::kMoveHandleSide)
        : selectArea || fullScreen ? 24
                                   : static_cast<int>(ZAMSelectAreaView::kResizeHandleSide);
    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    if (move) {
        painter.setPen(QPen(QColor(255, 255, 255, 230), 3.0, Qt::SolidLine, Qt::RoundCap));
        const double c = side / 2.0;
        painter.drawLine(QPointF(4, c), QPointF(side - 4, c));
        painter.drawLine(QPointF(c, 4), QPointF(c, side - 4));
    } else if (fullScreen) {
        // A screen: its frame and the stand below it.
        painter.setPen(QPen(QColor(40, 40, 40), 2.0));
        painter.drawRect(QRectF(3, 4, side - 6, side - 10));
        painter.drawLine(QPointF(side / 2.0, side - 6), QPointF(side / 2.0, side - 3));
        painter.drawLine(QPointF(side / 2.0 - 5, side - 3), QPointF(side / 2.0 + 5, side - 3));
    } else if (selectArea) {
        // The rest of the name matters just here: "Disable" anywhere in it gives the paler frame.
        const bool disabled = name.find("Disable") != std::string::npos;
        painter.setPen(QPen(disabled ? QColor(170, 170, 170) : QColor(40, 40, 40), 2.0, Qt::DashLine));
        painter.drawRect(QRectF(4, 4, side - 8, side - 8));
    } else {
        painter.setPen(QPen(QColor(80, 80, 80), 1.0));
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(2.5, 2.5, side - 5, side - 5));
    }
    painter.end();
    return Image(picture);
}

// ==== ZAMSelectAreaView =============================================================================

ZAMSelectAreaView::ZAMSelectAreaView(const Rect& frame) : platform::PenAwareNode(this)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFrame(frame);
}

Rect ZAMSelectAreaView::validateRect() const
{
    // The selectable rectangle has y upwards, the selection y downwards. In a frame 1000 high, a
    // rectangle from y 200 to 900 becomes 100 to 800. The inset leaves room for the handle frame,
    // which lies the same distance outside the selection.
    const double height = frame().height();
    const Rect flipped(
        m_selectableRect.minX(), height - m_selectableRect.maxY(), m_selectableRect.width(), m_selectableRect.height());
    return flipped.insetBy(kHandleInset, kHandleInset);
}

Rect ZAMSelectAreaView::clipRect() const
{
    // Turns the selection back to y upwards, measured from the view's lower left corner: in a
    // frame 1000 high, a selection from 100 to 400 gets its origin at y 600.
    return Rect(m_selection.minX(), frame().height() - m_selection.maxY(), m_selection.width(), m_selection.height());
}

void ZAMSelectAreaView::setDefault()
{
    // Reads the frame and the selectable rectangle, so both must be set before this is called.
    const Rect allowed = validateRect();
    m_selection =
        Rect(allowed.midX() - kDefaultSide / 2, allowed.midY() - kDefaultSide / 2, kDefaultSide, kDefaultSide);
    updateButtonsFrame();
    update();
}

void ZAMSelectAreaView::updateButtonsFrame()
{
    // The buttons sit inside the selection, 32 above its bottom edge and 5 to either side of its
    // centre. For a centre at 500, a bottom at 800 and buttons of 40 x 40, capture goes to (455,
    // 728) and close to (505, 728). They do not follow the selection by themselves, so each change
    // of m_selection has to be followed by this call.
    const double centre = m_selection.midX();
    const double bottom = m_selection.maxY();
    if (m_captureButton) {
        const Size size = m_captureButton->frame().size;
        m_captureButton->setFrame(Rect(Point(centre - size.width - 5, bottom - size.height - 32), size));
    }
    if (m_closeButton) {
        const Size size = m_closeButton->frame().size;
        m_closeButton->setFrame(Rect(Point(centre + 5, bottom - size.height - 32), size));
    }
}

std::vector<std::pair<std::int32_t, Point>> ZAMSelectAreaView::resizeHandles() const
{
    // The numbers are the directions that setDirection and resizeGraphicWithDirectionPoint switch
    // on: 4, 6 and 2 along the top, 7 at the right, 1, 5 and 3 along the bottom from right to
    // left, 8 at the left. The painting uses the same list, so handles are hit where they are
    // drawn.
    const Rect f = m_selection.insetBy(-kHandleInset, -kHandleInset);
    return {{4, Point(f.minX(), f.minY())}, {6, Point(f.midX(), f.minY())}, {2, Point(f.maxX(), f.minY())},
        {7, Point(f.maxX(), f.midY())}, {1, Point(f.maxX(), f.maxY())}, {5, Point(f.midX(), f.maxY())},
        {3, Point(f.minX(), f.maxY())}, {8, Point(f.minX(), f.midY())}};
}

bool ZAMSelectAreaView::hitTestResizeHandleWithPointLocation(Point handle, Point point) const
{
    // The hit area is the square the handle picture fills, centred on the handle's point.
    return Rect(
        handle.x - kResizeHandleSide / 2, handle.y - kResizeHandleSide / 2, kResizeHandleSide, kResizeHandleSide)
        .containsPoint(point);
}

bool ZAMSelectAreaView::hitTestMoveHandleWithPointLocation(Point handle, Point point) const
{
    return Rect(handle.x - kMoveHandleSide / 2, handle.y - kMoveHandleSide / 2, kMoveHandleSide, kMoveHandleSide)
        .containsPoint(point);
}

void ZAMSelectAreaView::setDirection()
{
    // Decides what a drag from m_previousPoint will do: 9 moves the selection, 1 to 8 resize it,
    // and -1 does nothing. The callers must store the press point first.
    m_direction = -1;
    m_anchor = Point();
    const Point p = m_previousPoint;
    if (!m_selection.insetBy(-kGrabZone, -kGrabZone).containsPoint(p))
        return;
    // The inside is tested before the handles, so where a handle reaches into the selection the
    // press moves it.
    if (m_selection.containsPoint(p)) {
        m_direction = 9;
        return;
    }
    const Rect s = m_selection;
    for (const auto& [direction, centre] : resizeHandles()) {
        if (!hitTestResizeHandleWithPointLocation(centre, p))
            continue;
        m_direction = direction;
        // The anchor is the corner that stays put while resizing. Direction 2 pulls the top right
        // corner and so keeps the bottom left one, (minX, maxY). An edge handle uses a corner of
        // the opposite edge.
        switch (direction) {
        case 1:
        case 5:
        case 7: m_anchor = Point(s.minX(), s.minY()); break;
        case 2:
        case 6: m_anchor = Point(s.minX(), s.maxY()); break;
        case 3:
        case 8: m_anchor = Point(s.maxX(), s.minY()); break;
        case 4: m_anchor = Point(s.maxX(), s.maxY()); break;
        default: break;
        }
        return;
    }
}

void ZAMSelectAreaView::resizeGraphicWithDirectionPoint(std::int32_t direction, Point point)
{
    // Sizes are worked out from the press point and the size at the press, not from the last step,
    // so a refused step leaves no error behind. From 300 x 200 in direction 2, a pen 40 to the
    // right and 30 up gives 340 x 230.
    const double dx = point.x - m_clickPoint.x;
    const double dy = point.y - m_clickPoint.y;
    const double ow = m_startSize.width;
    const double oh = m_startSize.height;
    double width = ow;
    double height = oh;
    switch (direction) {
    case 1:
        width = ow + dx;
        height = oh + dy;
        break;
    case 2:
        width = ow + dx;
        height = oh - dy;
        break;
    case 3:
        width = ow - dx;
        height = oh + dy;
        break;
    case 4:
        width = ow - dx;
        height = oh - dy;
        break;
    case 5: height = oh + dy; break;
    case 6: height = oh - dy; break;
    case 7: width = ow + dx; break;
    case 8: width = ow - dx; break;
    default: return;
    }
    // The minimum keeps the selection from turning inside out when the handle is dragged past the
    // anchor.
    width = std::max(width, kMinimumSide);
    height = std::max(height, kMinimumSide);
    // When the left or top edge moves, the origin is the anchor less the new size, which keeps the
    // opposite edge still.
    const bool left = direction == 3 || direction == 4 || direction == 8;
    const bool up = direction == 2 || direction == 4 || direction == 6;
    const Rect resized(left ? m_anchor.x - width : m_anchor.x, up ? m_anchor.y - height : m_anchor.y, width, height);
    // A size that does not fit is dropped as a whole, not trimmed; the selection keeps the last
    // one that fitted.
    if (!validateRect().containsRect(resized))
        return;
    m_selection = resized;
    updateButtonsFrame();
    update();
}

void ZAMSelectAreaView::dragTo(Point point)
{
    if (m_direction == 9) {
        // Moving goes step by step from the previous point, unlike resizing. A step that would
        // leave the allowed rectangle is dropped as a whole.
        const Rect moved = m_selection.offsetBy(point.x - m_previousPoint.x, point.y - m_previousPoint.y);
        if (validateRect().containsRect(moved)) {
            m_selection = moved;
            updateButtonsFrame();
            update();
        }
    } else {
        resizeGraphicWithDirectionPoint(m_direction, point);
    }
    // Has to come last, since the move above measures its step from the old point. It advances
    // after a refused step too, so the next step counts from where the pen is now.
    m_previousPoint = point;
}

Point ZAMSelectAreaView::viewPointOfScreen(Point location) const
{
    return convertPointFromScreen(location);
}

// ---- Drawing ---------------------------------------------------------------------------------------

void ZAMSelectAreaView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRectF dirty(event->rect());
    // The window is cleared to transparent first, then the screen outside the selection is dimmed.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(dirty, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // With the odd-even rule the area inside both rectangles counts twice and stays unfilled,
    // which leaves the selection clear. A part of the selection outside the dirty rectangle counts
    // once, but painting is clipped to the region being repainted.
    QPainterPath dimmed;
    dimmed.setFillRule(Qt::OddEvenFill);
    dimmed.addRect(dirty);
    dimmed.addRect(m_selection.toQRectF());
    painter.fillPath(dimmed, QColor::fromRgbF(0, 0, 0, 0.7));
    const Rect handles = m_selection.insetBy(-kHandleInset, -kHandleInset);
    QPen dashed(QColor::fromRgbF(0.333, 0.333, 0.333, 1.0), 3.0);
    // Qt counts dashes in pen widths: 10 / 3 at a width of 3 gives dashes and gaps of 10.
    dashed.setDashPattern({10.0 / 3.0, 10.0 / 3.0});
    painter.setPen(dashed);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(handles.toQRectF());
    const Image move = capturePicture("Capture_Move.png");
    move.drawInRect(painter,
        Rect(Point(handles.midX() - move.size().width / 2, handles.midY() - move.size().height / 2), move.size()));
    const Image resize = capturePicture("Capture_Resize.png");
    for (const auto& [direction, centre] : resizeHandles())
        resize.drawInRect(painter,
            Rect(Point(centre.x - resize.size().width / 2, centre.y - resize.size().height / 2), resize.size()));
}

// ---- Pens ------------------------------------------------------------------------------------------

bool ZAMSelectAreaView::hitTestLocation(ZAMVirtualHIDMouse&, Point location)
{
    const Point inFrame = ZAMScreenManager::sharedManager().locationInFrame(location);
    // The answer is kept because penLeftDown starts a drag just when it is true; this test must
    // therefore run before the press.
    m_inside = frame().containsPoint(inFrame);
    return m_inside;
}

void ZAMSelectAreaView::penLeftDown(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t)
{
    // A pen that is already tracking something is left to its target.
    if (pen.trackingTarget())
        return;
    const Point point = viewPointOfScreen(location);
    // One pen at a time owns the drag. A second pen is still tracked by this view, but its drags
    // are ignored because its identifier differs.
    if (m_inside && !m_draggingPen) {
        if (platform::Window* shown = window())
            shown->orderFront();
        m_draggingPen = pen.identifierValue();
        m_previousPoint = point;
        m_clickPoint = point;
        // The press point and the starting size must stay unchanged during the drag, as resizing
        // measures from both.
        m_startSize = m_selection.size;
        setDirection();
    }
    pen.startTracking(this);
}

void ZAMSelectAreaView::penLeftDrag(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t)
{
    // Without an owner m_draggingPen is empty and equals no identifier, so such drags end here
    // too.
    if (m_draggingPen != pen.identifierValue())
        return;
    dragTo(viewPointOfScreen(location));
}

void ZAMSelectAreaView::penLeftUp(ZAMVirtualHIDMouse& pen, Point, std::uint64_t)
{
    if (pen.trackingTarget() == this)
        pen.endTracking();
    // Lifting another pen must not end the owner's drag. The selection stays as the last drag left
    // it; the lift point is not used, unlike with the mouse.
    if (m_draggingPen == pen.identifierValue())
        m_draggingPen.reset();
}

// ---- System mouse ----------------------------------------------------------------------------------

void ZAMSelectAreaView::mouseGestureDown(Point point)
{
    // Sets up the same state as a pen press, so that dragTo works alike for both.
    m_previousPoint = point;
    m_clickPoint = point;
    m_startSize = m_selection.size;
    setDirection();
}

void ZAMSelectAreaView::mouseGestureDrag(Point point)
{
    dragTo(point);
}

void ZAMSelectAreaView::mouseGestureUp(Point point)
{
    dragTo(point);
}

void ZAMSelectAreaView::mousePressEvent(QMouseEvent* event)
{
    // Comes before the checks, so a press of another button closes the sub panel as well.
    QuillanApplicationClass::closeZAMSubPanel();
    if (event->button() != Qt::LeftButton)
        return;
    // In a pen mode other than 0, a press while the application was already active starts no mouse
    // drag.
    if (QuillanApplicationClass::penMode() != 0 && QuillanApplicationClass::appIsActiveBeforeEvent())
        return;
    // Move and release events do nothing without this flag, so a press refused above has no later
    // effect.
    m_mouseGesture = true;
    mouseGestureDown(Point(event->position().x(), event->position().y()));
}

void ZAMSelectAreaView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_mouseGesture && (event->buttons() & Qt::LeftButton))
        mouseGestureDrag(Point(event->position().x(), event->position().y()));
}

void ZAMSelectAreaView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_mouseGesture || event->button() != Qt::LeftButton)
        return;
    m_mouseGesture = false;
    mouseGestureUp(Point(event->position().x(), event->position().y()));
}

// ==== ZAMSelectAreaWindowController =================================================================

namespace {

std::unique_ptr<ZAMSelectAreaWindowController>& selectAreaSlot()
{
    // Held by pointer, not as a plain static object, so that the controller can be released and
    // made again later.
    static std::unique_ptr<ZAMSelectAreaWindowController> shared;
    return shared;
}

std::unique_ptr<ZAMCaptureMenuWindowController>& captureMenuSlot()
{
    static std::unique_ptr<ZAMCaptureMenuWindowController> shared;
    return shared;
}

} // namespace

ZAMSelectAreaWindowController& ZAMSelectAreaWindowController::sharedWindowController()
{
    auto& shared = selectAreaSlot();
    if (!shared)
        shared = std::make_unique<ZAMSelectAreaWindowController>();
    return *shared;
}

void ZAMSelectAreaWindowController::releaseSharedWindowController()
{
    // References taken earlier are invalid after this; the next sharedWindowController call makes
    // a new controller.
    selectAreaSlot().reset();
}

ZAMSelectAreaWindowController::ZAMSelectAreaWindowController()
{
    // The window file "SelectAreaWindow": the background view and the select-area view filling the
    // content, the capture and close buttons in the select-area view.
    const Rect target = ZAMScreenManager::sharedManager().frame();
    m_window = std::make_unique<ZAMBorderlessWindow>(target, 0, kWindowLevel, true);
    m_window->window().setTitle("SelectAreaWindow");
    const Rect content(Point(), m_window->contentView().frame().size);
    m_backgroundView = std::make_unique<ZAMSelectAreaBackgroundView>(content);
    m_window->contentView().addSubview(*m_backgroundView);
    m_selectAreaView = std::make_unique<ZAMSelectAreaView>(content);
    m_backgroundView->addSubview(*m_selectAreaView);
    // Makes a 40 x 40 button with its normal and pressed pictures and puts it into the select-area
    // view. The controller keeps ownership; the action calls the given method on this controller.
    const auto make = [this](const char* name, void (ZAMSelectAreaWindowController::*action)(ZAMActionSender*)) {
        auto button = std::make_unique<ZAMButton>(std::make_unique<ZAMPageControlButtonCell>());
        button->setImage(pageControlPicture(std::string("WB_") + name + "_Normal.png"));
        button->setAlternateImage(pageControlPicture(std::string("WB_") + name + "_Press.png"));
        button->setFrame(Rect(0, 0, 40, 40));
        button->setAction([this, action](ZAMButton& sender) { (this->*action)(&sender); });
        m_selectAreaView->addSubview(*button);
        return button;
    };
    m_captureButton = make("Capture", &ZAMSelectAreaWindowController::captureButton);
    m_closeButton = make("Close", &ZAMSelectAreaWindowController::closeButton);
    // Comes last because it passes the finished buttons to the view.
    windowDidLoad();
}

ZAMSelectAreaWindowController::~ZAMSelectAreaWindowController()
{
    // The observer's callback holds this controller's pointer, so it goes first. The views then go
    // from the innermost outwards, so that none is destroyed while it still holds a subview owned
    // by another pointer here.
    platform::NotificationCenter::defaultCenter().removeObserver(m_screenObservation);
    m_captureButton.reset();
    m_closeButton.reset();
    m_selectAreaView.reset();
    m_backgroundView.reset();
}

void ZAMSelectAreaWindowController::windowDidLoad()
{
    platform::Window& window = m_window->window();
    window.setLevel(kWindowLevel);
    window.setJoinsAllSpaces(true);
    m_window->setIgnoreVirtualMouseEvent(true);
    m_window->setIsNoCapture(true);
    // The view gets plain pointers for placing the buttons; they stay owned by the controller.
    m_selectAreaView->setCaptureButton(m_captureButton.get());
    m_selectAreaView->setCloseButton(m_closeButton.get());
    m_screenObservation = platform::NotificationCenter::defaultCenter().addObserver(
        ZAMDidChangeScreenParametersNotification, [this](const platform::Notification&) { screenDidChange(); });
}

void ZAMSelectAreaWindowController::showWindow()
{
    platform::Window& window = m_window->window();
    // The layout is done just when the window is hidden, so a call while it is shown keeps the
    // user's selection and brings the window to the front.
    if (!window.isVisible()) {
        const Rect target = ZAMScreenManager::sharedManager().frame();
        m_window->setFrame(target);
        const Rect content(Point(), m_window->contentView().frame().size);
        m_backgroundView->setFrame(content);
        m_selectAreaView->setFrame(content);
        // Moves the rectangle from screen coordinates to the window's: with the target frame
        // starting at x -1920, a rectangle at x 0 lands at 1920. The frames above and this
        // rectangle have to be set before setDefault, which centres the selection by them.
        m_selectAreaView->setSelectableRect(m_selectableRect.offsetBy(-target.minX(), -target.minY()));
        m_selectAreaView->setDefault();
    }
    window.orderFront();
}

void ZAMSelectAreaWindowController::captureButton(ZAMActionSender*)
{
    // The window closes before the command runs, so the capture starts with the dimmed window
    // already closed. The view keeps its selection, so clipRect can still be read afterwards.
    // Without a commands object the window just closes.
    m_window->window().close();
    if (m_commands)
        m_commands->executeSelectAreaCapture(m_selectAreaView->clipRect());
}

void ZAMSelectAreaWindowController::closeButton(ZAMActionSender*)
{
    // Also called with a null sender by screenDidChange, so the sender must not be used here.
    m_window->window().close();
    if (m_commands)
        m_commands->cancelSelectAreaCapture();
}

void ZAMSelectAreaWindowController::screenDidChange()
{
    // The selection was laid out for the old screen frame, so a shown window is cancelled as if
    // its close button had been pressed. The next showWindow lays everything out for the new
    // frame.
    if (m_window->window().isVisible())
        closeButton(nullptr);
}

// ==== ZAMCaptureMenuWindowController ================================================================

ZAMCaptureMenuWindowController& ZAMCaptureMenuWindowController::sharedController()
{
    auto& shared = captureMenuSlot();
    if (!shared)
        shared = std::make_unique<ZAMCaptureMenuWindowController>();
    return *shared;
}

ZAMCaptureMenuWindowController* ZAMCaptureMenuWindowController::existingSharedController()
{
    // Gives null when there is no controller yet and makes none, for callers that should not bring
    // the menu into being.
    return captureMenuSlot().get();
}

void ZAMCaptureMenuWindowController::releaseSharedController()
{
    captureMenuSlot().reset();
}

ZAMCaptureMenuWindowController::ZAMCaptureMenuWindowController()
    : ZAMSubMenuWindowController(Rect(0, 0, 200, kPanelHeight), kWindowLevel)
{
    // The width of 200 given to the base class is provisional; updatePanelSize sets the real one
    // before each showing. The select-area row gets no picture here because that depends on
    // whether it is enabled.
    ZAMRoundedRectView& background = backgroundView();
    background.color = platform::Color::menuBackgroundColor();
    background.frameColor = platform::Color::menuBackgroundFrameColor();
    background.radius = 0;
    // Each row: its 40 x 40 picture at the left, the title after it.
    m_fullScreenItem = std::make_unique<ZAMMenuButton>(std::make_unique<ZAMCaptureMenuButtonCell>());
    m_selectAreaItem = std::make_unique<ZAMMenuButton>(std::make_unique<ZAMCaptureMenuButtonCell>());
    m_fullScreenItem->cell().image = capturePicture("Capture_Full_Screen.png");
    m_fullScreenItem->setAction([this](ZAMMenuButton& sender) { fullScreenCapture(&sender); });
    m_selectAreaItem->setAction([this](ZAMMenuButton& sender) { selectAreaCapture(&sender); });
    background.addSubview(*m_fullScreenItem);
    background.addSubview(*m_selectAreaItem);
    localizeControls();
    window().window().setJoinsAllSpaces(true);
    window().setIsNoCapture(true);
}

ZAMCaptureMenuWindowController::~ZAMCaptureMenuWindowController()
{
    // The rows go before the base class part, whose background view holds them.
    m_fullScreenItem.reset();
    m_selectAreaItem.reset();
}

void ZAMCaptureMenuWindowController::localizeControls()
{
    m_fullScreenItem->cell().title = ZAMAlert::localized("STR_CAPTURE_FULL_SCREEN");
    m_selectAreaItem->cell().title = ZAMAlert::localized("STR_CAPTURE_SELECT_AREA");
}

void ZAMCaptureMenuWindowController::showWindowWithRectPen(const Rect& control, ZAMVirtualHIDMouse* pen)
{
    // The rows outlive a showing, so their state is set anew each time. Whether an area capture is
    // allowed is read here and decides both the row's enabled state and its picture.
    m_fullScreenItem->resetExecFlag();
    m_selectAreaItem->resetExecFlag();
    m_fullScreenItem->setEnabled(true);
    m_selectAreaItem->setEnabled(m_isEnableSelectAreaCapture);
    m_selectAreaItem->cell().image = capturePicture(
        m_isEnableSelectAreaCapture ? "Capture_Select_Area_Normal.png" : "Capture_Select_Area_Disable.png");
    penExitAll();
    // The panel must have its final size before it is shown next to the control.
    updatePanelSize();
    showWindowWithRect(control, pen);
}

void ZAMCaptureMenuWindowController::updatePanelSize()
{
    const bool small = ZAMPreferenceManager::sharedManager().toolPanelSize() == 0;
    // Both rows get the size setting before their fonts and margins are read below, so the width
    // is measured with it in place.
    for (ZAMMenuButton* item : {m_fullScreenItem.get(), m_selectAreaItem.get()}) {
        item->cell().smallControlSize = small;
        // Cells of this type have a size flag of their own; for another type the cast gives null
        // and the step is skipped.
        if (auto* row = dynamic_cast<ZAMSubPanelMenuButtonCell*>(&item->cell()))
            row->small = small;
    }
    double textWidth = 0;
    for (ZAMMenuButton* item : {m_fullScreenItem.get(), m_selectAreaItem.get()}) {
        const QFontMetricsF metrics(item->cell().attributesFont());
        textWidth = std::max(textWidth, metrics.horizontalAdvance(QString::fromStdString(item->cell().title)));
    }
    // The wider title sets the width for both rows. With a title margin of 5 and a text width of
    // 120 this gives 20 + 120 + 104 = 244.
    const float margin = static_cast<float>(m_fullScreenItem->cell().titleMargin() * 2 + 10);
    const float width = margin + static_cast<float>(textWidth) + 40.0f + 40.0f + 24.0f;
    ZAMMenuWindow& menu = window();
    menu.setFrame(Rect(menu.frame().origin, Size(width, kPanelHeight)));
    backgroundView().setFrame(Rect(Point(), Size(width, kPanelHeight)));
    // The rows are 2 narrower than the panel, which leaves 1 free at each side. They cover 69 to
    // 109 and 20 to 60, so 9 lie between them.
    m_fullScreenItem->setFrame(Rect(1, 69, width - 2, 40));
    m_selectAreaItem->setFrame(Rect(1, 20, width - 2, 40));
}

ZAMMenuButton* ZAMCaptureMenuWindowController::hittestMenuButton(Point point)
{
    // The point is compared in window coordinates, so each row's bounds are converted first. A
    // disabled row is found as well; a point between the rows gives null.
    for (ZAMMenuButton* item : {m_fullScreenItem.get(), m_selectAreaItem.get()})
        if (item->convertRectToBase(item->bounds()).containsPoint(point))
            return item;
    return nullptr;
}

void ZAMCaptureMenuWindowController::penExitAll()
{
    // There is no pen to name here, so the rows get null: they are told of an exit, not of which
    // pen left.
    m_fullScreenItem->penExited(nullptr);
    m_selectAreaItem->penExited(nullptr);
}

void ZAMCaptureMenuWindowController::fullScreenCapture(ZAMActionSender* sender)
{
    // Without a commands object the row does nothing; the sender is passed on unchanged.
    if (m_commands)
        m_commands->fullscreenCapture(sender);
}

void ZAMCaptureMenuWindowController::selectAreaCapture(ZAMActionSender* sender)
{
    if (m_commands)
        m_commands->selectAreaCapture(sender);
}
