/*
 * Drives a KyrnoPenController over simulated HID units and checks what comes out at its two ends,
 * the observers' journal and the recording injector. A unit plugged into the backend is taken by
 * the watch thread, and its contacts are noted once the main thread processes events. Contacts
 * come from played HID reports or from direct calls on a device. Tests wait for a number of
 * journal lines before comparing, and clear the journal between phases so that the count starts
 * again.
 */
#include "04_Quillan/CursorController/PenControllerFixture.h"
#include "platform/input/TestDescriptors.h"

#include <thread>

using namespace testdescriptors;
using Lines = std::vector<std::string>;
using platform::MouseEventType;
using Mouse = platform::RecordingInputInjector::MouseEvent;

namespace {

// Runs the actions on a thread of their own, as the device-watch and arranger threads send them.
template <typename Actions>
void fromInputThread(Actions actions)
{
    // The join keeps the calling main thread blocked until the actions have run, so nothing they
    // hand to it can be handled in between; the coalescing test depends on that.
    std::thread thread(actions);
    thread.join();
}

using KyrnoPenControllerTest = PenControllerFixture;

} // namespace

TEST_F(KyrnoPenControllerTest, AMatchingUnitIsAnnouncedAndATapReachesTheObserversInOrder)
{
    make().addObserver(&observer);
    plug("pen", penDigitizer(), 1);
    plug("keyboard", mouse(), 9); // no personality matches it
    ASSERT_TRUE(waitForJournal(2));
    // The keyboard leaves no journal line to wait for, so this makes sure the watch thread has
    // looked at it before the units are counted.
    settleWatch();
    ASSERT_EQ(controller->penDevices().size(), 1u);

    // In range with the tip down, the tip up, then away from the surface: a tap.
    backend->play("pen", penReport(true, false, true, 0x4000, 0x4000));
    backend->play("pen", penReport(false, false, true, 0x4000, 0x4000));
    backend->play("pen", penReport(false, false, false, 0x4000, 0x4000));
    ASSERT_TRUE(waitForJournal(6));
    // 0x4000 is about half of each axis, which on the fixture's 1920x1080 display gives 960,540.
    EXPECT_EQ(journal.lines,
        (Lines {"usage 6 \"KYRNO_DEVICE_1\"", "appeared pen", "in pen 0 960,540", "down pen 0 960,540",
            "up pen 0 960,540", "out pen 0 960,540"}));
    EXPECT_TRUE(injector.mouseEvents().empty());
}

TEST_F(KyrnoPenControllerTest, AUnitMatchingTwoPersonalitiesIsListedOnceAndNoneMatchWithoutPersonalities)
{
    // Both match the pen; "A pen" comes first in dictionary order.
    units->personalities = {
        {"Z by vendor", platform::Value::dictionary({{"VendorID", kTestVendor}})}, {"A pen", unitMatching(1)}};
    make().addObserver(&observer);
    plug("pen", penDigitizer(), 1);
    ASSERT_TRUE(waitForJournal(2));
    settleWatch();
    EXPECT_EQ(controller->penDevices().size(), 1u);
    EXPECT_EQ(journal.lines, (Lines {"usage 6 \"KYRNO_DEVICE_1\"", "appeared pen"}));

    // Not of the USB interface class of HID: nothing.
    backend->addDevice(
        "other class", penDigitizer(), {{"VendorID", kTestVendor}, {"ProductID", 1}}, {{{"bInterfaceClass", 255}}});
    settleWatch();
    EXPECT_EQ(controller->penDevices().size(), 1u);

    // Destroyed explicitly, because make() alone would build the new controller before letting go
    // of the old one, and both share the list changed below.
    controller.reset();
    journal.lines.clear();
    units->personalities.clear();
    make().addObserver(&observer);
    settleWatch();
    QCoreApplication::processEvents();
    EXPECT_TRUE(controller->penDevices().empty());
    EXPECT_TRUE(journal.lines.empty());
}

