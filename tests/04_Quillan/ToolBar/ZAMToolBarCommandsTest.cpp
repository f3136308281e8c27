// The bar's commands: save by mode, page turns (the key for the program behind, then the offer to
// clear), captures into whiteboard pages (kinds by the edit window's face, the page's place, the
// area's page rectangle, failures), the capture menu, clear all, undo and redo, exit.

#include "04_Quillan/ToolBar/ToolBarTestSupport.h"

#include "platform/ui/CaptureBackend.h"

namespace toolbar_test {
namespace {

using KeyEvent = platform::RecordingInputInjector::KeyEvent;

// Pen A is the acting pen, in a pen mode that lets a page turn in annotation offer to clear. The
// commands are judged by what the fake services write into the journal and by the fields they
// leave behind, so most tests set a state, run one command and compare.
class ToolBarCommandsTest : public ToolBarTest {
protected:
    void SetUp() override
    {
        ToolBarTest::SetUp();
        penA = &pen(0x1000);
        services->actingPen = penA;
        services->penMode = 2;
        makeBar();
    }
    void TearDown() override
    {
        // The area window controller is shared, so releasing it keeps an area window opened by one
        // test out of the next.
        ZAMSelectAreaWindowController::releaseSharedWindowController();
        ToolBarTest::TearDown();
    }
    // Presses nothing: it gives the control as the sender for a command that the test calls
    // directly. The pen then comes from services->actingPen and not from a pen event.
    ZAMActionSender* press(Control which) { return &control(which); }
    // The bar's button, shown, pressed and released by pen A at its centre.
    void click(Control which)
    {
        ZAMButton& button = control(which);
        button.setHidden(false);
        // Pen events take screen positions, hence the control's frame on the screen and not its
        // frame in the bar.
        const Rect frame = bar->screenFrameOfControl(which);
        const Point centre(frame.midX(), frame.midY());
        button.penLeftDown(*penA, centre, 0);
        button.penLeftUp(*penA, centre, 0);
    }
    // A page of the size whose rectangle (origin bottom left) is red and the rest blue.
    static platform::Image pagePicture(Size size, Rect red)
    {
        QImage picture(
            static_cast<int>(size.width), static_cast<int>(size.height), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::blue);
        QPainter painter(&picture);
        // QPainter counts rows from the top, so the rectangle is turned over: on a page 1200 high,
        // a red area at y 400 and 300 high starts at row 1200 - 700 = 500. An empty rectangle
        // paints nothing and leaves the page blue.
        painter.fillRect(QRectF(red.minX(), size.height - red.maxY(), red.width(), red.height()), Qt::red);
        return platform::Image(picture);
    }
    // Adds the prefix of the services' entries. Entries of others, such as halvern.hide, are
    // looked up in the journal directly.
    bool noted(const std::string& entry) const { return journal.contains("services." + entry); }

    ZAMVirtualHIDMouse* penA = nullptr;
};

TEST_F(ToolBarCommandsTest, SaveAsksForAFileInAnnotationAndMouseModeAndSavesInPlaceInTheWhiteboard)
{
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "services.saveDocumentAs"},
        {1, "services.saveDocument"},
        {2, "services.saveDocument"},
        {3, "services.saveDocumentAs"},
    };
    for (const auto& [mode, save] : cases) {
        SCOPED_TRACE(mode);
        journal.clear();
        services->mode = mode;
        // Cleared in each round, so the pen found afterwards was reported by this save and not by
        // the one before.
        services->lastUser = nullptr;
        bar->saveButton(press(kSaveButton));
        // The whole journal is compared, so a second save or a stray call would fail as well.
        EXPECT_EQ(journal.entries(), std::vector<std::string> {save});
        EXPECT_EQ(services->lastUser, penA);
    }
}

