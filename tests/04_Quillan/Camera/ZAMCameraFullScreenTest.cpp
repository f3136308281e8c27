/*
 * Follows the camera window through full screen, miniaturising and resizing, and checks that the
 * annotation layer stays over the image. The full screen tests use the base fixture's windows,
 * while the miniaturising and title button tests install Qt's window system, because they need
 * native state changes and rendered pixels. Most tests show a window, change its state, call
 * settle() and then compare geometry. The last test needs no window and checks only how the
 * miniature picture is composed.
 */
#include "CameraWindowTestSupport.h"

#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/Window/TitlebarView.h"
#include "04_Quillan/Window/ZAMEditWindowController.h"

#include "platform/ui/QtWindowSystem.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QWindow>

namespace camera_window_test {
namespace {

using CameraFullScreenTest = CameraWindowTest;

TEST_F(CameraFullScreenTest, ZoomPanAndTheLayerFollowTheImageIntoFullScreenAndBack)
{
    ZAMCameraWindow& camera = shownWithLayer(0);
    camera.cameraView().zoomIn();
    camera.cameraView().zoomIn();
    // Read after two zoom steps, so that a reset to the unzoomed view on the way in or out would
    // be noticed.
    const double magnification = camera.cameraView().magnification();
    const Rect windowFrame = camera.resizableWindow().frame();
    ZAMEditWindowController* layer = camera.annotationLayer();
    ASSERT_NE(layer, nullptr);

    camera.fullScreenAction(nullptr);
    settle();
    ASSERT_TRUE(camera.isFullscreen());
    ZAMCameraFullScreenWindow* full = camera.fullscreenWindowObject();
    EXPECT_EQ(full->frame(), ZAMScreenManager::sharedManager().frame());
    EXPECT_TRUE(full->window().isVisible());
    EXPECT_FALSE(camera.resizableWindow().window().isVisible());
    // The magnification is carried over as it is, not recalculated for the larger view.
    EXPECT_EQ(camera.cameraView().magnification(), magnification);
    // The 1280 x 720 image fills the 1920 x 1080 screen.
    EXPECT_EQ(imageOnScreen(camera), Rect(0, 0, 1920, 1080));
    // The layer's canvas has to become a child of the window now on screen, since its former
    // parent has just been hidden. Leaving full screen must undo this, which is checked further
    // down.
    EXPECT_EQ(layer->canvasWindow().window().parentWindow(), &full->window());
    EXPECT_EQ(camera.annotationWindowRect(), imageOnScreen(camera));

    camera.windowWillNormal();
    settle();
    EXPECT_FALSE(camera.isFullscreen());
    EXPECT_EQ(camera.resizableWindow().frame(), windowFrame);
    EXPECT_TRUE(camera.resizableWindow().window().isVisible());
    EXPECT_EQ(camera.cameraView().magnification(), magnification);
    EXPECT_EQ(layer->canvasWindow().window().parentWindow(), camera.window().get());
    EXPECT_EQ(camera.annotationWindowRect(), imageOnScreen(camera));
}

TEST_F(CameraFullScreenTest, TheLevelIs29InWhiteboardModeAndTheWindowsOwnOtherwise)
{
    for (std::int32_t mode : {1, 0}) {
        ZAMCameraWindow& camera = shownWithLayer(mode);
        // 40 differs from 29, so the result tells where the level came from: mode 1 ignores the
        // window's level and gives 29, mode 0 takes over the 40.
        camera.window()->setLevel(40);
        camera.fullScreenAction(nullptr);
        EXPECT_EQ(camera.fullScreenWindow()->level(), mode == 1 ? 29 : 40) << mode;
        camera.windowWillNormal();
        camera.window()->setLevel(29);
    }
}

TEST_F(CameraFullScreenTest, ASecondEntryOnlyPostsTheNotificationAgainAndTheStripHookFollows)
{
    ZAMCameraWindow& camera = shownWithLayer(0);
    int posted = 0;
    int followed = 0;
    const void* object = nullptr;
    // Counts real changes only. Two entries in a row post two notifications but call this handler
    // once, and leaving calls it a second time.
    camera.setFullScreenDidChangeHandler([&] { ++followed; });
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        ZAMCameraViewWillFullScreenNotification, [&](const platform::Notification& n) {
            ++posted;
            object = n.object;
        });
    camera.fullScreenAction(nullptr);
    const ZAMCameraFullScreenWindow* first = camera.fullscreenWindowObject();
    camera.fullScreenAction(nullptr);
    // The observer holds references to local variables, so it is removed before they go out of
    // scope. Doing it before windowWillNormal() also limits the count to the two entries.
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(posted, 2);
    // The sender is posted as its ControlsInfo part. With several base classes that part can have
    // another address than the window itself, so the pointer is cast to ControlsInfo before it
    // becomes void.
    EXPECT_EQ(object, static_cast<const void*>(static_cast<ControlsInfo*>(&camera)));
    EXPECT_EQ(camera.fullscreenWindowObject(), first);
    EXPECT_EQ(followed, 1);
    camera.windowWillNormal();
    EXPECT_EQ(followed, 2);
}

TEST_F(CameraFullScreenTest, TwoScreensSideBySideAreCoveredWithTheImageOnTheWindowsScreen)
{
    screens.setScreens({platform::ScriptedScreenProvider::screen(Rect(0, 0, 1920, 1080), 1),
        platform::ScriptedScreenProvider::screen(Rect(1920, 0, 1920, 1080), 2)});
    preferences->setDisplayArrangement(2);
    // Replaced after the screens and the arrangement are set, so that the new manager is built
    // from both.
    ZAMScreenManager::setSharedManager(std::make_unique<ZAMScreenManager>(*preferences));
    ZAMCameraWindow& camera = shownWithLayer(0);
    // x = 2200 lies past the first screen's 1920 points, so the window stands on the second
    // screen. The full screen window still spans 1920 + 1920 = 3840 points, while the image fills
    // only the half that starts at 1920.
    camera.resizableWindow().setFrameOrigin(Point(2200, 200));
    camera.fullScreenAction(nullptr);
    settle();
    EXPECT_EQ(camera.fullScreenWindow()->frame(), Rect(0, 0, 3840, 1080));
    EXPECT_EQ(imageOnScreen(camera), Rect(1920, 0, 1920, 1080));
    EXPECT_EQ(camera.annotationWindowRect(), imageOnScreen(camera));
    camera.windowWillNormal();
}

// The camera window on Qt's windows, whose native state the desktop changes and which are rendered.
class CameraOnQtWindowsTest : public CameraWindowTest {
protected:
    // As a window manager iconifies a window or brings it back.
    static void setNativeState(platform::Window& window, Qt::WindowState state)
    {
        // Goes to the native window and not through platform::Window, so the camera window has to
        // learn of the change from Qt's event, which the next line delivers.
        window.widget()->windowHandle()->setWindowState(state);
        QCoreApplication::processEvents();
    }

