// The alert catalogue on the shell under test: results of the buttons and of a system close, the
// shared shield, placement by a centre point, path shortening, the special layouts, the debug
// display, and callbacks that run once, after the close, only while their sender lives.

#include "WindowKitTestSupport.h"

#include "04_Quillan/App/QuillanShellServices.h"
#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/Graphic/ZAMBGSelectWindowController.h"
#include "04_Quillan/Window/ZAMAlert.h"
#include "04_Quillan/Window/ZAMAlertPresenter.h"
#include "04_Quillan/Window/ZAMShieldWindow.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>

#include <algorithm>

using namespace windowkit_test;
using ::testing::ElementsAre;

namespace {

// Every answer goes through the journal, so one list shows which alerts answered, in what order,
// with which result and box state.
class ZAMAlertTest : public WindowKitTest {
protected:
    // A callback that notes the alert's result and check box.
    ZAMAlert::Callback noting(const std::string& name)
    {
        // The callback is tied to `sender`, which decides whether it may still run. An entry reads
        // "alert pair 1001 box 0": the name given here, the result, then the check box state.
        return ZAMAlert::callback(sender, std::function<void(ZAMAlert&)>([this, name](ZAMAlert& alert) {
            journal.note("alert " + name + " " + std::to_string(alert.result()) + " box " +
                std::to_string(alert.checkBoxState()));
        }));
    }
    // Matches by prefix, so an "alert terminate" entry from a presenter's terminate handler would
    // be listed here too.
    std::vector<std::string> answers() const { return entriesStartingWith("alert "); }

    // Its value is unused; what matters is its lifetime, which a test ends with reset().
    std::shared_ptr<int> sender = std::make_shared<int>(0);
};

TEST_F(ZAMAlertTest, TheAlertShowsTheApplicationsIcon)
{
    QImage icon(64, 64, QImage::Format_ARGB32);
    icon.fill(QColor(20, 90, 200));
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    // The alert's own view of its icon.
    struct IconOfAlert : ZAMAlert {
        // Deriving from the alert gives the test access to iconView() without widening the alert's
        // own interface.
        QImage icon() const { return iconView().pixmap().toImage(); }
    };
    const IconOfAlert alert;
    const QImage shown = alert.icon();
    // The application icon is global, so it is cleared before the assertions: a failing ASSERT
    // leaves the test at once and would otherwise pass the blue icon on to later tests.
    QApplication::setWindowIcon(QIcon());
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixelColor(32, 32), QColor(20, 90, 200));
}

// Results follow the button positions: first 1000, second 1001, third 1002. A system close has no
// button of its own, so it takes 1001 when there is a second button and 1000 when that is hidden.
TEST_F(ZAMAlertTest, SystemCloseAnswersFirstWithoutSecondButtonElseSecondAndButtonsAnswerTheirOwn)
{
    const auto single = ZAMAlert::alert();
    single->showKind(31, noting("single"));
    EXPECT_TRUE(single->button(1).isHidden());
    EXPECT_EQ(single->message(), "The file could not be opened.");
    single->windowWillClose();
    const auto pair = ZAMAlert::alert();
    pair->showKind(1, noting("pair"));
    pair->windowWillClose();
    const auto three = ZAMAlert::alert();
    three->showKind(3, noting("three"));
    EXPECT_EQ(three->button(2).cell().title, "No");
    // Two buttons in a row on one alert: the first call settles the result at 1002, and the second
    // must neither change it nor queue another callback.
    three->thirdButtonAction();
    three->firstButtonAction();
    EXPECT_TRUE(answers().empty()) << "the callbacks run after the screen settles";
    advance(100ms);
    EXPECT_THAT(answers(), ElementsAre("alert single 1000 box 0", "alert pair 1001 box 0", "alert three 1002 box 0"));
    // The extra second gives a wrongly queued second callback time to show itself; without it the
    // count could pass too early.
    advance(1s);
    EXPECT_EQ(answers().size(), 3u) << "a second close does nothing";
}

