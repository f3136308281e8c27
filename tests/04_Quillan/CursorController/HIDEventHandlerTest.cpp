/*
 * Feeds the event handler by its two ways in and compares the pointer actions it sends to the
 * owner. Element values are gathered until the end call turns them into actions, while an arranged
 * record is a whole state and acts at once. Both ways work on the same contacts, so presses and
 * proximity must stay paired whichever way they came. The display is sized so that device and
 * screen coordinates agree, and time comes from a clock the test moves by hand, in seconds.
 * Actions read "contact action x,y".
 */
#include "04_Quillan/CursorController/HIDEventHandler.h"
#include "04_Quillan/CursorController/CHIDArranger.h"
#include "04_Quillan/CursorController/HIDElement.h"
#include "platform/input/HidReportDescriptor.h"
#include "platform/input/PointerButtonMapping.h"

#include "04_Quillan/CursorController/RecordingPenOwner.h"
#include "platform/input/TestDescriptors.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <thread>

using platform::HidValue;
using testdescriptors::Bytes;
using testdescriptors::penRecord;
using testdescriptors::touchRecord;

namespace {

constexpr std::uint32_t kDigitizer = 0x0D;

recElement element(std::int64_t page, std::int64_t usage, std::int64_t contactIndex = 0)
{
    recElement e;
    e.usagePage = page;
    e.usage = usage;
    e.contactIndex = contactIndex;
    return e;
}

// An axis on the generic desktop page. A relative one adds its values to the position, an absolute
// one maps min to max onto the display.
recElement axis(std::int64_t usage, std::int64_t min, std::int64_t max, bool relative = false)
{
    recElement e = element(0x01, usage);
    e.min = min;
    e.max = max;
    e.relative = relative;
    return e;
}

HidValue number(std::int64_t value)
{
    HidValue v;
    v.value = value;
    return v;
}

class FakeButtonMapping final : public platform::PointerButtonMapping {
public:
    bool isLeftRightSwapped() override { return swapped; }
    // Atomic, so that it may be changed while another thread asks for it.
    std::atomic<bool> swapped {false};
};

// Handlers of the three kinds on a main display whose size makes the mapping the identity (0 to 0x7FFF).
class HIDEventHandlerTest : public ::testing::Test {
protected:
    // The display geometry and the maker are set through free functions, not on a handler, so each
    // test must put them back to known values before it makes one.
    void SetUp() override
    {
        publishMainDisplay(0x7FFF, 0x7FFF);
        setHIDMakerDisplayManufacturer(0);
    }
    void TearDown() override { setHIDMakerDisplayManufacturer(0); }

    std::unique_ptr<HIDEventHandler> make(
        std::uint32_t page, std::uint32_t usage, std::uint64_t contacts, CHIDArranger* arranger = nullptr)
    {
        auto handler = std::make_unique<HIDEventHandler>(page, usage, 0x0ABC, 0x0DEF, 1, 2, 3, contacts, arranger);
        handler->setPointerButtonMapping(mapping);
        // Reads now through this fixture on each call. Time stands still unless a test adds to it,
        // so presses without a step in between count as simultaneous.
        handler->setClock([this] { return now; });
        return handler;
    }

    void pen(HIDEventHandler& handler, std::uint8_t status, std::uint16_t x, std::uint16_t y, std::uint8_t screens = 1)
    {
        // Goes straight to the handler, without an arranger. The display is 0, as in the records
        // an arranger delivers.
        handler.handleArrangedRecord(makeHID(kHIDReportIdFirstPen, penRecord(status, x, y, 0, screens)), &owner);
    }

    void value(HIDEventHandler& handler, const recElement& e, std::int64_t v)
    {
        handler.handleEventElementCallback(number(v), e, &owner);
    }

    // Closes a batch of element values; nothing reaches the owner for a change of position or
    // button until this is called.
    void end(HIDEventHandler& handler) { handler.handleEventEndScreenCount(&owner, 1); }

    RecordingPenOwner owner;
    std::shared_ptr<FakeButtonMapping> mapping = std::make_shared<FakeButtonMapping>();
    double now = 1000.0;
};

} // namespace

// With one screen 0x7FFF is the far edge, 1920 or 1080. With two, x runs over twice the width, so
// 0x8000 lands at 1920, where the second screen begins, while y still spans one height: 0x4000
// gives 540.
TEST_F(HIDEventHandlerTest, PenRecordsMapOntoTheMainDisplayOrAcrossBothScreens)
{
    publishMainDisplay(1920, 1080);
    auto handler = make(kDigitizer, 2, 1);
    pen(*handler, 0, 0x7FFF, 0);
    pen(*handler, 0, 0, 0x7FFF);
    pen(*handler, 0, 0x8000, 0x4000, 2);
    EXPECT_EQ(owner.take(), (Actions {"0 in 1920,0", "0 move 1920,0", "0 move 0,1080", "0 move 1920,540"}));
    EXPECT_EQ(owner.lastVendor, 0x0ABCu);
    EXPECT_EQ(owner.lastProduct, 0x0DEFu);
}

