// The virtual-mouse controller on the shell under test, made and started by the application's launch: pen modes,
// virtual mice of simulated units, routing of pen and system-cursor events, usage record 5, display sleep on the
// virtual clock, the pen driver's resume-or-suspend notification and the facade's pen operations.

#include "VirtualMouseTestSupport.h"

#include "04_Quillan/CursorController/HIDDisplayGeometry.h"
#include "04_Quillan/CursorController/PenControllerFixture.h"
#include "04_Quillan/CursorController/ZAMVirtualHIDMouseController.h"
#include "04_Quillan/Utility/ZAMGAUsageDataManager.h"
#include "platform/input/TestDescriptors.h"

using namespace mouse_test;
using testdescriptors::penDigitizer;
using testdescriptors::touchScreen;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The location id of the touch unit: its contacts' identifiers start at 0x12'0034'0100.
constexpr std::int64_t kTouchLocation = 0x00120034;
// The location id fills the upper bits and the contact is counted from 0x100 in the low sixteen:
// 0x00120034 shifted left by 16, plus 0x100. Contact 5 is therefore 0x12'0034'0105, which the
// event test below spells as the vendor values 0x12, 0x34, 0x105.
constexpr std::uint64_t kTouchBase = 0x0012'0034'0100;

// Runs the real controller against simulated units, a fake event tap and recording doubles for the
// device switch and sleep assertions. The application makes and owns the controller during
// launch(), and the fixture keeps a plain pointer to it. Tests plug units into the backend, call
// the pen methods or feed the tap, then read the journal, the usage table and the recorded calls.
class VirtualMouseControllerTest : public VirtualMouseTest {
protected:
    // The order matters: the maker has to be in the factory, and the unit list filled, before
    // launch(), because launching is what makes and starts the controller.
    void SetUp() override
    {
        ShellTest::SetUp();
        // The geometry is published by hand because the environment below turns the controller's
        // own publishing off. With a main display 1080 points high, a tap y of 1080 - 170 shows up
        // in the journal as 170.
        publishHIDDisplayGeometry(makeHIDDisplayGeometry(std::vector<HIDDisplayInfo> {{{0, 0, 1920, 1080}, 0}}));
        // Vendor and product numbers have to agree with the properties given in plugPen() and
        // plugTouch(): product 1 is the pen, product 2 the touch unit.
        units->makerVendorID = kTestVendor;
        units->penProductIDs = {1, 2};
        units->personalities = {{"A pen", unitMatching(1)}, {"B touch", unitMatching(2)}};
        // Runs inside launch(), not here. It captures the fixture, so the doubles handed over are
        // the same objects the tests inspect later.
        factory->mouseControllerMaker = [this]() -> std::unique_ptr<ZAMVirtualHIDMouseControlling> {
            KyrnoPenController::Environment pens;
            pens.backend = backend;
            pens.units = units;
            pens.lookUpDriver = false;
            pens.deviceSwitch = deviceSwitch;
            pens.injector = &keys;
            ZAMVirtualHIDMouseController::Environment environment;
            environment.penController = std::make_unique<KyrnoPenController>(std::move(pens));
            environment.systemCursorController = std::make_unique<SystemCursorController>(taps.maker());
            environment.sleepAssertions = sleep;
            environment.usage = &usageTable;
            environment.publishScreenGeometry = false;
            auto made = std::make_unique<ZAMVirtualHIDMouseController>(std::move(environment));
            // The pointer is taken before ownership passes to the caller, since the fixture has no
            // other handle on the object.
            controller = made.get();
            return made;
        };
        launch();
        // Windows shown by the launch are taken off the screen, so that the test's own window is
        // the one found under the points used below.
        for (const auto& window : windowSystem.windows())
            window->orderOut();
        application->setCurrentZAMMode(0);
        window = shownWindow({"ZAMWindow"}, Rect(100, 100, 400, 300));
        canvas = &viewIn(*window, "canvas");
    }