    // Declared before the object that installs it: members are built in this order and destroyed
    // in reverse, so the window system exists for as long as it is installed.
    platform::QtWindowSystem qtWindows {screens};
    platform::ScopedWindowSystem qtWindowsInstalled {qtWindows};
};

TEST_F(CameraOnQtWindowsTest, TheDesktopsMiniaturisingClosesTheQuickToolBarsAndTheRestorePutsTheLayerBackOverTheImage)
{
    launch();
    application->setCurrentZAMMode(0);
    ZAMCameraWindow& camera = shownWithLayer(0);
    ZAMEditWindowController* layer = camera.annotationLayer();
    ASSERT_NE(layer, nullptr);
    platform::Window& window = *camera.window();
    platform::Window& canvas = layer->canvasWindow().window();
    ASSERT_TRUE(canvas.isVisible());
    // Forgets what showing the window recorded, so that the entry found below must come from the
    // miniaturising. The journal is cleared again before the restore for the same reason.
    journal.clear();

    setNativeState(window, Qt::WindowMinimized);
    EXPECT_TRUE(window.isMiniaturized());
    EXPECT_TRUE(journal.contains("quick.close:all"));
    EXPECT_FALSE(canvas.isVisible()) << "the layer goes with the window";
    EXPECT_FALSE(canvas.widget()->isVisible());
    // The miniature of the window with its annotation is the window's icon while it is away.
    ASSERT_TRUE(window.miniwindowImage());
    EXPECT_EQ(window.miniwindowImage()->bitmap().size(), QSize(512, 512));
    EXPECT_EQ(window.widget()->windowIcon().availableSizes(), QList<QSize> {QSize(512, 512)});

    // The layer is somewhere else while the window is away.
    canvas.setFrame(Rect(0, 0, 10, 10));
    journal.clear();
    setNativeState(window, Qt::WindowNoState);
    settle();
    EXPECT_FALSE(window.isMiniaturized());
    EXPECT_TRUE(journal.contains("quick.close:all"));
    EXPECT_TRUE(canvas.isVisible());
    EXPECT_EQ(canvas.parentWindow(), &window);
    // The canvas was moved to a 10 x 10 corner meanwhile, so this holds only if the restore places
    // the layer anew instead of keeping its last frame.
    EXPECT_EQ(camera.annotationWindowRect(), imageOnScreen(camera));
    EXPECT_TRUE(window.isKeyWindow());
    // Equal cache keys mean the very same icon, which is stricter than comparing sizes.
    EXPECT_EQ(window.widget()->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey())
        << "the program's icon once back";
}

class CameraTitleButtonsTest : public CameraOnQtWindowsTest, public testing::WithParamInterface<Qt::LayoutDirection> {
protected:
    void SetUp() override
    {
        // The layout direction belongs to the whole application, so the old one is saved before
        // the parameter replaces it. The test shows its window afterwards and so builds it in the
        // new direction.
        CameraOnQtWindowsTest::SetUp();
        m_direction = QGuiApplication::layoutDirection();
        QGuiApplication::setLayoutDirection(GetParam());
    }
    void TearDown() override
    {
        // The base goes first, so its cleanup still runs in the direction under test; only then is
        // the direction put back for the tests that follow.
        CameraOnQtWindowsTest::TearDown();
        QGuiApplication::setLayoutDirection(m_direction);
    }

private:
    Qt::LayoutDirection m_direction = Qt::LeftToRight;
};

TEST_P(CameraTitleButtonsTest, TheButtonsKeepTheirDistancesFromTheLeadingEdgeThroughAResize)
{
    const bool rightToLeft = GetParam() == Qt::RightToLeft;
    ZAMCameraWindow& camera = show(0);
    EXPECT_EQ(camera.isWindowTitleMirrored(), rightToLeft);
    ZAMResizableWindow& window = camera.resizableWindow();
    const Rect before = window.frame();
    // Widening moves the right edge and keeps the left one. Mirrored buttons therefore have to
    // travel 300 points, while the others must stay where they are.
    window.setFrame(Rect(before.origin, Size(before.width() + 300, before.height())));
    settle();
    const int width = static_cast<int>(window.frame().width());
    ASSERT_EQ(width, static_cast<int>(before.width()) + 300);

    const QImage shot = window.window().widget()->grab().toImage();
    for (const int number : {ZAMWindow::kCloseButton, ZAMWindow::kMiniaturizeButton, ZAMWindow::kZoomButton}) {
        const ZAMTitlebarButton& button = *window.standardWindowButton(number);
        const QRect drawn = button.QWidget::geometry();
        // 8 points from the leading edge, 20 apart, 14 wide.
        const int leading = 8 + 20 * number;
        // For number 1 the leading distance is 8 + 20 = 28. In a window 600 wide that is x = 28
        // from left to right and 600 - 28 - 14 = 558 when mirrored, as the button's own width has
        // to come off too.
        EXPECT_EQ(drawn.x(), rightToLeft ? width - leading - 14 : leading) << number;
        EXPECT_EQ(drawn.y(), 4) << number;
        // Compares the rendered window with the button's own picture near the middle, so a button
        // with the right geometry that is not painted there fails.
        EXPECT_EQ(shot.pixelColor(drawn.center()), button.picture().pixelColor(7, 7)) << number;
    }
}

INSTANTIATE_TEST_SUITE_P(LayoutDirections, CameraTitleButtonsTest, testing::Values(Qt::LeftToRight, Qt::RightToLeft));

// The longer side is scaled to 512 and the rest is shared equally. 1000x500 becomes 512x256 with
// (512 - 256) / 2 = 128 clear rows above and below; 300x600 becomes 256x512 with 128 clear columns
// on each side.
TEST(CameraMiniature, TheCompositeIsFittedInto512SquareCentredOnAClearGround)
{
    struct Case {
        QSize composite;
        QRect drawn;
    };
    for (const Case& c :
        {Case {QSize(1000, 500), QRect(0, 128, 512, 256)}, Case {QSize(300, 600), QRect(128, 0, 256, 512)}}) {
        QImage composite(c.composite, QImage::Format_ARGB32_Premultiplied);
        composite.fill(Qt::red);
        const QImage miniature = ZAMCameraWindow::miniatureOfComposite(platform::Image(composite)).bitmap();
        EXPECT_EQ(miniature.size(), QSize(512, 512));
        EXPECT_EQ(miniature.pixelColor(c.drawn.center()), QColor(Qt::red));
        // Two pixels inside the corner, and two outside the edge below, keep the samples away from
        // pixels that scaling may have blended.
        EXPECT_EQ(miniature.pixelColor(c.drawn.topLeft() + QPoint(2, 2)), QColor(Qt::red));
        // Picks a point in whichever margin exists: (126, 256) when the bars are at the sides,
        // (256, 126) when they are above and below.
        const QPoint outside = c.drawn.left() > 0 ? QPoint(c.drawn.left() - 2, 256) : QPoint(256, c.drawn.top() - 2);
        EXPECT_EQ(miniature.pixelColor(outside).alpha(), 0) << c.composite.width();
    }
}

} // namespace
} // namespace camera_window_test
