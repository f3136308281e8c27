// The system cursor's controller over a fake event tap: pairing of releases and drags with the application's own
// presses, foreign drags, coalescing while the main thread is busy, the tap thread's life, and events that arrive
// after the tap stopped.

#include "04_Quillan/CursorController/SystemCursorController.h"
#include "04_Quillan/App/ShellTestSupport.h"
#include "04_Quillan/CursorController/HIDDisplayGeometry.h"

#include "conversion/testkit/EventLoopWaits.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/VirtualTimerScheduler.h"
#include "platform/ui/ScreenProvider.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <optional>
#include <sstream>
#include <thread>

using platform::Point;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class CursorJournalObserver final : public SystemCursorControllerObserving {
public:
    void systemCursorMove(Point p, std::uint64_t m) override { note("move", p, m); }
    void systemCursorLeftDown(Point p, std::uint64_t m) override { note("leftDown", p, m); }
    void systemCursorLeftUp(Point p, std::uint64_t m) override { note("leftUp", p, m); }
    void systemCursorLeftDrag(Point p, std::uint64_t m) override { note("leftDrag", p, m); }
    void systemCursorRightDown(Point p, std::uint64_t m) override { note("rightDown", p, m); }
    void systemCursorRightUp(Point p, std::uint64_t m) override { note("rightUp", p, m); }
    void systemCursorRightDrag(Point p, std::uint64_t m) override { note("rightDrag", p, m); }

    std::vector<std::string> taken() { return std::exchange(lines, {}); }
    std::vector<std::string> lines;

private:
    void note(const char* what, Point p, std::uint64_t modifier)
    {
        std::ostringstream line;
        line << what << " " << p.x << "," << p.y;
        if (modifier)
            line << " m" << std::hex << modifier;
        lines.push_back(line.str());
    }
};

class SystemCursorControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        publishHIDDisplayGeometry(makeHIDDisplayGeometry(std::vector<HIDDisplayInfo> {{{0, 0, 1920, 1080}, 0}}));
        controller.addObserver(&observer);
    }

    // Runs what the tap handed to the main thread.
    void settle()
    {
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }

    // A press of the application's own at the point (global display coordinates) with the event number.
    void press(platform::EventType type, Point display, std::int32_t number, std::uint64_t flags = 0)
    {
        controller.handleMouseDownEvent(applicationEvent(type, display, number, flags));
    }
    // A drag or release of the application's own at the point.
    void track(platform::EventType type, Point display)
    {
        controller.handleMouseTrackingEvent(applicationEvent(type, display, 0, 0));
    }
    static platform::Event applicationEvent(
        platform::EventType type, Point display, std::int32_t number, std::uint64_t flags)
    {
        platform::Event event;
        event.type = type;
        event.locationInWindow = Point(display.x, 1080 - display.y);
        event.eventNumber = number;
        event.modifierFlags = flags;
        return event;
    }

    platform::VirtualTimerScheduler scheduler;
    platform::ScopedMainTimerScheduler schedulerInstalled {scheduler};
    platform::ScriptedScreenProvider screens {
        {platform::ScriptedScreenProvider::screen(platform::Rect(0, 0, 1920, 1080), 1)}};
    platform::ScopedScreenProvider screensInstalled {screens};
    platform::FakeMouseEventTaps taps;
    CursorJournalObserver observer;
    SystemCursorController controller {taps.maker()};
};

} // namespace

TEST_F(SystemCursorControllerTest, APressedDragAndReleaseReachTheObserversAtTheirPoints)
{
    press(platform::EventType::LeftMouseDown, Point(10, 20), 900, 0x40000);
    ASSERT_TRUE(taps.feed(6, Point(15, 25), 0x40000, 900));
    settle();
    ASSERT_TRUE(taps.feed(2, Point(30, 40), 0, 900));
    settle();
    EXPECT_THAT(observer.taken(), ElementsAre("leftDown 10,20 m40000", "leftDrag 15,25 m40000", "leftUp 30,40"));

    // The right button likewise; a drag with either button pressed in our window is a drag.
    press(platform::EventType::RightMouseDown, Point(50, 50), 901);
    ASSERT_TRUE(taps.feed(7, Point(55, 50), 0, 901));
    settle();
    ASSERT_TRUE(taps.feed(4, Point(60, 50), 0, 901));
    settle();
    EXPECT_THAT(observer.taken(), ElementsAre("rightDown 50,50", "rightDrag 55,50", "rightUp 60,50"));
}

