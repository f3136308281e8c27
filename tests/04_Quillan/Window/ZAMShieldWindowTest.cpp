// Shields: the fade on the timer scheduler, the shown count, the pairs of dialogs and panels with
// their pen mode, display changes, the services the documents reach them through, and what they
// show without a compositing manager.

#include "WindowKitTestSupport.h"

#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/Graphic/ZAMBGSelectWindowController.h"
#include "04_Quillan/Window/ZAMShieldBackdrop.h"
#include "04_Quillan/Window/ZAMShieldServices.h"

#include "platform/ui/CaptureBackend.h"
#include "platform/ui/QtScreenProvider.h"
#include "platform/ui/QtWindowSystem.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace windowkit_test;

namespace {

class ZAMShieldWindowTest : public WindowKitTest {
protected:
    void SetUp() override
    {
        WindowKitTest::SetUp();
        ZAMScreenManager::sharedManager().setFrame(Rect(0, 0, 1920, 1080));
    }
    void TearDown() override
    {
        EXPECT_EQ(ZAMShieldWindow::windowShowCount(), 0) << "every shield was released";
        WindowKitTest::TearDown();
    }
};

} // namespace

TEST_F(ZAMShieldWindowTest, FadedShieldCountsAtOnceAndEndsAtExactlyTheAskedAlpha)
{
    struct Case {
        double alpha;
        bool fade;
    };
    for (const Case& c : {Case {0.5, true}, Case {0.37, true}, Case {0.8, false}}) {
        journal.clear();
        auto shield = ZAMShieldWindow::showShieldWindowWithLevel(998, platform::Color::blackColor(), c.alpha, c.fade);
        ASSERT_TRUE(shield);
        EXPECT_TRUE(journal.contains("vc.allButtonsUp")) << "no pen keeps pressing below the shield";
        EXPECT_EQ(ZAMShieldWindow::windowShowCount(), 1);
        EXPECT_TRUE(shield->window().isVisible());
        EXPECT_FALSE(shield->window().ignoresMouseEvents()) << "it swallows input from the start";
        EXPECT_EQ(shield->window().level(), 998);
        EXPECT_EQ(shield->frame(), Rect(0, 0, 1920, 1080));
        if (c.fade) {
            EXPECT_EQ(shield->window().alphaValue(), 0.0);
            advance(70ms);
            EXPECT_GT(shield->window().alphaValue(), 0.0);
            EXPECT_LT(shield->window().alphaValue(), c.alpha);
            advance(80ms);
        }
        EXPECT_EQ(shield->window().alphaValue(), c.alpha);
        advance(1s);
        EXPECT_EQ(shield->window().alphaValue(), c.alpha);
        ZAMShieldWindow::releaseShieldWindow(std::move(shield));
        EXPECT_EQ(ZAMShieldWindow::windowShowCount(), 0);
    }
    ZAMShieldWindow::releaseShieldWindow(nullptr);
    EXPECT_EQ(ZAMShieldWindow::windowShowCount(), 0);
}

TEST_F(ZAMShieldWindowTest, SingleShieldAndPairCountThreeThenNone)
{
    auto alertShield = ZAMShieldWindow::showShieldWindowWithLevel(102);
    auto pair = ShieldWindow::initAndShowShieldWindowLevel(200, nullptr);
    EXPECT_EQ(ShieldWindow::windowShowCount(), 3);
    EXPECT_EQ(ShieldWindow::pairCount(), 1);
    EXPECT_EQ(pair->shieldWindow()->window().level(), 197);
    EXPECT_EQ(pair->sheetWindow()->window().level(), 199);
    advance(150ms);
    EXPECT_EQ(pair->shieldWindow()->window().alphaValue(), ZAMShieldWindow::kDefaultAlpha);
    EXPECT_EQ(pair->sheetWindow()->window().alphaValue(), 0.0);

    pair->closeAndRelease();
    const std::weak_ptr<ShieldWindow> held = pair;
    pair.reset();
    EXPECT_FALSE(held.expired()) << "the pair lives until the next turn of the run loop";
    EXPECT_EQ(ShieldWindow::windowShowCount(), 3);
    scheduler.runDueWork();
    EXPECT_TRUE(held.expired());
    ZAMShieldWindow::releaseShieldWindow(std::move(alertShield));
    EXPECT_EQ(ShieldWindow::windowShowCount(), 0);
    EXPECT_EQ(ShieldWindow::pairCount(), 0);
}