    void TearDown() override
    {
        // One test installs the fixture's camera as the shared controller. It is a member and dies
        // with the fixture, so the shared pointer has to be cleared or the next test would find a
        // dangling one.
        ZAMCameraWindowControlling::setSharedWindowController(nullptr);
        VirtualMouseTest::TearDown();
    }

    void plugPen()
    {
        backend->addDevice("pen", penDigitizer({16}), {{"VendorID", kTestVendor}, {"ProductID", 1}}, usbAncestors(0));
    }
    void plugTouch()
    {
        // The location id is what makes the contacts' identifiers predictable: kTouchBase is
        // derived from it and has to change with it.
        backend->addDevice("touch", touchScreen(6, 6),
            {{"VendorID", kTestVendor}, {"ProductID", 2}, {"LocationID", kTouchLocation}}, usbAncestors(1));
    }
    // Waits until the controller holds the number of virtual mice.
    bool waitForMice(std::size_t count)
    {
        // Units come and go through the event loop, so a plug or unplug has to be followed by this
        // wait. The count includes the system cursor's mouse: 2 with the pen, 7 with the touch
        // unit, 8 with both.
        return testkit::processEventsUntil([&] { return controller->virtualMice().size() == count; });
    }
    // Finds a unit by the key it was added to the backend with. The result is null while the
    // controller has not listed it.
    std::shared_ptr<KyrnoPenDevice> device(const std::string& key) const
    {
        for (const auto& listed : controller->penController().penDevices())
            if (listed->serviceKey() == key)
                return listed;
        return nullptr;
    }
    // The first pen with the simulated pen unit plugged in.
    std::shared_ptr<KyrnoPenDevice> pluggedPen()
    {
        plugPen();
        // A fatal assertion is not possible in a function that returns a value, so a failed wait
        // is recorded and the function goes on. The pen returned may then be null.
        EXPECT_TRUE(waitForMice(2));
        return device("pen");
    }
    // Gives events fed to the tap some turns of the loop to reach the controller. It waits for no
    // condition, so it also serves where the test expects nothing to happen.
    void settle()
    {
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }
    // Four flags parted by slashes, all zero until an input is counted. A pen sets the first; the
    // touch unit and the system cursor together set the last two.
    std::string usageFlags() const { return usageTable.referUsageData(5)["event_action"]; }

    std::shared_ptr<platform::SimulatedHidBackend> backend = std::make_shared<platform::SimulatedHidBackend>();
    std::shared_ptr<KyrnoPenUnitList> units = std::make_shared<KyrnoPenUnitList>();
    std::shared_ptr<RecordingDeviceSwitch> deviceSwitch = std::make_shared<RecordingDeviceSwitch>();
    std::shared_ptr<platform::RecordingDisplaySleepAssertions> sleep =
        std::make_shared<platform::RecordingDisplaySleepAssertions>();
    platform::FakeMouseEventTaps taps;
    // The controller is given this table's address, not a copy, so what it records can be read
    // here directly and a test can overwrite the record to start from zeros.
    ZAMGAUsageDataManager usageTable {ZAMGAUsageEventTable(), "Quillan", "1.0"};
    shell_test::FakeCameraShell camera;
    // Not owned. Null until the maker has run, and not to be used once the application has let go
    // of the controller.
    ZAMVirtualHIDMouseController* controller = nullptr;
    std::shared_ptr<platform::Window> window;
    FakeView* canvas = nullptr;
};

} // namespace