TEST_F(SystemCursorControllerTest, TheApplicationsOwnDragsSteerAPressWhoseDragsTheTapDoesNotHear)
{
    using platform::EventType;
    // A pointer moved by other means than its device (warped) drags unheard by the tap; its press and release are
    // heard. The application's drags come in, and of the two releases only the first.
    press(EventType::LeftMouseDown, Point(10, 20), 900);
    track(EventType::LeftMouseDragged, Point(15, 25));
    track(EventType::LeftMouseDragged, Point(20, 30));
    ASSERT_TRUE(taps.feed(2, Point(30, 40), 0, 900));
    settle();
    track(EventType::LeftMouseUp, Point(30, 40));
    EXPECT_THAT(observer.taken(), ElementsAre("leftDown 10,20", "leftDrag 15,25", "leftDrag 20,30", "leftUp 30,40"));
    // A drag the tap heard late, after the application's release, comes after the end of the press: it goes.
    press(EventType::LeftMouseDown, Point(10, 20), 906);
    track(EventType::LeftMouseDragged, Point(15, 25));
    track(EventType::LeftMouseUp, Point(16, 26));
    ASSERT_TRUE(taps.feed(6, Point(16, 26), 0, 906));
    settle();
    ASSERT_TRUE(taps.feed(2, Point(16, 26), 0, 906));
    settle();
    EXPECT_THAT(observer.taken(), ElementsAre("leftDown 10,20", "leftDrag 15,25", "leftUp 16,26"));
    press(EventType::RightMouseDown, Point(50, 50), 901);
    track(EventType::RightMouseDragged, Point(55, 50));
    track(EventType::RightMouseUp, Point(60, 50));
    ASSERT_TRUE(taps.feed(4, Point(60, 50), 0, 901));
    settle();
    EXPECT_THAT(observer.taken(), ElementsAre("rightDown 50,50", "rightDrag 55,50", "rightUp 60,50"));

    // Once the tap brought a drag of the press, the application's drags and release of that press are left out.
    press(EventType::LeftMouseDown, Point(0, 0), 902);
    ASSERT_TRUE(taps.feed(6, Point(1, 1), 0, 902));
    settle();
    track(EventType::LeftMouseDragged, Point(2, 2));
    track(EventType::LeftMouseUp, Point(3, 3));
    ASSERT_TRUE(taps.feed(2, Point(3, 3), 0, 902));
    settle();
    EXPECT_THAT(observer.taken(), ElementsAre("leftDown 0,0", "leftDrag 1,1", "leftUp 3,3"));

    // A click without drags ends once, by the first of the two releases; drags of a press the application did not
    // hand in go nowhere.
    press(EventType::LeftMouseDown, Point(5, 5), 903);
    track(EventType::LeftMouseUp, Point(5, 5));
    ASSERT_TRUE(taps.feed(2, Point(5, 5), 0, 903));
    settle();
    track(EventType::LeftMouseDragged, Point(6, 6));
    track(EventType::LeftMouseUp, Point(6, 6));
    EXPECT_THAT(observer.taken(), ElementsAre("leftDown 5,5", "leftUp 5,5"));

    // The tap's release of a press that a newer press has followed by the time it arrives does not end the newer.
    press(EventType::LeftMouseDown, Point(7, 7), 904);
    track(EventType::LeftMouseDragged, Point(8, 8));
    track(EventType::LeftMouseUp, Point(8, 8));
    ASSERT_TRUE(taps.feed(2, Point(8, 8), 0, 904));
    press(EventType::LeftMouseDown, Point(9, 9), 905);
    settle();
    track(EventType::LeftMouseDragged, Point(10, 10));
    EXPECT_THAT(
        observer.taken(), ElementsAre("leftDown 7,7", "leftDrag 8,8", "leftUp 8,8", "leftDown 9,9", "leftDrag 10,10"));
}

