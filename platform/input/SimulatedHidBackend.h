#pragma once

#include "platform/input/HidBackend.h"

#include <chrono>
#include <condition_variable>
#include <map>

namespace platform {

class ThreadContext;

// Scripted HID devices for tests: devices are added and removed by the test, recorded input reports are played
// through the same descriptor parser and report splitter as real ones, and reports sent to a device are
// recorded in order. Safe to use from any thread.
class SimulatedHidBackend final : public HidBackend {
public:
    struct SentReport {
        std::string key;
        HidReportType type;
        std::uint8_t reportId;
        Bytes bytes; // without the report id
        std::chrono::steady_clock::time_point time;
    };

    SimulatedHidBackend();
    ~SimulatedHidBackend() override;

    // Adds a device with its report descriptor and the properties of the interface and of the objects above it
    // (see HidService); watchers hear of it. Answers the service as listed.
    HidService addDevice(std::string key, const Bytes& reportDescriptor, Value::Dictionary properties = {},
        std::vector<Value::Dictionary> ancestors = {});
    void removeDevice(const std::string& key);
    // Makes opening the device's interfaces fail with `status` (0 lets them open again).
    void setOpenFailure(const std::string& key, int status);

    // Plays one input report (id byte first when the descriptor uses ids) on every interface of the device that
    // reads reports; each reads it on its own reading thread. Answers how many interfaces took it.
    int play(const std::string& key, const Bytes& report);

    std::vector<SentReport> sentReports() const;
    // Waits until at least `count` reports were sent in all; false at the time-out.
    bool waitForSentReports(std::size_t count, std::chrono::milliseconds timeout) const;

    std::vector<HidService> services() override;
    std::unique_ptr<HidWatch> watch(
        std::function<void(const HidService&)> added, std::function<void(const std::string& key)> removed) override;
    std::unique_ptr<HidDeviceInterface> createInterface(const HidService& service, int* status = nullptr) override;

    class Interface;
    class Watch;

private:
    friend class Interface;
    friend class Watch;
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace platform
