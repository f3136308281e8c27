/*
 * Draws the title strip of a window and turns pen and mouse input on it into moves, button presses
 * and button actions. Pens and the system mouse take separate paths: a pen press picks one
 * tracking part, which later drags and the release act on, while the mouse reaches the buttons and
 * the strip through Qt's widget events. Both paths share the window's press state, which the
 * buttons read back when they choose their look. A button acts on release inside it, after the
 * press state is cleared, because the action may close the window.
 */
#include "04_Quillan/Window/TitlebarView.h"

#include "04_Quillan/App/QuillanApplication.h"
#include "04_Quillan/App/ZAMScreenHelpers.h"
#include "04_Quillan/Window/ZAMControlSupport.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

using platform::Point;
using platform::Rect;

// --- ZAMTitlebarButton -------------------------------------------------------------------------------

ZAMTitlebarButton::ZAMTitlebarButton(ZAMWindow& window, int number)
    : platform::PenAwareNode(this), m_window(window), m_number(number)
{
    updateEnabled();
}

void ZAMTitlebarButton::updateEnabled()
{
    // Indexed by the button's number, so the order must stay close, minimise, zoom: number 1 tests
    // the miniaturizable bit.
    static constexpr std::uint64_t kEnablingBits[] = {
        ZAMWindow::kClosableWindowMask, ZAMWindow::kMiniaturizableWindowMask, ZAMWindow::kResizableWindowMask};
    setEnabled(m_window.styleMask() & kEnablingBits[m_number]);
    update();
}

void ZAMTitlebarButton::performAction()
{
    switch (m_number) {
    case ZAMWindow::kCloseButton: m_window.performClose(); break;
    case ZAMWindow::kMiniaturizeButton: m_window.window().miniaturize(); break;
    default: m_window.zoom(nullptr); break;
    }
}

std::string ZAMTitlebarButton::drawnState() const
{
    // The window fills the state only when it answers true; otherwise the string is discarded in
    // favour of the plain look.
    std::string state;
    return m_window.customizedCoreUIState(this, state) ? state : "normal";
}

void ZAMTitlebarButton::paintButton(QPainter& painter) const
{
    static const QColor kColors[] = {QColor(0xFF, 0x5F, 0x57), QColor(0xFE, 0xBC, 0x2E), QColor(0x28, 0xC8, 0x40)};
    const std::string state = drawnState();
    QColor fill = kColors[m_number];
    if (state == "disabled")
        fill = QColor(0xCC, 0xCC, 0xCC);
    else if (state == "pressed")
        fill = fill.darker(140);
    // The outline is one pixel wide and centred on the path, hence the half-pixel inset: a button
    // 14 wide gets a circle from 0.5 to 13.5, whose outline covers 0 to 14 and is not cut off.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(fill.darker(120), 1));
    painter.setBrush(fill);
    const QRectF circle(0.5, 0.5, width() - 1.0, height() - 1.0);
    painter.drawEllipse(circle);
    if (state == "rollover" || state == "pressed") {
        // The symbol of the button's action.
        painter.setPen(QPen(QColor(0x4D, 0x00, 0x00, 0xB0), 1.2));
        const QPointF c = circle.center();
        // A quarter of the diameter each way from the centre: for a circle 13 wide, r is 3.25 and
        // the strokes span half the circle.
        const double r = circle.width() / 4;
        if (m_number == ZAMWindow::kCloseButton) {
            painter.drawLine(QPointF(c.x() - r, c.y() - r), QPointF(c.x() + r, c.y() + r));
            painter.drawLine(QPointF(c.x() - r, c.y() + r), QPointF(c.x() + r, c.y() - r));
        } else {
            // Minimise and zoom share the horizontal stroke; zoom adds the vertical one to make a
            // plus.
            painter.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
            if (m_number == ZAMWindow::kZoomButton)
                painter.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
        }
    }
}

QImage ZAMTitlebarButton::picture() const
{
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so the corners outside the circle must be cleared
    // before painting.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintButton(painter);
    return image;
}

void ZAMTitlebarButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintButton(painter);
}

void ZAMTitlebarButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_window.setPressButton(m_number);
}

void ZAMTitlebarButton::mouseMoveEvent(QMouseEvent* event)
{
    // Qt keeps sending moves to the pressed widget even when the mouse has left it, so the pressed
    // look can go off outside and come back on return.
    if (rect().contains(event->position().toPoint()))
        m_window.setPressButton(m_number);
    else
        m_window.clearPressButton(m_number);
}

void ZAMTitlebarButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Cleared before the action, which may close the window; releasing outside the button only
    // clears the press.
    m_window.clearPressButton(m_number);
    if (rect().contains(event->position().toPoint()))
        performAction();
}