TEST_F(KyrnoPenControllerTest, TheFilterCoalescesMovesAndDragsAndTheCursorSwitchDropsThem)
{
    make().addObserver(&observer);
    plug("pen", penDigitizer(), 1);
    ASSERT_TRUE(waitForJournal(2));
    journal.lines.clear();
    const std::shared_ptr<KyrnoPenDevice> pen = device("pen");
    ASSERT_TRUE(pen);

    // The second move waits behind the first; a down passes while a move waits.
    fromInputThread([&] {
        // The main thread is held in the join, so 1,1 is still unhandled when 2,2 arrives, and 2,2
        // is dropped. The drag to 4,4 passes although a move is waiting; 5,5 is then dropped
        // behind it.
        pen->contactMoveMouseToXY(0, 1, 1);
        pen->contactMoveMouseToXY(0, 2, 2);
        pen->contactLeftMouseDownXY(0, 3, 3);
        pen->contactLeftDragMouseToXY(0, 4, 4);
        pen->contactLeftDragMouseToXY(0, 5, 5);
    });
    ASSERT_TRUE(waitForJournal(3));
    // Once handled, the next move and drag pass.
    fromInputThread([&] {
        pen->contactLeftDragMouseToXY(0, 6, 6);
        pen->contactLeftMouseUpXY(0, 7, 7);
        pen->contactMoveMouseToXY(0, 8, 8);
    });
    ASSERT_TRUE(waitForJournal(6));
    EXPECT_EQ(journal.lines,
        (Lines {
            "move pen 0 1,1", "down pen 0 3,3", "drag pen 0 4,4", "drag pen 0 6,6", "up pen 0 7,7", "move pen 0 8,8"}));

    journal.lines.clear();
    setDontMoveCursor(true);
    fromInputThread([&] {
        // With the switch on, 9,9 and 11,11 are dropped while the press and release still pass.
        // The later 13,13 gets through only if 9,9 was not remembered as waiting.
        pen->contactMoveMouseToXY(0, 9, 9);
        pen->contactLeftMouseDownXY(0, 10, 10);
        pen->contactLeftDragMouseToXY(0, 11, 11);
        pen->contactLeftMouseUpXY(0, 12, 12);
    });
    ASSERT_TRUE(waitForJournal(2));
    setDontMoveCursor(false);
    fromInputThread([&] { pen->contactMoveMouseToXY(0, 13, 13); });
    ASSERT_TRUE(waitForJournal(3));
    EXPECT_EQ(journal.lines, (Lines {"down pen 0 10,10", "up pen 0 12,12", "move pen 0 13,13"}))
        << "dropped moves leave nothing waiting";
}

TEST_F(KyrnoPenControllerTest, InSystemEventModeATapMovesAndClicksThePointerAtTheDesktopPoint)
{
    // The main display lies at (100, 50) of the desktop.
    const HIDDisplayInfo screens[] = {{{100, 50, 1920, 1080}, 0}};
    // Replaces the display published in SetUp. The pen's point is relative to the main display,
    // and the display's corner is added for the pointer: 100 + 960 = 1060 and 50 + 540 = 590.
    publishHIDDisplayGeometry(makeHIDDisplayGeometry(screens));
    make().addObserver(&observer);
    plug("pen", penDigitizer(), 1);
    ASSERT_TRUE(waitForJournal(2));
    controller->changeModeToSystem();
    EXPECT_TRUE(controller->isSystemMouseMode());

    backend->play("pen", penReport(true, false, true, 0x4000, 0x4000));
    backend->play("pen", penReport(false, false, true, 0x4000, 0x4000));
    backend->play("pen", penReport(false, false, false, 0x4000, 0x4000));
    // The journal does not grow in this mode, so the wait counts injected events: the first report
    // alone gives three of the five.
    ASSERT_TRUE(testkit::processEventsUntil([&] { return injector.mouseEvents().size() >= 5; }));
    EXPECT_EQ(injector.mouseEvents(),
        (std::vector<Mouse> {{MouseEventType::Moved, 1060, 590}, {MouseEventType::Moved, 1060, 590},
            {MouseEventType::LeftDown, 1060, 590}, {MouseEventType::LeftUp, 1060, 590},
            {MouseEventType::Moved, 1060, 590}}))
        << "proximity in, the press, the release, proximity out";
    EXPECT_EQ(journal.lines.size(), 2u) << "the observers hear nothing of it";
}

TEST_F(KyrnoPenControllerTest, WithSiblingPenModeASecondTouchContactGoesToTheObservers)
{
    make().addObserver(&observer);
    plug("touch", touchScreen(2, 10), 2);
    ASSERT_TRUE(waitForJournal(2));
    journal.lines.clear();
    const std::shared_ptr<KyrnoPenDevice> touch = device("touch");
    controller->setSiblingPenMode(true); // only taken in system event mode
    controller->changeModeToSystem();
    fromInputThread([&] { touch->contactLeftMouseDownXY(0, 10, 10); });
    EXPECT_TRUE(journal.lines.empty());
    // Set again because the first call came before system event mode. Contact 1 now goes to the
    // observers while contact 0 keeps driving the pointer.
    controller->setSiblingPenMode(true);
    fromInputThread([&] {
        touch->contactLeftMouseDownXY(1, 20, 20);
        touch->contactLeftMouseUpXY(1, 20, 20);
        touch->contactLeftMouseUpXY(0, 10, 10);
    });
    ASSERT_TRUE(waitForJournal(2));
    EXPECT_EQ(journal.lines, (Lines {"down touch 1 20,20", "up touch 1 20,20"}));
    EXPECT_EQ(injector.mouseEvents(),
        (std::vector<Mouse> {
            {MouseEventType::Moved, 10, 10}, {MouseEventType::LeftDown, 10, 10}, {MouseEventType::LeftUp, 10, 10}}));
}