TEST_F(SystemCursorControllerTest, ANewerPressHandedInBeforeTheTapsReleaseOfTheOlderEndsTheOlderFirst)
{
    // A quick second click, 10 ms after the first: the application hands in its press before the tap's release of
    // the first click reached the main thread. The application's own release of a press without drags ends it
    // where it was pressed unless the tap heard that release first. The older press ends where the observers last
    // saw it before the newer one begins; its release and drags that arrive after the newer press go, and the newer
    // press ends with its own release.
    using platform::EventType;
    enum class Release {
        // The tap thread hears the older release only after the newer press was handed in.
        HeardLate,
        // The tap thread heard it before, and it is on its way to the main thread.
        OnItsWay,
        // The main thread was busy: the tap heard both clicks before the application handed in either press, and
        // parked both releases.
        BothClicksHeardFirst,
        // The main thread was busy: the tap heard the clicks of `heardFirst` before the application handed in the
        // press of the first; once it caught up, the tap hears the pointer move elsewhere, and then the application
        // hands in the newer press. Every click the application had is a press and its release, in order, before
        // the move.
        ClicksHeardFirst,
    };
    // A drag of the older press the tap heard: none, one that reached the main thread before the newer press, or
    // one on its way with the release.
    enum class Drag { None, Before, OnItsWay };
    const Point first(10, 10);
    const Point second(50, 50);
    const Point elsewhere(700, 400);
    const auto clicks = [&](int elsewhereCount, bool newerLast) {
        std::vector<Point> places(static_cast<std::size_t>(elsewhereCount) + 1, elsewhere);
        places.front() = first;
        if (newerLast)
            places.push_back(second);
        return places;
    };
    const std::vector<std::string> leftWanted {
        "leftDown 10,10", "leftUp 10,10", "move 700,400", "leftDown 50,50", "leftUp 50,50"};
    const std::vector<std::string> rightWanted {
        "rightDown 10,10", "rightUp 10,10", "move 700,400", "rightDown 50,50", "rightUp 50,50"};
    const struct {
        const char* what;
        bool left;
        Release release;
        Drag drag;
        std::vector<std::string> wanted;
        // With ClicksHeardFirst: the places of the clicks heard first, in order, 100 ms apart; the first is the
        // application's first press, one at `second` its second press, one `elsewhere` a click on another program.
        std::vector<Point> heardFirst = {};
        // How much later than the tap's press a window manager's grab handed on the application's first press.
        std::int32_t held = 0;
        // Whether the application hands in its own releases as well (a press of ours without drags ends with the
        // first of the two releases; without the application's, a newer press ends a press still held).
        bool applicationReleases = true;
    } cases[] = {
        {"left click, release heard late", true, Release::HeardLate, Drag::None,
            {"leftDown 10,10", "leftUp 10,10", "leftDown 50,50", "leftUp 50,50"}},
        {"right click, release heard late", false, Release::HeardLate, Drag::None,
            {"rightDown 10,10", "rightUp 10,10", "rightDown 50,50", "rightUp 50,50"}},
        {"left click, release on its way", true, Release::OnItsWay, Drag::None,
            {"leftDown 10,10", "leftUp 10,10", "leftDown 50,50", "leftUp 50,50"}},
        {"right click, release on its way", false, Release::OnItsWay, Drag::None,
            {"rightDown 10,10", "rightUp 10,10", "rightDown 50,50", "rightUp 50,50"}},
        {"left press dragged, release on its way", true, Release::OnItsWay, Drag::Before,
            {"leftDown 10,10", "leftDrag 12,12", "leftUp 12,12", "leftDown 50,50", "leftUp 50,50"}},
        {"left drag and release on their way", true, Release::OnItsWay, Drag::OnItsWay,
            {"leftDown 10,10", "leftUp 10,10", "leftDown 50,50", "leftUp 50,50"}},
        {"left click, release heard late, no release of the application's", true, Release::HeardLate, Drag::None,
            {"leftDown 10,10", "leftUp 10,10", "leftDown 50,50", "leftUp 50,50"}, {}, 0, false},
        {"right click, release on its way, no release of the application's", false, Release::OnItsWay, Drag::None,
            {"rightDown 10,10", "rightUp 10,10", "rightDown 50,50", "rightUp 50,50"}, {}, 0, false},
        {"left clicks both heard first", true, Release::BothClicksHeardFirst, Drag::None,
            {"leftDown 10,10", "leftUp 10,10", "leftDown 50,50", "leftUp 50,50"}},
        {"right clicks both heard first", false, Release::BothClicksHeardFirst, Drag::None,
            {"rightDown 10,10", "rightUp 10,10", "rightDown 50,50", "rightUp 50,50"}},
        {"two left clicks heard before the application's first press", true, Release::ClicksHeardFirst, Drag::None,
            leftWanted, clicks(0, true)},
        {"two right clicks heard before the application's first press", false, Release::ClicksHeardFirst, Drag::None,
            rightWanted, clicks(0, true)},
        {"a left click and one elsewhere heard first", true, Release::ClicksHeardFirst, Drag::None, leftWanted,
            clicks(1, false)},
        {"a right click and one elsewhere heard first", false, Release::ClicksHeardFirst, Drag::None, rightWanted,
            clicks(1, false)},
        {"a left click and one elsewhere heard first, no release of the application's", true, Release::ClicksHeardFirst,
            Drag::None, leftWanted, clicks(1, false), 0, false},
        {"a click, twenty elsewhere and the newer heard first", true, Release::ClicksHeardFirst, Drag::None, leftWanted,
            clicks(20, true), 0, false},
        {"a click, one elsewhere, the newer and one elsewhere heard first", true, Release::ClicksHeardFirst, Drag::None,
            leftWanted, {first, elsewhere, second, elsewhere}, 0, false},
        {"a press a window manager held and a click elsewhere heard first", true, Release::ClicksHeardFirst, Drag::None,
            leftWanted, clicks(1, false), 30, false},
    };
    std::int32_t number = 10000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const EventType down = c.left ? EventType::LeftMouseDown : EventType::RightMouseDown;
        const EventType up = c.left ? EventType::LeftMouseUp : EventType::RightMouseUp;
        const std::uint32_t tapPress = c.left ? 1 : 3;
        const std::uint32_t tapRelease = c.left ? 2 : 4;
        const std::uint32_t tapDrag = c.left ? 6 : 7;
        const std::int32_t newer = number + 10;
        if (c.release == Release::BothClicksHeardFirst) {
            for (const auto& [place, pressed] : {std::pair(Point(10, 10), number), std::pair(Point(50, 50), newer)}) {
                ASSERT_TRUE(taps.feed(tapPress, place, 0, pressed));
                ASSERT_TRUE(taps.feed(tapRelease, place, 0, pressed));
            }
            settle();
            press(down, Point(10, 10), number);
            track(up, Point(10, 10));
            press(down, Point(50, 50), newer);
            track(up, Point(50, 50));
        } else if (c.release == Release::ClicksHeardFirst) {
            const auto clickNumber = [&](std::size_t index) { return number + 100 * static_cast<std::int32_t>(index); };
            std::optional<std::int32_t> newerHeard;
            for (std::size_t index = 0; index < c.heardFirst.size(); ++index) {
                ASSERT_TRUE(taps.feed(tapPress, c.heardFirst[index], 0, clickNumber(index)));
                ASSERT_TRUE(taps.feed(tapRelease, c.heardFirst[index], 0, clickNumber(index)));
                if (c.heardFirst[index] == second)
                    newerHeard = clickNumber(index);
            }
            settle();
            press(down, first, number + c.held);
            if (c.applicationReleases)
                track(up, first);
            settle();
            ASSERT_TRUE(taps.feed(5, elsewhere));
            settle();
            const std::int32_t newerNumber = newerHeard.value_or(clickNumber(c.heardFirst.size()));
            press(down, second, newerNumber);
            if (!newerHeard) {
                ASSERT_TRUE(taps.feed(tapPress, second, 0, newerNumber));
                ASSERT_TRUE(taps.feed(tapRelease, second, 0, newerNumber));
            }
            if (c.applicationReleases)
                track(up, second);
        } else {
            press(down, Point(10, 10), number);
            ASSERT_TRUE(taps.feed(tapPress, Point(10, 10), 0, number));
            if (c.drag != Drag::None) {
                ASSERT_TRUE(taps.feed(tapDrag, Point(12, 12), 0, number));
                if (c.drag == Drag::Before)
                    settle();
            }
            if (c.applicationReleases)
                track(up, Point(14, 14));
            if (c.release == Release::OnItsWay) {
                ASSERT_TRUE(taps.feed(tapRelease, Point(14, 14), 0, number));
            }
            press(down, Point(50, 50), newer);
            if (c.release == Release::HeardLate) {
                ASSERT_TRUE(taps.feed(tapRelease, Point(14, 14), 0, number));
            }
            settle();
            ASSERT_TRUE(taps.feed(tapPress, Point(50, 50), 0, newer));
            if (c.applicationReleases)
                track(up, Point(50, 50));
            ASSERT_TRUE(taps.feed(tapRelease, Point(50, 50), 0, newer));
        }
        settle();
        EXPECT_EQ(observer.taken(), c.wanted);
        number += 10000;
    }
}