TEST_F(ZAMShieldWindowTest, ClosingRestoresThePenModeOfItsCreationOnce)
{
    mice->mode = 2;
    auto pair = ShieldWindow::initAndShowShieldWindowLevel(200, nullptr);
    EXPECT_EQ(mice->mode, 0) << "pens act as the mouse while the dialog is up";
    mice->mode = 1;
    pair->closeAndRelease();
    EXPECT_EQ(mice->mode, 2);
    EXPECT_EQ(pair->savePenMode(), -1);
    mice->mode = 1;
    pair.reset();
    scheduler.runDueWork();
    EXPECT_EQ(mice->mode, 1) << "destroying it afterwards restores nothing again";

    // Destroyed without closing, it restores the mode itself.
    auto unclosed = ShieldWindow::initAndShowShieldWindowLevel(200, nullptr);
    unclosed.reset();
    EXPECT_EQ(mice->mode, 1);
}

TEST_F(ZAMShieldWindowTest, ClosingClearsTheProcessingButton)
{
    ZAMButton button;
    auto pair = ShieldWindow::initAndShowShieldWindowLevelForPrint(0, nullptr);
    mice->mode = 0;
    systemClick(button, QPointF(1, 1));
    // Not made processing: its press did not raise the count. A press that does is in the button tests.
    pair->closeAndRelease();
    EXPECT_EQ(ZAMButton::processingButton(), nullptr);
    pair.reset();
    scheduler.runDueWork();
}

TEST_F(ZAMShieldWindowTest, DisplayChangeMovesBothShieldsToTheNewTargetFrame)
{
    for (const bool forPrint : {false, true}) {
        ZAMScreenManager::sharedManager().setFrame(Rect(0, 0, 1920, 1080));
        auto pair = forPrint ? ShieldWindow::initAndShowShieldWindowLevelForPrint(0, nullptr)
                             : ShieldWindow::initAndShowShieldWindowLevel(200, nullptr);
        screens.setScreens({platform::ScriptedScreenProvider::screen(Rect(0, 0, 1280, 720), 2)});
        ZAMScreenManager::sharedManager().setFrame(Rect(0, 0, 1280, 720));
        platform::NotificationCenter::defaultCenter().postNotificationName(ZAMDidChangeScreenParametersNotification);
        EXPECT_EQ(pair->shieldWindow()->frame(), Rect(0, 0, 1280, 720)) << forPrint;
        EXPECT_EQ(pair->sheetWindow()->frame(), Rect(0, 0, 1280, 720)) << forPrint;
        pair.reset();
        screens.setScreens({platform::ScriptedScreenProvider::screen(Rect(0, 0, 1920, 1080), 1)});
    }
}

TEST_F(ZAMShieldWindowTest, PanelPairLetsClicksThroughAndHostsSheetsOnTheFirstScreen)
{
    auto pair = ShieldWindow::initAndShowShieldWindowLevelForPrint(0, nullptr);
    EXPECT_TRUE(pair->shieldWindow()->window().ignoresMouseEvents());
    EXPECT_TRUE(pair->sheetWindow()->window().ignoresMouseEvents());
    EXPECT_EQ(pair->shieldWindow()->window().alphaValue(), 0.0);
    EXPECT_EQ(pair->sheetWindow()->window().level(), 1);
    const auto dialog = shownWindow({"Dialog"}, Rect(300, 200, 500, 400));
    EXPECT_EQ(pair->windowForSheet(dialog.get())->frame(), Rect(300, 200, 500, 400));
    EXPECT_EQ(pair->windowForSheet(nullptr)->frame(), Rect(0, 0, 1920, 1080));
    EXPECT_EQ(pair->windowForNumber(dialog->windowNumber()), dialog);
}

