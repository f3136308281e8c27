/*
 * Shows a camera session's video inside a clip widget and turns mouse and pen drags into software
 * panning or pan-tilt commands for the camera. Frames enter through PreviewOutput on the delivery
 * thread, wait under a mutex, and are read back by drawInClip during the clip's paint event.
 * Changes to the view's frame end in frameChanged, which republishes the wanted picture size,
 * repaints and notifies the handler. Mouse and pen input share dragView and m_isDragged, so each
 * release path must clear the flag and stop the timer.
 */
#include "04_Quillan/Camera/ZAMCameraView.h"

#include "04_Quillan/App/ZAMScreenHelpers.h"
#include "04_Quillan/Camera/ZAMUVCController.h"
#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"
#include "04_Quillan/Window/ZAMControlSupport.h"

#include <QMouseEvent>
#include <QPainter>

#include <array>
#include <cmath>
#include <limits>

using platform::Point;
using platform::Rect;
using platform::singlePrecision;
using platform::Size;

namespace {

// A pan or tilt value as the camera takes it; the current value when the formula gives none.
std::int32_t truncatedOr(double value, std::int32_t fallback)
{
    // Casting a double outside the int32 range is undefined, so the range is tested before the
    // cast. Infinity or NaN, as from dividing by a zero frame width, also gives the fallback. The
    // cast truncates towards zero: -2.9 becomes -2.
    if (!std::isfinite(value) || value > std::numeric_limits<std::int32_t>::max() ||
        value < std::numeric_limits<std::int32_t>::min())
        return fallback;
    return static_cast<std::int32_t>(std::trunc(value));
}

// Pan and tilt, 8 bytes on the wire: pan then tilt, signed 32-bit each.
using PanTiltPair = std::array<std::int32_t, 2>;

} // namespace

// ---- Preview ---------------------------------------------------------------------------------------

// The session's video as the view shows it: keeps the newest frame, asks the source for pictures of the size
// the view shows them at, and asks the main thread for one repaint at a time.
class ZAMCameraView::PreviewOutput : public platform::VideoDataOutput {
public:
    PreviewOutput(ZAMCameraMainThread& mainThread, std::weak_ptr<bool> alive, ZAMCameraView& view)
        : m_mainThread(mainThread), m_alive(std::move(alive)), m_view(view)
    {
    }

    // Unpacks width from the high and height from the low 32 bits. Until setShownBox has run, the
    // answer is 0 x 0.
    platform::WantedVideoSize wantedVideoSize() const override
    {
        const std::uint64_t box = m_shownBox.load();
        return platform::VideoPixelSize {std::int32_t(box >> 32), std::int32_t(box & 0xffffffffu)};
    }

    // The box, in pixels, that the view shows the picture in.
    void setShownBox(platform::VideoPixelSize box)
    {
        // Both sides go into one atomic value, so a reader can't pair a new width with an old
        // height. Negative sides become 0, which keeps sign bits of the height out of the width's
        // half.
        m_shownBox =
            (std::uint64_t(std::uint32_t(std::max(box.width, 0))) << 32) | std::uint32_t(std::max(box.height, 0));
    }

    void deliverVideo(const platform::VideoFrame& frame) override
    {
        // The readers of the stored frame walk height rows of bytesPerRow bytes without checking
        // again, so a frame with too short a buffer must be dropped here. A 640 x 480 frame needs
        // at least 2560 bytes per row and 1,228,800 bytes in all.
        if (!frame.pixels || frame.width <= 0 || frame.height <= 0 || frame.bytesPerRow < frame.width * 4 ||
            frame.pixels->size() < static_cast<std::size_t>(frame.bytesPerRow) * static_cast<std::size_t>(frame.height))
            return;
        {
            std::lock_guard lock(m_mutex);
            m_newest = frame;
        }
        // The frame is stored before this test, so a task already queued will find it. The task
        // clears the flag before it calls the view; cleared afterwards, a frame arriving in
        // between would be stored without any repaint being asked for.
        if (m_repaintPending->exchange(true))
            return;
        // The task reaches the view only while it lives; this output may be gone by then.
        m_mainThread.post([view = &m_view, alive = m_alive, pending = m_repaintPending] {
            *pending = false;
            // Check and call both run on the main thread, where the view is also used, so the view
            // can't go away between them.
            if (!alive.expired())
                view->frameArrived();
        });
    }