TEST_F(VirtualMouseControllerTest, LaunchStartsTheControllerInMouseModeWithTheSystemCursorsMouse)
{
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->penMode(), 0);
    // With no unit plugged in, the list holds just the system cursor's mouse. The wait counts in
    // the other tests build on this one entry.
    ASSERT_THAT(controller->virtualMice(), ElementsAre(controller->systemCursor()));
    EXPECT_EQ(controller->systemCursor()->identifier(), kSystemCursorIdentifier);
    EXPECT_EQ(controller->systemCursor()->deviceType(), ZAMVirtualHIDMouseInterface::kDeviceTypeMouse);
    EXPECT_TRUE(controller->penController().isDriverPaused());
    EXPECT_TRUE(controller->penController().isWatching());
    EXPECT_TRUE(taps.isLive());
    // The facade's pen operations reach it.
    QuillanApplicationClass::setMultiPenMode(false);
    // The mode goes from 0 to 2 through the static facade, and both the controller and the facade
    // report it, so the two share one state.
    EXPECT_EQ(controller->penMode(), 2);
    EXPECT_EQ(QuillanApplicationClass::penMode(), 2);
    EXPECT_EQ(QuillanApplicationClass::virtualMouseOfSystemCursor(), controller->systemCursor());
    EXPECT_EQ(QuillanApplicationClass::kyrnoPens().size(), 1u);
}

TEST_F(VirtualMouseControllerTest, ASwitchReleasesAHeldPenAtOnceButASwitchToTheModeInForceChangesNothing)
{
    const auto pen = pluggedPen();
    ASSERT_TRUE(pen);
    controller->setMultiPenMode(false);
    EXPECT_FALSE(controller->penController().isSystemMouseMode());
    // The press and drag leave the pen held at (210, 220). That last location, not the press at
    // (200, 200), is where the forced release has to land.
    controller->penContactLeftDown(pen, 0, display(Point(200, 200)));
    controller->penContactLeftDrag(pen, 0, display(Point(210, 220)));
    journal.clear();

    // Asking again for multi-pen mode must not run the switch a second time: a release here would
    // cut off a stroke in progress.
    controller->setMultiPenMode(false);
    EXPECT_THAT(received(), IsEmpty());
    EXPECT_TRUE(keys.warps().empty());

    // A real change of mode cannot leave the button down, since the canvas would wait for a
    // release that the new mode may not deliver. The release is sent within the call, so no
    // settling is needed before reading the journal.
    controller->setSinglePenMode();
    EXPECT_THAT(received(), ElementsAre("canvas.leftUp 210,220"));
    EXPECT_TRUE(controller->penController().isSystemMouseMode());
    EXPECT_TRUE(controller->virtualHIDMouseFromIdentifier(pen->identifier())->cursorIsHiddenUntilMouseMoved());
}

TEST_F(VirtualMouseControllerTest, MultiPenModeMayParkThePointerAtTheLowerRightOfTheMainDisplay)
{
    // The argument is what asks for parking; the tests that pass false see no warp. The target is
    // one point inside the right edge and 100 above the bottom: 1920 - 1 = 1919 and 1080 - 100 =
    // 980, with y counted downwards.
    controller->setMultiPenMode(true);
    EXPECT_EQ(keys.warps(), (std::vector<std::pair<double, double>> {{1919, 980}}));
}

TEST_F(VirtualMouseControllerTest, InMouseModePenEventsDoNothingButLeavingRangeStillHidesTheCursor)
{
    const auto pen = pluggedPen();
    ZAMVirtualHIDMouse* mouse = controller->virtualHIDMouseFromIdentifier(pen->identifier());
    ASSERT_NE(mouse, nullptr);
    controller->setMultiPenMode(false);
    // Done while pens still work, to give the mouse a known location. The ignored events further
    // down must leave it at (150, 150).
    controller->penContactMove(pen, 0, display(Point(150, 150)));
    controller->setMouseMode();
    journal.clear();
    // The move above has been counted, so the record is put back to zeros before the mode under
    // test is exercised.
    usageTable.collectUsageData({{"name", "ActualDeviceUsage"}, {"event_action", "0/0/0/0"}}, 5);
    const auto sleepCalls = sleep->calls();
    // Long enough to pass the thirty-second pause between attempts at an assertion, yet short of
    // the sixty seconds that would release the one held. The clock alone therefore adds no call to
    // the list.
    advance(std::chrono::seconds(31));

    controller->penContactLeftDown(pen, 0, display(Point(200, 200)));
    controller->penContactMove(pen, 0, display(Point(250, 250)));
    controller->penContactLeftUp(pen, 0, display(Point(200, 200)));
    EXPECT_THAT(received(), IsEmpty());
    EXPECT_EQ(mouse->penLocation(), display(Point(150, 150)));
    EXPECT_EQ(usageFlags(), "0/0/0/0");
    EXPECT_EQ(sleep->calls(), sleepCalls);

    // Cleared first, so that the flag found afterwards can only have been set by the pen leaving
    // range, which the last argument, false, reports.
    mouse->setCursorIsHiddenUntilMouseMoved(false);
    controller->penContactLocationInRange(pen, 0, display(Point(150, 150)), false);
    EXPECT_TRUE(mouse->cursorIsHiddenUntilMouseMoved());
}

