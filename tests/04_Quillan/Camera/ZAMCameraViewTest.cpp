/*
 * Exercises the camera view inside a 400 x 300 scroll view: zooming and panning in software,
 * moving the camera through its pan-tilt control, and painting the newest preview frame. The first
 * dragView() of a drag marks its start and later ones move the image, or, with a camera that is
 * zoomed in, leave a distance that a timer turns into control values. mouseUp() ends the drag.
 * Frames delivered to the session's output are shown after the main-thread queue is drained.
 */
#include "CameraWindowTestSupport.h"

#include "04_Quillan/Camera/ZAMCameraView.h"
#include "04_Quillan/Camera/ZAMUVCController.h"

#include <QCoreApplication>
#include <QPainter>

#include "platform/media/SyntheticMediaDevices.h"

namespace camera_window_test {
namespace {

using namespace std::chrono_literals;

class CameraViewTest : public CameraWindowTest {
protected:
    void SetUp() override
    {
        CameraWindowTest::SetUp();
        scroll.setGeometry(0, 0, 400, 300);
        ZAMCameraViewContext context;
        // The lambdas read the fixture's members at each call, so a test can still change the
        // device kind after the view was made.
        context.selectedVideoDeviceKind = [this] { return deviceKind; };
        context.cameraAspectRatio = [this] { return aspectRatio; };
        view = std::make_unique<ZAMCameraView>(scroll, mainThread, std::move(context));
        // Twice the scroll view's size in both directions, so one point of a drag counts as two
        // camera pixels.
        view->setResolution(Size(800, 600));
    }
    void TearDown() override
    {
        // The view goes first: it holds a plain pointer to the UVC controller and a reference to
        // the base fixture's main thread.
        view.reset();
        uvcController.reset();
        CameraWindowTest::TearDown();
    }

    // The camera's pan-tilt (steps 36000 / 100 = 360) and zoom (100 to 500, or up to 84) controls.
    void withPanTilt(std::int32_t zoom, std::int32_t zoomMax = 500, std::int32_t zoomMin = 100)
    {
        uvc.set(kPanTilt, UVC_GET_MIN, pairBytes(-36000, -36000));
        uvc.set(kPanTilt, UVC_GET_MAX, pairBytes(36000, 36000));
        uvc.set(kPanTilt, UVC_GET_RES, pairBytes(100, 100));
        uvc.set(kPanTilt, UVC_GET_CUR, pairBytes(0, 0));
        uvc.set(kZoom, UVC_GET_MIN, int16Bytes(zoomMin));
        uvc.set(kZoom, UVC_GET_MAX, int16Bytes(zoomMax));
        uvc.set(kZoom, UVC_GET_RES, int16Bytes(10));
        uvc.set(kZoom, UVC_GET_CUR, int16Bytes(zoom));
        // Made after the values above are in place, so whatever it reads from the control is
        // already there.
        uvcController = std::make_unique<ZAMUVCController>(kCameraLocation, uvc.usb);
        view->setUvcController(uvcController.get());
    }
    // A drag of (dx, dy) view points, then the timer's steps for `time`.
    void dragBy(Point delta, std::chrono::milliseconds time = 250ms)
    {
        // The drag is left open, so a test that wants another one calls mouseUp() first; otherwise
        // the next drag would carry on from this one.
        view->dragView(Point(100, 100));
        view->dragView(Point(100 + delta.x, 100 + delta.y));
        advance(time);
    }