TEST_F(ToolBarCommandsTest, PageDownInAnnotationPostsTheKeyThenOffersToClearAndLaterClearsAtOnce)
{
    services->mode = 0;
    services->autoClear = 1;
    // With 0 the choice to clear without asking is not stored yet, so the first page turn has to
    // ask.
    services->checkAutoClear = 0;
    const Rect frame = bar->windowObject().frame();
    // Pressed on the bar itself: the key goes to the program behind, which keeps the keyboard.
    click(kPageDownButton);
    EXPECT_EQ(keys.keyEvents(), (std::vector<KeyEvent> {{121, true, 0}, {121, false, 0}}));
    EXPECT_FALSE(noted("makeEditWindowKeyWindow"));
    EXPECT_FALSE(noted("pageDown"));
    // The question does not block: its answer is kept as a function that the test calls later, and
    // until then nothing is cleared.
    ASSERT_TRUE(services->pendingAnswer);
    EXPECT_EQ(services->alertCenter, Point(frame.midX(), frame.midY()));
    EXPECT_FALSE(noted("deleteAll"));

    // The first number is the button, 1000 for OK and 1001 for cancel, and the second is the state
    // of the box. OK clears and also stores the ticked box.
    services->pendingAnswer(1000, 1);
    EXPECT_TRUE(noted("deleteAll"));
    EXPECT_TRUE(noted("saveCheckAutoClearScreen 1"));
    // No mouse-mode notice after a page turn.
    EXPECT_FALSE(noticeShown());

    // From now on a page turn clears without asking; with our window in front it becomes key.
    journal.clear();
    // Emptied by hand, so that the check below would find a new offer and not the old one.
    services->pendingAnswer = nullptr;
    services->applicationActive = true;
    bar->pageUpButton(press(kPageUpButton));
    EXPECT_EQ(keys.keyEvents().back(), (KeyEvent {116, false, 0}));
    EXPECT_FALSE(services->pendingAnswer);
    // The order counts: the edit window becomes key before the drawing is cleared. There is no
    // pageUp entry, because in annotation the posted key turns the page.
    EXPECT_EQ(journal.entries(), (std::vector<std::string> {"services.makeEditWindowKeyWindow", "services.deleteAll"}));
}

TEST_F(ToolBarCommandsTest, CancellingTheClearOfferClearsAndStoresNothing)
{
    services->mode = 0;
    bar->pageDownButton(press(kPageDownButton));
    ASSERT_TRUE(services->pendingAnswer);
    // The box is ticked here although the question is cancelled: the tick must not be stored
    // without OK.
    services->pendingAnswer(1001, 1);
    EXPECT_FALSE(noted("deleteAll"));
    EXPECT_EQ(services->checkAutoClear, 0);
}

TEST_F(ToolBarCommandsTest, MousePenModeOrNoAutoClearTurnsThePageWithoutAnOffer)
{
    // The first pair has clearing on but another pen mode than the fixture's, the second has the
    // fixture's pen mode with clearing off. The page still turns in all three.
    const std::pair<int, std::int32_t> cases[] = {{0, 1}, {2, 0}, {1, 2}};
    for (const auto& [penMode, autoClear] : cases) {
        SCOPED_TRACE(std::to_string(penMode) + " " + std::to_string(autoClear));
        journal.clear();
        services->mode = 0;
        services->penMode = penMode;
        services->autoClear = autoClear;
        services->pendingAnswer = nullptr;
        // The recorder keeps the events of earlier rounds, so each round counts from here: one
        // press and one release make two more.
        const std::size_t before = keys.keyEvents().size();
        bar->pageDownButton(press(kPageDownButton));
        EXPECT_EQ(keys.keyEvents().size(), before + 2);
        EXPECT_FALSE(services->pendingAnswer);
        EXPECT_FALSE(noted("deleteAll"));
    }
}

TEST_F(ToolBarCommandsTest, TheWhiteboardAndMouseModesTurnTheEditWindowsPages)
{
    for (const std::int32_t mode : {1, 2, 3}) {
        SCOPED_TRACE(mode);
        journal.clear();
        services->mode = mode;
        bar->pageDownButton(press(kPageDownButton));
        bar->pageUpButton(press(kPageUpButton));
        EXPECT_EQ(journal.entries(), (std::vector<std::string> {"services.pageDown", "services.pageUp"}));
    }
    // Checked once after the loop, because events would have piled up: this covers all three
    // modes.
    EXPECT_TRUE(keys.keyEvents().empty());
}