TEST_F(SystemCursorControllerTest, EveryClickEndsOnceWhileTheTapThreadAndTheMainThreadRunFree)
{
    // The tap's thread hears each click on ours and one elsewhere while the main thread hands in the presses on
    // ours, now and then its own release too, and runs what the tap sent whenever it gets to it. In turns of ten
    // clicks one side lets the other get up to three clicks ahead and the other runs free: the tap ahead, then the
    // main thread, and the tap ahead again at the end, so that the last press is handed in after the tap heard the
    // click elsewhere that follows it. However the two interleave, each press on ours ends once, where it was made,
    // before the next one begins, and nothing of the clicks elsewhere reaches the observers.
    using platform::EventType;
    constexpr int kClicks = 290;
    const auto ours = [](int click) { return Point(10 + click, 20 + click); };
    const auto number = [](int click) { return 100000 + 100 * click; };
    // How many clicks the side waiting in the turn of the click lets the other get ahead.
    const auto ahead = [](int click) { return std::min(click + 3, click - click % 10 + 10); };
    const auto tapAhead = [](int click) { return click % 20 < 10; };
    const Point elsewhere(1700, 900);
    std::atomic<int> clicksHeard {0};
    std::atomic<int> pressesHandedIn {0};
    std::atomic<bool> allFed {true};
    std::thread tapSide([&] {
        for (int click = 0; click < kClicks; ++click) {
            if (!tapAhead(click)) {
                for (int handedIn = pressesHandedIn; handedIn < ahead(click); handedIn = pressesHandedIn)
                    pressesHandedIn.wait(handedIn);
            }
            const bool fed = taps.feed(1, ours(click), 0, number(click)) &&
                taps.feed(2, ours(click), 0, number(click)) && taps.feed(1, elsewhere, 0, number(click) + 50) &&
                taps.feed(2, elsewhere, 0, number(click) + 50);
            if (!fed)
                allFed = false;
            clicksHeard = click + 1;
        }
    });
    for (int click = 0; click < kClicks; ++click) {
        if (tapAhead(click)) {
            ASSERT_TRUE(testkit::processEventsUntil([&] { return clicksHeard >= ahead(click) || !allFed; }))
                << "the tap heard " << clicksHeard << " clicks";
        }
        press(EventType::LeftMouseDown, ours(click), number(click));
        if (click % 3 == 0)
            track(EventType::LeftMouseUp, ours(click));
        if (click % 2 == 0)
            QCoreApplication::processEvents();
        pressesHandedIn = click + 1;
        pressesHandedIn.notify_all();
    }
    tapSide.join();
    ASSERT_TRUE(allFed);
    // A move heard last reaches the main thread after everything the tap sent before it.
    ASSERT_TRUE(taps.feed(5, Point(1, 2)));
    std::vector<std::string> seen;
    const bool moved = testkit::processEventsUntil([&] {
        for (std::string& line : observer.taken())
            seen.push_back(std::move(line));
        return !seen.empty() && seen.back() == "move 1,2";
    });
    std::vector<std::string> wanted;
    for (int click = 0; click < kClicks; ++click) {
        const std::string place = std::to_string(10 + click) + "," + std::to_string(20 + click);
        wanted.push_back("leftDown " + place);
        wanted.push_back("leftUp " + place);
    }
    wanted.push_back("move 1,2");
    EXPECT_TRUE(moved);
    // The journal is long: the lines from the first difference on tell what went wrong.
    const auto from = static_cast<std::size_t>(
        std::mismatch(seen.begin(), seen.end(), wanted.begin(), wanted.end()).first - seen.begin());
    const auto tail = [from](const std::vector<std::string>& lines) {
        return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())),
            lines.begin() + static_cast<std::ptrdiff_t>(std::min(from + 4, lines.size())));
    };
    EXPECT_EQ(tail(seen), tail(wanted)) << "from line " << from << " of " << seen.size();
    EXPECT_EQ(seen.size(), wanted.size());
}

