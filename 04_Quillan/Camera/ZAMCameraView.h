#pragma once

// The live camera image of the camera window. ZAMCameraView is the document of the image area
// (ZAMCameraScrollView, the clip): its frame lies in the clip's unflipped coordinates, so a
// zoomed-in view has a negative origin while it is panned and always covers the clip. The newest
// frame of the session is painted aspect-fit into the view's frame on the main thread, only when a
// new one arrived; frames that arrive while a repaint is pending replace the waiting one (a busy view
// drops frames). The view asks the source for pictures of the size it shows them at, so a camera's
// pictures are decoded once, smaller, and copied to the screen from the decoder's own bytes. Drags pan
// the enlarged view in software, or, for cameras with the pan-tilt control, gather the distance
// that a 0.1 s timer sends to the camera. Main thread, except the frame delivery.

#include "04_Quillan/Camera/ZAMCameraServices.h"
#include "04_Quillan/CursorController/ZAMVirtualHIDMouseObserving.h"
#include "04_Quillan/Window/ZAMWeakPen.h"

#include "platform/foundation/TimerScheduler.h"
#include "platform/graphics/Geometry.h"
#include "platform/media/CaptureSession.h"
#include "platform/ui/PenAwareNode.h"

#include <QImage>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class ZAMCameraView;
class ZAMUVCController;

// The image area: paints black and the camera view's picture, and hands the system mouse to the
// camera view.
class ZAMCameraScrollView : public QWidget, public platform::PenAwareNode {
public:
    using platform::PenAwareNode::isHidden;
    using platform::PenAwareNode::setHidden;
    explicit ZAMCameraScrollView(QWidget* parent = nullptr);
    void setCameraView(ZAMCameraView* view) { m_cameraView = view; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    ZAMCameraView* m_cameraView = nullptr;
};

// The area behind the image, in which the image is centred: black.
class ZAMCameraScrollBackgroundView : public QWidget, public platform::PenAwareNode {
public:
    using platform::PenAwareNode::isHidden;
    using platform::PenAwareNode::setHidden;
    explicit ZAMCameraScrollBackgroundView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// What the camera view asks of its window controller.
struct ZAMCameraViewContext {
    // The device kind of the chosen camera (4: its own pan-tilt formula).
    std::function<std::int32_t()> selectedVideoDeviceKind;
    // The "CameraAspectRatio" setting (1: 4:3).
    std::function<std::int32_t()> cameraAspectRatio;
    // Whether the system mouse is handled now (not while pens drive the active application).
    std::function<bool()> acceptsSystemMouse;
};

class ZAMCameraView : public platform::PenAwareNode, public ZAMVirtualHIDMouseObserving, public ZAMCameraViewing {
public:
    static constexpr double kMaxMagnification = 4.0;
    static constexpr double kMagnificationStep = 0.25;
    // The pan-tilt interval: the single-precision 0.1.
    static constexpr double kPantiltInterval = static_cast<double>(0.1f);

    ZAMCameraView(ZAMCameraScrollView& scrollView, ZAMCameraMainThread& mainThread, ZAMCameraViewContext context);
    ~ZAMCameraView() override;

    // --- Session and preview (ZAMCameraViewing) --------------------------------------------------
    void attachPreview(platform::CaptureSession* session) override;
    void removePreview();
    platform::CaptureSession* captureSession() const { return m_session; }
    bool hasInputDevice() const { return m_session && !m_session->inputs().empty(); }
    // The newest frame at the camera's size (an independent bitmap), none before the first.
    std::optional<QImage> newestFrame() const;
    // Paints the newest frame aspect-fit into the view's frame (clip coordinates, top-left origin); a frame made
    // at the size it is shown is copied as it is.
    void drawInClip(QPainter& painter, double clipHeight) const;

