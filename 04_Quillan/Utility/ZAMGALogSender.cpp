/*
 * Posts the collected usage records as one JSON request, with all network work on a serial queue.
 * A request copies the consenting user's records on the caller's thread and queues a job; the job
 * picks the endpoint, builds the body, performs the transfer and then calls the completion
 * handler. The handler is stored and called within the same job, so a later request can't replace
 * one that is still waiting. A job is queued even when there is nothing to send, since the handler
 * has to run in that case too.
 */
#include "04_Quillan/Utility/ZAMGALogSender.h"

#include "04_Quillan/Utility/ZAMPreferenceManager.h"

#include "platform/net/HttpsClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUuid>

#include <cstdlib>

#ifndef QUILLAN_GA_URL
#define QUILLAN_GA_URL ""
#endif
#ifndef QUILLAN_GA_API_SECRET
#define QUILLAN_GA_API_SECRET ""
#endif
#ifndef QUILLAN_GA_MEASUREMENT_ID
#define QUILLAN_GA_MEASUREMENT_ID ""
#endif
#ifndef QUILLAN_GA_URL_TEST
#define QUILLAN_GA_URL_TEST ""
#endif
#ifndef QUILLAN_GA_API_SECRET_TEST
#define QUILLAN_GA_API_SECRET_TEST ""
#endif
#ifndef QUILLAN_GA_MEASUREMENT_ID_TEST
#define QUILLAN_GA_MEASUREMENT_ID_TEST ""
#endif

namespace {

// A variable that is set but empty still wins over the built value; the endpoint is then
// incomplete and nothing is sent to it.
std::string configured(const char* name, const char* built)
{
    const char* environment = std::getenv(name);
    return environment ? std::string(environment) : std::string(built);
}

// Encodes characters such as "&" and "=", which would otherwise split a value into further query
// parameters.
std::string percentEncoded(const std::string& text)
{
    return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
}

} // namespace

ZAMGAEndpoints ZAMGAEndpoints::fromBuildAndEnvironment()
{
    ZAMGAEndpoints endpoints;
    endpoints.production = {configured("QUILLAN_GA_URL", QUILLAN_GA_URL),
        configured("QUILLAN_GA_API_SECRET", QUILLAN_GA_API_SECRET),
        configured("QUILLAN_GA_MEASUREMENT_ID", QUILLAN_GA_MEASUREMENT_ID)};
    endpoints.test = {configured("QUILLAN_GA_URL_TEST", QUILLAN_GA_URL_TEST),
        configured("QUILLAN_GA_API_SECRET_TEST", QUILLAN_GA_API_SECRET_TEST),
        configured("QUILLAN_GA_MEASUREMENT_ID_TEST", QUILLAN_GA_MEASUREMENT_ID_TEST)};
    return endpoints;
}

ZAMGALogSender::ZAMGALogSender(ZAMPreferenceManager& preferences, ZAMGAUsageDataManager& records,
    std::function<bool()> isTestsServerSelected, ZAMGAEndpoints endpoints, platform::HttpsClient& client)
    : m_preferences(preferences),
      m_records(records),
      m_isTestsServerSelected(std::move(isTestsServerSelected)),
      m_endpoints(std::move(endpoints)),
      m_client(client)
{
}

ZAMGALogSender::~ZAMGALogSender() = default;

void ZAMGALogSender::requestGALogSendProcessAsync(const std::vector<int>& eventTypes)
{
    requestGALogSendProcess(eventTypes, nullptr);
}

void ZAMGALogSender::requestGALogSendProcessAsync(const std::vector<int>& eventTypes, Handler handler)
{
    requestGALogSendProcess(eventTypes, std::move(handler));
}

void ZAMGALogSender::requestGALogSendProcess(const std::vector<int>& eventTypes, Handler handler)
{
    std::vector<ZAMGAUsageRecord> events;
    // Without consent the records are not even read, and the empty list makes the queued job go
    // straight to the handler.
    if (m_preferences.researchUsageSituation() != 0) {
        // These are copies, so reading with [] may add an empty key without touching the manager's
        // records, and they can be moved away. A record with no name or no action, such as an
        // event not yet measured or an unknown type, is dropped here.
        for (ZAMGAUsageRecord& record : m_records.referUsageDataOfTypes(eventTypes))
            if (!record["name"].empty() && !record["event_action"].empty())
                events.push_back(std::move(record));
    }
    researchUsageSituation_queue.async([this, events = std::move(events), handler = std::move(handler)]() mutable {
        if (handler) {
            std::lock_guard lock(m_handlerMutex);
            sendCompletionHandler = std::move(handler);
        }
        sendOnQueue(std::move(events));
    });
}