TEST_F(VirtualMouseControllerTest, InMouseModeTheSystemCursorReachesItsMouseOnlyWithTheCameraAnnotationOn)
{
    ZAMCameraWindowControlling::setSharedWindowController(&camera);
    // The controller is still in mouse mode from the launch. The tap accepts the event, but
    // without camera annotation it goes no further and the mouse keeps its initial location.
    ASSERT_TRUE(taps.feed(5, Point(300, 400)));
    settle();
    EXPECT_EQ(controller->systemCursor()->penLocation(), Point());
    camera.annotation = true;
    ASSERT_TRUE(taps.feed(5, Point(310, 410)));
    settle();
    // The location is kept in the tap's own coordinates, without the flip by 1080 that the
    // journal's points show.
    EXPECT_EQ(controller->systemCursor()->penLocation(), Point(310, 410));
}

TEST_F(VirtualMouseControllerTest, TheSystemCursorsPressesComeFromTheApplicationAndItsReleasesFromTheTap)
{
    controller->setMultiPenMode(false);
    platform::Event down;
    down.type = platform::EventType::LeftMouseDown;
    down.window = window;
    down.locationInWindow = Point(50, 60); // (150, 160) on the screen
    // The press from the application and the drag and release from the tap share this number,
    // although they arrive by different routes.
    down.eventNumber = 1234;
    application->sendEvent(down);
    // The tap counts y from the top: 1080 - 170 = 910 is fed and the canvas sees 170. The same
    // holds for the release at 180.
    ASSERT_TRUE(taps.feed(6, Point(160, 1080 - 170), 0, 1234));
    settle();
    ASSERT_TRUE(taps.feed(2, Point(170, 1080 - 180), 0, 1234));
    settle();
    // The mouse holds a left release back for this interval. Without moving the virtual clock on,
    // the final leftUp would be missing from the journal.
    advance(ZAMVirtualHIDMouse::kDelayedLeftUpInterval);
    EXPECT_THAT(received(),
        ElementsAre("canvas.targetDidChange:canvas", "canvas.leftDown 150,160", "canvas.leftDrag 160,170",
            "canvas.leftUp 170,180"));
    EXPECT_EQ(QuillanApplicationClass::virtualMouseFromNSEvent(down), controller->systemCursor());
}