TEST_F(ZAMShieldWindowTest, ServicesHandOutShieldsThatEndWithTheirObjects)
{
    ZAMShieldServices services;
    mice->mode = 2;
    {
        auto dimming = services.showShieldWindowWithLevel(102);
        auto panel = services.showShieldWindowForPanel();
        EXPECT_EQ(services.shieldWindowShownCount(), 3);
        EXPECT_EQ(services.shieldPairShownCount(), 1);
        EXPECT_EQ(mice->mode, 0);
    }
    EXPECT_EQ(mice->mode, 2) << "the panel's pair gave the pen mode back";
    scheduler.runDueWork();
    EXPECT_EQ(services.shieldWindowShownCount(), 0);
    EXPECT_EQ(services.shieldPairShownCount(), 0);
}

// --- Without a compositing manager --------------------------------------------------------------------

namespace {

// The screen as the capture backend grabs it: white, a red band across and a blue square.
QImage desktopPicture(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.fillRect(QRect(0, 500, size.width(), 40), Qt::red);
    painter.fillRect(QRect(1500, 100, 200, 200), Qt::blue);
    return picture;
}

// A window's widget that fills itself with a colour the test sets.
class ColourWidget : public QWidget {
public:
    QColor colour = Qt::green;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour); }
};

// Shields on Qt's widgets (offscreen) with a desktop that says whether a compositing manager runs,
// and a scripted screen grab.
class ShieldWithoutCompositorTest : public ZAMShieldWindowTest {
protected:
    void SetUp() override
    {
        ZAMShieldWindowTest::SetUp();
        windows.setCompositingOverride(false);
        capture.picture = [](const Rect& rect) {
            return std::optional<QImage>(
                desktopPicture(QSize(static_cast<int>(rect.width()), static_cast<int>(rect.height()))));
        };
    }
    void TearDown() override
    {
        // The last picture is kept for reuse only a moment.
        advance(ZAMShieldBackdrop::kPictureReuseTime);
        EXPECT_EQ(ZAMShieldBackdrop::pictureCount(), 0) << "no picture is left once the shields are gone";
        ZAMShieldWindowTest::TearDown();
    }

    static QImage shownBy(const ZAMBorderlessWindow& shield)
    {
        return shield.window().widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Each channel of the shown pixel is the grabbed one's laid under black at the alpha.
    static void expectDimmed(const QImage& shown, QPoint at, QColor grabbed, double alpha)
    {
        const QColor pixel = shown.pixelColor(at);
        const auto dimmed = [alpha](int channel) { return static_cast<int>(std::lround(channel * (1.0 - alpha))); };
        EXPECT_NEAR(pixel.red(), dimmed(grabbed.red()), 2) << at.x() << "," << at.y();
        EXPECT_NEAR(pixel.green(), dimmed(grabbed.green()), 2) << at.x() << "," << at.y();
        EXPECT_NEAR(pixel.blue(), dimmed(grabbed.blue()), 2) << at.x() << "," << at.y();
    }
    static void expectScreenDimmed(const QImage& shown, double alpha)
    {
        expectDimmed(shown, QPoint(100, 100), Qt::white, alpha);
        expectDimmed(shown, QPoint(960, 520), Qt::red, alpha);
        expectDimmed(shown, QPoint(1600, 200), Qt::blue, alpha);
    }

    platform::QtScreenProvider screens;
    platform::NotificationCenter center;
    platform::QtWindowSystem windows {screens, center};
    platform::ScopedWindowSystem windowsInstalled {windows};
    platform::ScriptedCaptureBackend capture {windows};
    platform::ScopedCaptureBackend captureInstalled {capture};
};

} // namespace