// --- ZAMTitleStrip -----------------------------------------------------------------------------------

ZAMTitleStrip::ZAMTitleStrip(ZAMWindow& window) : platform::PenAwareNode(this), m_window(window)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The title change arrives as an event at the top-level widget, not at this strip, so the
    // strip has to watch that widget.
    if (QWidget* top = m_window.window().widget())
        top->installEventFilter(this);
}

ZAMTitleStrip::~ZAMTitleStrip()
{
    if (QWidget* top = m_window.window().widget())
        top->removeEventFilter(this);
}

QFont ZAMTitleStrip::titleFont() const
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(kFontPixelSize);
    return font;
}

QRect ZAMTitleStrip::titleRect() const
{
    // The same room is taken on both sides, though the buttons need it on one, so that the title
    // stays centred: a strip 480 wide leaves 328, from 76 on. Below 152 the width turns negative,
    // which drawnTitle() clamps to zero.
    return rect().adjusted(kButtonRoom, 0, -kButtonRoom, 0);
}

QString ZAMTitleStrip::drawnTitle() const
{
    const QFontMetrics metrics(titleFont());
    return metrics.elidedText(
        QString::fromStdString(m_window.window().title()), Qt::ElideRight, std::max(0, titleRect().width()));
}

void ZAMTitleStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setFont(titleFont());
    painter.setPen(textColor());
    painter.drawText(titleRect(), Qt::AlignCenter, drawnTitle());
}

bool ZAMTitleStrip::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::WindowTitleChange)
        update();
    // False lets the event go on to the top-level widget; the strip only listens.
    return false;
}

// --- TitlebarView ------------------------------------------------------------------------------------

TitlebarView::TitlebarView(ZAMWindow& window, const Rect& frame) : platform::PenAwareNode(this), m_window(window)
{
    setFrame(frame);
}

bool TitlebarView::hitTestLocation(ZAMVirtualHIDMouse&, Point location)
{
    return !isHidden() && convertRectToScreen(bounds()).containsPoint(location);
}

bool TitlebarView::buttonContains(int button, Point location) const
{
    // A button the window does not have contains no point, so callers may use the button without a
    // null check once this has answered true.
    const ZAMTitlebarButton* widget = m_window.standardWindowButton(button);
    return widget && widget->frame().containsPoint(m_window.frameView().convertPointFromScreen(location));
}

void TitlebarView::penLeftDown(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t)
{
    QuillanApplicationClass::closeGraphicMenu();
    const ZAMVirtualHIDMouseInterface* systemCursor = QuillanApplicationClass::virtualMouseOfSystemCursor();
    // The system cursor is refused because the widget mouse events already serve it, and a pen
    // that tracks something keeps its target. The graphic menu has been closed by then in either
    // case.
    if (pen.identifier() == kSystemCursorIdentifier || (systemCursor && pen.isEqualTo(*systemCursor)) ||
        pen.trackingTarget())
        return;
    m_window.window().makeKeyAndOrderFront();
    m_window.window().orderFrontRegardless();
    m_startPoint = location;
    m_startOrigin = m_window.frame().origin;
    // Moving the window is the default; the loop below replaces it when the press lies on a
    // button. An enabled button gives its own part, such as 2 + 1 = 3 for minimise. A disabled one
    // gives none, so the pen is still tracked but neither moves the window nor acts.
    m_trackingPart = kTrackingWindowMove;
    for (int button = ZAMWindow::kCloseButton; button <= ZAMWindow::kZoomButton; ++button) {
        if (!buttonContains(button, location))
            continue;
        if (m_window.standardWindowButton(button)->isEnabled()) {
            m_trackingPart = kTrackingCloseButton + button;
            m_window.setPressButton(button);
        } else {
            m_trackingPart = kTrackingNone;
        }
        break;
    }
    pen.startTracking(this);
}

void TitlebarView::penLeftDrag(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t)
{
    // While the system mouse drags the window, its virtual mouse must not move it a second time
    // through the pen path.
    if (m_trackingPen.holds(pen))
        return;
    switch (m_trackingPart) {
    case kTrackingWindowMove: windowMoveTo(location); break;
    case kTrackingCloseButton:
    case kTrackingMiniaturizeButton:
    case kTrackingZoomButton:
        trackTrafficButton(static_cast<int>(m_trackingPart - kTrackingCloseButton), location);
        break;
    default: break;
    }
}