TEST_F(SystemCursorControllerTest, AReleaseBeforeItsPressFollowsThePressAtThePressLocation)
{
    ASSERT_TRUE(taps.feed(2, Point(300, 300), 0, 77));
    settle();
    EXPECT_THAT(observer.taken(), IsEmpty());
    press(platform::EventType::LeftMouseDown, Point(100, 200), 77);
    EXPECT_THAT(observer.taken(), ElementsAre("leftDown 100,200", "leftUp 100,200"));
    // The parked number is used up: the same press again brings no second release.
    press(platform::EventType::LeftMouseDown, Point(100, 200), 77);
    EXPECT_THAT(observer.taken(), ElementsAre("leftDown 100,200"));
}

TEST_F(SystemCursorControllerTest, APressAWindowManagerHeldAndStampedLaterPairsWithTheTapsPress)
{
    // A window manager that grabs the press to focus the window clicked hands it on stamped later than the device
    // made it: the tap numbers its release by the device's press. Whether the tap saw the press and its release
    // before the application got the press or after, the press ends with that release; a tap press elsewhere, too
    // early, or before the application's previous press is another press, whose release stays parked.
    const struct {
        const char* what;
        std::int32_t tapPress;
        Point tapPlace;
        bool tapFirst;
        bool paired;
        std::int32_t previousPress = -2000;
    } cases[] = {
        {"held 1 ms", 999, Point(100, 100), true, true},
        {"held 1 ms, tap late", 999, Point(100, 100), false, true},
        {"held 0.9 s, a little apart", 100, Point(105, 110), true, true},
        {"the same number", 1000, Point(100, 100), false, true},
        {"elsewhere", 999, Point(300, 100), true, false},
        {"too early", -20, Point(100, 100), true, false},
        {"before the previous press", 400, Point(100, 100), true, false, 500},
    };
    std::int32_t base = 10000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous press, paired and released.
        press(platform::EventType::LeftMouseDown, Point(100, 100), base + c.previousPress);
        ASSERT_TRUE(taps.feed(1, Point(100, 100), 0, base + c.previousPress));
        ASSERT_TRUE(taps.feed(2, Point(100, 100), 0, base + c.previousPress));
        settle();
        EXPECT_THAT(observer.taken(), ElementsAre("leftDown 100,100", "leftUp 100,100"));

        const std::int32_t tap = base + c.tapPress;
        const auto feedTap = [&] {
            ASSERT_TRUE(taps.feed(1, c.tapPlace, 0, tap));
            ASSERT_TRUE(taps.feed(2, c.tapPlace, 0, tap));
            settle();
        };
        if (c.tapFirst)
            feedTap();
        press(platform::EventType::LeftMouseDown, Point(100, 100), base + 1000);
        if (!c.tapFirst)
            feedTap();
        settle();
        std::vector<std::string> wanted {"leftDown 100,100"};
        if (c.paired)
            wanted.push_back(c.tapFirst ? "leftUp 100,100"
                                        : "leftUp " + std::to_string(static_cast<int>(c.tapPlace.x)) + "," +
                        std::to_string(static_cast<int>(c.tapPlace.y)));
        EXPECT_EQ(observer.taken(), wanted);
        // An unpaired press ends with a release of its own number.
        if (!c.paired) {
            ASSERT_TRUE(taps.feed(1, Point(100, 100), 0, base + 1000));
            ASSERT_TRUE(taps.feed(2, Point(100, 100), 0, base + 1000));
            settle();
            EXPECT_THAT(observer.taken(), ElementsAre("leftUp 100,100"));
        }
        base += 10000;
    }
}