TEST_F(ShieldWithoutCompositorTest, DimmingShieldShowsTheScreenGrabbedBeforeItDimmedAndFollowsTheCompositor)
{
    auto shield = ZAMShieldWindow::showShieldWindowWithLevel(998);
    ASSERT_TRUE(shield);
    const ZAMShieldBackdrop* backdrop = ZAMShieldWindow::backdropOfShield(*shield);
    ASSERT_NE(backdrop, nullptr);
    EXPECT_TRUE(backdrop->showsPicture());
    ASSERT_EQ(capture.grabs.size(), 1u);
    EXPECT_EQ(capture.grabs[0].rect, Rect(0, 0, 1920, 1080));
    EXPECT_TRUE(std::ranges::find(capture.grabs[0].visibleWindows, shield->window().windowNumber()) ==
        capture.grabs[0].visibleWindows.end())
        << "the screen is grabbed before the shield shows";
    advance(ZAMShieldWindow::kFadeDuration);
    expectScreenDimmed(shownBy(*shield), ZAMShieldWindow::kDefaultAlpha);
    // Input and order as before.
    EXPECT_FALSE(shield->window().ignoresMouseEvents());
    EXPECT_EQ(shield->window().level(), 998);

    // Repaints draw the picture again; they take no new grab.
    shield->contentWidget()->repaint();
    shownBy(*shield);
    EXPECT_EQ(capture.grabs.size(), 1u);

    // A compositing manager arrives: the plain black at the window's alpha, which it blends.
    windows.setCompositingOverride(true);
    EXPECT_FALSE(backdrop->showsPicture());
    EXPECT_EQ(shownBy(*shield).pixelColor(100, 100), QColor(Qt::black));
    EXPECT_EQ(shield->window().alphaValue(), ZAMShieldWindow::kDefaultAlpha);
    // It leaves: the picture of the opening again, without a new grab.
    windows.setCompositingOverride(false);
    EXPECT_TRUE(backdrop->showsPicture());
    expectScreenDimmed(shownBy(*shield), ZAMShieldWindow::kDefaultAlpha);
    EXPECT_EQ(capture.grabs.size(), 1u);
    ZAMShieldWindow::releaseShieldWindow(std::move(shield));
}

TEST_F(ShieldWithoutCompositorTest, CompositorLeavingAShieldOpenedWithItGrabsTheScreenWithTheShieldsOut)
{
    windows.setCompositingOverride(true);
    auto shield = ZAMShieldWindow::showShieldWindowWithLevel(998, platform::Color::blackColor(), 0.6, false);
    EXPECT_TRUE(capture.grabs.empty()) << "with a compositing manager nothing is grabbed";
    EXPECT_EQ(shownBy(*shield).pixelColor(100, 100), QColor(Qt::black));

    windows.setCompositingOverride(false);
    ASSERT_EQ(capture.grabs.size(), 1u);
    EXPECT_TRUE(std::ranges::find(capture.grabs[0].visibleWindows, shield->window().windowNumber()) ==
        capture.grabs[0].visibleWindows.end())
        << "the shield is out while the screen is grabbed";
    EXPECT_EQ(capture.waits, std::vector<std::chrono::milliseconds> {ZAMShieldBackdrop::kRepaintWait});
    EXPECT_TRUE(shield->window().isVisible());
    EXPECT_TRUE(ZAMShieldWindow::backdropOfShield(*shield)->showsPicture());
    expectScreenDimmed(shownBy(*shield), 0.6);
    ZAMShieldWindow::releaseShieldWindow(std::move(shield));
}

TEST_F(ShieldWithoutCompositorTest, ClearShieldsShowNothingAndTakeNoPicture)
{
    // A panel's pair is clear, a dialog's pair dims below its clear sheet host: one grab in all.
    auto panel = ShieldWindow::initAndShowShieldWindowLevelForPrint(0, nullptr);
    auto dialog = ShieldWindow::initAndShowShieldWindowLevel(200, nullptr);
    EXPECT_EQ(capture.grabs.size(), 1u);
    EXPECT_TRUE(ZAMShieldWindow::backdropOfShield(*dialog->shieldWindow())->showsPicture());
    for (ZAMBorderlessWindow* clear : {panel->shieldWindow(), panel->sheetWindow(), dialog->sheetWindow()}) {
        const QWidget& top = *clear->window().widget();
        EXPECT_TRUE(ZAMShieldWindow::backdropOfShield(*clear)->isClear());
        EXPECT_FALSE(top.mask().isEmpty());
        EXPECT_FALSE(top.mask().intersects(top.rect())) << "nothing of the window is left to show or take input";
    }
    windows.setCompositingOverride(true);
    for (ZAMBorderlessWindow* clear : {panel->shieldWindow(), panel->sheetWindow(), dialog->sheetWindow()})
        EXPECT_TRUE(clear->window().widget()->mask().isEmpty()) << "the compositing manager shows it clear";
    EXPECT_EQ(ShieldWindow::windowShowCount(), 4);
    panel->closeAndRelease();
    dialog->closeAndRelease();
    panel.reset();
    dialog.reset();
    scheduler.runDueWork();
}

