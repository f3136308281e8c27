#pragma once

// The loupe: a titled window at level 33 that shows a magnifier area of a canvas enlarged to 85 %
// of the canvas's screen area in its limiting direction, centred there, and keeps the picture live:
// the area is pictured again ten times a second while its refresh runs, and on the run loop's next
// turn after any canvas draws (never inside that drawing: picturing the canvas paints it) whatever
// the refresh says; the window is drawn again only when that picture changed
// (or the view's size did), smoothed as it is enlarged. Pens with a tool draw through it: their
// presses, drags and releases go to the canvas at the matching points of the framed area, marked
// as relayed by the loupe (bit 28); the selection tool relays nothing. The picture comes from a
// WindowBelowCapture, so the loupe never shows itself.
//
// The edit window controller makes the loupe, keeps it and closes it. Pen locations are screen
// coordinates; the canvas's magnifier area is in global display coordinates. Main thread only.

#include "04_Quillan/CursorController/ZAMVirtualHIDMouseObserving.h"
#include "04_Quillan/ToolBar/WindowBelowCapture.h"
#include "04_Quillan/Window/ZAMEditWindowInterfaces.h"
#include "04_Quillan/Window/ZAMEditWindowViews.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TimerScheduler.h"

#include <QImage>

#include <chrono>
#include <memory>
#include <optional>

class GraphicCanvasView;
class ZAMCameraShellControlling;
class ZAMPresentationToolServices;

// The loupe's window class.
class LoupeWindow : public ZAMWindow {
public:
    static constexpr const char* kClassName = "LoupeWindow";
    LoupeWindow(const platform::Rect& contentRect, int level);
};

class LoupeView : public ZAMWidgetView, public ZAMVirtualHIDMouseObserving {
public:
    LoupeView(const platform::Rect& frame, std::shared_ptr<WindowBelowCapture> capture,
        std::shared_ptr<ZAMPresentationToolServices> services);

    GraphicCanvasView* magnifierTarget() const { return m_target; }
    void setMagnifierTarget(GraphicCanvasView* target) { m_target = target; }
    // Pictures the framed area again and marks the view for display when the picture changed.
    // Drawings that the picturing itself causes (the canvas below draws into it) change nothing.
    void refreshPicture();
    bool isPicturing() const { return m_picturing; }
    // Marks the view for display; counted, so a redraw request can be seen before any painting.
    void setNeedsDisplay();
    int needsDisplayCount() const { return m_needsDisplayCount; }

    // A screen point on the view to the screen point of the framed area.
    platform::Point mapPoint(platform::Point point) const;
    // Draws the last picture of the framed area scaled smoothly to fill the rectangle (nothing for an
    // empty area).
    void drawPicture(QPainter& painter, const QRectF& rect);

    // --- Pen-aware protocol -------------------------------------------------------------------
    std::uint32_t answeredOperations() const override
    {
        return PenLeftDown | PenLeftUp | PenRightDown | PenRightUp | PenMove | PenLeftDrag | PenRightDrag |
            ChangeToArrow;
    }
    bool hitTestLocation(ZAMVirtualHIDMouse& pen, platform::Point location) override;
    void penLeftDown(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penLeftDrag(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penLeftUp(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    bool changeToArrow(ZAMVirtualHIDMouse& pen) override;

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    enum class Relay { Down, Drag, Up };
    void relay(Relay kind, ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier);
    // The system cursor's pen cursor over the camera annotation's loupe in mouse mode.
    void showSystemPenCursor(bool show);

    GraphicCanvasView* m_target = nullptr;
    std::shared_ptr<WindowBelowCapture> m_capture;
    std::shared_ptr<ZAMPresentationToolServices> m_services;
    int m_needsDisplayCount = 0;
    std::optional<QImage> m_picture;
    bool m_picturing = false;
};

class LoupeWindowController : public ZAMLoupeWindowControlling, public ZAMWindowClosing {
public:
    static constexpr int kWindowLevel = 33;
    static constexpr int kBackgroundSelectionLevel = 105;
    static constexpr double kMagnification = 0.85;
    static constexpr std::chrono::milliseconds kRefreshInterval {100};

    // The window is placed, shown and refreshed at once; the
    // capture is prepared before it shows. The delegate (the edit window controller) is not owned.
    LoupeWindowController(GraphicCanvasView& view, ZAMEditWindowController* delegate, bool refresh,
        std::shared_ptr<WindowBelowCapture> capture = nullptr,
        std::shared_ptr<ZAMPresentationToolServices> services = nullptr);
    ~LoupeWindowController() override;
    LoupeWindowController(const LoupeWindowController&) = delete;
    // Makes the edit windows' loupe command make this loupe (refreshing, with the edit window
    // controller of the canvas as delegate); over the camera's background selection it shows at
    // level 105.
    static void installAsEditWindowLoupe();
    LoupeWindowController& operator=(const LoupeWindowController&) = delete;
    // What opening over the camera window does: over its background selection (camera mode 2) the
    // loupe shows at level 105; a shown camera window ends its magnifier.
    void meetCameraWindow(ZAMCameraShellControlling* camera);

    // The window frame: the framed area enlarged into 85 % of the screen area, centred, with the
    // title strip added.
    platform::Rect loupeWindowBounds() const;
    LoupeView& loupeView() const { return *m_loupeView; }
    LoupeWindow& windowObject() const { return *m_window; }
    ZAMEditWindowController* delegate() const { return m_delegate; }
    bool isScreenRefresh() const { return m_screenRefresh; }
    bool hasRefreshTimer() const { return m_refreshTimer != nullptr; }

    // The refresh timer's tick: the area is pictured again while the refresh runs.
    void screenRefresh();
    // Any canvas finished drawing: the area is pictured again on the run loop's next turn, once for
    // any number of drawings until then; drawings that the picturing causes ask for nothing.
    void canvasDidDraw();

    // --- ZAMLoupeWindowControlling ------------------------------------------------------------
    std::shared_ptr<platform::Window> window() const override { return m_window->platformWindow(); }
    void setScreenRefresh(bool refresh) override { m_screenRefresh = refresh; }
    // Stops the observation and the timer, then closes the window.
    void close() override;

    // The close button: the loupe stops refreshing as it closes.
    bool windowShouldClose(ZAMWindow& window) override;

private:
    void stopRefreshing();

    std::unique_ptr<LoupeView> m_loupeView;
    GraphicCanvasView* m_target;
    bool m_screenRefresh = true;
    ZAMEditWindowController* m_delegate = nullptr;
    std::unique_ptr<platform::Timer> m_refreshTimer;
    std::unique_ptr<platform::Timer> m_drawnRefresh;
    std::shared_ptr<ZAMPresentationToolServices> m_services;
    std::unique_ptr<LoupeWindow> m_window;
    platform::NotificationCenter::Token m_drawObservation = 0;
};
