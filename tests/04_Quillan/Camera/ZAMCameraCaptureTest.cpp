/*
 * Tests how a camera window turns its newest frame and the drawings over it into a still, and what
 * becomes of the window afterwards. The fixture replaces the frame source with a fixed image or
 * with none, and puts rectangles straight onto the annotation page. The stills are then checked by
 * size and by the colour of single pixels, which tell both the shown part of the frame and the
 * place of the drawing. The last tests follow a capture to its end: a picture goes out in a
 * notification and the window closes, while a missing picture leaves everything open and raises an
 * alert.
 */
#include "CameraWindowTestSupport.h"

#include "04_Quillan/App/QuillanApplication.h"
#include "04_Quillan/Camera/ZAMCameraDocument.h"
#include "04_Quillan/Graphic/ZAMBGSelectWindowController.h"
#include "04_Quillan/Graphic/ZAMRectanglePath.h"
#include "04_Quillan/Window/ZAMAlert.h"
#include "04_Quillan/Window/ZAMEditWindowController.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/graphics/ContentArchiving.h"

#include <QPainter>

namespace camera_window_test {
namespace {

using namespace std::chrono_literals;

// A 1280 x 720 frame in four colours: red top left, green top right, blue bottom left, yellow
// bottom right.
QImage fourColourFrame()
{
    QImage frame(1280, 720, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&frame);
    painter.fillRect(0, 0, 640, 360, Qt::red);
    painter.fillRect(640, 0, 640, 360, Qt::green);
    painter.fillRect(0, 360, 640, 360, Qt::blue);
    painter.fillRect(640, 360, 640, 360, Qt::yellow);
    return frame;
}

TEST(CameraCapturePlacement, TheWholeFrameAtOneAndTheShownQuarterAtTwo)
{
    const Size frame(1280, 720);
    struct Case {
        double m;
        Rect document, visible, placed;
    };
    // The frame width over the visible width gives the scale, 1280 / 800 = 1.6, and the document's
    // rectangle is multiplied by it. At magnification 2 the size 1600 x 900 becomes 2560 x 1440,
    // and the origin (-800, -450) becomes (-1280, -720), so a quarter of the frame falls on the
    // 1280 x 720 still.
    for (const Case& c : {Case {1.0, Rect(0, 0, 800, 450), Rect(0, 0, 800, 450), Rect(0, 0, 1280, 720)},
             Case {2.0, Rect(0, 0, 1600, 900), Rect(0, 0, 800, 450), Rect(0, 0, 2560, 1440)},
             Case {2.0, Rect(-800, -450, 1600, 900), Rect(0, 0, 800, 450), Rect(-1280, -720, 2560, 1440)}})
        EXPECT_EQ(ZAMCameraWindow::capturePlacement(frame, c.m, c.document, c.visible), c.placed) << c.document.minX();
}

class CameraCaptureTest : public CameraWindowTest {
protected:
    void TearDown() override
    {
        // An alert left open by a test would still be found by the next one. Its first button is
        // pressed and 100 ms are run, again and again until no alert is found, before the base
        // class takes the rest down.
        while (ZAMAlert* open = ZAMAlert::existAlertWindow()) {
            open->firstButtonAction();
            advance(100ms);
        }
        CameraWindowTest::TearDown();
    }
    ZAMCameraWindow& shownWithLayer(std::int32_t mode, std::optional<QImage> frame)
    {
        // This overload hides the one of the base class, so the call has to name the class.
        ZAMCameraWindow& camera = CameraWindowTest::shownWithLayer(mode);
        // The lambda keeps its own copy of the frame, so the source stays valid after the argument
        // is gone. An empty optional stands for a camera that has delivered no frame.
        camera.setNewestFrameSource([frame] { return frame; });
        return camera;
    }
    // A filled red rectangle on the annotation page.
    static void drawRectangle(ZAMCameraWindow& camera, Rect onPage)
    {
        auto box = std::make_shared<ZAMRectanglePath>();
        box->setStrokeColor(platform::Color::colorWithCalibratedRed(1, 0, 0, 1));
        box->setFillColor(platform::Color::colorWithCalibratedRed(1, 0, 0, 1));
        // The shape is made as a drag would make it, from one corner to the opposite one.
        box->beginCreating(onPage.origin);
        box->endCreating(Point(onPage.maxX(), onPage.maxY()));
        camera.annotationDocument()->pageAtIndex(0)->graphics().push_back(box);
        // Adding to the list directly does not go through the drawing code, so the change is
        // counted by hand; the tests that expect an edited document depend on it.
        camera.annotationDocument()->updateChangeCount(platform::DocumentChangeType::Done);
    }
    // The picture a capture notification carries.
    static std::optional<platform::Image> pictureOf(const platform::Notification& notification, const char* key)
    {
        const auto found = notification.userInfo.find(key);
        const platform::Bytes* data = found == notification.userInfo.end() ? nullptr : found->second.asData();
        // A missing key and a value that is not data both end as no picture, so the caller's
        // ASSERT reports them instead of a crash.
        if (!data)
            return std::nullopt;
        return platform::KeyedUnarchiver::unarchivedObjectOfClass<platform::Image>(*data, nullptr);
    }
};

TEST_F(CameraCaptureTest, AtMagnificationOneTheStillIsTheWholeFrameAtItsResolution)
{
    ZAMCameraWindow& camera = shownWithLayer(0, fourColourFrame());
    const std::optional<platform::Image> still = camera.captureImageWithCameraImage(true);
    ASSERT_TRUE(still);
    const QImage& bitmap = still->bitmap();
    // The window shows the image only 800 wide; the still takes its size from the frame.
    EXPECT_EQ(bitmap.size(), QSize(1280, 720));
    EXPECT_EQ(bitmap.pixelColor(100, 100), QColor(Qt::red));
    EXPECT_EQ(bitmap.pixelColor(1200, 100), QColor(Qt::green));
    EXPECT_EQ(bitmap.pixelColor(100, 700), QColor(Qt::blue));
    EXPECT_EQ(bitmap.pixelColor(1200, 700), QColor(Qt::yellow));
}

TEST_F(CameraCaptureTest, AtMagnificationTwoAtTheOriginTheStillIsTheLowerLeftQuarterWithTheDrawingInPlace)
{
    ZAMCameraWindow& camera = shownWithLayer(0, fourColourFrame());
    // Four zoom steps lead from 1 to 2; the ASSERT below stops the test if the steps ever change,
    // since the pixel positions rest on this factor.
    for (int step = 0; step < 4; ++step)
        camera.cameraView().zoomIn();
    ASSERT_DOUBLE_EQ(camera.cameraView().magnification(), 2.0);
    // With its origin at (0, 0) the enlarged view shows its lower left quarter, which is the blue
    // one.
    camera.cameraView().setFrame(Rect(Point(0, 0), camera.cameraView().frame().size));
    // Page points 300..600 of the 1920 x 1080 page lie at 200..400 of the 1280 x 720 still.
    drawRectangle(camera, Rect(300, 300, 300, 300));

    const std::optional<platform::Image> still = camera.captureImageWithCameraImage(true);
    ASSERT_TRUE(still);
    const QImage& bitmap = still->bitmap();
    EXPECT_EQ(bitmap.size(), QSize(1280, 720));
    // Two opposite corners in blue show that no other quarter reaches into the still.
    EXPECT_EQ(bitmap.pixelColor(20, 20), QColor(Qt::blue));
    EXPECT_EQ(bitmap.pixelColor(1260, 700), QColor(Qt::blue));
    EXPECT_EQ(bitmap.pixelColor(300, 300), QColor(Qt::red));
    // The drawing is scaled by 1280 / 1920 = 2/3 and not by the magnification: 300 becomes 200 and
    // 600 becomes 400. The points 190 and 410 lie just outside these edges.
    EXPECT_EQ(bitmap.pixelColor(190, 300), QColor(Qt::blue));
    EXPECT_EQ(bitmap.pixelColor(410, 300), QColor(Qt::blue));
}

TEST_F(CameraCaptureTest, WithoutAFrameTheStillIsBlack1024By768WithTheDrawings)
{
    ZAMCameraWindow& camera = shownWithLayer(0, std::nullopt);
    // A tenth of the page in each direction, so about 102 of the 1024 pixels across: (50, 40)
    // falls inside it and (500, 400) far outside.
    drawRectangle(camera, Rect(0, 0, 192, 108));
    // With no frame to draw, asking for the camera image makes no difference.
    for (bool withCamera : {true, false}) {
        const std::optional<platform::Image> still = camera.captureImageWithCameraImage(withCamera);
        ASSERT_TRUE(still);
        EXPECT_EQ(still->bitmap().size(), QSize(1024, 768));
        EXPECT_EQ(still->bitmap().pixelColor(50, 40), QColor(Qt::red));
        EXPECT_EQ(still->bitmap().pixelColor(500, 400), QColor(Qt::black));
    }
}

TEST_F(CameraCaptureTest, ACaptureHandsThePictureOnAndClosesTheWindowWithoutTheSaveQuestion)
{
    struct Case {
        std::int32_t mode;
        const char* notification;
        const char* key;
    };
    // Mode 0 and mode 2 differ in the notification and in the key under which the picture travels.
    // The second round shows the window again after the first has closed it.
    for (const Case& c : {Case {0, ZAMCameraImageDidCaptureNotification, kZAMCamera_ImageKey},
             Case {2, ZAMCameraBGImageDidCaptureNotification, kZAMCamera_BGImageKey}}) {
        ZAMCameraWindow& camera = shownWithLayer(c.mode, fourColourFrame());
        drawRectangle(camera, Rect(300, 300, 300, 300));
        // Without unsaved drawings the close would have nothing to ask about, and the test would
        // prove nothing.
        ASSERT_TRUE(camera.isAnnotationDocumentEdited());
        std::optional<platform::Image> carried;
        const auto token = platform::NotificationCenter::defaultCenter().addObserver(
            c.notification, [&](const platform::Notification& n) { carried = pictureOf(n, c.key); });
        camera.captureAction(nullptr);
        // The close found the annotation unchanged: it asked nothing and closed at once.
        EXPECT_FALSE(camera.isVisible()) << c.mode;
        EXPECT_EQ(camera.annotationDocument(), nullptr) << c.mode;
        settle();
        platform::NotificationCenter::defaultCenter().removeObserver(token);
        // Checked after settle(), so a notification that arrives only with the pending work counts
        // too.
        ASSERT_TRUE(carried) << c.mode;
        EXPECT_EQ(carried->bitmap().size(), QSize(1280, 720));
        // The rectangle covers 200..400 of the still, so red here shows that the drawing was
        // merged before its document was closed.
        EXPECT_EQ(carried->bitmap().pixelColor(300, 300), QColor(Qt::red));
        // A closed camera window has no mode, which reads as -1.
        EXPECT_EQ(camera.cameraMode(), -1);
    }
}

TEST_F(CameraCaptureTest, ACaptureWithoutAPictureKeepsTheWindowAndItsDrawingsAndShowsTheSaveFailedAlert)
{
    ZAMCameraWindow& camera = shownWithLayer(0, fourColourFrame());
    drawRectangle(camera, Rect(300, 300, 300, 300));
    int posted = 0;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        ZAMCameraImageDidCaptureNotification, [&](const platform::Notification&) { ++posted; });
    // Hands in an empty picture directly, as the result of a capture that failed.
    camera.captureImage(std::nullopt);
    settle();
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(posted, 0);
    EXPECT_TRUE(camera.isVisible());
    EXPECT_EQ(camera.cameraMode(), 0);
    // The edited state has to survive as well as the drawings; if it were cleared, a later close
    // would drop them without a question.
    EXPECT_TRUE(camera.isAnnotationDocumentEdited());
    EXPECT_EQ(camera.annotationDocument()->pageAtIndex(0)->graphics().size(), 1u);
    // The alert is left open here; TearDown() presses its button.
    ZAMAlert* alert = ZAMAlert::existAlertWindow();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), ZAMAlert::localized("STR_ALERT_FAILED_SAVE_SCREEN"));
}

} // namespace
} // namespace camera_window_test