TEST_F(VirtualMouseControllerTest, AQuickSecondClickArrivingBeforeTheTapsReleaseOfTheFirstIsAClickOfItsOwn)
{
    // The application's second press, 10 ms after the first, comes before the tap thread heard the release of the
    // first click: the system cursor's mouse gets both clicks, each a press then its release, none left held down.
    controller->setMultiPenMode(false);
    // Sends a button event by the application's route. Locations are relative to the window, whose
    // origin is (100, 100), so (100, 60) means (200, 160) on the screen.
    const auto click = [&](platform::EventType type, Point inWindow, std::int32_t number) {
        platform::Event event;
        event.type = type;
        event.window = window;
        event.locationInWindow = inWindow;
        event.eventNumber = number;
        application->sendEvent(event);
    };
    click(platform::EventType::LeftMouseDown, Point(50, 60), 1234); // (150, 160) on the screen
    // The tap hears the same press the application has already delivered. It must not become a
    // second leftDown, and the expected list has one per click.
    ASSERT_TRUE(taps.feed(1, Point(150, 1080 - 160), 0, 1234));
    click(platform::EventType::LeftMouseUp, Point(50, 60), 1235);
    click(platform::EventType::LeftMouseDown, Point(100, 60), 1244); // (200, 160)
    // This release comes after the second press but carries number 1234, that of the first. It has
    // to end the first click at (150, 160) and must not be taken for the release of 1244.
    ASSERT_TRUE(taps.feed(2, Point(150, 1080 - 160), 0, 1234));
    ASSERT_TRUE(taps.feed(1, Point(200, 1080 - 160), 0, 1244));
    click(platform::EventType::LeftMouseUp, Point(100, 60), 1245);
    ASSERT_TRUE(taps.feed(2, Point(200, 1080 - 160), 0, 1244));
    settle();
    advance(ZAMVirtualHIDMouse::kDelayedLeftUpInterval);
    // The order is that of the clicks, not of arrival: the first release stands before the second
    // press although the tap reported it later.
    EXPECT_THAT(received(),
        ElementsAre("canvas.targetDidChange:canvas", "canvas.leftDown 150,160", "canvas.leftUp 150,160",
            "canvas.leftDown 200,160", "canvas.leftUp 200,160"));
    EXPECT_EQ(controller->systemCursor()->buttonState(), 0);
}

TEST_F(VirtualMouseControllerTest, ASixContactTouchUnitGivesSixSiblingErasersThatComeAndGoTogether)
{
    plugTouch();
    // Six contacts and the system cursor's mouse make seven.
    ASSERT_TRUE(waitForMice(7));
    const auto touch = device("touch");
    ASSERT_EQ(touch->numContacts(), 6u);
    std::vector<ZAMVirtualHIDMouse*> contacts;
    for (std::uint64_t contact = 0; contact < 6; ++contact) {
        ZAMVirtualHIDMouse* mouse = controller->virtualHIDMouseFromIdentifier(kTouchBase + contact);
        ASSERT_NE(mouse, nullptr) << contact;
        EXPECT_EQ(mouse->deviceType(), ZAMVirtualHIDMouseInterface::kDeviceTypeTouch);
        EXPECT_EQ(mouse->penClass2(), "ZAMEraser");
        EXPECT_EQ(mouse->penSize(), 35.0);
        contacts.push_back(mouse);
    }
    // The sibling list includes the mouse that was asked about and runs in contact order, so the
    // same vector is expected for each of the six.
    for (ZAMVirtualHIDMouse* mouse : contacts)
        EXPECT_EQ(controller->siblingPens(*mouse), contacts);
    // A mouse that belongs to no unit is its own single sibling, so callers get a list with one
    // entry and not an empty one.
    EXPECT_THAT(controller->siblingPens(*controller->systemCursor()), ElementsAre(controller->systemCursor()));

    // A unit that is announced twice must not get a second set of mice: the count stays at 7, not
    // 13.
    controller->penDeviceAppeared(touch);
    EXPECT_EQ(controller->virtualMice().size(), 7u);

    backend->removeDevice("touch");
    ASSERT_TRUE(waitForMice(1));
    EXPECT_THAT(controller->virtualMice(), ElementsAre(controller->systemCursor()));
}

TEST_F(VirtualMouseControllerTest, UsageRecordFiveCountsEachInputOnce)
{
    const auto pen = pluggedPen();
    ASSERT_EQ(controller->virtualHIDMouseFromIdentifier(pen->identifier())->reportId(), 1);
    controller->setMultiPenMode(false);
    controller->penContactLeftUp(pen, 0, display(Point(10, 10))); // releases and drags are not counted
    EXPECT_EQ(usageFlags(), "0/0/0/0");
    controller->penContactMove(pen, 0, display(Point(10, 10)));
    EXPECT_EQ(usageFlags(), "1/0/0/0");
    EXPECT_EQ(usageTable.referUsageData(5)["name"], "ActualDeviceUsage");

    plugTouch();
    // One for the system cursor, one for the pen and six for the touch contacts.
    ASSERT_TRUE(waitForMice(8));
    controller->penContactLeftDown(device("touch"), 3, display(Point(20, 20)));
    ASSERT_TRUE(taps.feed(5, Point(30, 30)));
    settle();
    EXPECT_EQ(usageFlags(), "1/0/1/1");

    // Counted once: once the record is cleared, the same inputs add nothing to it.
    usageTable.collectUsageData({{"name", "ActualDeviceUsage"}, {"event_action", "0/0/0/0"}}, 5);
    controller->penContactLeftDown(pen, 0, display(Point(10, 10)));
    // Contact 1 has not been used before; contact 3 was. That it adds nothing shows that the touch
    // unit is counted as a whole and not by contact.
    controller->penContactLeftDown(device("touch"), 1, display(Point(20, 20)));
    ASSERT_TRUE(taps.feed(5, Point(40, 40)));
    settle();
    EXPECT_EQ(usageFlags(), "0/0/0/0");
}