void TitlebarView::windowMoveTo(Point location)
{
    // The origin kept here is the one before any limit is applied, so the grip is not lost at the
    // top. With a limit of 700, an origin of 690 and a pen going up 30, the window stops at 700
    // while 720 is remembered; when the pen comes back down 30, the window is at 690 again.
    m_startOrigin = Point(m_startOrigin.x + location.x - m_startPoint.x, m_startOrigin.y + location.y - m_startPoint.y);
    m_startPoint = location;
    Point origin = m_startOrigin;
    const Rect frame = m_window.frame();
    const Point center(origin.x + frame.width() / 2, origin.y + frame.height() / 2);
    // The window's centre decides whose top limit applies; when it lies on no screen, there is no
    // top limit.
    if (const auto screen = screenAtPoint(center)) {
        const double top = screen->visibleFrame.maxY();
        if (origin.y + frame.height() > top)
            origin.y = top - frame.height();
    }
    m_window.setFrameOrigin(m_window.originKeepingCloseButtonOnScreen(origin));
}

void TitlebarView::trackTrafficButton(int button, Point location)
{
    if (buttonContains(button, location))
        m_window.setPressButton(button);
    else
        m_window.clearPressButton(button);
}

void TitlebarView::actionTrafficButton(int button, Point location)
{
    if (buttonContains(button, location))
        m_window.standardWindowButton(button)->performAction();
}

void TitlebarView::penLeftUp(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t)
{
    if (pen.trackingTarget() != this || m_trackingPen.holds(pen))
        return;
    if (m_trackingPart >= kTrackingCloseButton && m_trackingPart <= kTrackingZoomButton) {
        const int button = static_cast<int>(m_trackingPart - kTrackingCloseButton);
        // Everything that needs this view or the pen is finished before the action runs.
        m_window.clearPressButton(button);
        m_trackingPart = kTrackingNone;
        pen.endTracking();
        // The action may close and drop the window: nothing of this view is touched afterwards.
        actionTrafficButton(button, location);
        return;
    }
    m_trackingPart = kTrackingNone;
    pen.endTracking();
}

void TitlebarView::penRollover(ZAMVirtualHIDMouse&, Point location)
{
    // The union of the close and zoom buttons' frames, the minimise button between them included.
    const auto* close = m_window.standardWindowButton(ZAMWindow::kCloseButton);
    const auto* zoom = m_window.standardWindowButton(ZAMWindow::kZoomButton);
    // One flag serves all the buttons, so they change their look together; if either outer button
    // is absent, it is off.
    m_window.setRolloverTrafficButton(close && zoom &&
        close->frame().unionWith(zoom->frame()).containsPoint(m_window.frameView().convertPointFromScreen(location)));
}

void TitlebarView::penTargetDidChange(ZAMVirtualHIDMouse&, ZAMVirtualHIDMouseObserving* target)
{
    // Another target, or none, means the pen has left the strip, so the rollover look must go off
    // here.
    if (target != this)
        m_window.setRolloverTrafficButton(false);
}

// --- System mouse ------------------------------------------------------------------------------------

void TitlebarView::systemMouseDown(ZAMVirtualHIDMouseInterface* pen, Point screenLocation)
{
    // From here until systemMouseUp() the pen handlers ignore this virtual mouse.
    m_trackingPen = ZAMWeakPen(pen);
    m_systemDragStart = screenLocation;
    m_systemDragOrigin = m_window.frame().origin;
    m_window.window().postWillMove();
}

void TitlebarView::systemMouseDragged(Point screenLocation)
{
    // Moves without a left press before them have no starting point and do nothing.
    if (!m_systemDragStart)
        return;
    // Measured from the fixed start of the drag, not step by step as for a pen: an origin of (100,
    // 200) and a mouse gone from (150, 480) to (170, 460) give (120, 180).
    const Point origin(m_systemDragOrigin.x + screenLocation.x - m_systemDragStart->x,
        m_systemDragOrigin.y + screenLocation.y - m_systemDragStart->y);
    const Rect constrained = m_window.constrainFrameRect(
        Rect(origin, m_window.frame().size), screenAtPoint(Point(origin.x + m_window.frame().width() / 2, origin.y)));
    // The size is taken from the constrained frame too, so a drag may also change the window's
    // size.
    m_window.setFrame(Rect(m_window.originKeepingCloseButtonOnScreen(constrained.origin), constrained.size));
}

void TitlebarView::systemMouseUp()
{
    m_trackingPen.reset();
    m_systemDragStart.reset();
}

void TitlebarView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const platform::Event press = platformEventOfMouseEvent(*this, *event, platform::EventType::LeftMouseDown);
    systemMouseDown(QuillanApplicationClass::virtualMouseFromNSEvent(press), screenLocationOfMouseEvent(*this, *event));
}

void TitlebarView::mouseMoveEvent(QMouseEvent* event)
{
    systemMouseDragged(screenLocationOfMouseEvent(*this, *event));
}

void TitlebarView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        systemMouseUp();
}