TEST_F(ZAMAlertTest, TwoAlertsShareOneShieldGoneWithTheLast)
{
    // The show count is shared by the whole process, so the test compares against its starting
    // value instead of assuming zero.
    const int before = ZAMShieldWindow::windowShowCount();
    const auto first = ZAMAlert::alert();
    const auto second = ZAMAlert::alert();
    first->showKind(36, noting("first"));
    second->showKind(41, noting("second"));
    EXPECT_EQ(ZAMShieldWindow::windowShowCount(), before + 1);
    EXPECT_EQ(ZAMAlert::shieldHolders(), 2);
    EXPECT_FALSE(second->checkBox().isHidden());
    first->firstButtonAction();
    advance(100ms);
    // The first alert is closed and answered, yet the shield stays because the second still holds
    // it; existAlertWindow() now gives the one left.
    EXPECT_EQ(ZAMShieldWindow::windowShowCount(), before + 1);
    EXPECT_EQ(ZAMAlert::existAlertWindow(), second.get());
    second->checkBox().setState(1);
    second->firstButtonAction();
    // Checked before the clock moves: the shield goes with the button press itself, while the
    // callback still waits for the 100 ms.
    EXPECT_EQ(ZAMShieldWindow::windowShowCount(), before);
    advance(100ms);
    // The box state set to 1 before the press reaches the callback, although the box itself is
    // hidden again by the time the alert is done.
    EXPECT_THAT(answers(), ElementsAre("alert first 1000 box 0", "alert second 1000 box 1"));
    EXPECT_EQ(ZAMAlert::existAlertWindow(), nullptr);
    EXPECT_TRUE(second->checkBox().isHidden()) << "hidden again after the close";
}

TEST_F(ZAMAlertTest, CentrePointKeepsTheAlertInsideTheFrameAndNeverBelowZero)
{
    const Rect frame = ZAMScreenManager::sharedManager().frame();
    struct Case {
        const char* name;
        Point center;
    };
    // Each centre would push the window over a different edge. Heights count upwards from the
    // bottom, so y = 10 is the bottom case and maxY + 50 lies above the top.
    for (const Case& c :
        {Case {"near the right edge", Point(frame.maxX() - 10, 500)}, Case {"near the left edge", Point(10, 500)},
            Case {"near the bottom", Point(500, 10)}, Case {"past the top", Point(500, frame.maxY() + 50)}}) {
        const auto alert = ZAMAlert::alert();
        alert->showKind(2, noting(c.name), c.center);
        const Rect placed = alert->window().frame();
        EXPECT_GE(placed.minX(), 0) << c.name;
        EXPECT_GE(placed.minY(), 0) << c.name;
        EXPECT_LE(placed.maxX(), frame.maxX()) << c.name;
        EXPECT_LE(placed.maxY(), frame.maxY()) << c.name;
        alert->secondButtonAction();
        advance(100ms);
    }
    const auto right = ZAMAlert::alert();
    right->showKind(2, noting("right"), Point(frame.maxX() - 10, 500));
    // The loop accepts any place inside the frame; this pins the exact one. An alert too far right
    // is moved just enough for its right edge to touch the frame's.
    EXPECT_EQ(right->window().frame().maxX(), frame.maxX());
    right->firstButtonAction();
    advance(100ms);

    platform::ScreenInfo screen;
    screen.frame = Rect(0, 0, 1920, 1080);
    // The centre is half the width, 1920 / 2 = 960, and 85 below four fifths of the height: 1080 x
    // 0.8 = 864, so y is 779. Without a screen the result is the default point.
    EXPECT_EQ(ZAMAlert::centerPointWithTargetScreen(screen), Point(960, 864 - 85));
    EXPECT_EQ(ZAMAlert::centerPointWithTargetScreen(std::nullopt), Point());
}

