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

#include <QMouseEvent>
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
    int presses = 0;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour); }
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// A press on the widget at a point of Qt's desktop, as the window system hands it over.
void pressAt(QWidget& widget, QPoint global)
{
    const QPointF local = widget.mapFromGlobal(QPointF(global));
    QMouseEvent press(
        QEvent::MouseButtonPress, local, local, QPointF(global), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
}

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
    // The screen as the X server shows it within the rectangle: the desktop, then our visible windows
    // back to front, each of them its colour, and a shield magenta wherever its shape lets it show.
    // Our windows in `unpainted` still show where they stood: the screen below them has not repainted.
    std::optional<QImage> screenShown(const Rect& rect) const
    {
        QImage screen = desktopPicture(QSize(1920, 1080));
        QPainter painter(&screen);
        for (const auto& [colour, place] : unpainted)
            painter.fillRect(place, colour);
        for (platform::Window* each : windows.stackingBackToFront()) {
            const QRect place = rootRect(each->frame());
            if (each->role() == platform::WindowRole::Shield) {
                const QRegion mask = each->widget()->mask();
                painter.setClipRegion(mask.isEmpty() ? QRegion(place) : mask.translated(place.topLeft()));
                painter.fillRect(place, Qt::magenta);
                painter.setClipping(false);
            } else if (const auto* coloured = dynamic_cast<const ColourWidget*>(each->widget())) {
                painter.fillRect(place, coloured->colour);
            }
        }
        return screen.copy(rootRect(rect));
    }
    // A rectangle of screen coordinates on the 1080-pixel-high screen, y down.
    static QRect rootRect(const Rect& rect)
    {
        return QRect(static_cast<int>(rect.minX()), static_cast<int>(1080 - rect.maxY()),
            static_cast<int>(rect.width()), static_cast<int>(rect.height()));
    }
    // Whether the shield lets the point through (its shape leaves it out) and shows elsewhere.
    static bool letsThrough(const ZAMBorderlessWindow& shield, QPoint at)
    {
        const QRegion mask = shield.window().widget()->mask();
        return !mask.isEmpty() && !mask.contains(at);
    }
    // A window of ours below the shields, shown and painted a while ago.
    std::shared_ptr<platform::Window> colourWindow(const Rect& frame, QColor colour)
    {
        auto widget = std::make_unique<ColourWidget>();
        widget->colour = colour;
        auto window = windows.createWindowWithWidget(
            platform::WindowDescription::make({"ZAMCanvasWindow"}, frame), std::move(widget));
        window->orderFront();
        window->widget()->repaint();
        settle();
        advance(ZAMShieldBackdrop::kPictureReuseTime + ZAMShieldBackdrop::kRepaintWait);
        return window;
    }
    // A clear window of ours (the edit window) at x 100 to 500 and y 500 to 700 from the top, drawn clear a while
    // ago, where the screen still shows the green page it showed.
    std::shared_ptr<platform::Window> clearWindowOverAPage()
    {
        auto widget = std::make_unique<ColourWidget>();
        widget->colour = Qt::transparent;
        auto description = platform::WindowDescription::make({"ZAMCanvasWindow"}, Rect(100, 380, 400, 200));
        description.clear = true;
        auto window = windows.createWindowWithWidget(description, std::move(widget));
        window->orderFront();
        settle();
        advance(ZAMShieldBackdrop::kPictureReuseTime + ZAMShieldBackdrop::kRepaintWait);
        unpainted = {{Qt::green, QRect(100, 500, 400, 200)}};
        return window;
    }
    void settle()
    {
        QCoreApplication::processEvents();
        scheduler.runDueWork();
    }

    static void expectScreenDimmed(const QImage& shown, double alpha)
    {
        expectDimmed(shown, QPoint(100, 100), Qt::white, alpha);
        expectDimmed(shown, QPoint(960, 520), Qt::red, alpha);
        expectDimmed(shown, QPoint(1600, 200), Qt::blue, alpha);
    }

    std::vector<std::pair<QColor, QRect>> unpainted;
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
    capture.picture = [this](const Rect& rect) { return screenShown(rect); };
    windows.setCompositingOverride(true);
    auto shield = ZAMShieldWindow::showShieldWindowWithLevel(998, platform::Color::blackColor(), 0.6, false);
    EXPECT_TRUE(capture.grabs.empty()) << "with a compositing manager nothing is grabbed";
    EXPECT_EQ(shownBy(*shield).pixelColor(100, 100), QColor(Qt::black));

    windows.setCompositingOverride(false);
    EXPECT_TRUE(capture.waits.empty()) << "nothing waits in a nested run loop";
    EXPECT_TRUE(capture.grabs.empty()) << "the screen below repaints first";
    EXPECT_TRUE(letsThrough(*shield, QPoint(100, 100)) && letsThrough(*shield, QPoint(1800, 1000)))
        << "the shield shows nothing meanwhile, rather than black";
    advance(ZAMShieldBackdrop::kRepaintWait);
    ASSERT_EQ(capture.grabs.size(), 1u);
    EXPECT_EQ(capture.grabs[0].rect, Rect(0, 0, 1920, 1080));
    EXPECT_TRUE(shield->window().isVisible());
    EXPECT_TRUE(shield->window().widget()->mask().isEmpty()) << "the whole shield shows again";
    EXPECT_TRUE(ZAMShieldWindow::backdropOfShield(*shield)->showsPicture());
    // Magenta where the grab had seen the shield.
    expectScreenDimmed(shownBy(*shield), 0.6);
    ZAMShieldWindow::releaseShieldWindow(std::move(shield));
}

