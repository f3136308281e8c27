/*
 * Sets up a pen controller whose surroundings are all simulated or recorded, for tests that plug
 * in units and read back what happened. The usual order is make(), addObserver, plug, then
 * waitForJournal, which processes main-thread events until the observer and the services have
 * noted enough lines. Both write to the same journal, so their relative order can be checked too.
 * The device switch and the injector keep records of their own. The display geometry and the
 * cursor switch are global, so SetUp sets them anew for each test.
 */
#pragma once

#include "04_Quillan/CursorController/KyrnoPenController.h"
#include "platform/input/HidBackend.h"
#include "platform/input/InputDeviceSwitch.h"
#include "platform/input/InputInjector.h"
#include "platform/input/SimulatedHidBackend.h"

#include "04_Quillan/CursorController/RecordingPenOwner.h"
#include "conversion/testkit/ApplicationEnvironment.h"
#include "platform/foundation/TestApplication.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// One journal for what the observers hear and what the controller asks of the application, on the main thread.
struct PenJournal {
    std::vector<std::string> lines;
    void note(std::string line) { lines.push_back(std::move(line)); }
    // True for more lines than asked for as well, so a test that needs an exact result still has
    // to compare the lines themselves.
    bool has(std::size_t count) const { return lines.size() >= count; }
};

inline std::string pointText(platform::Point p)
{
    // The casts cut off the fraction, so a scaled coordinate such as 960.03 is noted as 960.
    return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
}

// Notes every operation as "<operation> <unit key>[ <contact> <x>,<y>]".
class JournalObserver final : public KyrnoPenControllerObserving {
public:
    explicit JournalObserver(PenJournal& journal) : m_journal(journal) {}
    void penDeviceAppeared(const Device& d) override { m_journal.note("appeared " + d->serviceKey()); }
    void penDeviceDestroyed(const Device& d) override { m_journal.note("destroyed " + d->serviceKey()); }
    void penContactMove(const Device& d, std::uint32_t c, platform::Point p) override { note("move", d, c, p); }
    void penContactLeftDown(const Device& d, std::uint32_t c, platform::Point p) override { note("down", d, c, p); }
    void penContactLeftUp(const Device& d, std::uint32_t c, platform::Point p) override { note("up", d, c, p); }
    void penContactLeftDrag(const Device& d, std::uint32_t c, platform::Point p) override { note("drag", d, c, p); }
    void penContactRightDown(const Device& d, std::uint32_t c, platform::Point p) override { note("rdown", d, c, p); }
    void penContactRightUp(const Device& d, std::uint32_t c, platform::Point p) override { note("rup", d, c, p); }
    void penContactLocationInRange(const Device& d, std::uint32_t c, platform::Point p, bool inRange) override
    {
        note(inRange ? "in" : "out", d, c, p);
    }

private:
    void note(const char* what, const Device& d, std::uint32_t c, platform::Point p)
    {
        m_journal.note(std::string(what) + " " + d->serviceKey() + " " + std::to_string(c) + " " + pointText(p));
    }
    PenJournal& m_journal;
};

class JournalServices final : public KyrnoPenControllerServices {
public:
    explicit JournalServices(PenJournal& journal) : m_journal(journal) {}
    void closeQuickToolBarControl() override { m_journal.note("quick tool bars closed"); }
    void measureSingleEventAction(const std::string& action, int type) override
    {
        m_journal.note("usage " + std::to_string(type) + " \"" + action + "\"");
    }

private:
    PenJournal& m_journal;
};

// Records the units it was asked to switch; refuses the units named in `refused`.
class RecordingDeviceSwitch final : public platform::InputDeviceSwitch {
public:
    bool disableDevicesOfUnit(const std::string& unit) override
    {
        // The call is noted before the answer is worked out, so a refused unit shows up in the
        // record too.
        std::lock_guard lock(mutex);
        calls.push_back("disable " + unit);
        return unit != refused;
    }
    void enableDisabledDevices() override
    {
        std::lock_guard lock(mutex);
        calls.push_back("enable all");
    }
    std::vector<std::string> taken()
    {
        std::lock_guard lock(mutex);
        // Hands over the calls and leaves the list empty, so the next check sees only what came
        // after this one.
        return std::exchange(calls, {});
    }
    // Guards the calls and the reading of `refused`, since units can be switched from a thread
    // other than the test's.
    std::mutex mutex;
    std::vector<std::string> calls;
    std::string refused;
};

