#pragma once

// The process-wide tools object of one test: a COXMTools (the base draws nothing, so it doubles as the fake
// of the platform tools) or one the test hands in, with a working folder and a receiver of the engine's
// result codes. Installed for the object's lifetime; the tools object installed before comes back afterwards.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "conversion/engine/COXMTools.h"

namespace testkit {

// Collects the result codes that the engine delivers on threads of its own, with the thread and the time
// of each delivery.
class ResultReceiver {
public:
    struct Delivery {
        std::int32_t code = -1;
        std::thread::id thread;
        std::chrono::steady_clock::time_point at;
    };

    static void callback(std::int32_t code, OXMCallbackParams params, void* userRef);

    // The next result not taken yet, waiting for it up to the timeout; nothing when none came.
    std::optional<std::int32_t> next(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Every result code delivered so far.
    std::vector<std::int32_t> all();
    // Waits until `count` results have arrived or the timeout has passed; answers every delivery so far.
    std::vector<Delivery> waitFor(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Every delivery so far, without waiting.
    std::vector<Delivery> deliveries();
    // Every delivery once all results requested so far with at most `delay` have been dealt with, delivered
    // or dropped: results are delivered one at a time in the order they fall due, so a marker result
    // requested now with that delay for the installed receiver (which must be this one) arrives after
    // them. The marker itself is not kept.
    std::vector<Delivery> settle(std::chrono::milliseconds delay = std::chrono::milliseconds(0));

private:
    static constexpr std::int32_t kMarker = -1000;
    void add(std::int32_t code);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Delivery> m_deliveries;
    std::size_t m_taken = 0;
};

// Installs the tools object as the process-wide one with the working folder and, when given, the receiver
// of its results; answers it. Nothing is undone afterwards: ScopedTools does that for a test's lifetime.
std::shared_ptr<COXMTools> installTools(const boost::filesystem::path& workingPath, ResultReceiver* receiver,
    std::shared_ptr<COXMTools> tools = std::make_shared<COXMTools>());

// Holds back the delivery of results for its lifetime (or until open()): the one result thread waits inside a
// callback of the gate's own, so results requested meanwhile are delivered only after the gate opens, whatever
// happens before. The tools object installed before the gate is installed again once the thread waits.
class DeliveryGate {
public:
    DeliveryGate();
    ~DeliveryGate();
    DeliveryGate(const DeliveryGate&) = delete;
    DeliveryGate& operator=(const DeliveryGate&) = delete;

    void open();

private:
    static void callback(std::int32_t code, OXMCallbackParams params, void* userRef);

    std::promise<void> m_waiting;
    std::promise<void> m_opened;
    std::shared_future<void> m_openedFuture = m_opened.get_future().share();
    bool m_open = false;
};

class ScopedTools {
public:
    explicit ScopedTools(
        const boost::filesystem::path& workingPath, std::shared_ptr<COXMTools> tools = std::make_shared<COXMTools>());
    ~ScopedTools();
    ScopedTools(const ScopedTools&) = delete;
    ScopedTools& operator=(const ScopedTools&) = delete;

    COXMTools& tools() { return *m_tools; }
    ResultReceiver& results() { return m_results; }

private:
    ResultReceiver m_results;
    std::shared_ptr<COXMTools> m_tools;
    std::shared_ptr<COXMTools> m_previous;
};

} // namespace testkit