    // Returns a copy made under the lock, so the caller can paint or convert it while new frames
    // keep arriving.
    std::optional<platform::VideoFrame> newest() const
    {
        std::lock_guard lock(m_mutex);
        return m_newest;
    }

private:
    ZAMCameraMainThread& m_mainThread;
    std::weak_ptr<bool> m_alive;
    ZAMCameraView& m_view;
    // Width in the high 32 bits, height in the low 32 bits.
    std::atomic<std::uint64_t> m_shownBox {0};
    mutable std::mutex m_mutex;
    std::optional<platform::VideoFrame> m_newest;
    // Shared with the posted task, which may run after this output has been destroyed.
    std::shared_ptr<std::atomic<bool>> m_repaintPending = std::make_shared<std::atomic<bool>>(false);
};

// ---- Clip and background ---------------------------------------------------------------------------

ZAMCameraScrollView::ZAMCameraScrollView(QWidget* parent) : QWidget(parent), platform::PenAwareNode(this)
{
    setMouseTracking(true);
    // Qt no longer clears the background before painting, so paintEvent has to cover every pixel
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The black fill comes first and stays visible as bars wherever the fitted picture doesn't reach.
// The height is passed on because drawInClip needs it to turn the view's upward y axis around.
void ZAMCameraScrollView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_cameraView)
        m_cameraView->drawInClip(painter, height());
}

// No position is handed over: the drag starts at the first move event, whose point dragView takes
// as its origin.
void ZAMCameraScrollView::mousePressEvent(QMouseEvent* event)
{
    if (m_cameraView && event->button() == Qt::LeftButton)
        m_cameraView->mouseDown();
}

// Qt counts y downwards and the view counts it upwards: in a clip 600 high, y = 100 is passed as
// 500.
void ZAMCameraScrollView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_cameraView && (event->buttons() & Qt::LeftButton))
        m_cameraView->mouseDragged(Point(event->position().x(), height() - event->position().y()));
}

void ZAMCameraScrollView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_cameraView && event->button() == Qt::LeftButton)
        m_cameraView->mouseUp();
}

void ZAMCameraScrollView::enterEvent(QEnterEvent*)
{
    if (m_cameraView)
        m_cameraView->mouseEntered();
}

void ZAMCameraScrollView::leaveEvent(QEvent*)
{
    if (m_cameraView)
        m_cameraView->mouseExited();
}

ZAMCameraScrollBackgroundView::ZAMCameraScrollBackgroundView(QWidget* parent)
    : QWidget(parent), platform::PenAwareNode(this)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ZAMCameraScrollBackgroundView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::black);
}

// ---- Camera view -----------------------------------------------------------------------------------

ZAMCameraView::ZAMCameraView(
    ZAMCameraScrollView& scrollView, ZAMCameraMainThread& mainThread, ZAMCameraViewContext context)
    : m_scrollView(scrollView), m_mainThread(mainThread), m_context(std::move(context))
{
    // The view must be in the clip before setDefault runs, because setDefault takes the frame from
    // the superview's bounds.
    m_scrollView.addSubview(*this);
    m_scrollView.setCameraView(this);
    setDefault();
}

// The timer's callback holds a bare this, so it is stopped first. The clip's pointer is cleared so
// that a later paint or mouse event finds no view.
ZAMCameraView::~ZAMCameraView()
{
    stopPantiltTimer();
    removePreview();
    m_scrollView.setCameraView(nullptr);
    removeFromSuperview();
}