TEST_F(VirtualMouseControllerTest, VirtualMouseFromEventReadsTheTabletVendorValues)
{
    plugTouch();
    ASSERT_TRUE(waitForMice(7));
    struct Case {
        platform::EventType type;
        int subtype;
        std::vector<std::int64_t> vendor;
        ZAMVirtualHIDMouseInterface* expected;
    };
    ZAMVirtualHIDMouseInterface* system = controller->systemCursor();
    // The three vendor values are the upper half of the location, its lower half and the low part
    // of the identifier: 0x12, 0x34, 0x102 make 0x12'0034'0102, which is kTouchBase + 2. Mouse
    // events that name no known contact fall back to the system cursor, while key events and other
    // buttons give null.
    const Case cases[] = {
        {platform::EventType::LeftMouseDown, 1, {0x12, 0x34, 0x102},
            controller->virtualHIDMouseFromIdentifier(kTouchBase + 2)},
        {platform::EventType::MouseMoved, 1, {0x12, 0x34, 0x105},
            controller->virtualHIDMouseFromIdentifier(kTouchBase + 5)},
        {platform::EventType::MouseMoved, 1, {0x12, 0x34, 0x999}, system}, // no such mouse
        {platform::EventType::MouseMoved, 1, {0x12, 0x34}, system}, // too few values
        {platform::EventType::MouseMoved, 0, {0x12, 0x34, 0x102}, system}, // not a tablet point
        {platform::EventType::RightMouseDragged, 0, {}, system},
        {platform::EventType::KeyDown, 1, {0x12, 0x34, 0x102}, nullptr},
        {platform::EventType::OtherMouseDown, 0, {}, nullptr},
    };
    for (const Case& test : cases) {
        platform::Event event;
        event.type = test.type;
        event.subtype = test.subtype;
        event.vendorDefined = test.vendor;
        EXPECT_EQ(controller->virtualMouseFromNSEvent(event), test.expected) << static_cast<int>(test.type);
    }
}

TEST_F(VirtualMouseControllerTest, InputKeepsOneDisplaySleepAssertionUntilSixtySecondsOfQuiet)
{
    controller->setMultiPenMode(false);
    const auto pen = pluggedPen();
    controller->penContactMove(pen, 0, display(Point(10, 10)));
    EXPECT_THAT(sleep->calls(), ElementsAre("create:Prevent sleep"));
    // Events go on for two minutes: still the one assertion.
    for (int second = 0; second < 120; second += 10) {
        // Each gap of ten seconds stays under the limit of sixty, and every move starts the quiet
        // period afresh. Twelve moves later the assertion created by the first is still the one
        // held.
        advance(std::chrono::seconds(10));
        controller->penContactMove(pen, 0, display(Point(10, second)));
    }
    EXPECT_THAT(sleep->calls(), ElementsAre("create:Prevent sleep"));
    EXPECT_TRUE(controller->holdsSleepAssertion());
    // Checks both sides of the limit: still held 59 seconds after the last move, released at 60.
    advance(std::chrono::seconds(59));
    EXPECT_TRUE(controller->holdsSleepAssertion());
    advance(std::chrono::seconds(1));
    EXPECT_THAT(sleep->calls(), ElementsAre("create:Prevent sleep", "release:1"));

    // The next event takes a new one; stopping releases it.
    controller->penContactMove(pen, 0, display(Point(10, 10)));
    // Stopping must not wait for the quiet period, or the display would be kept awake with no
    // controller left to release it.
    controller->stop();
    EXPECT_THAT(sleep->calls(), ElementsAre("create:Prevent sleep", "release:1", "create:Prevent sleep", "release:2"));
}