TEST_F(ShieldWithoutCompositorTest, ShieldOpeningRightAfterAnotherTakesItsPicture)
{
    auto first = ZAMShieldWindow::showShieldWindowWithLevel(998);
    ZAMShieldWindow::releaseShieldWindow(std::move(first));
    // The screen below may not have repainted yet where the first stood.
    auto second = ZAMShieldWindow::showShieldWindowWithLevel(998);
    EXPECT_EQ(capture.grabs.size(), 1u);
    advance(ZAMShieldWindow::kFadeDuration);
    expectScreenDimmed(shownBy(*second), ZAMShieldWindow::kDefaultAlpha);
    ZAMShieldWindow::releaseShieldWindow(std::move(second));
    EXPECT_EQ(ZAMShieldBackdrop::pictureCount(), 1) << "kept for reuse a moment";
    advance(ZAMShieldBackdrop::kPictureReuseTime);
    EXPECT_EQ(ZAMShieldBackdrop::pictureCount(), 0);
    auto later = ZAMShieldWindow::showShieldWindowWithLevel(998);
    EXPECT_EQ(capture.grabs.size(), 2u) << "a shield opening later grabs the screen anew";
    ZAMShieldWindow::releaseShieldWindow(std::move(later));
}

TEST_F(ShieldWithoutCompositorTest, OurWindowBelowThatRepaintsIsDrawnAgainIntoThePicture)
{
    auto owned = std::make_unique<ColourWidget>();
    ColourWidget& page = *owned;
    auto below = windows.createWindowWithWidget(
        platform::WindowDescription::make({"ZAMCanvasWindow"}, Rect(100, 380, 400, 200)), std::move(owned));
    below->orderFront();
    auto shield = ZAMShieldWindow::showShieldWindowWithLevel(998, platform::Color::blackColor(), 0.5, false);
    // The window's place in the shield: x 100 to 500, y 500 to 700 from the top.
    expectDimmed(shownBy(*shield), QPoint(300, 650), Qt::white, 0.5);

    page.colour = Qt::black;
    page.update();
    QCoreApplication::processEvents();
    scheduler.runDueWork();
    const QImage shown = shownBy(*shield);
    expectDimmed(shown, QPoint(300, 650), Qt::black, 0.5);
    // Beside the window the picture stays.
    expectDimmed(shown, QPoint(600, 650), Qt::white, 0.5);
    EXPECT_EQ(capture.grabs.size(), 1u);
    ZAMShieldWindow::releaseShieldWindow(std::move(shield));
    below.reset();
}

TEST_F(ShieldWithoutCompositorTest, OurWindowsAboveTheShieldAreLeftOutOfItsPictureOverOurWindowsBelow)
{
    auto below =
        windows.createWindowWithWidget(platform::WindowDescription::make({"ZAMCanvasWindow"}, Rect(100, 380, 400, 200)),
            std::make_unique<ColourWidget>());
    below->orderFront();
    // A pen's cursor above the shield, at x 200 to 250 and y 600 to 650 from the top, and in the grab.
    auto cursor = windows.createWindowWithWidget(
        platform::WindowDescription::make({"ZAMCursorWindow"}, Rect(200, 430, 50, 50), 1999),
        std::make_unique<ColourWidget>());
    cursor->orderFront();
    capture.picture = [](const Rect& rect) {
        QImage picture = desktopPicture(QSize(static_cast<int>(rect.width()), static_cast<int>(rect.height())));
        QPainter(&picture).fillRect(QRect(200, 600, 50, 50), Qt::magenta);
        return std::optional<QImage>(picture);
    };
    auto shield = ZAMShieldWindow::showShieldWindowWithLevel(998, platform::Color::blackColor(), 0.5, false);
    const QImage shown = shownBy(*shield);
    expectDimmed(shown, QPoint(225, 625), Qt::green, 0.5);
    // The rest of the grab stays as it was taken.
    expectDimmed(shown, QPoint(300, 650), Qt::white, 0.5);
    ZAMShieldWindow::releaseShieldWindow(std::move(shield));
    cursor.reset();
    below.reset();
}