TEST_F(KyrnoPenControllerTest, TerminatingOneOfTwoUnitsResetsBothAndTheOtherFlowsAgain)
{
    make().addObserver(&observer);
    plug("first", penDigitizer({16}), 1, 0);
    plug("second", penDigitizer({17}), 1, 1);
    ASSERT_TRUE(waitForJournal(4));
    journal.lines.clear();

    // Both pens in range, the second with its tip down.
    const Bytes hover = penRecord(0, 0x4000, 0x4000, 1, 1);
    const Bytes press = penRecord(kHIDPenTip, 0x4000, 0x4000, 1, 1);
    backend->play("first", vendorReport(16, {hover, hover, hover}, kPenFieldBytes));
    backend->play("second", vendorReport(17, {press, press, press}, kPenFieldBytes));
    ASSERT_TRUE(waitForJournal(4));
    journal.lines.clear();

    backend->removeDevice("first");
    ASSERT_TRUE(waitForJournal(5));
    // The first pen was only hovering and just goes out; the second had its tip down, so its
    // release comes before its out. The removed unit is announced as destroyed last.
    EXPECT_EQ(journal.lines,
        (Lines {"quick tool bars closed", "out first 0 960,540", "up second 0 960,540", "out second 0 960,540",
            "destroyed first"}));
    EXPECT_EQ(controller->penDevices().size(), 1u);
    EXPECT_EQ(controller->kyrnoPenDevices()->size(), 1u);

    journal.lines.clear();
    const Bytes elsewhere = penRecord(0, 0x2000, 0x2000, 1, 1);
    backend->play("second", vendorReport(17, {elsewhere, elsewhere, elsewhere}, kPenFieldBytes));
    ASSERT_TRUE(waitForJournal(1));
    // A fresh "in" shows that the second unit's contact started over. 0x2000 is a quarter of the
    // axis: 1920 / 4 = 480 and 1080 / 4 = 270. Only the first line is compared, as more may
    // follow.
    EXPECT_EQ(journal.lines.front(), "in second 0 480,270");
}

TEST_F(KyrnoPenControllerTest, TheLastObserverEndsTheWatchAndANewOneStartsAnother)
{
    make();
    EXPECT_FALSE(controller->isWatching());
    controller->addObserver(&observer);
    plug("pen", penDigitizer(), 1);
    ASSERT_TRUE(waitForJournal(2));
    controller->removeObserver(&observer);
    EXPECT_FALSE(controller->isWatching());
    EXPECT_TRUE(controller->penDevices().empty());
    // Without an observer there is no watch to take the job, so the call returns false instead of
    // waiting.
    EXPECT_FALSE(controller->performOnWatchThreadAndWait([] {}));

    journal.lines.clear();
    controller->addObserver(&observer);
    EXPECT_TRUE(controller->isWatching());
    // The pen was not plugged in again: the new watch finds it still in the backend and announces
    // it, usage line included, as if it were new.
    ASSERT_TRUE(waitForJournal(2));
    EXPECT_EQ(journal.lines, (Lines {"usage 6 \"KYRNO_DEVICE_1\"", "appeared pen"}));
}

TEST_F(KyrnoPenControllerTest, PausingTheDriverSwitchesOffTheUnitsInputDevicesAlsoThoseMatchedLater)
{
    make().addObserver(&observer);
    plug("pen", penDigitizer(), 1);
    ASSERT_TRUE(waitForJournal(2));
    controller->driverPause();
    plug("touch", touchScreen(2, 10), 2);
    // The touch unit has to be matched while the driver is still paused; resuming earlier could
    // leave "disable touch" out.
    settleWatch();
    controller->driverResume();
    EXPECT_EQ(deviceSwitch->taken(), (Lines {"disable pen", "disable touch", "enable all"}));
}

TEST_F(KyrnoPenControllerTest, UsageLabelsNameTheMakersSixPenProductsOnly)
{
    make();
    struct Case {
        std::int64_t vendor, product;
        const char* label;
    };
    // Product 7 lies just past the six listed ids, and the last case pairs a listed product with
    // another vendor.
    const Case cases[] = {
        {kTestVendor, 1, "KYRNO_DEVICE_1"},
        {kTestVendor, 6, "KYRNO_DEVICE_6"},
        {kTestVendor, 7, ""},
        {0x1234, 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(controller->getStrOfDeviceOXMTypeProductID(c.vendor, c.product), c.label) << c.product;
}