void ZAMGALogSender::sendOnQueue(std::vector<ZAMGAUsageRecord> events)
{
    if (!events.empty()) {
        // No identifier is made while nothing can be sent.
        if (const std::optional<std::string> url = getGAServerURLWithString())
            sendGALogByHTTPRequest(*url, bodyJSON(getClientID(), events));
        else
            qInfo("Usage report not sent: the endpoint is not configured");
    }
    // Reached after a transfer, after a missing endpoint and with no events alike, so a caller
    // waiting for the handler is released in each case.
    callCompletionHandler();
}

void ZAMGALogSender::callCompletionHandler()
{
    Handler handler;
    {
        std::lock_guard lock(m_handlerMutex);
        // The exchange empties the member, so the handler can't run twice. It is called after the
        // lock is released, so its code never runs under the mutex.
        handler = std::exchange(sendCompletionHandler, nullptr);
    }
    if (handler)
        handler();
}

std::string ZAMGALogSender::getClientID()
{
    // The preferences get a maker rather than a finished identifier, so a UUID is created only if
    // they call it. It is in upper case without braces, 36 characters long.
    return m_preferences.researchUsageSituationClientIDMakingWith(
        [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString(); });
}

std::optional<std::string> ZAMGALogSender::getGAServerURLWithString()
{
    // The first answer is kept for the sender's lifetime, so a later change of the switch has no
    // effect. An empty function counts as no and selects the production endpoint.
    if (!m_testServerSelected)
        m_testServerSelected = m_isTestsServerSelected && m_isTestsServerSelected();
    const ZAMGAEndpoint& endpoint = *m_testServerSelected ? m_endpoints.test : m_endpoints.production;
    if (!endpoint.isComplete() || !platform::isAcceptedRequestURL(endpoint.url))
        return std::nullopt;
    std::string base = endpoint.url;
    // Removes every slash at the end of the configured address, so the joined path starts with
    // exactly one.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    // The result contains the API secret, so the full address must stay out of log messages.
    return base + "/mp/collect?api_secret=" + percentEncoded(endpoint.apiSecret) +
        "&measurement_id=" + percentEncoded(endpoint.measurementId);
}

void ZAMGALogSender::sendGALogByHTTPRequest(const std::string& url, const std::string& body)
{
    platform::HttpRequest request;
    request.url = url;
    request.method = "POST";
    request.headers = {{"content-type", "application/json; charaset=utf-8"}};
    request.body = body;
    request.connectTimeout = kConnectTimeout;
    request.totalTimeout = kTotalTimeout;
    // Blocks the queue until the answer, a failure or the time-out. The outcome is only logged:
    // there is no retry, and the records are not changed.
    const platform::HttpResponse response = m_client.perform(request);
    if (response.completed())
        qInfo("Usage report sent: status %ld", response.status);
    else
        qInfo("Usage report failed: %s", response.error.c_str());
}

std::string ZAMGALogSender::bodyJSON(const std::string& clientID, const std::vector<ZAMGAUsageRecord>& events)
{
    QJsonArray eventArray;
    // The name moves to the top level and every other entry goes into "params" as a string, counts
    // too: name "A" with event_action "3" gives {"name":"A","params":{"event_action":"3"}}. A
    // record must have a "name" key, because at() throws without one; the filter in
    // requestGALogSendProcess sees to that.
    for (const ZAMGAUsageRecord& record : events) {
        QJsonObject params;
        for (const auto& [key, value] : record)
            if (key != "name")
                params.insert(QString::fromStdString(key), QString::fromStdString(value));
        eventArray.append(QJsonObject {{"name", QString::fromStdString(record.at("name"))}, {"params", params}});
    }
    const QJsonObject body {{"client_id", QString::fromStdString(clientID)}, {"events", eventArray}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
}