TEST_F(SystemCursorControllerTest, AForeignDragComesAsMarkedMovesAndItsReleaseStaysParked)
{
    ASSERT_TRUE(taps.feed(6, Point(5, 6), 0x20000, 41));
    settle();
    ASSERT_TRUE(taps.feed(2, Point(7, 8), 0, 41));
    settle();
    EXPECT_THAT(observer.taken(), ElementsAre("move 5,6 m40020000"));
    // A later press of another number does not bring the parked release.
    press(platform::EventType::LeftMouseDown, Point(1, 1), 42);
    EXPECT_THAT(observer.taken(), ElementsAre("leftDown 1,1"));
    // Nor does a release whose press the tap never saw (number 0) pair with an unnumbered press.
    press(platform::EventType::RightMouseDown, Point(2, 2), 0);
    ASSERT_TRUE(taps.feed(4, Point(3, 3), 0, 0));
    settle();
    EXPECT_THAT(observer.taken(), ElementsAre("rightDown 2,2"));
}

TEST_F(SystemCursorControllerTest, ABurstWhileTheMainThreadIsBusyEndsInOneMoveToTheLastPosition)
{
    for (int x = 1; x <= 5; ++x)
        ASSERT_TRUE(taps.feed(5, Point(x * 10, 0)));
    // The first passes; the others wait behind it and only the newest is kept.
    settle();
    EXPECT_THAT(observer.taken(), ElementsAre("move 10,0"));
    scheduler.advanceBy(SystemCursorController::kRejectedEventDelay - std::chrono::milliseconds(1));
    settle();
    EXPECT_THAT(observer.taken(), IsEmpty());
    scheduler.advanceBy(std::chrono::milliseconds(1));
    settle();
    EXPECT_THAT(observer.taken(), ElementsAre("move 50,0"));
    scheduler.advanceBy(std::chrono::seconds(1));
    settle();
    EXPECT_THAT(observer.taken(), IsEmpty());

    // A held-back drag is never replayed.
    press(platform::EventType::LeftMouseDown, Point(0, 0), 5);
    ASSERT_TRUE(taps.feed(6, Point(1, 1), 0, 5));
    ASSERT_TRUE(taps.feed(6, Point(2, 2), 0, 5));
    settle();
    scheduler.advanceBy(std::chrono::seconds(1));
    settle();
    EXPECT_THAT(observer.taken(), ElementsAre("leftDown 0,0", "leftDrag 1,1"));
}