TEST_F(ShieldWithoutCompositorTest, ShieldReleasedWhileItWaitsForItsPictureIsLeftAlone)
{
    // A dialog's shield and an alert's above it; the compositing manager leaves, the alert goes before
    // the screen is grabbed, the dialog's shield takes its picture.
    capture.picture = [this](const Rect& rect) { return screenShown(rect); };
    windows.setCompositingOverride(true);
    auto dialog = ZAMShieldWindow::showShieldWindowWithLevel(100, platform::Color::blackColor(), 0.5, false);
    auto alert = ZAMShieldWindow::showShieldWindowWithLevel(998, platform::Color::blackColor(), 0.5, false);
    // What a timer may do while the program waits: the alert is answered.
    capture.duringWait = [&] { ZAMShieldWindow::releaseShieldWindow(std::move(alert)); };
    windows.setCompositingOverride(false);
    EXPECT_TRUE(capture.waits.empty()) << "nothing waits in a nested run loop";
    windows.setCompositingOverride(true);
    windows.setCompositingOverride(false);
    ZAMShieldWindow::releaseShieldWindow(std::move(alert));
    advance(ZAMShieldBackdrop::kRepaintWait);
    ASSERT_EQ(capture.grabs.size(), 1u) << "one grab for the shields left";
    EXPECT_TRUE(ZAMShieldWindow::backdropOfShield(*dialog)->showsPicture());
    expectScreenDimmed(shownBy(*dialog), 0.5);
    ZAMShieldWindow::releaseShieldWindow(std::move(dialog));

    // A shield gone before its picture was taken: nothing is grabbed for it.
    windows.setCompositingOverride(true);
    auto gone = ZAMShieldWindow::showShieldWindowWithLevel(998, platform::Color::blackColor(), 0.5, false);
    windows.setCompositingOverride(false);
    ZAMShieldWindow::releaseShieldWindow(std::move(gone));
    advance(ZAMShieldBackdrop::kRepaintWait);
    EXPECT_EQ(capture.grabs.size(), 1u);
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

TEST_F(ShieldWithoutCompositorTest, OurClearWindowTurnedSeeThroughIsTakenAgainFromTheScreenAsItRepaints)
{
    // A clear window (the edit window) at x 100 to 500 and y 500 to 700 from the top that showed a
    // green page when the shield took its picture repaints: as a black page it is drawn in like any
    // window below; turned into the annotation layer, clear over the desktop, drawing it in would keep
    // the green, so the screen is taken again there once it has repainted, also when it repaints late.
    struct Case {
        const char* name;
        QColor repainted;
        bool turnsSeeThrough;
        std::chrono::milliseconds repaintsAfter;
        QColor shown; // at the window's place once settled
        std::size_t grabs; // the shield's own, and of its place again
    };
    const Case cases[] = {
        {"page", Qt::black, false, {}, Qt::black, 1},
        {"annotation layer", Qt::transparent, true, {}, Qt::white, 2},
        // Its place was grabbed once the first wait was over, the page still showing there.
        {"annotation layer repainted late", Qt::transparent, true, std::chrono::milliseconds(250), Qt::white, 3},
    };
    capture.picture = [this](const Rect& rect) { return screenShown(rect); };
    const auto watch = ZAMShieldBackdrop::watchOurWindows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        capture.grabs.clear();
        auto below = clearWindowOverAPage();
        auto& canvas = static_cast<ColourWidget&>(*below->widget());
        auto shield = ZAMShieldWindow::showShieldWindowWithLevel(998, platform::Color::blackColor(), 0.5, false);
        settle();
        expectDimmed(shownBy(*shield), QPoint(300, 650), Qt::green, 0.5);

        if (c.turnsSeeThrough)
            ZAMShieldBackdrop::noteTurnedSeeThrough(canvas);
        advance(c.repaintsAfter);
        unpainted.clear();
        canvas.colour = c.repainted;
        canvas.update();
        settle();
        EXPECT_EQ(letsThrough(*shield, QPoint(300, 650)), c.turnsSeeThrough) << "the place shows as it is meanwhile";
        EXPECT_EQ(capture.grabs.size(), c.grabs - (c.turnsSeeThrough ? 1 : 0))
            << "nothing is grabbed before the window has repainted a while";
        advance(ZAMShieldBackdrop::kRepaintWait);
        settle();
        ASSERT_EQ(capture.grabs.size(), c.grabs);
        if (c.turnsSeeThrough) {
            EXPECT_EQ(capture.grabs.back().rect, Rect(100, 380, 400, 200))
                << "only the window's place is grabbed again";
        }
        const QImage shown = shownBy(*shield);
        expectDimmed(shown, QPoint(300, 650), c.shown, 0.5);
        expectDimmed(shown, QPoint(1600, 200), Qt::blue, 0.5);
        EXPECT_TRUE(shield->window().widget()->mask().isEmpty()) << "the whole shield shows";
        ZAMShieldWindow::releaseShieldWindow(std::move(shield));
        below.reset();
        advance(ZAMShieldBackdrop::kPictureReuseTime);
    }
}

