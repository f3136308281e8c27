// Shields: the fade on the timer scheduler, the shown count, the pairs of dialogs and panels with
// their pen mode, display changes, and the services the documents reach them through.

#include "WindowKitTestSupport.h"

#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/Graphic/ZAMBGSelectWindowController.h"
#include "04_Quillan/Window/ZAMShieldServices.h"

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