TEST_F(VirtualMouseControllerTest, AFailedAssertionIsNotReleasedAndTriedAgainThirtySecondsLater)
{
    controller->setMultiPenMode(false);
    const auto pen = pluggedPen();
    sleep->setFails(true);
    controller->penContactMove(pen, 0, display(Point(10, 10)));
    // At exactly thirty seconds the failed attempt still blocks a new one, so the next move makes
    // no call. One second later, at 31, a move tries again.
    advance(std::chrono::seconds(30));
    controller->penContactMove(pen, 0, display(Point(10, 10)));
    sleep->setFails(false);
    advance(std::chrono::seconds(1));
    controller->penContactMove(pen, 0, display(Point(10, 10)));
    advance(std::chrono::seconds(120));
    // Two attempts but one release: the failed attempt left nothing to give back, and the one that
    // succeeded has number 1.
    EXPECT_THAT(sleep->calls(), ElementsAre("create:Prevent sleep", "create:Prevent sleep", "release:1"));
}

TEST_F(VirtualMouseControllerTest, TheDriversResumeOrSuspendNotificationReleasesButtonsAndPausesTheUnits)
{
    const auto pen = pluggedPen();
    controller->setMultiPenMode(false);
    controller->penContactLeftDown(pen, 0, display(Point(200, 200)));
    journal.clear();

    // A notification without the key says neither resume nor suspend, so it is ignored: the press
    // stays held and the unit keeps running.
    controller->driverResumeOrSuspendNotification({ZAMResumeOrSuspendNotificationName(), nullptr, {}});
    EXPECT_THAT(received(), IsEmpty());
    EXPECT_FALSE(pen->isPaused());

    // False suspends. The held button is released where it was pressed, because a paused unit can
    // no longer report its own release.
    controller->driverResumeOrSuspendNotification(
        {ZAMResumeOrSuspendNotificationName(), nullptr, {{kResumeOrSuspendKey, false}}});
    EXPECT_THAT(received(), ElementsAre("canvas.leftUp 200,200"));
    EXPECT_TRUE(pen->isPaused());
    EXPECT_FALSE(controller->virtualHIDMouseFromIdentifier(pen->identifier())->hasPenCursor());

    // True lifts the pause. The cursor stays hidden until the pen moves, so it does not reappear
    // at a location from before the pause.
    controller->driverResumeOrSuspendNotification(
        {ZAMResumeOrSuspendNotificationName(), nullptr, {{kResumeOrSuspendKey, true}}});
    EXPECT_FALSE(pen->isPaused());
    EXPECT_TRUE(controller->virtualHIDMouseFromIdentifier(pen->identifier())->cursorIsHiddenUntilMouseMoved());
}

TEST_F(VirtualMouseControllerTest, StopDropsTheMiceEndsTheTapAndLetsTheDriverDriveThePointerAgain)
{
    const auto pen = pluggedPen();
    // Undoes what the first test found after launch: the mice, the tap, the watch on units and the
    // hold on the driver. The system cursor's mouse goes as well, so its accessor gives null from
    // here on.
    controller->stop();
    EXPECT_THAT(controller->virtualMice(), IsEmpty());
    EXPECT_EQ(controller->virtualMouseOfSystemCursor(), nullptr);
    EXPECT_FALSE(controller->penController().isDriverPaused());
    EXPECT_FALSE(controller->penController().isWatching());
    EXPECT_FALSE(taps.isLive());
    controller->penContactLeftDown(pen, 0, display(Point(200, 200)));
    EXPECT_THAT(received(), IsEmpty());
}
