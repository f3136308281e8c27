#pragma once

// The tool bar's capture button: the capture menu (full screen or a selected area) and the
// select-area window, a clear window over the whole target frame in which a pen or the mouse
// places and sizes a rectangle over the whiteboard, dimming everything outside it, before the
// capture is taken or cancelled with the buttons below the rectangle. The tool bar receives the
// choices through ZAMCaptureCommanding.
//
// The select-area view is flipped (origin top left); pen locations are screen coordinates
// (origin bottom left, y up). A gesture belongs to the pen that began it (by its identifier).
// Main thread only.

#include "04_Quillan/CursorController/ZAMVirtualHIDMouseObserving.h"
#include "04_Quillan/Window/ZAMButton.h"
#include "04_Quillan/Window/ZAMEditWindowViews.h"
#include "04_Quillan/Window/ZAMMenuWindow.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include "platform/foundation/NotificationCenter.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class ZAMActionSender;

// What the capture windows call on: the tool bar's capture commands.
class ZAMCaptureCommanding {
public:
    virtual ~ZAMCaptureCommanding() = default;
    virtual void fullscreenCapture(ZAMActionSender* sender) = 0;
    virtual void selectAreaCapture(ZAMActionSender* sender) = 0;
    // The chosen rectangle in the select-area window's base coordinates (origin bottom left).
    virtual void executeSelectAreaCapture(const platform::Rect& rect) = 0;
    virtual void cancelSelectAreaCapture() = 0;
};

class ZAMSelectAreaView : public QWidget, public platform::PenAwareNode, public ZAMVirtualHIDMouseObserving {
public:
    using platform::PenAwareNode::isHidden;
    using platform::PenAwareNode::setHidden;
    using platform::PenAwareNode::window;

    static constexpr double kDefaultSide = 300.0;
    static constexpr double kMinimumSide = 250.0;
    static constexpr double kHandleInset = 8.5;
    static constexpr double kGrabZone = 17.0;
    // The pictures "Capture_Resize.png" and "Capture_Move.png".
    static constexpr double kResizeHandleSide = 16.0;
    static constexpr double kMoveHandleSide = 32.0;

    explicit ZAMSelectAreaView(const platform::Rect& frame);
    bool isFlipped() const override { return true; }

    // A 300 x 300 square centred in the allowed area.
    void setDefault();
    // The selectable rectangle in the view's flipped coordinates, inset by 8.5.
    platform::Rect validateRect() const;
    // The selection in the window's base coordinates.
    platform::Rect clipRect() const;
    const platform::Rect& selectableRect() const { return m_selectableRect; }
    void setSelectableRect(const platform::Rect& rect) { m_selectableRect = rect; }
    const platform::Rect& selection() const { return m_selection; }
    void setSelection(const platform::Rect& selection) { m_selection = selection; }
    ZAMButton* captureButton() const { return m_captureButton; }
    void setCaptureButton(ZAMButton* button) { m_captureButton = button; }
    ZAMButton* closeButton() const { return m_closeButton; }
    void setCloseButton(ZAMButton* button) { m_closeButton = button; }
    std::int32_t direction() const { return m_direction; }
    std::optional<std::int64_t> draggingPen() const { return m_draggingPen; }
    bool isInside() const { return m_inside; }

    void updateButtonsFrame();
    // Chooses what a gesture from the previous point changes.
    void setDirection();
    void resizeGraphicWithDirectionPoint(std::int32_t direction, platform::Point point);
    bool hitTestResizeHandleWithPointLocation(platform::Point handle, platform::Point point) const;
    bool hitTestMoveHandleWithPointLocation(platform::Point handle, platform::Point point) const;

