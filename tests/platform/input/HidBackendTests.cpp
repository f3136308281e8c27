/*
 * Checks the path of a HID report from a simulated device to its reader, and the services and
 * identifiers that describe devices. A test adds a device, opens an interface, allocates and
 * starts its queue, and creates the event source on the reader thread; play() then hands reports
 * to that thread. Because reading happens there, tests call settle() before they look at results.
 * The last tests leave the simulation and cover the Linux helpers and the real backend.
 */
#include "platform/foundation/RunLoopThread.h"
#include "platform/input/HidBackend.h"
#include "platform/input/LinuxHidProperties.h"
#include "platform/input/SimulatedHidBackend.h"

#include "platform/foundation/TestApplication.h"
#include "platform/input/TestDescriptors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace testdescriptors;
using platform::HidElementQueue;
using platform::HidReportType;
using platform::HidService;
using platform::HidValue;
using platform::kHidSuccess;
using platform::kHidUnderrun;
using platform::RunLoopThread;
using platform::SimulatedHidBackend;
using platform::Value;

namespace {

class HidBackendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureCoreApplication();
        reader.start();
    }

    // Lets every report posted to the reading thread so far be read.
    void settle()
    {
        // Jobs on the reader thread run in the order posted, so once this empty one has finished,
        // the reports posted before it have been handled. It also orders memory: what the
        // callbacks wrote is visible to the test afterwards.
        reader.postAndWait([] {});
    }

    std::vector<HidValue> drain(HidElementQueue& queue)
    {
        std::vector<HidValue> values;
        HidValue value;
        while (queue.getNextEvent(value) == kHidSuccess)
            values.push_back(value);
        // The loop ends on any status but success, so the extra call makes sure it stopped because
        // the queue was empty and not because of another error.
        EXPECT_EQ(queue.getNextEvent(value), kHidUnderrun);
        return values;
    }

    SimulatedHidBackend backend;
    // Declared after the backend, so the thread object is destroyed first and the backend is still
    // there while it goes.
    RunLoopThread reader {"hid reader"};
};

} // namespace

TEST_F(HidBackendTest, AReportGoesIntoTheQueueWholeOrNotAtAll)
{
    const HidService service = backend.addDevice("pen", penDigitizer());
    auto interface = backend.createInterface(service);
    ASSERT_TRUE(interface);
    ASSERT_EQ(interface->open(), kHidSuccess);
    auto queue = interface->allocQueue();
    ASSERT_TRUE(queue);
    EXPECT_FALSE(interface->allocQueue()) << "one queue per interface";
    // The depth of 2 is smaller than the five values of one pen report, which makes the rule
    // visible: a report is taken or refused as a whole, never cut at the depth.
    ASSERT_EQ(queue->create(2), kHidSuccess);
    // Cookies count the pen descriptor's elements from 1. Its two collections take 1 and 2, the
    // three switches 3 to 5, x is 6 and y is 7; the two vendor fields that follow are 8 and 9.
    for (std::uint32_t cookie : {3u, 4u, 5u, 6u, 7u})
        queue->addElement(cookie);
    ASSERT_EQ(queue->start(), kHidSuccess);
    int status = -2;
    // The source binds to the event loop of the thread that calls this, so the call has to be made
    // on the reader thread.
    reader.postAndWait([&] { status = queue->createAsyncEventSource(); });
    ASSERT_EQ(status, kHidSuccess);

    EXPECT_EQ(backend.play("pen", penReport(true, false, true, 100, 200)), 1);
    // This still counts one reader, because the report is delivered to the interface; the queue
    // refuses it later, when the first report's values are still waiting.
    EXPECT_EQ(backend.play("pen", penReport(false, false, true, 300, 400)), 1);
    settle();
    const auto values = drain(*queue);
    ASSERT_EQ(values.size(), 5u) << "five values past a depth of two, and nothing of the second report";
    EXPECT_EQ(values[3].value, 100);
    EXPECT_EQ(queue->droppedReports(), 1u);

    // Values of elements not in the queue stay out; a report with none of them leaves no trace.
    queue->removeElement(4);
    backend.play("pen", penReport(false, true, true, 7, 8));
    // Report 16 holds only element 8, which was not added. The four values of the report before it
    // already exceed the depth here, yet the dropped count stays at 1: a report with nothing for
    // the queue is not a loss.
    backend.play("pen", vendorReport(16, {penRecord(1, 1, 1, 1, 1)}, kPenFieldBytes));
    settle();
    std::vector<std::uint32_t> cookies;
    for (const HidValue& value : drain(*queue))
        cookies.push_back(value.cookie);
    EXPECT_EQ(cookies, (std::vector<std::uint32_t> {3, 5, 6, 7}));
    EXPECT_EQ(queue->droppedReports(), 1u);
}