// The second display starts at x 1920 and is 1280 by 800, so its far corner is 3200,800. With the
// maker set to 0 that display is not chosen and the same record lands on the main display's
// corner.
TEST_F(HIDEventHandlerTest, AMakerDisplayTakesTheSingleScreenUnitsSurfaceOnlyWhenTheMakerIsKnown)
{
    HIDDisplayGeometry geometry;
    geometry.mainDisplay = {0, 0, 1920, 1080};
    geometry.displays[0] = {geometry.mainDisplay, 0x1111};
    geometry.displays[1] = {{1920, 0, 1280, 800}, 0x2222};
    geometry.displayCount = 2;
    publishHIDDisplayGeometry(geometry);
    auto handler = make(kDigitizer, 2, 1);
    pen(*handler, 0, 0x7FFF, 0x7FFF);
    setHIDMakerDisplayManufacturer(0x2222);
    pen(*handler, 0, 0x7FFF, 0x7FFF);
    pen(*handler, 0, 0x8000, 0, 2); // two screens: the main display's width twice, whatever the maker
    EXPECT_EQ(owner.take(), (Actions {"0 in 1920,1080", "0 move 1920,1080", "0 move 3200,800", "0 move 1920,0"}));
}

// Shortly after a press, small movements are swallowed so that a shaky tap stays a click at one
// point. The distance counts per axis: 209,191 is nine away on both and still snaps to 200,200,
// while 111,100 is eleven away on one and becomes a drag.
TEST_F(HIDEventHandlerTest, AFreshPressKeepsItsFirstPointUntilThePenMovesTenAwayOrTimePasses)
{
    auto handler = make(kDigitizer, 2, 1);
    pen(*handler, kHIDPenTip, 100, 100);
    now += 0.05;
    pen(*handler, kHIDPenTip, 105, 95);
    now += 0.03;
    pen(*handler, kHIDPenTip, 111, 100);
    now += 0.01;
    // Again within ten of the press and only 0.09 seconds after it, yet it is sent as a drag.
    pen(*handler, kHIDPenTip, 105, 95); // snapping ended with the move away
    EXPECT_EQ(owner.take(), (Actions {"0 in 100,100", "0 down 100,100", "0 drag 111,100", "0 drag 105,95"}));

    pen(*handler, 0, 105, 95);
    now += 1;
    pen(*handler, kHIDPenTip, 200, 200);
    now += 0.09;
    pen(*handler, 0, 209, 191); // released within time and distance: where it was pressed
    now += 0.2;
    pen(*handler, kHIDPenTip, 300, 300);
    now += 0.2;
    pen(*handler, kHIDPenTip, 301, 301); // close, but no longer within the time
    EXPECT_EQ(
        owner.take(), (Actions {"0 up 105,95", "0 down 200,200", "0 up 200,200", "0 down 300,300", "0 drag 301,301"}));
}

// A button change and a move in one record give no separate move or drag, as the down already
// carries the new point. When the buttons trade places the new one goes down before the old one
// goes up, both at 70,70.
TEST_F(HIDEventHandlerTest, PressingAndMovingInOneBatchSendsOnlyTheDownAtTheNewPoint)
{
    auto handler = make(kDigitizer, 2, 1);
    pen(*handler, 0, 50, 50);
    pen(*handler, kHIDPenTip, 60, 60);
    pen(*handler, kHIDPenSide, 70, 70); // tip up and side down together, moved
    pen(*handler, kHIDPenSide, 80, 80);
    EXPECT_EQ(owner.take(),
        (Actions {"0 in 50,50", "0 move 50,50", "0 down 60,60", "0 rdown 70,70", "0 up 70,70", "0 rdrag 80,80"}));
}

// Proximity must not end with a button held, or the receiver would keep a press that no contact
// can release. The handler therefore adds the up itself, at the last known point.
TEST_F(HIDEventHandlerTest, LeavingRangeWithTheTipDownSendsLeftUpThenProximityOut)
{
    auto handler = make(kDigitizer, 2, 1);
    const recElement inRange = element(kDigitizer, 0x32), tip = element(kDigitizer, 0x42);
    const recElement x = axis(0x30, 0, 0x7FFF), y = axis(0x31, 0, 0x7FFF);
    value(*handler, inRange, 1);
    value(*handler, tip, 1);
    // The position comes after the tip in this batch, yet the down carries 400,300, because the
    // values are judged together at the end.
    value(*handler, x, 400);
    value(*handler, y, 300);
    end(*handler);
    value(*handler, inRange, 0); // the tip is still down
    end(*handler);
    end(*handler); // out of range and still: nothing more
    EXPECT_EQ(owner.take(), (Actions {"0 in 400,300", "0 down 400,300", "0 up 400,300", "0 out 400,300"}));
}