inline constexpr std::int64_t kTestVendor = 0xFFF0;

// A matching dictionary of the test units.
inline platform::Value unitMatching(std::int64_t product)
{
    return platform::Value::dictionary({{"VendorID", kTestVendor}, {"ProductID", product}});
}

// The USB interface and device above a simulated unit.
inline std::vector<platform::Value::Dictionary> usbAncestors(std::int64_t interfaceNumber = 0)
{
    // The nearest object comes first: the interface, then the device. Class 3 is the USB class of
    // HID, and the interface number tells apart two units with the same product id.
    return {{{"bInterfaceClass", 3}, {"bInterfaceNumber", interfaceNumber}},
        {{"idVendor", kTestVendor}, {"USB Product Name", std::string("Test unit")}}};
}

// A pen controller over simulated units, observed on the main thread of the test.
class PenControllerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureCoreApplication();
        publishMainDisplay(1920, 1080);
        setDontMoveCursor(false);
        units->makerVendorID = kTestVendor;
        units->penProductIDs = {1, 2, 3, 4, 5, 6};
        units->personalities = {{"A pen", unitMatching(1)}, {"B touch", unitMatching(2)}};
    }

    void TearDown() override
    {
        // The controller goes while the observer, journal and injector it refers to still exist.
        controller.reset();
        // A failed ASSERT leaves a test early, possibly with the switch still on; without this it
        // would stay on past the test.
        setDontMoveCursor(false);
    }

    KyrnoPenController& make()
    {
        KyrnoPenController::Environment environment;
        environment.backend = backend;
        environment.units = units;
        environment.lookUpDriver = false;
        environment.deviceSwitch = deviceSwitch;
        environment.services = std::make_shared<JournalServices>(journal);
        environment.injector = &injector;
        // Backend, units and device switch are shared with the fixture, so a later make() sees the
        // same plugged units and any change to the list. The reference returned is good until the
        // controller is replaced or reset.
        controller = std::make_unique<KyrnoPenController>(std::move(environment));
        return *controller;
    }

    // Plugs a unit in with the product id given.
    void plug(const std::string& key, const platform::Bytes& descriptor, std::int64_t product, std::int64_t number = 0)
    {
        backend->addDevice(key, descriptor, {{"VendorID", kTestVendor}, {"ProductID", product}}, usbAncestors(number));
    }

    // Lets the watch thread take every unit plugged in or out so far.
    void settleWatch()
    {
        // The empty job is finished only after the watch thread has got to it. A watch must be
        // running, so an observer has to be added first. On failure the ASSERT leaves just this
        // helper, not the calling test.
        ASSERT_TRUE(controller->performOnWatchThreadAndWait([] {}));
    }

    bool waitForJournal(std::size_t count)
    {
        // Events must be processed here, because the observers are called on this same thread;
        // merely sleeping would leave the journal unchanged.
        return testkit::processEventsUntil([&] { return journal.has(count); });
    }

    std::shared_ptr<KyrnoPenDevice> device(const std::string& key) const
    {
        for (const auto& listed : controller->penDevices()) {
            if (listed->serviceKey() == key)
                return listed;
        }
        // Null when no listed unit has the key, so callers check the result before using it.
        return nullptr;
    }

    std::shared_ptr<platform::SimulatedHidBackend> backend = std::make_shared<platform::SimulatedHidBackend>();
    std::shared_ptr<KyrnoPenUnitList> units = std::make_shared<KyrnoPenUnitList>();
    std::shared_ptr<RecordingDeviceSwitch> deviceSwitch = std::make_shared<RecordingDeviceSwitch>();
    platform::RecordingInputInjector injector;
    PenJournal journal;
    JournalObserver observer {journal};
    // Declared last so that it is destroyed first, before the members it holds plain pointers or
    // references to.
    std::unique_ptr<KyrnoPenController> controller;
};