TEST_F(HidBackendTest, TheCalloutRunsOnTheReadingThreadAfterEachReportAndNotAfterTheSourceGoes)
{
    const HidService service = backend.addDevice("pen", penDigitizer());
    auto interface = backend.createInterface(service);
    interface->open();
    auto queue = interface->allocQueue();
    queue->create(50);
    queue->addElement(9);
    queue->start();
    std::vector<std::size_t> bytesPerCall;
    bool onReader = true;
    // Runs on the reader thread and empties the queue. It writes to locals of the test without a
    // lock, which works because the test reads them only after settle().
    queue->setEventCallout([&] {
        onReader = onReader && reader.isCurrentThread();
        HidValue value;
        while (queue->getNextEvent(value) == kHidSuccess)
            bytesPerCall.push_back(value.data.size());
    });
    EXPECT_EQ(backend.play("pen", vendorReport(17, {}, kPenFieldBytes)), 0) << "no source yet: nobody reads";
    reader.postAndWait([&] { queue->createAsyncEventSource(); });
    // Only these two reports show up in the result. The one played before the source existed was
    // not kept for later.
    backend.play("pen", vendorReport(17, {}, kPenFieldBytes));
    backend.play("pen", vendorReport(17, {}, kPenFieldBytes));
    settle();
    EXPECT_EQ(bytesPerCall, (std::vector<std::size_t> {kPenFieldBytes, kPenFieldBytes}));
    EXPECT_TRUE(onReader);

    queue->removeEventSource();
    EXPECT_EQ(backend.play("pen", vendorReport(17, {}, kPenFieldBytes)), 0);
    // A callout still under way would have finished by the end of this wait, so the unchanged
    // count really means that none was made.
    settle();
    EXPECT_EQ(bytesPerCall.size(), 2u);

    std::thread plain([&] { EXPECT_NE(queue->createAsyncEventSource(), kHidSuccess) << "no event loop there"; });
    plain.join();
}

TEST_F(HidBackendTest, SentReportsAreRecordedWithTheirIdAndOpeningCanFail)
{
    const HidService service = backend.addDevice("projector", penDigitizer());
    auto interface = backend.createInterface(service);
    const Bytes keepAlive {':', 'K', '2', '\r'};
    // The refused report must not be recorded either; the single entry in sentReports() further
    // down confirms it.
    EXPECT_EQ(interface->setReport(HidReportType::Feature, 5, keepAlive), EBADF) << "not open";
    ASSERT_EQ(interface->open(), kHidSuccess);
    EXPECT_EQ(interface->setReport(HidReportType::Feature, 5, keepAlive), kHidSuccess);
    ASSERT_TRUE(backend.waitForSentReports(1, 1s));
    const auto sent = backend.sentReports();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].key, "projector");
    EXPECT_EQ(sent[0].type, HidReportType::Feature);
    // The id is kept apart from the payload: the recorded bytes are the four passed in, without a
    // leading 5.
    EXPECT_EQ(sent[0].reportId, 5);
    EXPECT_EQ(sent[0].bytes, keepAlive);

    backend.setOpenFailure("projector", EACCES);
    // The failure shows in open(), not in createInterface(), which still returns an object to call
    // it on.
    EXPECT_EQ(backend.createInterface(service)->open(), EACCES);
    backend.removeDevice("projector");
    int status = 0;
    // The service value outlives the device. Creating an interface from it after removal gives
    // null and puts the reason in status.
    EXPECT_FALSE(backend.createInterface(service, &status));
    EXPECT_EQ(status, ENODEV);
}