// The second record lists the fingers the other way round, and each still moves its own contact. A
// finger that is in range but no longer touching goes up and stays in proximity; status 0 also
// sends the out.
TEST_F(HIDEventHandlerTest, TouchFingersUpdateTheContactsOfTheirIdsNotOfTheirPlaces)
{
    auto handler = make(kDigitizer, 4, 12);
    const std::uint8_t both = kHIDFingerTouching | kHIDFingerInRange;
    auto touch = [&](std::initializer_list<testdescriptors::Finger> fingers, std::optional<std::uint8_t> valid = {}) {
        now += 1; // past click snapping
        handler->handleArrangedRecord(makeHID(kHIDReportIdTouch, touchRecord(fingers, 0, 1, valid)), &owner);
    };
    touch({{0, both, 10, 10}, {3, both, 30, 30}});
    touch({{3, both, 33, 33}, {0, both, 11, 11}});
    touch({{0, kHIDFingerInRange, 11, 11}, {3, 0, 33, 33}});
    EXPECT_EQ(owner.take(),
        (Actions {"0 in 10,10", "0 down 10,10", "3 in 30,30", "3 down 30,30", "3 drag 33,33", "0 drag 11,11",
            "0 up 11,11", "3 up 33,33", "3 out 33,33"}));

    // A valid count beyond the record's six fingers reads six; ids of 12 and more name no contact.
    touch({{0, both, 1, 1}, {1, both, 2, 2}, {2, both, 3, 3}, {3, both, 4, 4}, {4, both, 5, 5}, {12, both, 6, 6}}, 200);
    const Actions actions = owner.take();
    // Contact 0 never left proximity and gives only a down. Contacts 1 to 4 give an in and a down
    // each, which makes nine, and the finger with id 12 adds nothing.
    EXPECT_EQ(actions.size(), 9u);
    EXPECT_EQ(actions.back(), "4 down 5,5");
}

// Button usage n stands for bit n - 1, so button 3 is bit 2. While it is held the position still
// changes without an action: two steps of 5 show up later as one move to 10.
TEST_F(HIDEventHandlerTest, TheThirdButtonAndTheSwapSetting)
{
    auto handler = make(0x01, 0x02, 1);
    const recElement x = axis(0x30, -127, 127, true);
    value(*handler, element(0x09, 3), 1);
    end(*handler);
    value(*handler, x, 5);
    end(*handler);
    EXPECT_EQ(owner.take(), (Actions {"0 in 0,0"})) << "bit 2 held: neither move nor drag";

    mapping->swapped = true;
    value(*handler, element(0x09, 1), 0); // a button value asks the setting: the change clears bit 2
    end(*handler);
    value(*handler, x, 5);
    end(*handler);
    value(*handler, element(0x09, 2), 1); // swapped: button 2 is the left button
    end(*handler);
    owner.systemMouseMode = true;
    value(*handler, element(0x09, 1), 1); // and button 1 the right one, for the system's mouse
    end(*handler);
    // Usage 0 would be bit -1 and 33 would be bit 32, outside a 32-bit set of buttons. They must
    // be refused before any shift.
    for (std::int64_t usage : {0, 33, 40}) // no such buttons
        value(*handler, element(0x09, usage), 1);
    end(*handler);
    EXPECT_EQ(owner.take(), (Actions {"0 move 10,0", "0 down 10,0", "0 rdown 10,0"}));
    EXPECT_TRUE(handler->checkSwapLeftRightButton());
}

// Each contact gets its up before its out. The walk has to cover contacts beyond the declared
// count as well, since an arranged record can press them, and a second stop finds nothing left to
// release.
TEST_F(HIDEventHandlerTest, StopReleasesEveryHeldButtonAndEndsEveryProximity)
{
    auto handler = make(kDigitizer, 4, 2);
    const std::uint8_t both = kHIDFingerTouching | kHIDFingerInRange;
    handler->handleArrangedRecord(
        makeHID(kHIDReportIdTouch, touchRecord({{0, both, 7, 7}, {5, both, 9, 9}}, 0, 1)), &owner);
    owner.take();
    handler->stop(&owner);
    EXPECT_EQ(owner.take(), (Actions {"0 up 7,7", "0 out 7,7", "5 up 9,9", "5 out 9,9"}))
        << "contact 5 lies beyond the two contacts of the device, but was pressed";
    handler->stop(&owner);
    EXPECT_TRUE(owner.take().empty());
}