TEST_F(ToolBarCommandsTest, ALinkedMenuApplicationHidesFirstAndPostsTheKeyItself)
{
    services->mode = 0;
    // With auto clear off no question follows the page turn, so the test sees the key and the
    // hiding alone.
    services->autoClear = 0;
    companions->menuRunning = true;
    delegate->connectToHalvern();
    bar->pageDownButton(press(kPageDownButton));
    EXPECT_TRUE(journal.contains("halvern.hide"));
    // The bar asks the linked application to hide and posts no key of its own in this turn.
    EXPECT_TRUE(keys.keyEvents().empty());

    // Already hidden: the key goes at once.
    companions->halvern->hidden = true;
    bar->pageUpButton(press(kPageUpButton));
    // The page up pair stands alone, so the page down of the first turn was not posted late by the
    // bar.
    EXPECT_EQ(keys.keyEvents(), (std::vector<KeyEvent> {{116, true, 0}, {116, false, 0}}));
}

struct CaptureFace {
    bool fullscreen;
    const char* face;
    std::int32_t mode;
    // The number that screenCapture must be called with; no value means that no picture may be
    // taken and no page added.
    std::optional<int> kind;
};

TEST_F(ToolBarCommandsTest, TheCaptureKindFollowsTheEditWindowsFaceAndATransparentWindowGivesNone)
{
    platform::ScriptedCaptureBackend backend(windowSystem);
    // Desktop grabs are green and the whiteboard's page is blue, so a single pixel tells which
    // source a captured page came from.
    backend.picture = [](const Rect& rect) {
        QImage grabbed(static_cast<int>(rect.width()), static_cast<int>(rect.height()), QImage::Format_ARGB32);
        grabbed.fill(Qt::green);
        return std::optional<QImage>(grabbed);
    };
    // The shared backend is a pointer to a local object, so it is set back to null once the
    // captures are done.
    platform::CaptureBackend::setShared(&backend);
    services->page = pagePicture(Size(1600, 1200), Rect());
    const CaptureFace cases[] = {
        {true, "annotation", 0, 0},
        {true, "whiteboard", 1, 3},
        {false, "window", 2, 4},
        {false, "annotation", 2, std::nullopt},
    };
    for (const CaptureFace& test : cases) {
        SCOPED_TRACE(test.face);
        journal.clear();
        services->inserted.clear();
        services->usage.clear();
        // The notice belongs to a shared controller. Releasing it makes noticeShown speak of this
        // case and not of the notice left by the case before.
        ZAMNotificationWindowController::releaseSharedController();
        services->fullscreen = test.fullscreen;
        services->face = test.face;
        services->mode = test.mode;
        bar->fullscreenCapture(press(kCaptureButton));
        if (!test.kind) {
            EXPECT_FALSE(noted("screenCapture 0") || noted("screenCapture 3") || noted("screenCapture 4"));
            EXPECT_TRUE(services->inserted.empty());
            EXPECT_TRUE(noticeShown()) << "the notice comes after every capture";
            continue;
        }
        EXPECT_TRUE(noted("screenCapture " + std::to_string(*test.kind)));
        ASSERT_EQ(services->inserted.size(), 1u);
        const QImage& page = services->inserted.front().bitmap();
        // The annotation is the desktop of the screen; the whiteboard its page.
        EXPECT_EQ(page.size(), test.kind == 0 ? QSize(1920, 1080) : QSize(1600, 1200));
        EXPECT_EQ(page.pixelColor(10, 10), test.kind == 0 ? QColor(Qt::green) : QColor(Qt::blue));
        EXPECT_EQ(services->usage, std::vector<std::string> {"15"});
        EXPECT_TRUE(noticeShown());
        EXPECT_EQ(notice().message(), "L:STR_NOTIFICATION_CAPTURE_COMPLETE");
    }
    platform::CaptureBackend::setShared(nullptr);
}