TEST_F(ShieldWithoutCompositorTest, AClearWindowTurnedSeeThroughBeforeAShieldIsTakenAgainOnceItHasRepaintedHoweverLate)
{
    // The exit's question over a whiteboard just turned into the annotation layer: the page (green, at x 100 to
    // 500 and y 500 to 700 from the top) shows on the screen until the window has repainted, which a slow
    // machine does late, after the shield took its picture and long after the turn. Once it has repainted, the
    // shield shows the desktop there dimmed, never the page that was left.
    struct Case {
        const char* name;
        std::chrono::milliseconds shieldAfter; // from the turn to the shield's opening
        std::chrono::milliseconds repaintAfter; // from the shield's opening to the window's repaint
    };
    const Case cases[] = {
        {"at once", {}, {}},
        {"the shield late", std::chrono::milliseconds(300), {}},
        {"the shield and the repaint late", std::chrono::milliseconds(300), std::chrono::milliseconds(600)},
        {"the repaint long after the shield", {}, std::chrono::milliseconds(1500)},
    };
    capture.picture = [this](const Rect& rect) { return screenShown(rect); };
    // The shield services keep it from the program's start.
    const auto watch = ZAMShieldBackdrop::watchOurWindows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto below = clearWindowOverAPage();
        auto& canvas = static_cast<ColourWidget&>(*below->widget());

        ZAMShieldBackdrop::noteTurnedSeeThrough(canvas);
        advance(c.shieldAfter);
        auto shield = ZAMShieldWindow::showShieldWindowWithLevel(998, platform::Color::blackColor(), 0.5, false);
        settle();
        advance(c.repaintAfter);
        unpainted.clear();
        canvas.update();
        settle();
        advance(ZAMShieldBackdrop::kRepaintWait);
        settle();
        const QImage shown = shownBy(*shield);
        expectDimmed(shown, QPoint(300, 650), Qt::white, 0.5);
        expectDimmed(shown, QPoint(1600, 200), Qt::blue, 0.5);
        EXPECT_TRUE(shield->window().widget()->mask().isEmpty()) << "the whole shield shows";
        ZAMShieldWindow::releaseShieldWindow(std::move(shield));
        below.reset();
        advance(ZAMShieldBackdrop::kPictureReuseTime);
    }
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

