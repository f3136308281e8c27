#pragma once

// The title strip of our frameless windows, for pens and for the system mouse: the strip itself with
// the window's title (ZAMTitleStrip, as a standard title bar draws them), the close, minimise and
// zoom buttons (ZAMTitlebarButton, drawn with the look their window chooses), and TitlebarView,
// laid over the strip behind the buttons, through which a pen moves the window (kept below
// the top of the screen's visible frame) or presses a button: the button acts when the pen is
// released on it. The system mouse presses the buttons directly and drags the window by the strip.
// Main thread only.

#include "04_Quillan/CursorController/ZAMVirtualHIDMouseObserving.h"
#include "04_Quillan/Window/ZAMWeakPen.h"

#include "platform/ui/PenAwareNode.h"

#include <QWidget>

#include <functional>

class ZAMWindow;

// One standard button of the title strip: 0 close, 1 minimise, 2 zoom.
class ZAMTitlebarButton : public QWidget, public platform::PenAwareNode {
public:
    // The view's own answers, not the widget's.
    using platform::PenAwareNode::isHidden;
    using platform::PenAwareNode::setHidden;
    using platform::PenAwareNode::window;
    ZAMTitlebarButton(ZAMWindow& window, int number);

    int number() const { return m_number; }
    bool isEnabled() const { return QWidget::isEnabled(); }
    // Enabled while its window's style has the button's bit (closable, miniaturizable, resizable).
    void updateEnabled();
    // The button's action: close, miniaturise or zoom its window.
    void performAction();
    // The look the painter uses: the window's choice ("pressed", "rollover", "disabled"), else
    // the plain one ("normal").
    std::string drawnState() const;
    // The button drawn alone.
    QImage picture() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void paintButton(QPainter& painter) const;

    ZAMWindow& m_window;
    int m_number;
};

// What a standard title bar draws, which no window manager draws on our frameless windows: the strip's
// background and the window's title, centred in the strip and elided to the room the buttons leave on
// either side; it follows each change of the title. Presses and pens pass through to what lies over
// it (the buttons, TitlebarView) or below it.
class ZAMTitleStrip : public QWidget, public platform::PenAwareNode {
public:
    using platform::PenAwareNode::isHidden;
    using platform::PenAwareNode::setHidden;
    using platform::PenAwareNode::window;
    // The room the buttons take at either end of the strip.
    static constexpr int kButtonRoom = 76;
    static constexpr int kFontPixelSize = 13;

    explicit ZAMTitleStrip(ZAMWindow& window);
    ~ZAMTitleStrip() override;

    // The title as drawn, elided to its room; empty when the window has none.
    QString drawnTitle() const;
    // Where the title is drawn, in the strip's coordinates.
    QRect titleRect() const;
    static QColor textColor() { return QColor(0x4D, 0x4D, 0x4D); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QFont titleFont() const;

    ZAMWindow& m_window;
};

class TitlebarView : public QWidget, public platform::PenAwareNode, public ZAMVirtualHIDMouseObserving {
public:
    // The view's own answers, not the widget's.
    using platform::PenAwareNode::isHidden;
    using platform::PenAwareNode::setHidden;
    using platform::PenAwareNode::window;
    // What the tracking pen operates.
    enum TrackingPart : std::uint64_t {
        kTrackingNone = 0,
        kTrackingWindowMove = 1,
        kTrackingCloseButton = 2,
        kTrackingMiniaturizeButton = 3,
        kTrackingZoomButton = 4,
    };

    TitlebarView(ZAMWindow& window, const platform::Rect& frame);

    std::uint64_t trackingPart() const { return m_trackingPart; }
    void windowMoveTo(platform::Point location);
    void trackTrafficButton(int button, platform::Point location);
    void actionTrafficButton(int button, platform::Point location);

    std::uint32_t answeredOperations() const override
    {
        return PenLeftDown | PenLeftUp | PenLeftDrag | ChangeToArrow | PenTargetDidChange | PenRollover;
    }
    bool hitTestLocation(ZAMVirtualHIDMouse& pen, platform::Point location) override;
    void penLeftDown(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penLeftUp(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penLeftDrag(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    bool changeToArrow(ZAMVirtualHIDMouse&) override { return true; }
    void penTargetDidChange(ZAMVirtualHIDMouse& pen, ZAMVirtualHIDMouseObserving* target) override;
    void penRollover(ZAMVirtualHIDMouse& pen, platform::Point location) override;

    // The system mouse: the press names its virtual mouse, which the view waits out until the
    // release; a drag moves the window as the platform's title strip does.
    void systemMouseDown(ZAMVirtualHIDMouseInterface* pen, platform::Point screenLocation);
    void systemMouseDragged(platform::Point screenLocation);
    void systemMouseUp();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The button whose frame (in the frame view) holds the screen location; -1 for none.
    bool buttonContains(int button, platform::Point location) const;

    ZAMWindow& m_window;
    platform::Point m_startPoint;
    platform::Point m_startOrigin;
    ZAMWeakPen m_trackingPen;
    std::uint64_t m_trackingPart = kTrackingNone;
    // The system mouse's drag of the window.
    std::optional<platform::Point> m_systemDragStart;
    platform::Point m_systemDragOrigin;
};