TEST_F(ToolBarCommandsTest, AFailedCaptureAddsNoPageButCountsAndShowsTheNotice)
{
    platform::ScriptedCaptureBackend backend(windowSystem);
    backend.picture = [](const Rect&) { return std::optional<QImage>(); };
    platform::CaptureBackend::setShared(&backend);
    services->mode = 0;
    services->face = "annotation";
    bar->fullscreenCapture(press(kCaptureButton));
    platform::CaptureBackend::setShared(nullptr);
    // One grab was tried, so the missing page comes from the backend's empty result and not from a
    // capture that did not start.
    EXPECT_EQ(backend.grabs.size(), 1u);
    EXPECT_TRUE(services->inserted.empty());
    EXPECT_TRUE(noticeShown());
    EXPECT_EQ(services->usage, std::vector<std::string> {"15"});
}

TEST_F(ToolBarCommandsTest, AnnotationAndMouseModeAppendAfterTheLastPageTheWhiteboardAfterTheShownOne)
{
    services->page = pagePicture(Size(160, 120), Rect());
    services->face = "whiteboard";
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "services.insertPage 5"},
        {1, "services.insertPage 3"},
        {2, "services.insertPage 3"},
        {3, "services.insertPage 5"},
    };
    for (const auto& [mode, insert] : cases) {
        SCOPED_TRACE(mode);
        journal.clear();
        // With 5 pages and number 2 shown, the place after the last page is 5 and the place after
        // the shown one is 2 + 1 = 3. Both are set again in each round, as an inserted page raises
        // the count.
        services->pages = 5;
        services->currentPage = 2;
        services->mode = mode;
        bar->executeFullScreenCapture();
        EXPECT_TRUE(journal.contains(insert));
    }
    // The page that makes 999 turns capture off.
    services->pages = 998;
    // Mode 3 is still set from the last round. The capture itself refreshes the button, with no
    // updateCaptureButton call here.
    bar->executeFullScreenCapture();
    EXPECT_FALSE(control(kCaptureButton).isEnabled());
}

TEST_F(ToolBarCommandsTest, AnAreaMarkedAtHalfScaleBecomesAPageRectangleTwiceItsSize)
{
    services->mode = 2;
    services->fullscreen = false;
    services->face = "window";
    services->canvas = Rect(100, 50, 800, 600);
    services->scale = 0.5;
    services->target = Rect(0, 0, 1920, 1080);
    // The area (300, 250, 200, 150) of the area window is (200, 200, 200, 150) in the canvas window,
    // (400, 400, 400, 300) on the page.
    services->page = pagePicture(Size(1600, 1200), Rect(400, 400, 400, 300));
    // An uneven place, so that a bar put back at some standard position would fail the frame check
    // at the end.
    bar->windowObject().setFrameOrigin(Point(321, 17));
    const Rect frame = bar->windowObject().frame();

    bar->selectAreaCapture(press(kCaptureButton));
    EXPECT_TRUE(bar->selectAreaCaptureProcessing());
    // The bar is off the screen while the area is being marked and returns when
    // executeSelectAreaCapture or cancelSelectAreaCapture ends the process.
    EXPECT_FALSE(bar->windowObject().window().isVisible());
    EXPECT_TRUE(noted("hideNoCaptureWindows"));
    EXPECT_EQ(services->selectableRect, Rect(100, 50, 800, 600));

    bar->executeSelectAreaCapture(Rect(300, 250, 200, 150));
    ASSERT_EQ(services->inserted.size(), 1u);
    const QImage& page = services->inserted.front().bitmap();
    EXPECT_EQ(page.size(), QSize(400, 300));
    // The red area fills the cut exactly, so a shift by one page pixel in either direction would
    // bring blue into at least one corner.
    for (const QPoint corner : {QPoint(0, 0), QPoint(399, 0), QPoint(0, 299), QPoint(399, 299)})
        EXPECT_EQ(page.pixelColor(corner), QColor(Qt::red)) << corner.x() << "," << corner.y();
    // An area capture is counted as 16, a full-screen capture as 15.
    EXPECT_EQ(services->usage, std::vector<std::string> {"16"});
    EXPECT_FALSE(bar->selectAreaCaptureProcessing());
    EXPECT_TRUE(bar->windowObject().window().isVisible());
    EXPECT_EQ(bar->windowObject().frame(), frame);
    EXPECT_TRUE(noted("showNoCaptureWindows"));
    EXPECT_TRUE(noticeShown());
}