TEST_F(ZAMAlertTest, PathsOverAHundredCharactersKeepTheirLastHundredAndSpecialLayouts)
{
    const std::string hundred(100, 'a');
    EXPECT_EQ(ZAMAlert::shortenedPath(hundred), hundred);
    // 101 characters is the first length to be cut: the leading "b" goes and "..." takes its
    // place, so the result is 103 characters long. The limit counts the characters kept, not the
    // dots.
    EXPECT_EQ(ZAMAlert::shortenedPath("b" + hundred), "..." + hundred);

    const auto recorded = ZAMAlert::alert();
    // The path is 102 characters, so "/x" is dropped and the shortened form is what appears inside
    // the message. This shows that showKind() applies the shortening itself.
    recorded->showKind(35, noting("recorded"), Point(100, 100), "/x" + hundred);
    EXPECT_EQ(recorded->message(), "The recording was saved to ..." + hundred + ".");
    EXPECT_FALSE(recorded->checkBox().isHidden());
    recorded->firstButtonAction();

    const auto arrangement = ZAMAlert::alert();
    arrangement->showKind(43, noting("arrangement"));
    // Kind 43 has its own window size and frames, fixed here as exact numbers; a change to its
    // layout has to change these lines too.
    EXPECT_EQ(arrangement->window().frame().size, platform::Size(480, 191));
    EXPECT_EQ(arrangement->messageFrame(), Rect(109, 60, 354, 91));
    EXPECT_EQ(arrangement->checkBox().frame(), Rect(108, 46, 354, 17));
    arrangement->firstButtonAction();

    const auto missing = ZAMAlert::alert();
    // For this kind the last argument is a string key to look up, not a path.
    missing->showKind(33, noting("missing"), Point(), "STR_NO_SUCH_KEY");
    EXPECT_EQ(missing->message(), "STR_NO_SUCH_KEY") << "a missing key shows itself";
    missing->firstButtonAction();
    // One step of the clock delivers the callbacks of all three alerts, as each was closed without
    // waiting for the one before.
    advance(100ms);
    EXPECT_EQ(answers().size(), 3u);
}

TEST_F(ZAMAlertTest, TheDoNotShowAgainBoxDrawsAsATickBoxWithItsTitleBeside)
{
    const auto alert = ZAMAlert::alert();
    alert->showKind(43, noting("box"));
    ZAMButton& box = alert->checkBox();
    ASSERT_EQ(box.frame().size, platform::Size(354, 17));
    // Dark pixels (ink) inside the columns [from, to) of the control's picture.
    const auto inkIn = [](const QImage& picture, int from, int to) {
        // A pixel counts as ink when it is more than half opaque and darker than grey 96, so
        // transparent background and pale edges are left out. The column range is cut to the
        // picture's width, because reading past it is invalid.
        int count = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = from; x < std::min(to, picture.width()); ++x)
                if (const QRgb pixel = picture.pixel(x, y); qAlpha(pixel) > 128 && qGray(pixel) < 96)
                    ++count;
        return count;
    };
    const QImage off = box.picture();
    // Row 8 is the middle of the 17-point-high control. Column 300 lies to the right of the title,
    // where a normal button would have painted its background.
    EXPECT_EQ(qAlpha(off.pixel(300, 8)), 0) << "no bar behind the check box";
    EXPECT_NE(qAlpha(off.pixel(1, 8)), 0) << "the box's frame at the left";
    EXPECT_EQ(qGray(off.pixel(7, 8)), 255) << "an empty white box";
    // Columns 3 to 11 lie inside the box's frame, so the dark frame itself does not count; the
    // same range must hold ink once the box is ticked.
    EXPECT_EQ(inkIn(off, 3, 12), 0);
    // The title is checked by a minimum of ink, not by exact pixels, so the test does not depend
    // on the shape of the letters.
    EXPECT_GT(inkIn(off, 18, 250), 20) << "the title beside the box";

    box.click();
    EXPECT_EQ(alert->checkBoxState(), 1);
    const QImage on = box.picture();
    EXPECT_GT(inkIn(on, 3, 12), 5) << "the tick";
    EXPECT_EQ(qAlpha(on.pixel(300, 8)), 0);
    alert->firstButtonAction();
}

TEST_F(ZAMAlertTest, SenderGoneIsNotCalledAndDebugCodesShowTheirKindOrTerminate)
{
    const auto alert = ZAMAlert::alert();
    alert->showKind(8, noting("gone"));
    // Drops the fixture's reference between showing and answering. The callback must not keep the
    // sender alive itself, or the entry would still be written.
    sender.reset();
    alert->firstButtonAction();
    advance(100ms);
    EXPECT_TRUE(answers().empty());

    int terminations = 0;
    // An unknown code terminates at once: the count is 1 without any step of the clock and without
    // an alert.
    ZAMAlert::alertDebugMessage(999, [&] { ++terminations; });
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(ZAMAlert::existAlertWindow(), nullptr) << "no alert for an unknown code";

    // A known code shows its alert first and terminates after it is closed, so the count reaches 2
    // only after the button and the clock step below.
    ZAMAlert::alertDebugMessage(466, [&] { ++terminations; });
    ZAMAlert* shown = ZAMAlert::existAlertWindow();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->window().frame().size, platform::Size(480, 191));
    shown->firstButtonAction();
    advance(100ms);
    EXPECT_EQ(terminations, 2);
}