void ZAMCameraView::attachPreview(platform::CaptureSession* session)
{
    // Has to run while m_session still names the old session, or the old output would be removed
    // from the wrong one.
    removePreview();
    m_session = session;
    // Arms the first-frame handler again for the new session.
    m_sawFrame = false;
    if (!session)
        return;
    m_previewLayer = std::make_shared<PreviewOutput>(m_mainThread, m_alive, *this);
    // Published before the output joins the session, so the source finds the real size from its
    // first question on.
    publishShownBox();
    session->addOutput(m_previewLayer);
}

// Leaves m_session set, so hasInputDevice still answers for that session. The session is held by a
// bare pointer and must live until this has run.
void ZAMCameraView::removePreview()
{
    if (!m_previewLayer)
        return;
    if (m_session)
        m_session->removeOutput(m_previewLayer);
    m_previewLayer.reset();
}

std::optional<QImage> ZAMCameraView::newestFrame() const
{
    const std::optional<platform::VideoFrame> shown = m_previewLayer ? m_previewLayer->newest() : std::nullopt;
    if (!shown)
        return std::nullopt;
    // A still is made of the camera's whole picture, also when the view shows it smaller.
    const std::optional<platform::VideoFrame> full = platform::fullSizeVideoFrame(*shown);
    if (!full || !full->pixels)
        return std::nullopt;
    // The QImage constructor only wraps the buffer, which may die with the local frame; copy()
    // gives the caller pixels of its own.
    return QImage(full->pixels->data(), full->width, full->height, full->bytesPerRow, QImage::Format_ARGB32).copy();
}

void ZAMCameraView::frameArrived()
{
    m_scrollView.update();
    if (!m_sawFrame) {
        // Set before the handler runs, so that an attachPreview made from inside the handler
        // leaves the flag cleared for the new session.
        m_sawFrame = true;
        if (m_firstFrame)
            m_firstFrame();
    }
}

void ZAMCameraView::publishShownBox()
{
    if (!m_previewLayer)
        return;
    // The view's frame in the screen's pixels: the picture is fitted into it.
    const double ratio = m_scrollView.devicePixelRatioF();
    // This is the whole zoomed frame, not just its visible part: an 800 point clip at
    // magnification 2 on a screen of ratio 2 asks for 3200 pixels. Rounding up keeps the box from
    // being smaller than the view.
    const Rect view = frame();
    m_previewLayer->setShownBox({static_cast<std::int32_t>(std::ceil(view.width() * ratio)),
        static_cast<std::int32_t>(std::ceil(view.height() * ratio))});
}