TEST_F(ToolBarCommandsTest, CancellingTheAreaPutsTheBarBackExactlyAndAddsNothing)
{
    services->mode = 1;
    services->face = "whiteboard";
    bar->windowObject().setFrameOrigin(Point(123, 45));
    // The bar has to be on the screen beforehand, as cancelling must bring back both its place and
    // its visibility.
    bar->windowObject().window().orderFront();
    const Rect frame = bar->windowObject().frame();
    bar->selectAreaCapture(press(kCaptureButton));
    ASSERT_TRUE(bar->selectAreaCaptureProcessing());
    bar->cancelSelectAreaCapture();
    EXPECT_FALSE(bar->selectAreaCaptureProcessing());
    EXPECT_TRUE(bar->windowObject().window().isVisible());
    EXPECT_EQ(bar->windowObject().frame(), frame);
    EXPECT_TRUE(noted("showNoCaptureWindows"));
    // The whiteboard's face would give kind 3, so the missing entry shows that no picture was
    // taken.
    EXPECT_FALSE(noted("screenCapture 3"));
    EXPECT_TRUE(services->inserted.empty());
    // A cancelled capture shows no notice, unlike one that was carried out and failed.
    EXPECT_FALSE(noticeShown());
}

TEST_F(ToolBarCommandsTest, AnAreaCaptureWithoutAPictureAddsNoPageButCountsBringsTheBarBackAndShowsTheNotice)
{
    services->mode = 1;
    services->face = "whiteboard";
    // Without a page picture the whiteboard capture comes back empty.
    services->page.reset();
    bar->selectAreaCapture(press(kCaptureButton));
    bar->executeSelectAreaCapture(Rect(10, 10, 300, 300));
    EXPECT_TRUE(services->inserted.empty());
    EXPECT_TRUE(noticeShown());
    EXPECT_EQ(services->usage, std::vector<std::string> {"16"});
    // The bar was hidden for the marking, so it has to return after a failure too, or the user
    // would be left without it.
    EXPECT_TRUE(bar->windowObject().window().isVisible());
    EXPECT_FALSE(bar->selectAreaCaptureProcessing());
}

TEST_F(ToolBarCommandsTest, TheCaptureMenuOffersTheAreaOnlyOverACanvasOfAtLeast300By300)
{
    // Each side is tried alone at 299: a long side does not make up for a short one.
    const std::pair<Rect, const char*> cases[] = {
        {Rect(0, 0, 300, 300), "services.captureMenu main horizontal area"},
        {Rect(0, 0, 299, 800), "services.captureMenu main horizontal no-area"},
        {Rect(0, 0, 800, 299), "services.captureMenu main horizontal no-area"},
    };
    for (const auto& [canvas, menu] : cases) {
        SCOPED_TRACE(canvas.width());
        journal.clear();
        services->canvas = canvas;
        bar->captureButton(press(kCaptureButton));
        EXPECT_TRUE(journal.contains(menu));
        EXPECT_EQ(services->menuPen, penA);
        EXPECT_EQ(services->lastUser, penA);
    }
    EXPECT_EQ(services->menuAnchor, bar->screenFrameOfControl(kCaptureButton));
}

TEST_F(ToolBarCommandsTest, TheCaptureMenuOfAnotherControlIsAVerticalChildMenuAndNeedsAPen)
{
    // A control of another panel (the tool box's capture item).
    ZAMButton other;
    // The sender decides the form of the menu: a button that is not the bar's own gets the
    // vertical child menu.
    bar->captureButton(&other);
    EXPECT_TRUE(noted("captureMenu child vertical area"));

    journal.clear();
    // With no acting pen there is no one to open the menu for, so the command closes it instead.
    services->actingPen = nullptr;
    bar->captureButton(press(kCaptureButton));
    EXPECT_TRUE(noted("closeCaptureMenu"));
    EXPECT_FALSE(noted("captureMenu main horizontal area"));
}

