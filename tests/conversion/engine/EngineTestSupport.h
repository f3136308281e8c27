#pragma once

// Helpers of the engine tests: a private folder, a tools object installed for one test, and a receiver
// that collects the conversion results delivered to the tools object's callback.

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem.hpp>

#include "conversion/engine/COXMTools.h"
#include "conversion/framework/FrameworkTestSupport.h"
#include "conversion/framework/OXMLog.h"

namespace enginetest {

namespace fs = boost::filesystem;

using frameworktest::readFile;
using frameworktest::TemporaryFolder;
using frameworktest::writeFile;

// One delivered result.
struct Delivery {
    std::int32_t code = -1;
    std::thread::id thread;
    std::chrono::steady_clock::time_point at;
};

// Receives results as the user reference of an installed tools object.
class ResultCollector {
public:
    static void callback(std::int32_t code, OXMCallbackParams, void* userRef)
    {
        static_cast<ResultCollector*>(userRef)->add(code);
    }

    void add(std::int32_t code)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_deliveries.push_back({code, std::this_thread::get_id(), std::chrono::steady_clock::now()});
        m_changed.notify_all();
    }

    // Waits until `count` results have arrived (or a generous time has passed) and answers them.
    std::vector<Delivery> waitFor(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, timeout, [&] { return m_deliveries.size() >= count; });
        return m_deliveries;
    }

    std::vector<Delivery> deliveries()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_deliveries;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Delivery> m_deliveries;
};

// Installs a tools object with a working folder and the collector as receiver for one test.
inline std::shared_ptr<COXMTools> installTools(const fs::path& working, ResultCollector* collector,
                                               std::shared_ptr<COXMTools> tools = std::make_shared<COXMTools>())
{
    OXMSetLoggingEnabled(false);
    tools->setWorkingPath(working);
    if (collector != nullptr) {
        tools->setCallback(&ResultCollector::callback);
        tools->setUserRef(collector);
    }
    COXMTools::initTool(tools);
    return tools;
}

} // namespace enginetest