TEST_F(SystemCursorControllerTest, MovesTheTapSawBeforeAPressAreDroppedWhenTheyArriveAfterIt)
{
    // The application's press is handled before the main thread runs the move the tap saw first.
    ASSERT_TRUE(taps.feed(5, Point(10, 10)));
    ASSERT_TRUE(taps.feed(5, Point(20, 20)));
    press(platform::EventType::LeftMouseDown, Point(20, 20), 300);
    settle();
    scheduler.advanceBy(std::chrono::seconds(1));
    settle();
    EXPECT_THAT(observer.taken(), ElementsAre("leftDown 20,20"));

    // The press's drag and release still come, and moves after the release reach the observers again.
    ASSERT_TRUE(taps.feed(6, Point(25, 25), 0, 300));
    settle();
    ASSERT_TRUE(taps.feed(2, Point(30, 30), 0, 300));
    settle();
    ASSERT_TRUE(taps.feed(5, Point(40, 40)));
    settle();
    EXPECT_THAT(observer.taken(), ElementsAre("leftDrag 25,25", "leftUp 30,30", "move 40,40"));
}

TEST_F(SystemCursorControllerTest, AMoveArrivingAfterThePressGoesWhenItsServerTimeIsNotLaterThanThePress)
{
    // The press is handled first; the move's X server time alone tells whether it was made before the press. One in
    // the press's own millisecond was: after a press the pointer drags.
    const struct {
        std::int32_t time;
        bool kept;
    } cases[] = {{299, false}, {300, false}, {301, true}, {0, true}};
    for (const auto& c : cases) {
        press(platform::EventType::LeftMouseDown, Point(20, 20), 300);
        ASSERT_TRUE(taps.feed(platform::MouseTapEvent {5, Point(30, 30), 0, 0, c.time}));
        settle();
        scheduler.advanceBy(std::chrono::seconds(1));
        settle();
        std::vector<std::string> expected {"leftDown 20,20"};
        if (c.kept)
            expected.push_back("move 30,30");
        EXPECT_EQ(observer.taken(), expected) << "move at " << c.time;
        ASSERT_TRUE(taps.feed(2, Point(30, 30), 0, 300));
        settle();
        EXPECT_THAT(observer.taken(), ElementsAre("leftUp 30,30"));
    }
}