    // --- Pens -----------------------------------------------------------------------------------
    std::uint32_t answeredOperations() const override
    {
        return PenLeftDown | PenLeftUp | PenLeftDrag | PenRightDown | PenRightUp | PenMove | PenRightDrag |
            ChangeToArrow;
    }
    bool hitTestLocation(ZAMVirtualHIDMouse& pen, platform::Point location) override;
    void penLeftDown(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penLeftDrag(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penLeftUp(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    bool changeToArrow(ZAMVirtualHIDMouse&) override { return m_inside; }

    // The system mouse's gesture at a point of the view.
    void mouseGestureDown(platform::Point point);
    void mouseGestureDrag(platform::Point point);
    void mouseGestureUp(platform::Point point);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The handle frame's eight handles, in the order they are tested: direction and centre.
    std::vector<std::pair<std::int32_t, platform::Point>> resizeHandles() const;
    // A move or resize to the view point, then the point becomes the previous point.
    void dragTo(platform::Point point);
    platform::Point viewPointOfScreen(platform::Point location) const;

    platform::Rect m_selection;
    std::int32_t m_direction = -1;
    platform::Point m_previousPoint;
    platform::Point m_clickPoint;
    platform::Size m_startSize;
    platform::Point m_anchor;
    std::optional<std::int64_t> m_draggingPen;
    bool m_inside = false;
    bool m_mouseGesture = false;
    platform::Rect m_selectableRect;
    ZAMButton* m_captureButton = nullptr;
    ZAMButton* m_closeButton = nullptr;
};

// Draws nothing of its own.
class ZAMSelectAreaBackgroundView : public ZAMWidgetView {
public:
    using ZAMWidgetView::ZAMWidgetView;

protected:
    void drawRect(QPainter&, const QRectF&) override {}
};

class ZAMSelectAreaWindowController {
public:
    static constexpr int kWindowLevel = 34;

    // The shared instance, made on first use; released at the application's end and in tests.
    static ZAMSelectAreaWindowController& sharedWindowController();
    static void releaseSharedWindowController();

    ZAMSelectAreaWindowController();
    ~ZAMSelectAreaWindowController();
    ZAMSelectAreaWindowController(const ZAMSelectAreaWindowController&) = delete;
    ZAMSelectAreaWindowController& operator=(const ZAMSelectAreaWindowController&) = delete;

    void setCommands(ZAMCaptureCommanding* commands) { m_commands = commands; }
    ZAMBorderlessWindow& windowObject() const { return *m_window; }
    platform::Window& window() const { return m_window->window(); }
    ZAMSelectAreaView& selectAreaView() const { return *m_selectAreaView; }
    ZAMButton& captureButtonControl() const { return *m_captureButton; }
    ZAMButton& closeButtonControl() const { return *m_closeButton; }

    // Only when not yet shown: over the target frame with the default square.
    void showWindow();
    const platform::Rect& selectableRect() const { return m_selectableRect; }
    // In screen coordinates (the canvas window's frame).
    void setSelectableRect(const platform::Rect& rect) { m_selectableRect = rect; }
    void captureButton(ZAMActionSender* sender);
    void closeButton(ZAMActionSender* sender);
    void screenDidChange();

private:
    void windowDidLoad();

    ZAMCaptureCommanding* m_commands = nullptr;
    std::unique_ptr<ZAMBorderlessWindow> m_window;
    std::unique_ptr<ZAMSelectAreaBackgroundView> m_backgroundView;
    std::unique_ptr<ZAMSelectAreaView> m_selectAreaView;
    std::unique_ptr<ZAMButton> m_captureButton;
    std::unique_ptr<ZAMButton> m_closeButton;
    platform::Rect m_selectableRect;
    platform::NotificationCenter::Token m_screenObservation {};
};

class ZAMCaptureMenuWindowController : public ZAMSubMenuWindowController {
public:
    static constexpr int kWindowLevel = 31;
    static constexpr double kPanelHeight = 129.0;

    static ZAMCaptureMenuWindowController& sharedController();
    // The shared menu when it was made, else none (closing needs no menu made for it).
    static ZAMCaptureMenuWindowController* existingSharedController();
    static void releaseSharedController();

    ZAMCaptureMenuWindowController();
    ~ZAMCaptureMenuWindowController() override;

    void setCommands(ZAMCaptureCommanding* commands) { m_commands = commands; }
    void localizeControls();
    void showWindowWithRectPen(const platform::Rect& control, ZAMVirtualHIDMouse* pen);
    bool isEnableSelectAreaCapture() const { return m_isEnableSelectAreaCapture; }
    void setIsEnableSelectAreaCapture(bool enable) { m_isEnableSelectAreaCapture = enable; }
    void updatePanelSize();
    ZAMMenuButton* hittestMenuButton(platform::Point point) override;
    void penExitAll() override;
    ZAMMenuButton& fullScreenItem() const { return *m_fullScreenItem; }
    ZAMMenuButton& selectAreaItem() const { return *m_selectAreaItem; }

    void fullScreenCapture(ZAMActionSender* sender);
    void selectAreaCapture(ZAMActionSender* sender);

private:
    ZAMCaptureCommanding* m_commands = nullptr;
    std::unique_ptr<ZAMMenuButton> m_fullScreenItem;
    std::unique_ptr<ZAMMenuButton> m_selectAreaItem;
    bool m_isEnableSelectAreaCapture = true;
};

// The pictures of the capture windows, drawn by the program: "Capture_Move.png",
// "Capture_Resize.png", "Capture_Full_Screen.png", "Capture_Select_Area_Normal.png" and
// "Capture_Select_Area_Disable.png".
platform::Image capturePicture(const std::string& name);