    // --- Zoom -------------------------------------------------------------------------------------
    double magnification() const override { return m_magnification; }
    void setDefault() override;
    void zoomIn();
    void zoomOut();
    bool canZoomIn() const override { return m_magnification < kMaxMagnification; }
    bool canZoomOut() const override { return m_magnification > 1.0; }
    // Keeps the enlarged view over the whole clip.
    void setFrame(const platform::Rect& rect);
    void zoomedSetFrame();
    void zoomedResetFrame(const platform::Rect& oldFrame, const platform::Rect& oldSuperviewBounds);
    bool isZoomIn();

    // --- Drag and pan-tilt ------------------------------------------------------------------------
    void dragView(platform::Point point);
    void pantiltAction();
    void requestImageData();
    void requestImageDataForQRT4();
    bool isSupportUVCPantilt();
    bool pantiltMode() const { return m_pantiltMode; }
    void setPantiltMode(bool mode) { m_pantiltMode = mode; }
    ZAMUVCController* uvcController() const { return m_UVCController; }
    void setUvcController(ZAMUVCController* controller) override { m_UVCController = controller; }
    platform::Size resolution() const { return m_resolution; }
    void setResolution(platform::Size size) { m_resolution = size; }
    bool isDragged() const { return m_isDragged; }
    bool isPantiltTimerRunning() const { return m_observeTimer != nullptr; }
    platform::Point deltaPoint() const { return m_deltaPoint; }
    void resetCursorParams() override;

    // --- The clip's content view (the recorder follows the view) --------------------------------
    platform::Rect documentVisibleRect() const override { return frame(); }
    platform::Rect contentBounds() const override;
    // Runs on the main thread when the first frame of the attached session arrives.
    void setFirstFrameHandler(std::function<void()> handler) { m_firstFrame = std::move(handler); }
    // Runs after every frame change.
    void setFrameDidChangeHandler(std::function<void()> handler) { m_frameDidChange = std::move(handler); }

    // --- System mouse (window coordinates of the clip widget, top-left) ----------------------------
    void mouseDown();
    void mouseDragged(platform::Point locationInClip);
    void mouseUp();
    void mouseEntered();
    void mouseExited();
    void changeCursorShapeIfNeeded();

    // --- Pens -------------------------------------------------------------------------------------
    std::uint32_t answeredOperations() const override
    {
        return PenLeftDown | PenLeftUp | PenLeftDrag | ChangeToArrow | ChangeToOpenHand | ChangeToClosedHand;
    }
    bool hitTestLocation(ZAMVirtualHIDMouse& pen, platform::Point location) override;
    void penLeftDown(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penLeftDrag(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    void penLeftUp(ZAMVirtualHIDMouse& pen, platform::Point location, std::uint64_t modifier) override;
    bool changeToArrow(ZAMVirtualHIDMouse& pen) override;
    bool changeToOpenHand(ZAMVirtualHIDMouse& pen) override;
    bool changeToClosedHand(ZAMVirtualHIDMouse& pen) override;
    bool isDraggingPen(const ZAMVirtualHIDMouse& pen) const { return m_actionVM.holds(pen); }

private:
    class PreviewOutput;
    platform::Rect superviewBounds() const;
    void stopPantiltTimer();
    void moveCursorOf(ZAMVirtualHIDMouse& pen, platform::Point location);
    void updateCursor();
    void frameChanged();
    void frameArrived();
    // Tells the source the size the picture is shown at.
    void publishShownBox();

    ZAMCameraScrollView& m_scrollView;
    ZAMCameraMainThread& m_mainThread;
    ZAMCameraViewContext m_context;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::function<void()> m_frameDidChange;
    std::function<void()> m_firstFrame;
    bool m_sawFrame = false;

    double m_magnification = 1.0;
    bool m_isDragged = false;
    bool m_isEntered = false;
    bool m_pantiltMode = false;
    platform::Point m_prevDragLocation;
    platform::CaptureSession* m_session = nullptr;
    std::shared_ptr<PreviewOutput> m_previewLayer;
    ZAMUVCController* m_UVCController = nullptr;
    platform::Point m_deltaPoint;
    std::unique_ptr<platform::Timer> m_observeTimer;
    platform::Clock::SteadyTime m_observeTime {};
    platform::Size m_resolution {1024.0, 768.0};
    ZAMWeakPen m_actionVM;
};