TEST_F(HidBackendTest, WatchersHearOfDevicesOnTheirOwnThread)
{
    std::vector<std::string> events;
    std::unique_ptr<platform::HidWatch> watch;
    // Callbacks arrive on the thread that created the watch, although the devices below are added
    // and removed from the test thread.
    reader.postAndWait([&] {
        watch = backend.watch(
            [&](const HidService& service) {
                events.push_back((reader.isCurrentThread() ? "added " : "elsewhere ") + service.key);
            },
            [&](const std::string& key) {
                events.push_back((reader.isCurrentThread() ? "removed " : "elsewhere ") + key);
            });
    });
    backend.addDevice("touch", touchScreen(2, 10));
    backend.removeDevice("touch");
    // Removing an unknown key raises no event, so the list below has just two entries.
    backend.removeDevice("never added");
    settle();
    EXPECT_EQ(events, (std::vector<std::string> {"added touch", "removed touch"}));
    EXPECT_TRUE(backend.services().empty());
    // The callbacks refer to locals of this test, so the watch is ended before they go, on the
    // thread it was created on.
    reader.postAndWait([&] { watch.reset(); });
}

TEST_F(HidBackendTest, ServicesCarryTheParsedDescriptorUnlessItIsRefused)
{
    const HidService pen = backend.addDevice("pen", penDigitizer(), {{"VendorID", 0x1234}, {"PrimaryUsage", 9}});
    EXPECT_TRUE(pen.descriptor);
    EXPECT_EQ(pen.properties.at("PrimaryUsagePage").integerValue(), 0x0D);
    // The descriptor itself says 2. Properties given by the caller win, and the parsed ones fill
    // in what is absent, such as the usage page above.
    EXPECT_EQ(pen.properties.at("PrimaryUsage").integerValue(), 9) << "given properties are kept";
    EXPECT_EQ(pen.properties.at("VendorID").integerValue(), 0x1234);
    EXPECT_EQ(pen.properties.at("Elements").size(), 1u);
    EXPECT_EQ(*pen.properties.at("ReportDescriptor").asData(), penDigitizer());

    const Bytes broken {0x05, 0x0D, 0x09, 0x02, 0xA1, 0x01}; // collection never closed
    // A refused descriptor does not hide the device: the service still carries the raw bytes, but
    // neither a parsed descriptor nor Elements.
    const HidService refused = backend.addDevice("broken", broken);
    EXPECT_FALSE(refused.descriptor);
    EXPECT_FALSE(refused.properties.contains("Elements"));
    EXPECT_EQ(*refused.properties.at("ReportDescriptor").asData(), broken);
}

TEST(LinuxHidPropertiesTest, LocationIdsAndHidIdentities)
{
    // The bus fills the top byte and each port of the path one hex digit below it, from the left,
    // so bus 1 with "1.2.3" gives 0x01123000. Six digits fit, so a seventh port is left out. Bus
    // 0x1FF keeps its low byte 0xFF, and port 17 shows as 1, its low four bits.
    struct Location {
        unsigned bus;
        const char* path;
        std::uint32_t expected;
    } locations[] = {
        {1, "1", 0x01100000},
        {1, "1.2.3", 0x01123000},
        {3, "4.1", 0x03410000},
        {2, "1.2.3.4.5.6.7", 0x02123456},
        {0x1FF, "17", 0xFF100000},
        {1, "", 0x01000000},
    };
    for (const Location& l : locations)
        EXPECT_EQ(platform::usbLocationID(l.bus, l.path), l.expected) << l.bus << " " << l.path;

    const auto identity = platform::parseHidIdentity("0003:0000046D:0000C52B");
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->bus, 3u);
    EXPECT_EQ(identity->vendor, 0x046Du);
    EXPECT_EQ(identity->product, 0xC52Bu);
    // Exactly three hexadecimal fields are accepted: too few, too many, a field that is not hex
    // and an empty bus are each refused.
    for (const char* bad : {"", "0003:046D", "0003:046D:C52B:1", "0003:zz:C52B", ":046D:C52B"})
        EXPECT_FALSE(platform::parseHidIdentity(bad)) << bad;
}

TEST(LinuxHidBackendTest, ListsOnlyHidrawNodesAndOpensNothingWithoutOne)
{
    auto backend = platform::makeLinuxHidBackend();
    // Runs against the machine's real devices. With none present the loop has nothing to check and
    // the test rests on the failed open below.
    for (const HidService& service : backend->services()) {
        EXPECT_NE(service.key.find("hidraw"), std::string::npos) << service.key;
        EXPECT_TRUE(service.properties.contains("DeviceNode"));
    }
    int status = 0;
    EXPECT_FALSE(backend->createInterface(HidService {"/sys/nothing", {}, {}, nullptr}, &status));
    EXPECT_EQ(status, ENODEV);
}