void ZAMCameraView::drawInClip(QPainter& painter, double clipHeight) const
{
    const std::optional<platform::VideoFrame> shown = m_previewLayer ? m_previewLayer->newest() : std::nullopt;
    if (!shown)
        return;
    // Fitted by the camera's own size: a picture made smaller keeps its place and size on screen.
    const platform::VideoPixelSize source = platform::sourceSizeOf(*shown);
    const Rect view = frame();
    // Turns the upward y axis into the painter's downward one. With a clip 600 high and a frame
    // from y = -600 to 600, the top lands at 0 and the lower half falls below the clip.
    const QRectF target(view.minX(), clipHeight - view.maxY(), view.width(), view.height());
    // The smaller ratio keeps the whole picture inside: 1920 x 1080 in 800 x 600 gives 0.4167
    // against 0.5556, so it is drawn 800 x 450 with 75 points free above and below.
    const double scale = std::min(target.width() / source.width, target.height() / source.height);
    const QSizeF fitted(source.width * scale, source.height * scale);
    const QRectF placed(target.center().x() - fitted.width() / 2, target.center().y() - fitted.height() / 2,
        fitted.width(), fitted.height());
    // The bitmap reads the frame's pixels where they are (it writes none): BGRA bytes are Qt's 32-bit pixels
    // on a little-endian machine, and a camera's pictures are opaque.
    const platform::VideoFrame& pixels = *shown;
    // No pixels are copied, so the local frame in shown must outlive this bitmap.
    QImage bitmap(const_cast<uchar*>(pixels.pixels->data()), pixels.width, pixels.height, pixels.bytesPerRow,
        QImage::Format_RGB32);
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // A painter that scales or rotates would resample the bitmap anyway, so the direct copy is
    // taken only for a plain translation and an exact match in pixels.
    const bool onlyMoved = painter.worldTransform().type() <= QTransform::TxTranslate;
    if (onlyMoved && std::lround(placed.width() * ratio) == bitmap.width() &&
        std::lround(placed.height() * ratio) == bitmap.height()) {
        // Made at the size it is shown: copied to the screen as it is.
        bitmap.setDevicePixelRatio(ratio);
        // Snaps the origin to whole device pixels, as a fractional one would blur the copy: at
        // ratio 2, x = 75.3 becomes 151 pixels, or 75.5.
        painter.drawImage(
            QPointF(std::round(placed.x() * ratio) / ratio, std::round(placed.y() * ratio) / ratio), bitmap);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(placed, bitmap);
}

Rect ZAMCameraView::contentBounds() const
{
    return superviewBounds();
}

Rect ZAMCameraView::superviewBounds() const
{
    return superview() ? superview()->bounds() : Rect();
}

// PenAwareNode::setFrame is called directly in several places, and each must call this afterwards,
// or the source keeps delivering the old size. The size is published before the handler runs.
void ZAMCameraView::frameChanged()
{
    publishShownBox();
    m_scrollView.update();
    if (m_frameDidChange)
        m_frameDidChange();
}

// ---- Zoom ------------------------------------------------------------------------------------------

void ZAMCameraView::setDefault()
{
    m_magnification = 1.0;
    const Rect bounds = superviewBounds();
    // Without a superview or a size yet, the old frame stays and only the magnification is reset.
    if (!(bounds == Rect())) {
        PenAwareNode::setFrame(Rect(Point(), bounds.size));
        frameChanged();
    }
    // The cursor update waits for the next turn of the main loop, and the view may be destroyed
    // before then.
    std::weak_ptr<bool> alive = m_alive;
    platform::TimerScheduler::main().performOnNextTurn([this, alive] {
        if (!alive.expired())
            updateCursor();
    });
    m_scrollView.update();
}

void ZAMCameraView::zoomIn()
{
    // Steps of 0.25 lead from 1.0 to the cap of 4.0 in twelve calls; further calls leave the value
    // there.
    m_magnification = std::min(m_magnification + kMagnificationStep, kMaxMagnification);
    zoomedSetFrame();
}

void ZAMCameraView::zoomOut()
{
    m_magnification = std::max(m_magnification - kMagnificationStep, 1.0);
    zoomedSetFrame();
}

// Shifts the rectangle without resizing it until it covers the clip. For a clip 800 wide and a
// view 1600 wide, x = 100 becomes 0, and x = -1000, whose right edge would be at 600, becomes
// -800.
void ZAMCameraView::setFrame(const Rect& rect)
{
    const Rect bounds = superviewBounds();
    double x = std::min(rect.minX(), bounds.minX());
    if (bounds.maxX() > x + rect.width())
        x = bounds.maxX() - rect.width();
    double y = std::min(rect.minY(), bounds.minY());
    if (bounds.maxY() > y + rect.height())
        y = bounds.maxY() - rect.height();
    PenAwareNode::setFrame(Rect(x, y, rect.width(), rect.height()));
    frameChanged();
}

// Zooms about the centre of the visible area.
void ZAMCameraView::zoomedSetFrame()
{
    const Rect bounds = superviewBounds();
    const Rect current = frame();
    // Prevents a division by zero below; the new magnification is kept even though the frame
    // doesn't change.
    if (current.isEmpty())
        return;
    const Point centre(bounds.width() / 2, bounds.height() / 2);
    // Finds which fraction of the picture lies at the clip's centre and puts the same fraction
    // there after resizing. From 800 x 600 to magnification 1.25 the fraction is 0.5, the size
    // 1000 x 750 and the origin (-100, -75). setFrame may still shift the result at an edge.
    const double relativeX = (centre.x - current.minX()) / current.width();
    const double relativeY = (centre.y - current.minY()) / current.height();
    const Size size(m_magnification * bounds.width(), m_magnification * bounds.height());
    setFrame(Rect(centre.x - size.width * relativeX, centre.y - size.height * relativeY, size.width, size.height));
}

// Adapts the frame to a resized clip. The size follows from the magnification, and the origin is
// scaled by the smaller of the two ratios: from 800 x 600 to 1200 x 900 an x of -400 becomes -600.
// setFrame then closes any gap left when the ratios differ.
void ZAMCameraView::zoomedResetFrame(const Rect& oldFrame, const Rect& oldSuperviewBounds)
{
    const Rect bounds = superviewBounds();
    if (oldSuperviewBounds.width() <= 0 || oldSuperviewBounds.height() <= 0)
        return;
    const double scale = std::min(singlePrecision(bounds.width() / oldSuperviewBounds.width()),
        singlePrecision(bounds.height() / oldSuperviewBounds.height()));
    setFrame(Rect(oldFrame.minX() * scale, oldFrame.minY() * scale, m_magnification * bounds.width(),
        m_magnification * bounds.height()));
}

// An enabled zoom control of the camera decides alone; the software magnification counts only
// without one.
bool ZAMCameraView::isZoomIn()
{
    if (m_UVCController && m_UVCController->isEnabledNow(m_UVCController->Zoom()))
        return m_UVCController->getValueFrom(m_UVCController->Zoom()) > m_UVCController->Zoom().range.min;
    return m_magnification > 1.0;
}

// ---- Drag and pan-tilt -----------------------------------------------------------------------------

bool ZAMCameraView::isSupportUVCPantilt()
{
    return m_UVCController && m_UVCController->isEnabledNow(m_UVCController->PanTilt());
}

// Only differences between points are used, so mouse points in the clip and pen points on the
// screen both work, as long as one drag keeps to one system. The first call after m_isDragged was
// cleared just records the origin, so its delta is zero.
void ZAMCameraView::dragView(Point point)
{
    const Rect own = frame();
    const Rect clip = superview() ? superview()->frame() : Rect();
    if (!m_isDragged) {
        m_prevDragLocation = point;
        m_deltaPoint = Point();
        if (isSupportUVCPantilt() && isZoomIn()) {
            stopPantiltTimer();
            m_observeTimer = platform::TimerScheduler::main().scheduledTimer(
                std::chrono::duration_cast<platform::TimerScheduler::Duration>(
                    std::chrono::duration<double>(kPantiltInterval)),
                true, [this] { pantiltAction(); });
            m_observeTime = platform::TimerScheduler::main().clock().steadyNow();
        }
    }
    m_isDragged = true;
    const Point delta(point.x - m_prevDragLocation.x, point.y - m_prevDragLocation.y);
    m_prevDragLocation = point;

    // With pan-tilt the picture isn't moved here: the distance is summed for the next timer tick,
    // and the frame stays as it is.
    if (isSupportUVCPantilt()) {
        m_deltaPoint = Point(m_deltaPoint.x + delta.x, m_deltaPoint.y + delta.y);
        return;
    }
    // Keeps the left edge at or before 0 and the right edge at or past the clip's. With a view
    // 1600 wide in a clip of 800, x stays between -800 and 0.
    double x = std::min(own.minX() + delta.x, 0.0);
    if (x + own.width() < clip.width())
        x = clip.width() - own.width();
    double y = std::min(own.minY() + delta.y, 0.0);
    if (y + own.height() < clip.height())
        y = clip.height() - own.height();
    // A drag pushing against an edge changes nothing, so it triggers no repaint and no handler.
    if (x != own.minX() || y != own.minY()) {
        PenAwareNode::setFrame(Rect(x, y, own.width(), own.height()));
        frameChanged();
    }
}

void ZAMCameraView::pantiltAction()
{
    const auto now = platform::TimerScheduler::main().clock().steadyNow();
    // Drops a tick that comes too early. Below, the time taken before the request is stored, so
    // the request's own duration counts towards the next interval.
    if (std::chrono::duration<double>(now - m_observeTime).count() < kPantiltInterval)
        return;
    const std::int32_t kind = m_context.selectedVideoDeviceKind ? m_context.selectedVideoDeviceKind() : 0;
    if (kind == 4)
        requestImageDataForQRT4();
    else
        requestImageData();
    m_observeTime = now;
}

namespace {

// Sends the pair unless it equals the current one; the zero pair when the current one could not be
// read. A successful write clears the gathered distance.
void sendPanTilt(
    ZAMUVCController& uvc, const std::optional<PanTiltPair>& current, const PanTiltPair& wanted, Point& deltaPoint)
{
    PanTiltPair data {0, 0};
    if (current) {
        // The gathered distance is kept here and after a failed write, so small movements add up
        // until they change the value sent.
        if (wanted == *current)
            return;
        data = wanted;
    }
    if (uvc.setDataPtrLengthTo(data.data(), sizeof(data), uvc.PanTilt()))
        deltaPoint = Point();
}

std::optional<PanTiltPair> readPanTilt(ZAMUVCController& uvc)
{
    PanTiltPair current {0, 0};
    if (!uvc.getDataFromDataLength(uvc.PanTilt(), current.data(), sizeof(current)))
        return std::nullopt;
    return current;
}

double panTiltSteps(const uvc_control& panTilt)
{
    // A resolution of 0 gives 0 steps instead of a division by zero; the QRT4 formula then arrives
    // at the current position and sends nothing.
    return panTilt.resolution != 0 ? static_cast<double>(static_cast<float>(panTilt.range.max / panTilt.resolution))
                                   : 0.0;
}

} // namespace

// Absolute pan and tilt: a drag across the whole image maps to the control's maximum.
void ZAMCameraView::requestImageData()
{
    if (!m_UVCController || !m_UVCController->isEnabledNow(m_UVCController->PanTilt()))
        return;
    ZAMUVCController& uvc = *m_UVCController;
    const Rect own = frame();
    const double dxp = singlePrecision(m_resolution.width / own.width()) * m_deltaPoint.x;
    const double dyp = singlePrecision(m_resolution.height / own.height()) * m_deltaPoint.y;
    const double steps = panTiltSteps(uvc.PanTilt());
    const double r = uvc.PanTilt().resolution;
    const std::optional<PanTiltPair> current = readPanTilt(uvc);
    PanTiltPair wanted {0, 0};
    if (current) {
        // The target comes from the gathered distance alone; the current value is only the
        // fallback. With a maximum of 36000 and a resolution of 3600 there are 10 steps, and a
        // drag of half the view's width to the right gives -18000. Tilt keeps its sign, so
        // dragging upwards raises it.
        wanted[0] = truncatedOr(-(dxp / m_resolution.width * steps * r), (*current)[0]);
        wanted[1] = truncatedOr(dyp / m_resolution.height * steps * r, (*current)[1]);
    }
    sendPanTilt(uvc, current, wanted, m_deltaPoint);
}

// Pan and tilt relative to the camera's position, scaled by its zoom (the maker's QRT4 camera).
void ZAMCameraView::requestImageDataForQRT4()
{
    if (!m_UVCController)
        return;
    ZAMUVCController& uvc = *m_UVCController;
    const std::int32_t zoom = uvc.getValueFrom(uvc.Zoom());
    const std::int32_t zoomMax = uvc.Zoom().range.max;
    // Unless the maximum is 84, zoom values up to 9 send nothing, which keeps z above 0 in that
    // case.
    if (!(zoom > 9 || zoomMax == 84) || !uvc.isEnabledNow(uvc.PanTilt()))
        return;
    const Rect own = frame();
    const double width = m_resolution.width;
    const double height = m_resolution.height;
    const double dxp = singlePrecision(width / own.width()) * m_deltaPoint.x;
    const double dyp = singlePrecision(height / own.height()) * m_deltaPoint.y;
    const double steps = panTiltSteps(uvc.PanTilt());
    const double r = uvc.PanTilt().resolution;
    const double z = zoomMax == 84 ? zoom : zoom - 9;
    // Both cases follow one rule, 48 and 27 per zoom unit: 4032 is 48 * 84 and 2268 is 27 * 84.
    const double kw = zoomMax == 84 ? 4032.0 : 48.0 * (zoomMax - 9);
    const double kh = zoomMax == 84 ? 2268.0 : 27.0 * (zoomMax - 9);
    // Shrinks as the zoom grows, so the same drag turns the camera less when zoomed in. With
    // maximum 84, z = 42 and 10 steps, fw is 2192 / 201.6, about 10.87.
    double fw = (4208.0 - 48.0 * z) / (kw / (2.0 * steps));
    double fh = (2364.0 - 27.0 * z) / (kh / (2.0 * steps));
    if (m_context.cameraAspectRatio && m_context.cameraAspectRatio() == 1) {
        fw *= 3 * 0.25;
        fh *= 3 * 0.25;
    }
    const std::optional<PanTiltPair> current = readPanTilt(uvc);
    PanTiltPair wanted {0, 0};
    if (current) {
        // The shift is subtracted from the current position on both axes. With fw = 10.87, a width
        // of 1024, 10 steps and a resolution of 3600, a drag across the whole view shifts pan by
        // about 382, so 1000 becomes 617.
        wanted[0] = truncatedOr((*current)[0] - dxp / width * fw / width * steps * r, (*current)[0]);
        wanted[1] = truncatedOr((*current)[1] - dyp / height * fh / height * steps * r, (*current)[1]);
    }
    sendPanTilt(uvc, current, wanted, m_deltaPoint);
}

// May be called with no timer running. The pointer is also what isPantiltTimerRunning reports, so
// it must be emptied as well as invalidated.
void ZAMCameraView::stopPantiltTimer()
{
    if (m_observeTimer)
        m_observeTimer->invalidate();
    m_observeTimer.reset();
}

// A drag still under way begins anew at its next point, because dragView then takes that point as
// its origin.
void ZAMCameraView::resetCursorParams()
{
    m_isDragged = false;
    m_isEntered = false;
}

// ---- System mouse ----------------------------------------------------------------------------------

namespace {

bool accepts(const ZAMCameraViewContext& context)
{
    // Without a callback the system mouse is accepted.
    return !context.acceptsSystemMouse || context.acceptsSystemMouse();
}

} // namespace

void ZAMCameraView::updateCursor()
{
    if (m_pantiltMode && hasInputDevice()) {
        if (m_isDragged)
            m_scrollView.setCursor(Qt::ClosedHandCursor);
        else
            m_scrollView.setCursor(Qt::OpenHandCursor);
    } else {
        m_scrollView.setCursor(Qt::ArrowCursor);
    }
}

void ZAMCameraView::mouseDown()
{
    if (!accepts(m_context))
        return;
    // Set directly because m_isDragged turns true only with the first movement; updateCursor would
    // still show the open hand here.
    m_scrollView.setCursor(m_pantiltMode && hasInputDevice() ? Qt::ClosedHandCursor : Qt::ArrowCursor);
}

void ZAMCameraView::mouseDragged(Point locationInClip)
{
    if (!accepts(m_context))
        return;
    dragView(locationInClip);
}

void ZAMCameraView::mouseUp()
{
    if (!accepts(m_context))
        return;
    // Cleared before the calls below, since both choose the cursor by this flag.
    m_isDragged = false;
    if (m_isEntered)
        mouseEntered();
    else
        mouseExited();
    stopPantiltTimer();
}

void ZAMCameraView::mouseEntered()
{
    if (!accepts(m_context))
        return;
    m_isEntered = true;
    updateCursor();
}

void ZAMCameraView::mouseExited()
{
    if (!accepts(m_context))
        return;
    m_isEntered = false;
    // A drag that leaves the clip keeps its closed hand; mouseUp calls this again once the drag is
    // over.
    if (!m_isDragged)
        m_scrollView.setCursor(Qt::ArrowCursor);
}

void ZAMCameraView::changeCursorShapeIfNeeded()
{
    if (!accepts(m_context))
        return;
    updateCursor();
}

// ---- Pens ------------------------------------------------------------------------------------------

// A rectangle of the clip's size centred in the background, on the screen.
bool ZAMCameraView::hitTestLocation(ZAMVirtualHIDMouse&, Point location)
{
    const platform::PenAwareNode* background = m_scrollView.superview();
    if (!background || !window())
        return false;
    // The background's frame is in its superview's coordinates, so the superview converts it;
    // without one, the background converts its own bounds.
    const Rect screen = background->superview() ? background->superview()->convertRectToScreen(background->frame())
                                                : background->convertRectToScreen(background->bounds());
    const Size clip = m_scrollView.frame().size;
    // A background of 1000 x 800 at the origin and a clip of 800 x 600 give an area starting at
    // (100, 100). The zoomed frame plays no part.
    const Rect area(screen.minX() + (screen.width() - clip.width) / 2,
        screen.minY() + (screen.height() - clip.height) / 2, clip.width, clip.height);
    return area.containsPoint(location);
}

void ZAMCameraView::moveCursorOf(ZAMVirtualHIDMouse& pen, Point location)
{
    pen.changeToTargetCursor(this);
    pen.changeToGraphicPenCursor();
    pen.updateCursorLocation(CGScreenPointFromNSScreenPoint(location));
}

void ZAMCameraView::penLeftDown(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t)
{
    // One pen drags at a time: a pen already tracking a target is refused, and so is a second pen
    // while m_actionVM holds the first.
    if (pen.trackingTarget() || touchSiblingHasButtonDown(pen) || m_actionVM.get())
        return;
    // Set before the cursor is moved, because the open and closed hand answers depend on which pen
    // is held here.
    m_actionVM = ZAMWeakPen(&pen);
    moveCursorOf(pen, location);
    pen.startTracking(this);
}

void ZAMCameraView::penLeftDrag(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t)
{
    if (m_actionVM.holds(pen))
        dragView(location);
}

// Any pen's release ends the drag.
void ZAMCameraView::penLeftUp(ZAMVirtualHIDMouse& pen, Point location, std::uint64_t)
{
    // Tracking that belongs to another target is left alone.
    if (pen.trackingTarget() == this)
        pen.endTracking();
    m_isDragged = false;
    // Released before the cursor is moved, so that changeToClosedHand no longer answers true for
    // this pen.
    m_actionVM.reset();
    moveCursorOf(pen, location);
    stopPantiltTimer();
}

// In pan-tilt mode exactly one of the three cursor answers is true for a given pen; outside it all
// are false. Only the dragging pen gets the closed hand, while another pen over the image gets the
// open one.
bool ZAMCameraView::changeToArrow(ZAMVirtualHIDMouse&)
{
    return m_pantiltMode && !hasInputDevice();
}

bool ZAMCameraView::changeToOpenHand(ZAMVirtualHIDMouse& pen)
{
    return m_pantiltMode && hasInputDevice() && !m_actionVM.holds(pen);
}

bool ZAMCameraView::changeToClosedHand(ZAMVirtualHIDMouse& pen)
{
    return m_pantiltMode && hasInputDevice() && m_actionVM.holds(pen);
}
