#pragma once

// The usage-report sender: turns a list of event types into one JSON request and posts it on its
// own serial queue "ResearchUsageSituation Queue", only while the user consents. The consent and
// the records are copied at the call; the transfer, and the completion handler, always run on the
// sender's queue, so no caller ever waits on the network.
//
// The endpoints (address, "api_secret", "measurement_id") are build options that environment
// variables of the same names override at start; sending is off while the chosen endpoint lacks a
// value. None of them is ever logged.

#include "04_Quillan/Utility/ZAMGAUsageDataManager.h"

#include "platform/foundation/SerialQueue.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class ZAMPreferenceManager;
namespace platform {
class HttpsClient;
}

struct ZAMGAEndpoint {
    std::string url; // scheme, host and port; the path "/mp/collect" is added
    std::string apiSecret;
    std::string measurementId;
    bool isComplete() const { return !url.empty() && !apiSecret.empty() && !measurementId.empty(); }
};

struct ZAMGAEndpoints {
    ZAMGAEndpoint production;
    ZAMGAEndpoint test;
    // QUILLAN_GA_URL, QUILLAN_GA_API_SECRET, QUILLAN_GA_MEASUREMENT_ID and their _TEST twins: the
    // build's values, each replaced by an environment variable of the same name when that is set.
    static ZAMGAEndpoints fromBuildAndEnvironment();
};

class ZAMGALogSender {
public:
    using Handler = std::function<void()>;
    // The whole request ends within this time, before the termination road stops waiting for it.
    static constexpr std::chrono::seconds kTotalTimeout {4};
    static constexpr std::chrono::seconds kConnectTimeout {3};

    static ZAMGALogSender& sharedSender();

    // `isTestsServerSelected` is asked once, at the first send, on the sender's queue.
    ZAMGALogSender(ZAMPreferenceManager& preferences, ZAMGAUsageDataManager& records,
        std::function<bool()> isTestsServerSelected, ZAMGAEndpoints endpoints, platform::HttpsClient& client);
    ~ZAMGALogSender();
    ZAMGALogSender(const ZAMGALogSender&) = delete;
    ZAMGALogSender& operator=(const ZAMGALogSender&) = delete;

    void requestGALogSendProcessAsync(const std::vector<int>& eventTypes);
    void requestGALogSendProcessAsync(const std::vector<int>& eventTypes, Handler handler);
    // Takes the consent and the records of the types now and sends them on the sender's queue; the
    // handler runs once there, after the answer, a failure or the time-out, or at once (still on
    // the queue) when nothing is to be sent.
    void requestGALogSendProcess(const std::vector<int>& eventTypes, Handler handler);

    // The settings model's identifier, made (and saved) once when there is none.
    std::string getClientID();
    // The full address of the chosen endpoint; none while it lacks a value or is not https (plain
    // http only to the loopback host).
    std::optional<std::string> getGAServerURLWithString();

    // The compact request body of the events.
    static std::string bodyJSON(const std::string& clientID, const std::vector<ZAMGAUsageRecord>& events);

private:
    void sendOnQueue(std::vector<ZAMGAUsageRecord> events);
    void sendGALogByHTTPRequest(const std::string& url, const std::string& body);
    void callCompletionHandler();

    ZAMPreferenceManager& m_preferences;
    ZAMGAUsageDataManager& m_records;
    std::function<bool()> m_isTestsServerSelected;
    std::optional<bool> m_testServerSelected;
    ZAMGAEndpoints m_endpoints;
    platform::HttpsClient& m_client;
    std::mutex m_handlerMutex;
    Handler sendCompletionHandler;
    // Last, so that its thread ends before anything it uses goes.
    platform::SerialQueue researchUsageSituation_queue {"ResearchUsageSituation Queue"};
};