// Two huge relative steps must add up without overflow and end at the display edge, 32767. With
// two contacts the valid indexes are 0 and 1, so 2 and -1 are dropped and y stays 0.
TEST_F(HIDEventHandlerTest, OutsideValuesSaturateAndBadContactIndexesAreDropped)
{
    auto handler = make(0x01, 0x02, 2);
    const recElement x = axis(0x30, 0, 0, true);
    value(*handler, x, std::numeric_limits<std::int64_t>::max());
    value(*handler, x, std::numeric_limits<std::int32_t>::max());
    value(*handler, element(0x01, 0x31, 2), 500); // no contact 2
    value(*handler, element(0x01, 0x31, -1), 500);
    end(*handler);
    // Contact 1 received no value, yet it comes into proximity: this handler has no in-range
    // element to wait for.
    EXPECT_EQ(owner.take(), (Actions {"0 in 32767,0", "0 move 32767,0", "1 in 0,0"}));

    auto absolute = make(0x01, 0x02, 1);
    value(*absolute, axis(0x30, 0, 10), 1000000); // far beyond its own maximum
    end(*absolute);
    EXPECT_EQ(owner.take(), (Actions {"0 in 32767,0", "0 move 32767,0"}));
}

// Only complete records are queued: 20 bytes of report 16 hold two pen records, while 6 bytes of
// report 17 are too short for one. Report 19 belongs to none of the channels and is ignored.
TEST_F(HIDEventHandlerTest, VendorValuesGoToTheArrangerAsWholeRecords)
{
    CHIDArranger arranger; // not started: records stay queued
    auto handler = make(kDigitizer, 2, 1, &arranger);
    auto vendor = [&](std::int64_t reportId, Bytes data, std::size_t bytes) {
        recElement e = element(kHIDSeamlessUsagePage, 1);
        e.reportID = reportId;
        HidValue v;
        v.data = std::move(data);
        // Pads with zeros or cuts, so that the length of the value is exactly what the test asks
        // for.
        v.data.resize(bytes, 0);
        handler->handleEventElementCallback(v, e, &owner);
    };
    // Takes the channel as auto& because the pen and touch channels are different types. The count
    // is read under the channel's lock.
    auto queued = [&](auto& channel) {
        channel.Lock();
        const std::size_t count = channel.GetQueueDataCount();
        channel.Unlock();
        return count;
    };
    vendor(16, {}, 20);
    vendor(17, {}, 6);
    vendor(18, touchRecord({{1, kHIDFingerTouching, 100, 100}}, 1, 1), 77);
    vendor(19, {}, 100);
    EXPECT_EQ(queued(arranger.penArranger(0)), 2u);
    EXPECT_EQ(queued(arranger.penArranger(1)), 0u);
    EXPECT_EQ(queued(arranger.touchArranger()), 1u);
    // With an arranger present the handler passes the records on and sends no action itself.
    EXPECT_TRUE(owner.actions().empty());
}

// One thread sends element values and the other arranged records, both for contact 0. How they
// interleave differs from run to run, so the test compares only totals: each down needs its up,
// and each in its out.
TEST_F(HIDEventHandlerTest, StandardValuesAndArrangedRecordsOnTwoThreadsLeaveEveryPressReleased)
{
    auto handler = make(kDigitizer, 2, 1);
    const recElement inRange = element(kDigitizer, 0x32), tip = element(kDigitizer, 0x42);
    const recElement x = axis(0x30, 0, 0x7FFF), y = axis(0x31, 0, 0x7FFF);
    std::thread standard([&] {
        for (int i = 0; i < 2000; ++i) {
            handler->handleEventStart(&owner);
            value(*handler, inRange, 1);
            value(*handler, tip, i % 3 == 0);
            value(*handler, x, 1000 + i % 50 * 20);
            value(*handler, y, 2000);
            end(*handler);
        }
    });
    std::thread arranged([&] {
        for (int i = 0; i < 2000; ++i)
            pen(*handler, i % 4 == 0 ? kHIDPenTip | kHIDPenSide : 0, 5000 + i % 40 * 30, 6000);
    });
    standard.join();
    arranged.join();
    // Called after both threads have ended. It releases whatever the last batch left pressed,
    // without which the totals could differ by one.
    handler->stop(&owner);
    std::map<std::string, int> counts;
    for (const std::string& action : owner.take())
        ++counts[action.substr(0, action.rfind(' '))];
    // Without this check the comparisons below would also hold if nothing had been pressed at all.
    EXPECT_GT(counts["0 down"], 0);
    EXPECT_EQ(counts["0 down"], counts["0 up"]);
    EXPECT_EQ(counts["0 rdown"], counts["0 rup"]);
    EXPECT_EQ(counts["0 in"], counts["0 out"]);
}