TEST_F(ToolBarCommandsTest, ClearAllByAPenAsksAtThePensPositionAndOKClearsBothLayersAndStoresTheBox)
{
    services->cameraShown = true;
    // The pen's location runs top down from the top of the 1080 high screen.
    penA->setPenLocation(Point(300, 200));
    bar->deleteButton(press(kDeleteButton));
    ASSERT_TRUE(services->pendingAnswer);
    // Turned over from the pen's top-down location: 1080 - 200 = 880.
    EXPECT_EQ(services->alertCenter, Point(300, 880));
    EXPECT_EQ(services->lastUser, penA);

    // Cancel stores nothing.
    services->pendingAnswer(1001, 1);
    EXPECT_FALSE(noted("deleteAll"));
    EXPECT_FALSE(noted("cameraDeleteAll"));
    EXPECT_EQ(services->checkClear, 0);

    // The cancelled question stored nothing, so the same command has to ask again.
    bar->deleteButton(press(kDeleteButton));
    services->pendingAnswer(1000, 1);
    EXPECT_TRUE(noted("deleteAll"));
    EXPECT_TRUE(noted("cameraDeleteAll"));
    EXPECT_TRUE(noted("saveCheckClearScreen 1"));
    EXPECT_FALSE(noticeShown());
}

TEST_F(ToolBarCommandsTest, WithTheBoxStoredClearAllClearsAtOnceAndShowsTheNotice)
{
    services->checkClear = 1;
    services->cameraShown = true;
    // The canvas's right-click behaviour passes the pen itself.
    bar->deleteButton(penA);
    EXPECT_FALSE(services->pendingAnswer);
    EXPECT_TRUE(noted("deleteAll"));
    EXPECT_TRUE(noted("cameraDeleteAll"));
    // The notice goes with clearing at once; in the test above, where the question was asked, none
    // appears.
    EXPECT_TRUE(noticeShown());
    EXPECT_EQ(notice().message(), "L:STR_TOOLTIP_CLEAR_SCREEN");

    // The camera window in full screen keeps the whiteboard's drawing.
    journal.clear();
    services->cameraFullScreen = true;
    bar->deleteButton(press(kDeleteButton));
    EXPECT_FALSE(noted("deleteAll"));
    EXPECT_TRUE(noted("cameraDeleteAll"));
}

TEST_F(ToolBarCommandsTest, UndoAndRedoGoToTheCameraAnnotationWhileTheCameraWindowHasTheFocus)
{
    for (const bool focus : {false, true}) {
        SCOPED_TRACE(focus);
        journal.clear();
        services->cameraFocus = focus;
        // With the camera in focus nothing can be undone, yet the undo is still passed on: the
        // command does not look at canUndo itself, and the button's state is what reflects it.
        services->canUndo = !focus;
        bar->undoButton(press(kUndoButton));
        bar->redoButton(press(kRedoButton));
        const std::string target = focus ? " camera" : " edit";
        EXPECT_EQ(journal.entries(), (std::vector<std::string> {"services.undo" + target, "services.redo" + target}));
        // The buttons follow the active layer afterwards.
        EXPECT_EQ(control(kUndoButton).isEnabled(), !focus);
        EXPECT_EQ(services->lastUser, penA);
    }
}

TEST_F(ToolBarCommandsTest, ExitEndsTheApplicationAndACameraPictureNeedsAnEditWindow)
{
    // Goes through the pen events, so the way from the button to its command is covered as well.
    click(kExitButton);
    EXPECT_TRUE(noted("terminate"));

    services->mode = 0;
    services->hasEditWindow = false;
    // Without an edit window the picture has nowhere to go, so the mode and the face must stay as
    // they were.
    bar->insertCameraImage(pagePicture(Size(10, 10), Rect()), nullptr);
    EXPECT_EQ(services->mode, 0);
    EXPECT_EQ(services->face, "none");
}

} // namespace
} // namespace toolbar_test