TEST_F(SystemCursorControllerTest, TheTapThreadLivesWhileObserversAreRegistered)
{
    ASSERT_TRUE(taps.isLive());
    EXPECT_NE(taps.liveThread(), std::this_thread::get_id());
    CursorJournalObserver second;
    controller.addObserver(&second);
    controller.addObserver(&second);
    EXPECT_EQ(taps.madeCount(), 1);
    controller.removeObserver(&observer);
    EXPECT_TRUE(taps.isLive());
    controller.removeObserver(&second);
    EXPECT_FALSE(taps.isLive());
    EXPECT_FALSE(controller.isChasing());
    EXPECT_FALSE(taps.feed(5, Point(1, 1)));

    controller.addObserver(&observer);
    EXPECT_TRUE(taps.isLive());
    EXPECT_EQ(taps.madeCount(), 2);
    EXPECT_NE(taps.liveThread(), std::this_thread::get_id());
    ASSERT_TRUE(taps.feed(5, Point(4, 4)));
    settle();
    EXPECT_THAT(observer.taken(), ElementsAre("move 4,4"));
    EXPECT_THAT(second.taken(), IsEmpty());
}

TEST_F(SystemCursorControllerTest, EventsOnTheirWayWhenTheTapStopsAreDropped)
{
    ASSERT_TRUE(taps.feed(5, Point(9, 9)));
    controller.removeObserver(&observer);
    controller.addObserver(&observer);
    settle();
    EXPECT_THAT(observer.taken(), IsEmpty());
    // The new tap starts with nothing in flight: its first move passes at once.
    ASSERT_TRUE(taps.feed(5, Point(8, 8)));
    settle();
    EXPECT_THAT(observer.taken(), ElementsAre("move 8,8"));
}

TEST_F(SystemCursorControllerTest, TapLocationsAreTakenFromTheDesktopToTheMainDisplay)
{
    // The main display stands right of another one on the desktop.
    publishHIDDisplayGeometry(
        makeHIDDisplayGeometry(std::vector<HIDDisplayInfo> {{{1280, 0, 1920, 1080}, 0}, {{0, 0, 1280, 1024}, 0}}));
    ASSERT_TRUE(taps.feed(5, Point(1300, 10)));
    settle();
    EXPECT_THAT(observer.taken(), ElementsAre("move 20,10"));
}
