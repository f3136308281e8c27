/*
 * Feeds made-up pen and touch records to the two channel classes and to CHIDArranger, and compares
 * what comes out as short strings. The channel tests call Update and drain the queue on one
 * thread. The arranger tests mostly queue records before Start, so the workers find them in a
 * known order, and a Deliveries object gathers the results. Records of display 2 come out with
 * 0x8000 added to x, which puts both displays on one axis with the seam at 0x8000. Inputs are in
 * hex and expected x values in decimal: 0x0100 on display 2 reads 33024.
 */
#include "04_Quillan/CursorController/CHIDArranger.h"

#include "platform/input/TestDescriptors.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using testdescriptors::Finger;
using testdescriptors::penRecord;
using testdescriptors::touchRecord;

namespace {

// Both bits together read as status 3 in the expected strings, as in "0:3:4096"; the in-range bit
// alone reads 2.
constexpr std::uint8_t kTouching = kHIDFingerTouching | kHIDFingerInRange;

_PEN pen(std::uint8_t status, std::uint16_t x, std::uint16_t y, std::uint8_t display)
{
    return penFromHID(makeHID(kHIDReportIdFirstPen, penRecord(status, x, y, display, 2)));
}

// valid sets the finger count the record claims, whatever the list holds, so a test can claim 0 or
// 200 fingers.
_TOUCH touch(std::initializer_list<Finger> fingers, std::uint8_t display, std::optional<std::uint8_t> valid = {})
{
    return touchFromHID(makeHID(kHIDReportIdTouch, touchRecord(fingers, display, 2, valid)));
}

// A pen record as "status x" and a touch record as "id:status:x ..." per finger.
std::string describe(const _HID& hid)
{
    if (hid.reportId != kHIDReportIdTouch) {
        const _PEN p = penFromHID(hid);
        return std::to_string(p.status) + " " + std::to_string(p.x);
    }
    const _TOUCH t = touchFromHID(hid);
    std::string text;
    // Fingers are listed in record order, which need not be id order. The loop relies on
    // validCount staying within the record's six places.
    for (int i = 0; i < t.validCount; ++i)
        text += (i ? " " : "") + std::to_string(t.finger[i].id) + ":" + std::to_string(t.finger[i].status) + ":" +
            std::to_string(t.finger[i].x);
    return text;
}

// Collects what the arranger delivers, per report id, with the delivering threads.
class Deliveries {
public:
    CHIDArranger::Callback callback()
    {
        // Runs on the arranger's worker threads, hence the lock. The lambda keeps a plain pointer
        // to this object, which must therefore exist for as long as records can still arrive.
        return [this](_HID hid) {
            std::lock_guard lock(m_mutex);
            m_records[hid.reportId].push_back(describe(hid));
            m_threads[hid.reportId].insert(std::this_thread::get_id());
            m_changed.notify_all();
        };
    }

    bool waitFor(std::uint8_t reportId, std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        // The condition is tested before the first wait, so records that arrived earlier count
        // too. If too few come within ten seconds the answer is false, and the test fails instead
        // of hanging.
        return m_changed.wait_for(lock, 10s, [&] { return m_records[reportId].size() >= count; });
    }

    std::vector<std::string> of(std::uint8_t reportId)
    {
        std::lock_guard lock(m_mutex);
        return m_records[reportId];
    }