TEST_F(ShieldWithoutCompositorTest, WhatOurWindowBelowLeavesIsTakenAgainOnceTheScreenBelowHasRepainted)
{
    // A green window at x 100 to 500 and y 500 to 700 from the top; the shield grabbed it, then it goes,
    // moves or shrinks: where it stood the shield lets the screen through until the
    // screen has repainted there, then shows the desktop dimmed, not the window of the grab.
    struct Case {
        const char* name;
        std::function<void(platform::Window&)> change;
        Rect grabbed; // what is grabbed again (where it stood and stands), in screen coordinates
        QPoint stillThere; // a point it still covers, or none
    };
    const Case cases[] = {
        {"hidden", [](platform::Window& window) { window.orderOut(); }, Rect(100, 380, 400, 200), QPoint()},
        {"moved", [](platform::Window& window) { window.setFrameOrigin(Point(900, 380)); }, Rect(100, 380, 1200, 200),
            QPoint(1000, 650)},
        {"shrunk", [](platform::Window& window) { window.setFrame(Rect(100, 380, 100, 200)); },
            Rect(100, 380, 400, 200), QPoint(150, 650)},
    };
    capture.picture = [this](const Rect& rect) { return screenShown(rect); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        capture.grabs.clear();
        const auto window = colourWindow(Rect(100, 380, 400, 200), Qt::green);
        auto shield = ZAMShieldWindow::showShieldWindowWithLevel(998, platform::Color::blackColor(), 0.5, false);
        settle();
        expectDimmed(shownBy(*shield), QPoint(300, 650), Qt::green, 0.5);
        EXPECT_TRUE(shield->window().widget()->mask().isEmpty()) << "nothing changed lately";

        c.change(*window);
        settle();
        EXPECT_TRUE(letsThrough(*shield, QPoint(300, 650))) << "the stale place shows as it is";
        EXPECT_FALSE(letsThrough(*shield, QPoint(1600, 200))) << "the rest stays shielded";
        EXPECT_EQ(capture.grabs.size(), 1u) << "nothing is grabbed before the screen below has repainted";
        auto& widget = static_cast<ColourWidget&>(*window->widget());
        const QPoint stillThere = widget.mapToGlobal(QPoint(5, 5));
        if (!c.stillThere.isNull()) {
            pressAt(widget, stillThere);
            EXPECT_EQ(widget.presses, 0) << "a press let through reaches no window of ours below";
        }

        advance(ZAMShieldBackdrop::kRepaintWait);
        settle();
        ASSERT_EQ(capture.grabs.size(), 2u);
        EXPECT_EQ(capture.grabs[1].rect, c.grabbed) << "only what changed is grabbed again";
        EXPECT_TRUE(shield->window().widget()->mask().isEmpty()) << "the whole shield shows again";
        const QImage shown = shownBy(*shield);
        expectDimmed(shown, QPoint(300, 650), Qt::white, 0.5);
        if (!c.stillThere.isNull()) {
            expectDimmed(shown, c.stillThere, Qt::green, 0.5);
            pressAt(widget, stillThere);
            EXPECT_EQ(widget.presses, 1) << "nothing is held back once the part is shielded again";
        }
        expectDimmed(shown, QPoint(1600, 200), Qt::blue, 0.5);
        ZAMShieldWindow::releaseShieldWindow(std::move(shield));
        advance(ZAMShieldBackdrop::kPictureReuseTime);
    }
}

TEST_F(ShieldWithoutCompositorTest, WindowHiddenJustBeforeAShieldOpensIsTakenAgainOnceTheScreenBelowHasRepainted)
{
    // The program's shield services watch our windows from the start. A green window at x 100 to 500
    // and y 500 to 700 from the top is hidden as a question comes up: right before its shield opens,
    // or between the shield of an earlier question and its own, which takes the earlier picture again.
    // The screen below the window repaints only a moment later.
    ZAMShieldServices services;
    capture.picture = [this](const Rect& rect) { return screenShown(rect); };
    for (const bool afterAnotherShield : {false, true}) {
        SCOPED_TRACE(afterAnotherShield ? "after another shield" : "first shield");
        capture.grabs.clear();
        unpainted.clear();
        const auto window = colourWindow(Rect(100, 380, 400, 200), Qt::green);
        if (afterAnotherShield) {
            auto earlier = ZAMShieldWindow::showShieldWindowWithLevel(998, platform::Color::blackColor(), 0.5, false);
            settle();
            ZAMShieldWindow::releaseShieldWindow(std::move(earlier));
        }
        window->orderOut();
        unpainted.emplace_back(Qt::green, QRect(100, 500, 400, 200));
        auto shield = ZAMShieldWindow::showShieldWindowWithLevel(998, platform::Color::blackColor(), 0.5, false);
        settle();
        EXPECT_EQ(capture.grabs.size(), 1u);
        EXPECT_TRUE(letsThrough(*shield, QPoint(300, 650))) << "the stale place shows as it is";
        EXPECT_FALSE(letsThrough(*shield, QPoint(1600, 200)));

        unpainted.clear();
        advance(ZAMShieldBackdrop::kRepaintWait);
        settle();
        ASSERT_EQ(capture.grabs.size(), 2u);
        EXPECT_EQ(capture.grabs[1].rect, Rect(100, 380, 400, 200));
        EXPECT_TRUE(shield->window().widget()->mask().isEmpty());
        const QImage shown = shownBy(*shield);
        expectDimmed(shown, QPoint(300, 650), Qt::white, 0.5);
        expectDimmed(shown, QPoint(1600, 200), Qt::blue, 0.5);
        ZAMShieldWindow::releaseShieldWindow(std::move(shield));
        advance(ZAMShieldBackdrop::kPictureReuseTime);
    }
}
