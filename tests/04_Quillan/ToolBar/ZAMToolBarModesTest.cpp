// The operating-mode switches and the click mode: every transition of the mode table, the clearing
// offered when annotation gives way to mouse mode, the first showing, the multi-user notice.

#include "04_Quillan/ToolBar/ToolBarTestSupport.h"

namespace toolbar_test {
namespace {

// Both whiteboard choices go to the same handler, whiteboardModeButton, and differ in the value of
// wbMode that choose() writes before the call.
enum Choice { kAnnotation, kWhiteboardFull, kWhiteboardWindow, kMouse };

class ToolBarModeTest : public ToolBarTest {
protected:
    void SetUp() override
    {
        ToolBarTest::SetUp();
        penA = &pen(0x1000);
        services->actingPen = penA;
        services->whiteboardWindow = Rect(100, 100, 1000, 1000);
        // Off by default, so that going from annotation to mouse mode raises no question and
        // deletes nothing. The tests about clearing switch it on after they have entered
        // annotation mode.
        services->autoClear = 0;
        makeBar();
    }
    // The bar's mode button, pressed by pen A.
    ZAMActionSender* press() { return &control(kModeButton); }
    // The sender is passed through because the bar treats its own buttons, a pen on the canvas and
    // a null sender differently. Tests that act as a user at the bar pass press().
    void choose(Choice choice, ZAMActionSender* sender)
    {
        switch (choice) {
        case kAnnotation: bar->annotationModeButton(sender); break;
        case kWhiteboardFull:
            // wbMode has to be written before the call: the handler receives just the sender and
            // takes full screen or window from the services.
            services->wbMode = 0;
            bar->whiteboardModeButton(sender);
            break;
        case kWhiteboardWindow:
            services->wbMode = 1;
            bar->whiteboardModeButton(sender);
            break;
        case kMouse: bar->mouseModeButton(sender); break;
        }
    }
    // Brings the application from the start into the mode.
    void enter(std::int32_t mode)
    {
        // For -1 the switch does nothing, and the check then confirms that the application is
        // still in the starting state. A failed ASSERT in a helper leaves the helper but not the
        // calling test, so look for the first failure in a log.
        switch (mode) {
        case 0: choose(kAnnotation, press()); break;
        case 1: choose(kWhiteboardFull, press()); break;
        case 2: choose(kWhiteboardWindow, press()); break;
        case 3: choose(kMouse, press()); break;
        default: break;
        }
        ASSERT_EQ(services->mode, mode);
    }
    int clickModeNotices = 0;
    ZAMVirtualHIDMouse* penA = nullptr;
};

// One row of the mode table: the mode the application is in, the choice made there and what must
// hold afterwards. The modes are -1 before a first choice, 0 annotation, 1 full-screen whiteboard,
// 2 whiteboard window and 3 mouse. The usage field holds the counters recorded by the choice
// alone, not those of the way into the starting mode.
struct Transition {
    std::int32_t from;
    Choice choice;
    std::int32_t mode;
    const char* document;
    const char* face;
    ButtonSet set;
    int penMode;
    std::vector<std::string> usage;
};

TEST_F(ToolBarModeTest, EveryTransitionGivesTheModesDocumentFaceSetPenModeAndCounters)
{
    const std::vector<std::string> none;
    const std::vector<std::string> whiteboard {"8:0"};
    const std::vector<std::string> annotation {"8:1"};
    const std::vector<std::string> mouse {"8:2"};
    // Mouse mode is reached by way of annotation mode unless annotation or mouse mode is already
    // on, so both counters are expected, annotation first.
    const std::vector<std::string> throughAnnotation {"8:1", "8:2"};
    // Two groups of rows are easy to misread. A whiteboard choice made while a whiteboard is open
    // changes nothing: {1, kWhiteboardWindow} stays in mode 1 and {2, kWhiteboardFull} stays in
    // mode 2, both without a counter. A whiteboard opened from -1 is not counted either, whereas
    // from modes 0 and 3 it gives "8:0".
    const Transition cases[] = {
        {-1, kAnnotation, 0, "annotation", "annotation", kAnnotationSet, 2, annotation},
        {-1, kWhiteboardFull, 1, "whiteboard", "whiteboard", kWhiteboardSet0, 2, none},
        {-1, kWhiteboardWindow, 2, "whiteboard", "window", kWhiteboardSet0, 1, none},
        {-1, kMouse, 3, "annotation", "annotation", kMouseSet, 0, throughAnnotation},
        {0, kAnnotation, 0, "annotation", "annotation", kAnnotationSet, 2, none},
        {0, kWhiteboardFull, 1, "whiteboard", "whiteboard", kWhiteboardSet0, 2, whiteboard},
        {0, kWhiteboardWindow, 2, "whiteboard", "window", kWhiteboardSet0, 1, whiteboard},
        {0, kMouse, 3, "annotation", "annotation", kMouseSet, 0, mouse},
        {1, kAnnotation, 0, "annotation", "annotation", kAnnotationSet, 2, annotation},
        {1, kWhiteboardWindow, 1, "whiteboard", "whiteboard", kWhiteboardSet0, 2, none},
        {1, kMouse, 3, "annotation", "annotation", kMouseSet, 0, throughAnnotation},
        {2, kAnnotation, 0, "annotation", "annotation", kAnnotationSet, 2, annotation},
        {2, kWhiteboardFull, 2, "whiteboard", "window", kWhiteboardSet0, 1, none},
        {2, kMouse, 3, "annotation", "annotation", kMouseSet, 0, throughAnnotation},
        {3, kAnnotation, 0, "annotation", "annotation", kAnnotationSet, 2, annotation},
        {3, kWhiteboardFull, 1, "whiteboard", "whiteboard", kWhiteboardSet0, 2, whiteboard},
        {3, kWhiteboardWindow, 2, "whiteboard", "window", kWhiteboardSet0, 1, whiteboard},
        {3, kMouse, 3, "annotation", "annotation", kMouseSet, 0, none},
    };
    for (const Transition& test : cases) {
        SCOPED_TRACE("from " + std::to_string(test.from) + " choice " + std::to_string(test.choice));
        // The old bar goes first, so that nothing done during its destruction can overwrite the
        // starting values written below.
        bar.reset();
        services->mode = -1;
        // No row expects "none", so a first switch that forgets to set the document or the face is
        // caught.
        services->document = services->face = "none";
        services->ignoresMouse = false;
        makeBar();
        enter(test.from);
        // Entering the starting mode counts as well: enter(3) leaves "8:1" and "8:2" behind, which
        // would spoil the comparison for the row.
        services->usage.clear();
        choose(test.choice, press());
        EXPECT_EQ(services->mode, test.mode);
        EXPECT_EQ(services->document, test.document);
        EXPECT_EQ(services->face, test.face);
        EXPECT_EQ(shownButtons(), sorted(visibleButtons(test.set)));
        EXPECT_EQ(services->penMode, test.penMode);
        EXPECT_EQ(services->usage, test.usage);
        EXPECT_TRUE(bar->windowObject().window().isVisible());
        EXPECT_EQ(bar->isMouseMode(), test.mode == 3);
        // The canvas lets the mouse through exactly in mouse mode.
        EXPECT_EQ(services->ignoresMouse, test.mode == 3);
    }
}

// The switch itself does not wait for the answer. Mode 3 and the mouse buttons are in place while
// the question is open; the deletion and the notice are held back until pendingAnswer is called.
TEST_F(ToolBarModeTest, AnnotationToMouseAsksToClearWhileTheBarShowsTheMouseSet)
{
    enter(0);
    services->autoClear = 1;
    services->checkAutoClear = 0;
    // The question is centred on the bar as it was pressed.
    const Rect frame = bar->windowObject().frame();
    choose(kMouse, press());
    ASSERT_TRUE(services->pendingAnswer);
    EXPECT_EQ(shownButtons(), sorted(visibleButtons(kMouseSet)));
    EXPECT_EQ(services->mode, 3);
    // The centre comes from the frame read before the press, because by now the bar has been laid
    // out again for the mouse set, which has another width.
    EXPECT_EQ(services->alertCenter, Point(frame.midX(), frame.midY()));
    EXPECT_FALSE(noticeShown());
    EXPECT_FALSE(journal.contains("services.deleteAll"));

    // 1000 is the answer that clears. The second argument is handed on to
    // saveCheckAutoClearScreen, and a stored 1 makes later switches clear without asking.
    services->pendingAnswer(1000, 1);
    EXPECT_TRUE(journal.contains("services.deleteAll"));
    EXPECT_TRUE(journal.contains("services.saveCheckAutoClearScreen 1"));
    EXPECT_TRUE(noticeShown());
    EXPECT_EQ(notice().message(), "L:STR_TOOLTIP_MOUSE");
}

TEST_F(ToolBarModeTest, CancellingTheClearStillShowsTheMouseNoticeAndKeepsTheDrawing)
{
    enter(0);
    services->autoClear = 1;
    choose(kMouse, press());
    ASSERT_TRUE(services->pendingAnswer);
    // 1001 cancels. The second argument is 1 here too, yet checkAutoClear must stay 0: a cancelled
    // question does not save the wish to skip it next time.
    services->pendingAnswer(1001, 1);
    EXPECT_FALSE(journal.contains("services.deleteAll"));
    EXPECT_EQ(services->checkAutoClear, 0);
    EXPECT_TRUE(noticeShown());
}

TEST_F(ToolBarModeTest, ClearsAtOnceWhenTheQuestionWasTurnedOff)
{
    enter(0);
    services->autoClear = 1;
    // With both settings at 1 the deletion happens within the press itself, so no answer is left
    // pending and the notice appears at once.
    services->checkAutoClear = 1;
    choose(kMouse, press());
    EXPECT_FALSE(services->pendingAnswer);
    EXPECT_TRUE(journal.contains("services.deleteAll"));
    EXPECT_TRUE(noticeShown());
}

// Both settings are at the values that make a press on the bar clear at once, so the different
// outcome here comes from the sender, which is the pen itself and not a button.
TEST_F(ToolBarModeTest, AMouseRequestFromTheCanvasNeitherClearsNorNotifies)
{
    enter(0);
    services->autoClear = 1;
    services->checkAutoClear = 1;
    // Removes a notice left over from entering annotation mode; otherwise the last notice check
    // could not tell it from one raised by the mouse request.
    notice().autoClose();
    bar->mouseModeButton(penA);
    EXPECT_EQ(services->mode, 3);
    EXPECT_FALSE(services->pendingAnswer);
    EXPECT_FALSE(journal.contains("services.deleteAll"));
    EXPECT_FALSE(noticeShown());
    // The system cursor is the last operating user afterwards.
    EXPECT_EQ(services->lastUser, cursor);
}

// The way from the whiteboard to mouse mode leads through annotation mode, as its counters show,
// but the user must see the text of the mode that was asked for.
TEST_F(ToolBarModeTest, WhiteboardToMouseShowsTheMouseNoticeNotTheAnnotationOne)
{
    enter(1);
    choose(kMouse, press());
    EXPECT_TRUE(noticeShown());
    EXPECT_EQ(notice().message(), "L:STR_TOOLTIP_MOUSE");
}

TEST_F(ToolBarModeTest, ClickModeNoticeOnlyWhenTheValueChanges)
{
    int posted = 0;
    bool lastValue = false;
    auto& center = platform::NotificationCenter::defaultCenter();
    const auto token = center.addObserver(ZAMClickModeDidChangeNotification, [&](const platform::Notification& note) {
        ++posted;
        EXPECT_EQ(note.object, bar.get());
        lastValue = note.userInfo.at(kZAMClickModeMouseModeKey).boolValue();
    });
    // Passing through annotation mode on the way posts nothing, since the click mode is still off
    // there. One notice is therefore expected, not two.
    enter(3);
    EXPECT_EQ(posted, 1);
    EXPECT_TRUE(lastValue);
    journal.clear();
    // The magnifier of the system cursor in mouse mode asks for the single pen.
    cursor->setExecMagnifier(true);
    bar->setMouseMode(false);
    // The repeated call separates the two effects. The value stays false, so posted remains 2, but
    // the pen mode is applied again, which is why the journal holds the same entry twice.
    bar->setMouseMode(false);
    EXPECT_EQ(posted, 2);
    EXPECT_FALSE(lastValue);
    EXPECT_EQ(journal.entries(), (std::vector<std::string> {"services.penMode 1", "services.penMode 1"}));
    // While settings are re-applied nothing changes.
    bar->dontChangePenMode(true);
    // The value asked for differs from the current one, so without the flag this call would post a
    // third notice.
    bar->setMouseMode(true);
    EXPECT_EQ(posted, 2);
    // The observer holds references to posted and lastValue. It has to be removed before they go
    // out of scope, because the default center outlives this test.
    center.removeObserver(token);
}

TEST_F(ToolBarModeTest, FirstShowingOpensTheFullScreenWhiteboardWithTheBarAtTheBottomCentre)
{
    bar->showWindow(nullptr);
    EXPECT_EQ(services->mode, 1);
    EXPECT_TRUE(journal.contains("services.captureDesktopBG"));
    EXPECT_TRUE(services->usage.empty());
    // The whiteboard bar is 894 points wide, so half of it, 447, is taken from the middle of the
    // 1920-point screen at 960. That gives x = 513, with the bar 10 points above the bottom.
    EXPECT_EQ(bar->windowObject().frame(), Rect(960 - 447, 10, 894, 50));
    // Later switches leave the bar where the user put it.
    bar->windowObject().setFrameOrigin(Point(100, 300));
    // The origin is compared after a round trip because the annotation bar has a different width,
    // 992 against 894 points.
    choose(kAnnotation, press());
    choose(kWhiteboardFull, press());
    EXPECT_EQ(bar->windowObject().frame().origin, Point(100, 300));
}

// Centring one bar on another can give half points: (992 - 289) / 2 is 351.5 and (894 - 289) / 2
// is 302.5. If each switch rounded the current frame afresh, the bar could creep a little on every
// trip, which a single trip might not reveal.
TEST_F(ToolBarModeTest, RoundsOfModesLeaveTheBarWhereItStoodInEachMode)
{
    // The modes' bars differ in size by odd numbers of points (992, 894 and 289 wide, 610, 552 and 187
    // high when vertical): each mode's bar stands at the same place round after round.
    struct Round {
        const char* name;
        std::int32_t direction;
        Choice from;
        // One trip. Its last choice leads back to the mode in from, so that the next trip starts
        // under the same conditions.
        std::vector<Choice> choices;
    };
    const Round rounds[] = {
        {"annotation, mouse", 0, kAnnotation, {kMouse, kAnnotation}},
        {"annotation, mouse on a vertical bar", 1, kAnnotation, {kMouse, kAnnotation}},
        {"whiteboard, mouse", 0, kWhiteboardFull, {kMouse, kWhiteboardFull}},
        {"whiteboard, annotation", 1, kWhiteboardFull, {kAnnotation, kWhiteboardFull}},
        {"annotation, whiteboard, mouse", 0, kAnnotation, {kWhiteboardFull, kMouse, kAnnotation}},
        {"annotation, mouse, whiteboard on a vertical bar", 1, kAnnotation, {kMouse, kWhiteboardFull, kAnnotation}},
    };
    for (const Round& round : rounds) {
        SCOPED_TRACE(round.name);
        bar.reset();
        services->mode = -1;
        services->direction = round.direction;
        makeBar().showWindow(nullptr);
        choose(round.from, press());
        const auto place = [&] { return platform::stringFromRect(bar->windowObject().frame()); };
        std::vector<std::string> places;
        // The first trip records the places and the following 19 are compared with them step by
        // step, so the test does not depend on where the bar stands at first.
        for (const Choice choice : round.choices) {
            choose(choice, press());
            places.push_back(place());
        }
        for (int trip = 1; trip < 20; ++trip)
            for (std::size_t step = 0; step < round.choices.size(); ++step) {
                choose(round.choices[step], press());
                // Fatal on purpose in effect: once the bar has drifted, the remaining trips would
                // report the same fault again and again.
                ASSERT_EQ(place(), places[step]) << "round " << trip << ", step " << step;
            }
    }
    // A bar the user moves is centred on its new place from then on.
    bar->windowObject().setFrameOrigin(Point(301, 400));
    const std::string moved = platform::stringFromRect(bar->windowObject().frame());
    // The last round leaves a vertical bar in annotation mode, and these trips end in that mode
    // too, so frames of the same size are compared.
    for (int trip = 0; trip < 20; ++trip) {
        choose(kMouse, press());
        choose(kAnnotation, press());
    }
    EXPECT_EQ(platform::stringFromRect(bar->windowObject().frame()), moved);
}

TEST_F(ToolBarModeTest, FirstShowingOfAVerticalBarSitsTenPointsFromTheRightEdge)
{
    services->direction = 1;
    // SetUp built its bar before the direction was changed, so a new one is made. The expected
    // frame starts at x = 1920 - 107 - 10 = 1803 and y = 540 - 276 = 264, which centres its 552
    // points on the height.
    bar.reset();
    makeBar();
    bar->showWindow(nullptr);
    EXPECT_EQ(bar->windowObject().frame(), Rect(1920 - 107 - 10, 540 - 276, 107, 552));
}

TEST_F(ToolBarModeTest, SettingsChangeRelaysTheBarOutWithoutTouchingThePenMode)
{
    enter(0);
    journal.clear();
    services->direction = 1;
    services->size = 0;
    // The flag has to surround the whole showing and be taken back afterwards, because while it is
    // set setMouseMode changes nothing.
    bar->dontChangePenMode(true);
    bar->showWindow(nullptr);
    bar->dontChangePenMode(false);
    EXPECT_EQ(bar->windowObject().frame().size, Size(85, 486));
    EXPECT_EQ(entriesStartingWith("services.penMode"), std::vector<std::string>());
}

// Three attempts, each from annotation mode: without a sender, with the exit flag set, and as a
// plain press. The two that must leave the mark unset come first, since nothing here would clear
// it again.
TEST_F(ToolBarModeTest, WhiteboardWindowFromAnnotationMarksTheMultiUserNoticeForBarButtonsOnly)
{
    enter(0);
    choose(kWhiteboardWindow, nullptr);
    EXPECT_FALSE(services->multiUserPending);
    choose(kAnnotation, press());
    bar->setExit(true);
    choose(kWhiteboardWindow, press());
    EXPECT_FALSE(services->multiUserPending);
    choose(kAnnotation, press());
    bar->setExit(false);
    choose(kWhiteboardWindow, press());
    EXPECT_TRUE(services->multiUserPending);
}

TEST_F(ToolBarModeTest, WithTheCameraOpenTheMultiUserNoticeWaitsUntilItCloses)
{
    enter(0);
    services->cameraShown = true;
    choose(kWhiteboardWindow, press());
    EXPECT_TRUE(journal.contains("services.prepareCameraWindow"));
    // The notice is marked as pending but held back. The suppression is visible both in the
    // services and on the bar, and both must be lifted when the camera closes.
    EXPECT_TRUE(services->suppressAlert);
    EXPECT_TRUE(bar->suppressMultiUserDisableAlert());
    EXPECT_TRUE(services->multiUserPending);
    platform::NotificationCenter::defaultCenter().postNotificationName(ZAMCameraViewWillCloseNotification);
    EXPECT_FALSE(services->suppressAlert);
    EXPECT_FALSE(bar->suppressMultiUserDisableAlert());
    EXPECT_TRUE(journal.contains("services.showMultiUserDisableAlert"));
    EXPECT_FALSE(services->multiUserPending);
}

TEST_F(ToolBarModeTest, ZoomOfTheWhiteboardWindowOpensTheFullScreenWhiteboard)
{
    enter(2);
    services->usage.clear();
    // The ordinary whiteboard button would leave the application in mode 2, as the mode table
    // shows. This call performs the switch and sets wbMode to 0 itself.
    bar->whiteboardFullscreen(press());
    EXPECT_EQ(services->mode, 1);
    EXPECT_EQ(services->wbMode, 0);
    EXPECT_EQ(services->face, "whiteboard");
    EXPECT_EQ(services->usage, std::vector<std::string> {"8:0"});
}

// The edit window carries the bar along while it is a window; back in full screen the bar stands
// where it stood there before, or at its first place when the whiteboard started as a window.
TEST_F(ToolBarModeTest, ZoomBackToFullScreenPutsTheBarWhereItStoodInFullScreen)
{
    // An empty fullScreenPlace leaves the bar where the first showing put it, at (960 - 447, 10) =
    // (513, 10).
    struct Case {
        const char* name;
        bool startsAsWindow;
        std::optional<Point> fullScreenPlace;
        Point expected;
    };
    for (const Case& item : {Case {"left at the first place", false, std::nullopt, Point(960 - 447, 10)},
             Case {"dragged in full screen", false, Point(100, 300), Point(100, 300)},
             Case {"started as a window", true, std::nullopt, Point(960 - 447, 10)}}) {
        SCOPED_TRACE(item.name);
        bar.reset();
        makeBar();
        services->mode = -1;
        services->wbMode = item.startsAsWindow ? 1 : 0;
        bar->showWindow(nullptr);
        if (item.fullScreenPlace)
            bar->windowObject().setFrameOrigin(*item.fullScreenPlace);
        if (!item.startsAsWindow) {
            // The whiteboard-window button of the title strip.
            services->wbMode = 1;
            bar->switchWhiteboardMode(press());
        }
        ASSERT_EQ(services->mode, 2);
        // Stands for the edit window carrying the bar along. No case expects (0, 40), so a bar
        // that simply stays where it is fails in all three.
        bar->windowObject().setFrameOrigin(Point(0, 40));
        bar->whiteboardFullscreen(press());
        EXPECT_EQ(bar->windowObject().frame().origin, item.expected);
    }
}

TEST_F(ToolBarModeTest, DuringASlideShowTheWhiteboardIsFullScreen)
{
    enter(0);
    services->presentation = true;
    // The choice writes wbMode = 1, so mode 1 below shows that a running presentation outweighs
    // the window setting.
    choose(kWhiteboardWindow, press());
    EXPECT_EQ(services->mode, 1);
}

TEST_F(ToolBarModeTest, ResizingTheWhiteboardWindowChangesTheWidthClass)
{
    enter(2);
    services->whiteboardWindow = Rect(100, 100, 700, 500);
    // The rectangle was changed directly in the services, so the bar has to be told. A bar of 894
    // points fits the 1000-point window of SetUp but not one of 700, hence the shorter set with
    // 636 points.
    bar->whiteboardWindowDidResize();
    EXPECT_EQ(bar->whiteboardToolBarSizeType(), 2);
    EXPECT_EQ(shownButtons(), sorted(visibleButtons(kWhiteboardSet2)));
    EXPECT_EQ(bar->windowObject().frame().size, Size(636, 50));
}

} // namespace
} // namespace toolbar_test