TEST_F(ZAMAlertTest, DocumentRoadsShowTheKeyOverTheShieldAndTheCloseQuestionAnswersByItsButtons)
{
    // The presenter makes its alerts itself and returns nothing to hold, so the test reaches them
    // through existAlertWindow().
    ZAMAlertPresenter presenter([this] { journal.note("alert terminate"); });
    presenter.alertOpenFileError("STR_ALERT_CANNOT_OPEN_IMAGE");
    ZAMAlert* error = ZAMAlert::existAlertWindow();
    ASSERT_NE(error, nullptr);
    // The presenter was given a key; the alert shows the text found for it.
    EXPECT_EQ(error->message(), "The image could not be opened.");
    EXPECT_EQ(ZAMAlert::shieldHolders(), 1);
    EXPECT_EQ(error->window().window().level(), ZAMAlert::kWindowLevel);
    error->firstButtonAction();
    advance(100ms);
    EXPECT_EQ(ZAMAlert::shieldHolders(), 0);

    // The document type selects the wording, 1 for the annotation and 2 for the whiteboard, and
    // the button's index selects the answer: 1000 plus 0, 1 or 2.
    struct Case {
        std::int32_t docType;
        int button;
        const char* message;
        int answer;
    };
    for (const Case& c : {Case {1, 0, "Do you want to save the annotation before closing?", 1000},
             Case {2, 1, "Do you want to save the whiteboard before closing?", 1001},
             Case {2, 2, "Do you want to save the whiteboard before closing?", 1002}}) {
        // The callback writes to this local by reference, so the clock step inside the loop must
        // deliver it before the iteration ends. Starting at 0 makes a missing answer visible, as
        // no button gives 0.
        int answered = 0;
        presenter.alertConfirmSave(c.docType, [&](int answer) { answered = answer; });
        ZAMAlert* question = ZAMAlert::existAlertWindow();
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->message(), c.message);
        question->button(c.button).click();
        advance(100ms);
        EXPECT_EQ(answered, c.answer) << c.message;
    }
}

// Here the platform window is closed, rather than windowWillClose() being called directly, so the
// path from the window's close to the alert is tested as well.
TEST_F(ZAMAlertTest, ClosingItsWindowAnswersLikeTheSystemCloseOnceAndOnlyWhileShown)
{
    struct Case {
        int kind;
        const char* name;
        std::int32_t result;
    };
    for (const Case& c : {Case {31, "ok-only", 1000}, Case {1, "ok-cancel", 1001}, Case {3, "yes-cancel-no", 1001}}) {
        const auto alert = ZAMAlert::alert();
        alert->showKind(c.kind, noting(c.name));
        alert->window().window().close();
        // Window and shield are gone right after the close, before the clock step that delivers
        // the answer.
        EXPECT_FALSE(alert->window().window().isVisible()) << c.name;
        EXPECT_EQ(ZAMAlert::shieldHolders(), 0) << c.name;
        advance(100ms);
    }
    EXPECT_THAT(answers(),
        ElementsAre("alert ok-only 1000 box 0", "alert ok-cancel 1001 box 0", "alert yes-cancel-no 1001 box 0"));

    // Closed by a button first: the window's close that follows changes nothing.
    const auto answered = ZAMAlert::alert();
    answered->showKind(2, noting("answered"));
    answered->thirdButtonAction();
    // Closes the window once while the answer is still waiting and again after it was delivered.
    // Neither may replace 1002 with the system close's 1001 or add a fifth entry to the three from
    // the loop plus this one.
    answered->window().window().close();
    advance(100ms);
    answered->window().window().close();
    advance(1s);
    EXPECT_EQ(answers().back(), "alert answered 1002 box 0");
    EXPECT_EQ(answers().size(), 4u);

    // Another window's close is not the alert's.
    const auto open = ZAMAlert::alert();
    open->showKind(36, noting("open"));
    // Guards against the alert reacting to any window that closes: the other window's close must
    // leave the alert visible and unanswered.
    auto other = shown(Rect(10, 10, 50, 50));
    other->window().close();
    advance(1s);
    EXPECT_EQ(answers().size(), 4u);
    EXPECT_TRUE(open->window().window().isVisible());
    open->firstButtonAction();
    advance(100ms);
}