    std::set<std::thread::id> threadsOf(std::uint8_t reportId)
    {
        // A set keeps one entry per thread however many records it delivered, so two report ids
        // can be compared by the workers that served them.
        std::lock_guard lock(m_mutex);
        return m_threads[reportId];
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::uint8_t, std::vector<std::string>> m_records;
    std::map<std::uint8_t, std::set<std::thread::id>> m_threads;
};

std::vector<std::string> drainPen(CPenArranger& channel)
{
    std::vector<std::string> result;
    channel.Lock();
    _PEN p;
    // GetArrangedData answers 0 for each record it hands out and -1 once the queue is empty. The
    // channel stays locked for the whole drain.
    while (channel.GetArrangedData(&p) == 0)
        result.push_back(std::to_string(p.status) + " " + std::to_string(p.x) + " d" + std::to_string(p.display));
    EXPECT_EQ(channel.GetArrangedData(&p), -1);
    channel.Unlock();
    return result;
}

std::vector<std::string> drainTouch(CTouchArranger& channel)
{
    std::vector<std::string> result;
    channel.Lock();
    _TOUCH t;
    while (channel.GetArrangedData(&t) == 0)
        result.push_back(describe(hidFromTouch(t)));
    channel.Unlock();
    return result;
}

using Strings = std::vector<std::string>;

void update(CHIDArranger& arranger, std::uint8_t reportId, const testdescriptors::Bytes& record)
{
    const _HID hid = makeHID(reportId, record);
    arranger.UpdateHid(&hid);
}

} // namespace

// Presses are dropped at 0x7FFE on display 1 and at 1 on display 2, while one step further in,
// 0x7FFD and 2, they pass. The last one comes out as 0x8002, which is 32770. Each record leaves
// with display 0, because its x already tells the side.
TEST(CPenArrangerTest, MergesDisplayTwoAndDropsPressesAtTheEdge)
{
    CPenArranger channel;
    channel.Update(pen(0, 0x0100, 5, 2));
    channel.Update(pen(0, 0x0100, 5, 1));
    channel.Update(pen(kHIDPenTip, 0x7FFE, 5, 1));
    channel.Update(pen(kHIDPenTip, 0x7FFD, 5, 1));
    channel.Update(pen(kHIDPenSide, 1, 5, 2));
    channel.Update(pen(kHIDPenTip, 2, 5, 2));
    EXPECT_EQ(channel.LastDisplay(), 2);
    EXPECT_EQ(drainPen(channel), (Strings {"0 33024 d0", "0 256 d0", "1 32765 d0", "1 32770 d0"}));
    EXPECT_TRUE(channel.BoundaryCorrectedFlag()) << "the release on display 2 in its seam zone marked the seam";
    // Cleared by hand so that the next check can only be met by the release that follows.
    channel.SetBoundaryCorrectedFlag(false);
    channel.Update(pen(0, 0x7FFE, 5, 1)); // a release at the edge passes, and marks the seam
    EXPECT_TRUE(channel.BoundaryCorrectedFlag());
    EXPECT_EQ(drainPen(channel), (Strings {"0 32766 d0"}));
    EXPECT_EQ(channel.LastDisplay(), 1);
}

// A release at 0x7000 or beyond on display 1 waits, since the pen may just be crossing to the
// other display. If a press follows, the waiting release is dropped and the receiver sees one
// unbroken stroke; if nothing follows, it is delivered late.
TEST(CHIDArrangerTest, AReleaseInTheSeamBandIsHeldAndAPressThatFollowsDropsIt)
{
    CHIDArranger arranger;
    Deliveries deliveries;
    arranger.SetCallback(deliveries.callback());
    // Queued before the workers start, so the first pen's worker meets them in one drain.
    update(arranger, 16, penRecord(kHIDPenTip, 0x6F00, 5, 1));
    update(arranger, 16, penRecord(0, 0x7000, 5, 1)); // release in the band: held
    update(arranger, 16, penRecord(kHIDPenTip, 0x0010, 5, 2)); // the pen goes on across the seam
    update(arranger, 16, penRecord(0, 0x6FFF, 5, 1)); // release before the band: at once
    update(arranger, 17, penRecord(kHIDPenTip, 0x7100, 5, 1));
    update(arranger, 17, penRecord(0, 0x7100, 5, 1)); // held, and nothing follows within 100 ms
    arranger.Start();
    ASSERT_TRUE(deliveries.waitFor(16, 3));
    ASSERT_TRUE(deliveries.waitFor(17, 2));
    // Stops the workers before the lists are compared, so a stray extra record could not slip in
    // between the checks.
    arranger.Abort();
    // 0x0010 on display 2 becomes 0x8010, 32784. The held release would have read 28672 and is
    // missing, while 0x6FFF, one below the band, comes through as 28671.
    EXPECT_EQ(deliveries.of(16), (Strings {"1 28416", "1 32784", "0 28671"}));
    EXPECT_EQ(deliveries.of(17), (Strings {"1 28928", "0 28928"})) << "the held release comes after the hold time";
    EXPECT_NE(deliveries.threadsOf(16), deliveries.threadsOf(17));

    // A release held and a release after it: the held one goes first.
    CHIDArranger second;
    Deliveries again;
    second.SetCallback(again.callback());
    update(second, 16, penRecord(kHIDPenTip, 0x6F00, 5, 1));
    update(second, 16, penRecord(0, 0x7000, 5, 1));
    update(second, 16, penRecord(0, 0x7200, 5, 1));
    second.Start();
    ASSERT_TRUE(again.waitFor(16, 3));
    // Both releases lie in the band, 0x7000 as 28672 and 0x7200 as 29184. A second release sends
    // the first one out instead of replacing it, so neither is lost.
    EXPECT_EQ(again.of(16), (Strings {"1 28416", "0 28672", "0 29184"}));
}

// Each update queues all tracked fingers, not just those in the incoming record. Fingers are known
// by display and device id together, and get an output id of their own.
TEST(CTouchArrangerTest, FingersGetTheLowestFreeIdAndKeepIt)
{
    CTouchArranger channel;
    channel.Update(touch({{7, kTouching, 0x1000, 100}}, 1));
    channel.Update(touch({{3, kTouching, 0x2000, 100}}, 2));
    channel.Update(touch({{7, kHIDFingerInRange, 0x1001, 100}}, 1)); // lifts: reported, then forgotten
    channel.Update(touch({{9, kTouching, 0x3000, 100}}, 1));
    // Finger 7 lifts and frees id 0, which finger 9 then takes. Finger 9 still stands behind the
    // older finger, so the last record reads "1:... 0:...": the places follow the order of
    // arrival, not the ids.
    EXPECT_EQ(
        drainTouch(channel), (Strings {"0:3:4096", "0:3:4096 1:3:40960", "0:2:4097 1:3:40960", "1:3:40960 0:3:12288"}));
    EXPECT_EQ(channel.TrackedFingerCount(), 2u);

    // A valid count of 0 forgets every finger.
    channel.Update(touch({}, 1, 0));
    channel.Update(touch({{4, kTouching, 0x1000, 100}}, 1));
    // One record comes out, not two: the empty update queues nothing, and numbering starts at 0
    // again.
    EXPECT_EQ(drainTouch(channel), (Strings {"0:3:4096"}));
}

TEST(CTouchArrangerTest, SixFingersAtMostAndAValidCountOf200ReadsSix)
{
    CTouchArranger channel;
    channel.Update(touch({{10, kTouching, 1, 1}, {11, kTouching, 2, 1}, {12, kTouching, 3, 1}, {13, kTouching, 4, 1},
                             {14, kTouching, 5, 1}, {15, kTouching, 6, 1}},
        1, 200));
    EXPECT_EQ(channel.TrackedFingerCount(), 6u);
    channel.Update(touch({{16, kTouching, 7, 1}}, 1)); // a seventh finger
    // GetQueueDataCount and FindFinger are called with the channel locked, as the drains do.
    channel.Lock();
    EXPECT_EQ(channel.GetQueueDataCount(), 1u) << "the seventh finger changed nothing";
    EXPECT_FALSE(channel.FindFinger({1, 16}));
    ASSERT_TRUE(channel.FindFinger({1, 15}));
    // Six fingers took ids 0 to 5 in order, so the sixth, device id 15, holds 5.
    EXPECT_EQ(channel.FindFinger({1, 15})->id, 5);
    channel.Unlock();
}

// With one finger tracked, a press on the other display may be the same fingertip seen by both
// units. At y 5000, a press at 6599 is taken for that contact and dropped, while 6600 counts as a
// second finger.
TEST(CTouchArrangerTest, APressedFingerAcrossTheSeamNearTheTrackedOneIsTheSameContact)
{
    CTouchArranger channel;
    channel.Update(touch({{1, kTouching, 0x7000, 5000}}, 1));
    channel.Update(touch({{2, kTouching, 0x0100, 5000 + 1599}}, 2)); // within 1600 in y: dropped
    channel.Update(touch({{2, kTouching, 0x0100, 5000 + 1600}}, 2)); // far enough: a new finger
    channel.Update(touch({{8, kTouching, 0x7FFE, 100}}, 1)); // two tracked: the seam test accepts all
    EXPECT_EQ(drainTouch(channel), (Strings {"0:3:28672", "0:3:28672 1:3:33024", "0:3:28672 1:3:33024 2:3:32766"}));

    CTouchArranger edge;
    edge.Update(touch({{1, kTouching, 0x5000, 100}}, 1));
    // Its x of 1 is an edge position, though the tracked finger at 0x5000 is well away from the
    // seam.
    edge.Update(touch({{2, kTouching, 1, 100}}, 2)); // pressed at the edge with one finger tracked: dropped
    EXPECT_EQ(drainTouch(edge), (Strings {"0:3:20480"}));
}

TEST(CHIDArrangerTest, AFingerThatCrossesTheSeamCarriesOnWithoutARelease)
{
    CHIDArranger arranger;
    Deliveries deliveries;
    arranger.SetCallback(deliveries.callback());
    update(arranger, 18, touchRecord({{1, kTouching, 0x6000, 500}}, 1, 2));
    update(arranger, 18, touchRecord({{1, 0, 0x7000, 500}}, 1, 2)); // lifts at the seam: held
    // No worker runs yet, so the flag was set by the update itself.
    EXPECT_TRUE(arranger.touchArranger().BoundaryCorrectedFlag());
    update(arranger, 18, touchRecord({{9, kTouching, 0x0100, 3000}}, 2, 2)); // y far off, yet the same contact
    update(arranger, 18, touchRecord({{9, 0, 0x2000, 3000}}, 2, 2)); // lifts beyond the band: delivered at once
    arranger.Start();
    ASSERT_TRUE(deliveries.waitFor(18, 3));
    EXPECT_FALSE(arranger.touchArranger().BoundaryCorrectedFlag()) << "the worker cleared it with the hold";
    arranger.Abort();
    // The release at 0x7000 never appears and finger 9 carries on under id 0. The receiver sees
    // one contact go from 24576 to 33024 and lift at 0xA000, which is 40960.
    EXPECT_EQ(deliveries.of(18), (Strings {"0:3:24576", "0:3:33024", "0:0:40960"}));

    CHIDArranger lifted;
    Deliveries released;
    lifted.SetCallback(released.callback());
    update(lifted, 18, touchRecord({{1, kTouching, 0x6000, 500}}, 1, 2));
    update(lifted, 18, touchRecord({{1, 0, 0x7000, 500}}, 1, 2)); // held, and no finger comes
    lifted.Start();
    ASSERT_TRUE(released.waitFor(18, 2));
    EXPECT_EQ(released.of(18), (Strings {"0:3:24576", "0:0:28672"}));
}

// Abort empties the queues and forgets the tracked fingers, and updates are ignored until the next
// Start. Only the records at 0x3000, read as 12288, may come out.
TEST(CHIDArrangerTest, RecordsBetweenAbortAndStartAreDroppedAndTheWorkersJoin)
{
    CHIDArranger arranger;
    Deliveries deliveries;
    arranger.SetCallback(deliveries.callback());
    update(arranger, 16, penRecord(kHIDPenTip, 0x1000, 5, 1)); // queued, never delivered
    update(arranger, 18, touchRecord({{1, kTouching, 0x1000, 5}}, 1, 1));
    arranger.Abort();
    EXPECT_TRUE(arranger.IsAborted());
    update(arranger, 16, penRecord(kHIDPenTip, 0x2000, 5, 1));
    update(arranger, 17, penRecord(kHIDPenTip, 0x2000, 5, 1));
    update(arranger, 18, touchRecord({{2, kTouching, 0x2000, 5}}, 1, 1));
    arranger.Start();
    arranger.Start(); // a second start adds no workers
    update(arranger, 16, penRecord(kHIDPenTip, 0x3000, 5, 1));
    update(arranger, 18, touchRecord({{3, kTouching, 0x3000, 5}}, 1, 1));
    ASSERT_TRUE(deliveries.waitFor(16, 1));
    ASSERT_TRUE(deliveries.waitFor(18, 1));
    arranger.Abort(); // joins: nothing arrives after it returns
    // Sent after the workers are joined; the comparison below shows that it left no trace.
    update(arranger, 16, penRecord(kHIDPenTip, 0x4000, 5, 1));
    EXPECT_EQ(deliveries.of(16), (Strings {"1 12288"}));
    EXPECT_EQ(deliveries.of(18), (Strings {"0:3:12288"})) << "the first finger's id was freed by the abort";
    EXPECT_TRUE(deliveries.of(17).empty());
}