    ZAMCameraScrollView scroll;
    std::unique_ptr<ZAMCameraView> view;
    std::unique_ptr<ZAMUVCController> uvcController;
    // The tests set 4 for the QRT4 form of the pan-tilt values; 3 gives the absolute form.
    std::int32_t deviceKind = 3;
    std::int32_t aspectRatio = 0;
};

TEST_F(CameraViewTest, ZoomStaysBetweenOneAndFourAndKeepsTheCentreOfTheVisibleArea)
{
    EXPECT_EQ(view->frame(), Rect(0, 0, 400, 300));
    EXPECT_FALSE(view->canZoomOut());
    view->zoomOut();
    EXPECT_EQ(view->magnification(), 1.0);
    EXPECT_EQ(view->frame(), Rect(0, 0, 400, 300));
    // A step adds 0.25, so 12 steps lead from 1 to 4 and the other eight must change nothing.
    for (int step = 0; step < 20; ++step)
        view->zoomIn();
    EXPECT_EQ(view->magnification(), 4.0);
    EXPECT_FALSE(view->canZoomIn());
    EXPECT_EQ(view->frame().size, Size(1600, 1200));

    view->setDefault();
    for (int step = 0; step < 4; ++step)
        view->zoomIn();
    // Exact comparison is sound here, as multiples of 0.25 have no rounding error in a double.
    ASSERT_EQ(view->magnification(), 2.0);
    view->setFrame(Rect(-200, -150, 800, 600));
    view->zoomIn();
    // 2.25 x 400 x 300 gives 900 x 675. The centre stays in the middle of the visible area, so the
    // origin is (400 - 900) / 2 = -250 and (300 - 675) / 2 = -187.5.
    EXPECT_EQ(view->frame(), Rect(-250, -187.5, 900, 675));
}

TEST_F(CameraViewTest, ASoftwarePanFollowsThePointerButNeverUncoversTheVisibleArea)
{
    view->zoomIn();
    view->zoomIn(); // 1.5: 600 x 450, centred at (-100, -75)
    ASSERT_EQ(view->frame(), Rect(-100, -75, 600, 450));
    struct Case {
        Point delta;
        Point origin;
    };
    // The origin may lie between 400 - 600 = -200 and 0 across, and between 300 - 450 = -150 and 0
    // in height. (30, -20) stays inside: -100 + 30 = -70 and -75 - 20 = -95. The two long drags
    // stop at the ends of these ranges.
    const Case cases[] = {
        {Point(30, -20), Point(-70, -95)},
        {Point(500, 500), Point(0, 0)},
        {Point(-900, -900), Point(-200, -150)},
    };
    for (const Case& c : cases) {
        view->setFrame(Rect(-100, -75, 600, 450));
        view->mouseUp();
        view->dragView(Point(50, 50));
        view->dragView(Point(50 + c.delta.x, 50 + c.delta.y));
        EXPECT_EQ(view->frame().origin, c.origin) << c.delta.x << "," << c.delta.y;
        view->mouseUp();
    }
}

TEST_F(CameraViewTest, AbsolutePanTiltScalesTheDragToTheControlsSteps)
{
    withPanTilt(200);
    dragBy(Point(10, 5));
    // dxp = 2 x 10 = 20 of 800 pixels, dyp = 2 x 5 = 10 of 600; 360 steps of 100.
    ASSERT_EQ(uvc.setsOf(kPanTilt).size(), 1u);
    // 20 / 800 x 360 x 100 = 900, sent as -900 because the pan runs against the drag, and 10 / 600
    // x 360 x 100 = 600 for the tilt.
    EXPECT_EQ(pairOf(uvc.setsOf(kPanTilt)[0]), std::make_pair(-900, 600));
    // The distance is used up once it was sent, so later timer steps do not send it again.
    EXPECT_EQ(view->deltaPoint(), Point());
    EXPECT_EQ(view->frame(), Rect(0, 0, 400, 300)) << "the image is not panned in software";
}

TEST_F(CameraViewTest, TheQRT4PairIsRelativeToTheCurrentPositionAndItsZoom)
{
    deviceKind = 4;
    withPanTilt(50, 84, 0);
    // A position other than zero, so that a result which ignored it would differ.
    uvc.set(kPanTilt, UVC_GET_CUR, pairBytes(1000, -500));
    dragBy(Point(10, 5));
    const double steps = 360;
    // At zoom 50 this is (4208 - 2400) / 5.6 = 322.86, and the height below is (2364 - 1350) /
    // 3.15 = 321.90.
    const double fw = (4208.0 - 48 * 50) / (4032.0 / (2 * steps));
    const double fh = (2364.0 - 27 * 50) / (2268.0 / (2 * steps));
    // 20 / 800 x 322.86 / 800 x 36000 = 363.21, so the pan goes from 1000 to 636.79 and is cut to
    // 636. The tilt goes from -500 to -821.90 and becomes -821, as the cut is towards zero. Both
    // parts are subtracted, unlike in the absolute form.
    const auto pan = static_cast<std::int32_t>(std::trunc(1000 - 20.0 / 800 * fw / 800 * steps * 100));
    const auto tilt = static_cast<std::int32_t>(std::trunc(-500 - 10.0 / 600 * fh / 600 * steps * 100));
    ASSERT_EQ(uvc.setsOf(kPanTilt).size(), 1u);
    EXPECT_EQ(pairOf(uvc.setsOf(kPanTilt)[0]), std::make_pair(pan, tilt));
    // A plain number besides the formula, so that an error shared by the formula and the view
    // would still show.
    EXPECT_EQ(pan, 636);
}

TEST_F(CameraViewTest, TheQRT4FormSendsNothingAtZoomNineOrLess)
{
    deviceKind = 4;
    // Zoomed in (9 above the minimum 0), but the QRT4 rule needs more than 9 unless the maximum is 84.
    withPanTilt(9, 200, 0);
    dragBy(Point(10, 5));
    // The timer asks only whether the zoom is above its minimum, 9 over 0; the stricter rule
    // applies when a value is about to be sent.
    EXPECT_TRUE(view->isPantiltTimerRunning());
    EXPECT_TRUE(uvc.setsOf(kPanTilt).empty());
    view->mouseUp();
    // One step above the limit of 9, and the same drag now sends its pair. The mouseUp() before it
    // lets the zoom be looked at anew.
    uvc.set(kZoom, UVC_GET_CUR, int16Bytes(10));
    dragBy(Point(10, 5));
    EXPECT_EQ(uvc.setsOf(kPanTilt).size(), 1u);
}

TEST_F(CameraViewTest, AFailedReadSendsTheZeroPairAndAnUnchangedPairSendsNothing)
{
    withPanTilt(200);
    // The pair's current position cannot be read now, though its range and the zoom still can.
    uvc.failGetCur.insert(kPanTilt);
    dragBy(Point(10, 5));
    ASSERT_EQ(uvc.setsOf(kPanTilt).size(), 1u);
    EXPECT_EQ(pairOf(uvc.setsOf(kPanTilt)[0]), std::make_pair(0, 0));
    view->mouseUp();

    uvc.failGetCur.clear();
    uvc.sets.clear();
    // The current position is set to a known pair. A drag of no distance then leads to (0, 0)
    // again, which equals it, so nothing needs to be sent.
    uvc.set(kPanTilt, UVC_GET_CUR, pairBytes(0, 0));
    dragBy(Point(0, 0));
    EXPECT_TRUE(uvc.setsOf(kPanTilt).empty());
}

TEST_F(CameraViewTest, ThePanTiltTimerRunsOnlyWhenTheImageWasZoomedInAtTheDragsStart)
{
    withPanTilt(100); // at the zoom's minimum
    view->dragView(Point(100, 100));
    EXPECT_FALSE(view->isPantiltTimerRunning());
    // The zoom changes in the middle of the drag, but it is looked at only when a drag begins, so
    // this one stays without effect.
    uvc.set(kZoom, UVC_GET_CUR, int16Bytes(300));
    view->dragView(Point(110, 105));
    advance(500ms);
    EXPECT_TRUE(uvc.setsOf(kPanTilt).empty()) << "a drag begun at zoom 1 has no effect";
    view->mouseUp();

    view->dragView(Point(100, 100));
    EXPECT_TRUE(view->isPantiltTimerRunning());
    view->mouseUp();
    EXPECT_FALSE(view->isPantiltTimerRunning());
}

TEST_F(CameraViewTest, TheNewestFrameIsPaintedAspectFitOnTheMainThread)
{
    platform::CaptureSession session;
    int firstFrames = 0;
    view->setFirstFrameHandler([&] { ++firstFrames; });
    view->attachPreview(&session);
    ASSERT_EQ(session.outputs().size(), 1u);
    // A 4 x 2 red frame, then a blue one before the main thread ran: the blue one is shown.
    const auto frameOf = [](std::uint8_t blue, std::uint8_t red) {
        auto pixels = std::make_shared<platform::Bytes>();
        // Four bytes a pixel in the order blue, green, red, alpha. Eight pixels make 4 x 2, with 4
        // x 4 = 16 bytes in a row.
        for (int i = 0; i < 8; ++i)
            pixels->insert(pixels->end(), {blue, 0, red, 255});
        return platform::VideoFrame {4, 2, 16, pixels, 0, 0.0, {}, nullptr};
    };
    session.outputs()[0]->deliverVideo(frameOf(0, 255));
    session.outputs()[0]->deliverVideo(frameOf(255, 0));
    // The second frame takes the place of the first while the repaint still waits, so no further
    // one is queued.
    EXPECT_EQ(mainThread.drain(), 1) << "one repaint for both frames";
    session.outputs()[0]->deliverVideo(frameOf(255, 0));
    mainThread.drain();
    // Three frames were delivered, but the handler runs for the first one shown and not again
    // after the later repaint.
    EXPECT_EQ(firstFrames, 1);

    QImage clip(400, 300, QImage::Format_ARGB32);
    {
        QPainter painter(&clip);
        // Filled beforehand so that the bars, which the view leaves unpainted or paints black,
        // read as black below.
        painter.fillRect(clip.rect(), Qt::black);
        view->drawInClip(painter, 300);
    }
    // 4:2 in 400 x 300: 400 x 200, letterboxed by 50 above and below.
    EXPECT_EQ(clip.pixelColor(200, 150), QColor(0, 0, 255));
    EXPECT_EQ(clip.pixelColor(200, 20), QColor(Qt::black));
    EXPECT_EQ(clip.pixelColor(200, 280), QColor(Qt::black));

    // Detached while the local `session` still exists; this also takes the view's output out of
    // the session.
    view->attachPreview(nullptr);
    EXPECT_TRUE(session.outputs().empty());
}

// The camera's picture drawn again at its whole size, as a frame made smaller carries it.
class WholeSyntheticPicture : public platform::VideoFrameOriginal {
public:
    std::optional<platform::VideoFrame> fullSizeFrame() const override
    {
        // Frame number 5 as in syntheticFrameFor(), so the whole picture and the small one show
        // the same scene.
        return platform::renderSyntheticFrame(1920, 1080, 5);
    }
};

// The synthetic camera's 1920 x 1080 picture of frame 5 as made for a box of the view.
platform::VideoFrame syntheticFrameFor(const platform::WantedVideoSize& box)
{
    const platform::VideoPixelSize camera {1920, 1080};
    // For a box of 400 x 300 the width decides: 400 / 1920 x 1080 = 225, so the picture is 400 x
    // 225.
    const platform::VideoPixelSize size = platform::wantedPictureSize(camera, box);
    platform::VideoFrame frame = platform::renderSyntheticFrame(size.width, size.height, 5);
    // Only a picture made smaller carries the camera's size and a way back to the whole one; at
    // full size the frame itself is the original.
    if (!(size == camera)) {
        frame.sourceSize = camera;
        frame.original = std::make_shared<WholeSyntheticPicture>();
    }
    return frame;
}

QImage paintedClip(const ZAMCameraView& view)
{
    // The same format as the picture it is compared with, since QImages of different formats are
    // not equal.
    QImage clip(400, 300, QImage::Format_RGB32);
    clip.fill(Qt::black);
    QPainter painter(&clip);
    view.drawInClip(painter, 300);
    return clip;
}

TEST_F(CameraViewTest, TheViewAsksForPicturesOfTheSizeItShowsThemAt)
{
    platform::CaptureSession session;
    view->attachPreview(&session);
    ASSERT_EQ(session.outputs().size(), 1u);
    const auto wanted = [&] { return session.outputs()[0]->wantedVideoSize(); };
    EXPECT_EQ(wanted(), (platform::WantedVideoSize {platform::VideoPixelSize {400, 300}}));
    view->zoomIn();
    // The box grows with the magnification: at 1.25 it is 400 x 1.25 = 500 by 300 x 1.25 = 375.
    EXPECT_EQ(wanted(), (platform::WantedVideoSize {platform::VideoPixelSize {500, 375}}));
    view->setDefault();
    EXPECT_EQ(wanted(), (platform::WantedVideoSize {platform::VideoPixelSize {400, 300}}));
    view->attachPreview(nullptr);
}

TEST_F(CameraViewTest, APictureMadeAtTheShownSizeIsCopiedAsItIsAndAWholeOneIsScaledToTheSamePlace)
{
    platform::CaptureSession session;
    view->attachPreview(&session);
    const platform::VideoFrame small = syntheticFrameFor(session.outputs()[0]->wantedVideoSize());
    ASSERT_EQ(small.width, 400);
    ASSERT_EQ(small.height, 225);
    session.outputs()[0]->deliverVideo(small);
    mainThread.drain();
    const QImage shown = paintedClip(*view);
    // 16:9 in 400 x 300: letterboxed from row 37.5, drawn from row 38 pixel for pixel.
    const QImage picture(small.pixels->data(), small.width, small.height, small.bytesPerRow, QImage::Format_RGB32);
    // Equal in every pixel, which scaling or smoothing would spoil. `picture` only refers to the
    // bytes of `small` and owns none, so `small` has to stay alive up to here.
    EXPECT_EQ(shown.copy(0, 38, 400, 225), picture);
    EXPECT_EQ(shown.pixelColor(200, 20), QColor(Qt::black));
    EXPECT_EQ(shown.pixelColor(200, 280), QColor(Qt::black));
    // One point well inside each quarter of the picture, whose middle is at (200, 150), away from
    // the edges where scaling blends colours.
    const std::pair<QPoint, QColor> quarters[] = {
        {{100, 90}, Qt::red}, {{300, 90}, Qt::green}, {{100, 210}, Qt::blue}, {{300, 210}, Qt::yellow}};
    for (const auto& [point, colour] : quarters)
        EXPECT_EQ(shown.pixelColor(point), colour) << point.x() << ", " << point.y();
    // A still takes the camera's whole picture.
    const std::optional<QImage> still = view->newestFrame();
    ASSERT_TRUE(still);
    // The view shows 400 x 225, so this size can come only through the frame's `original`.
    EXPECT_EQ(still->size(), QSize(1920, 1080));
    EXPECT_EQ(still->pixelColor(1500, 900), QColor(Qt::yellow));

    // The whole picture lands in the same place in the same colours.
    session.outputs()[0]->deliverVideo(platform::renderSyntheticFrame(1920, 1080, 5));
    mainThread.drain();
    const QImage scaled = paintedClip(*view);
    for (const auto& [point, colour] : quarters)
        EXPECT_EQ(scaled.pixelColor(point), colour) << point.x() << ", " << point.y();
    EXPECT_EQ(scaled.pixelColor(200, 20), QColor(Qt::black));
    int differing = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            differing += qGray(scaled.pixel(x, y)) / 64 != qGray(shown.pixel(x, y)) / 64;
    // Brightness is compared in four steps of 64, so slight blending by the scaling does not
    // count. The limit is 120,000 / 50 = 2400 pixels, or 2 per cent.
    EXPECT_LT(differing, 400 * 300 / 50) << "only the edges and the counter's outline differ";
    view->attachPreview(nullptr);
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        // False lets the event go on to the widget, so counting does not keep it from being
        // painted.
        return false;
    }
    int paints = 0;
};

TEST_F(CameraViewTest, TheImageAreaIsPaintedOnlyWhenANewFrameArrives)
{
    platform::CaptureSession session;
    view->attachPreview(&session);
    scroll.show();
    // Showing the widget causes paints of its own; these turns let them pass before the counter is
    // installed.
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
    PaintCounter counter;
    scroll.installEventFilter(&counter);
    const auto settle = [] {
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
    };
    settle();
    EXPECT_EQ(counter.paints, 0) << "nothing to paint without a frame";
    const platform::VideoFrame frame = syntheticFrameFor(session.outputs()[0]->wantedVideoSize());
    session.outputs()[0]->deliverVideo(frame);
    // The same frame twice still counts as two arrivals, and they share one repaint because the
    // queue is drained only afterwards.
    session.outputs()[0]->deliverVideo(frame);
    mainThread.drain();
    settle();
    EXPECT_EQ(counter.paints, 1) << "one paint for the frames that arrived together";
    mainThread.drain();
    settle();
    EXPECT_EQ(counter.paints, 1) << "none while no frame arrives";
    session.outputs()[0]->deliverVideo(frame);
    mainThread.drain();
    settle();
    EXPECT_EQ(counter.paints, 2);
    scroll.removeEventFilter(&counter);
    scroll.hide();
    view->attachPreview(nullptr);
}

} // namespace
} // namespace camera_window_test