TEST_F(ZAMAlertTest, ADisplayChangeResizesTheShieldAndBringsBackOnlyAnAlertLeftOutside)
{
    const auto inside = ZAMAlert::alert();
    inside->showKind(36, noting("inside"), Point(300, 200));
    const auto outside = ZAMAlert::alert();
    outside->showKind(41, noting("outside"), Point(1700, 900));
    const Rect insideFrame = inside->window().frame();
    // Makes sure the case is real: the alert's right edge must lie beyond the new width of 1280,
    // or nothing would need to move.
    ASSERT_GT(outside->window().frame().maxX(), 1280.0);

    // The order matters: the screens and the manager's frame are changed before the notification
    // is posted, so whoever handles it already finds the new size.
    screens.setScreens({platform::ScriptedScreenProvider::screen(Rect(0, 0, 1280, 720), 2)});
    ZAMScreenManager::sharedManager().setFrame(Rect(0, 0, 1280, 720));
    platform::NotificationCenter::defaultCenter().postNotificationName(ZAMDidChangeScreenParametersNotification);

    const Rect frame(0, 0, 1280, 720);
    const auto windows = windowSystem.windows();
    // The shield has no accessor, so it is picked out of the window list by being visible at the
    // shield's level.
    const auto shield = std::find_if(windows.begin(), windows.end(),
        [](const auto& window) { return window->isVisible() && window->level() == ZAMAlert::kShieldLevel; });
    ASSERT_NE(shield, windows.end());
    EXPECT_EQ((*shield)->frame(), frame) << "the shield covers the new frame";
    EXPECT_EQ(inside->window().frame(), insideFrame) << "an alert inside the frame stays";
    EXPECT_TRUE(frame.containsRect(outside->window().frame())) << "an alert outside is centred again";
    // Half of the new width, 1280 / 2, which shows that the alert was centred and not merely
    // pushed back to the nearest edge.
    EXPECT_EQ(outside->window().frame().midX(), 640.0);

    inside->firstButtonAction();
    outside->firstButtonAction();
    advance(100ms);
    // The screen manager is shared, so the original size is put back for later tests, after both
    // alerts are closed.
    screens.setScreens({platform::ScriptedScreenProvider::screen(Rect(0, 0, 1920, 1080), 1)});
    ZAMScreenManager::sharedManager().setFrame(Rect(0, 0, 1920, 1080));
}

TEST_F(ZAMAlertTest, TheShellsDocumentRoadAndControllerAlertsReachTheAlertWindow)
{
    // Set before makeApplication(), so that the application made there has this presenter to route
    // its alerts to.
    alertPresenter = std::make_shared<ZAMAlertPresenter>([this] { journal.note("alert terminate"); });
    makeApplication(usage);
    launch();
    ZAMDocumentRoadServices& road = ZAMDocumentRoadServices::shared();

    road.alertOpenFileError("STR_ALERT_CANNOT_OPEN_IMAGE");
    ZAMAlert* error = ZAMAlert::existAlertWindow();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->message(), "The image could not be opened.");
    EXPECT_EQ(ZAMAlert::shieldHolders(), 1);
    // Another window takes the key state from the alert first; otherwise the check after
    // makeActiveAlertIfNeed() would hold without the call doing anything.
    auto other = shown(Rect(10, 10, 50, 50));
    other->window().makeKeyWindow();
    road.makeActiveAlertIfNeed();
    EXPECT_EQ(windowSystem.keyWindow().get(), &error->window().window()) << "the alert is made key again";
    error->firstButtonAction();
    advance(100ms);

    for (const int button : {0, 1, 2}) {
        int answered = 0;
        road.alertConfirmSave(2, [&](int answer) { answered = answer; });
        ZAMAlert* question = ZAMAlert::existAlertWindow();
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->message(), "Do you want to save the whiteboard before closing?");
        // The same rule as on the presenter alone, now through the shell: button 2 must come back
        // as 1002.
        question->button(button).click();
        advance(100ms);
        EXPECT_EQ(answered, 1000 + button);
    }

    // A second way in: the controllers' services reach the alert window through the application,
    // not through the document road used above.
    QuillanControllerServices controllerServices(*application);
    controllerServices.alertCannotOpenFile();
    ZAMAlert* cannotOpen = ZAMAlert::existAlertWindow();
    ASSERT_NE(cannotOpen, nullptr);
    EXPECT_EQ(cannotOpen->message(), "The file could not be opened.");
    cannotOpen->firstButtonAction();
    advance(100ms);
    EXPECT_EQ(ZAMAlert::existAlertWindow(), nullptr);
}

} // namespace
