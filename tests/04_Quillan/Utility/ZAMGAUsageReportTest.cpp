/*
 * Checks the path of a usage report, from counting events in a table, through the choice of the
 * server, to the HTTP post that carries the records. The table holds one record of texts for each
 * event type, and the sender turns the records named by a list of types into one JSON body.
 * Consent and the client identifier come from a preference model over a scratch settings file, so
 * consent has to be set before a send. The sender runs its handler on another thread, which is why
 * the tests wait on promises.
 */
#include "04_Quillan/Utility/ScratchHome.h"
#include "04_Quillan/Utility/ZAMGALogSender.h"
#include "04_Quillan/Utility/ZAMGASettingsReader.h"
#include "04_Quillan/Utility/ZAMGAUsageDataManager.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"

#include "conversion/testkit/TextShape.h"

#include "platform/LoopbackHttpServer.h"
#include "platform/net/HttpsClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <future>

namespace {

ZAMGAUsageDataManager makeTable()
{
    return ZAMGAUsageDataManager(ZAMGAUsageEventTable(), "Quillan", "2.5");
}

TEST(ZAMGAUsageDataManagerTest, CountsSlotsAndSingles)
{
    ZAMGAUsageDataManager table(ZAMGAUsageEventTable(), "Quillan", "2.5");
    // Slots count from 0, so slot 3 is the fourth number. The 1 in slot 0 is there without a call
    // for that slot.
    table.measureControlUsageCount(3, 28);
    EXPECT_EQ(table.referUsageData(28).at("event_action"), "1/0/0/1/0/0");
    // The single form takes no slot: the whole text is one number, so two calls give "2".
    table.measureControlUsageCountForSingle(26);
    table.measureControlUsageCountForSingle(26);
    EXPECT_EQ(table.referUsageData(26).at("event_action"), "2");
    EXPECT_EQ(table.referUsageData(26).at("name"), "Func_Eraser");
    // A slot outside the count string changes nothing.
    table.measureControlUsageCount(6, 28);
    // The string has six numbers, slots 0 to 5, so 6 and -1 are the nearest slots outside it.
    table.measureControlUsageCount(-1, 28);
    EXPECT_EQ(table.referUsageData(28).at("event_action"), "1/0/0/1/0/0");
    // An empty record starts from the zeros of its type and takes its name.
    table.collectUsageData({{"name", ""}, {"event_action", ""}}, 33);
    // Slot 20 is the last of 21 numbers, so the zeros must be laid out in full length before the
    // count goes in.
    table.measureControlUsageCount(20, 33);
    EXPECT_EQ(table.referUsageData(33).at("event_action"), "0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/1");
    EXPECT_EQ(table.referUsageData(33).at("name"), "BG_Type");
    // This form stores the given text instead of counting. Type 11 starts without a name and gets
    // it together with its first action.
    table.measureSingleEventAction(".pdf", 11);
    EXPECT_EQ(table.referUsageData(11).at("name"), "Func_Export_FileExt");
    EXPECT_EQ(table.referUsageData(11).at("event_action"), ".pdf");
}

TEST(ZAMGAUsageDataManagerTest, StartRecordsCarryTheProgramAndTheirStartValues)
{
    const ZAMGAUsageDataManager table = makeTable();
    // The 34 types have the numbers 0 to 33, which makes 34 the first one outside the table, used
    // at the end of this test.
    ASSERT_EQ(ZAMGAUsageEventTable().size(), 34u);
    const ZAMGAUsageRecord status = table.referUsageData(4);
    EXPECT_EQ(status.at("name"), "UsageStatus");
    EXPECT_EQ(status.at("event_action"), "0/0");
    EXPECT_EQ(status.at("os"), "Quillan for Linux");
    EXPECT_EQ(status.at("app_version"), "Ver.2.5");
    for (int type : {0, 1, 2, 3, 7, 10, 11, 12, 13})
        EXPECT_EQ(table.referUsageData(type).at("name"), "") << type;
    // This record has a name but no action yet, and the sender leaves it out just as it leaves out
    // those without a name.
    EXPECT_EQ(table.referUsageData(6).at("name"), "ConDev_USB_OXM");
    EXPECT_EQ(table.referUsageData(6).at("event_action"), "");
    // A type outside the table gives a record with no fields rather than an exception, so calling
    // at() on the result would throw.
    EXPECT_TRUE(table.referUsageData(34).empty());
}

TEST(ZAMGAUsageDataManagerTest, OsNameCutsTheAgentSuffix)
{
    EXPECT_EQ(ZAMGAUsageDataManager::osString("Quillan"), "Quillan for Linux");
    EXPECT_EQ(ZAMGAUsageDataManager::osString("Quillan Agent"), "Quillan for Linux");
    // The character before "Agent" goes as well, be it a space or an underscore, and so does what
    // follows the word. With nothing in front of the word the name stays whole.
    EXPECT_EQ(ZAMGAUsageDataManager::osString("Quillan_AgentX"), "Quillan for Linux");
    EXPECT_EQ(ZAMGAUsageDataManager::osString("AgentQuillan"), "AgentQuillan for Linux");
}

// The reader takes no path, so its file is placed where it looks, under the fixture's home folder.
class ZAMGASettingsReaderTest : public ScratchHome {};

TEST_F(ZAMGASettingsReaderTest, TestServerFlagSelectsTheTestEndpoint)
{
    using platform::Value;
    struct Case {
        const char* label;
        // An empty optional leaves the key out, while the "HTTP" dictionary around it is still
        // written.
        std::optional<Value> flag;
        bool selected;
    };
    const Case cases[] = {
        {"integer 1", Value(std::int64_t {1}), true},
        {"text 1", Value(std::string("1")), true},
        {"integer 0", Value(std::int64_t {0}), false},
        {"text 0", Value(std::string("0")), false},
        {"text letters", Value(std::string("yes")), false},
        {"missing", std::nullopt, false},
    };
    const auto file = home() / "Documents" / "Tavorin Setting.plist";
    for (const Case& c : cases) {
        Value::Dictionary http;
        if (c.flag)
            http.emplace("TestServerFlg", *c.flag);
        Value::Dictionary root {{"HTTP", Value(http)}};
        writePlist(file, Value(root), platform::PropertyListFormat::XML);
        // A new reader for each case keeps a value read from the former file from deciding this
        // one.
        EXPECT_EQ(ZAMGASettingsReader().isTestsServerSelected(), c.selected) << c.label;
    }
    // Damaged and missing files both read as not selected; neither may throw.
    writeText(file, "<?xml damaged");
    EXPECT_FALSE(ZAMGASettingsReader().isTestsServerSelected());
    std::filesystem::remove(file);
    EXPECT_FALSE(ZAMGASettingsReader().isTestsServerSelected());
}

// A sender over a scratch settings file, a fresh table and a loopback server.
class ZAMGALogSenderTest : public ScratchHome {
protected:
    // The base goes first because the settings path is built from its home folder. The model goes
    // last because it is built over the store.
    void SetUp() override
    {
        ScratchHome::SetUp();
        store.emplace(home() / "settings.plist");
        preferences.emplace(*store);
    }

    std::unique_ptr<ZAMGALogSender> makeSender(const std::string& url, bool testServer = false)
    {
        // Both endpoints get the same address and differ in secret and measurement identifier, so
        // the target of a request tells which one was chosen.
        ZAMGAEndpoints endpoints;
        endpoints.production = {url, "SECRETsecret0123456789", "G-PROD000001"};
        endpoints.test = {url, "TESTsecret000123456789", "G-TEST000001"};
        return std::make_unique<ZAMGALogSender>(
            *preferences, table, [testServer] { return testServer; }, endpoints, platform::HttpsClient::shared());
    }

    // Sends and waits for the handler.
    static void sendAndWait(ZAMGALogSender& sender, const std::vector<int>& types)
    {
        // The handler refers to this local promise, so the function must not return before the
        // handler has run. A second run would throw in set_value.
        std::promise<void> done;
        sender.requestGALogSendProcess(types, [&done] { done.set_value(); });
        done.get_future().get();
    }

    // Declared before the model that uses it, and so destroyed after it.
    std::optional<ZAMUserDefaults> store;
    std::optional<ZAMPreferenceManager> preferences;
    ZAMGAUsageDataManager table {ZAMGAUsageEventTable(), "Quillan", "2.5"};
};

TEST_F(ZAMGALogSenderTest, WithConsentOnePostCarriesTheFilledRecordsAndTheIdentifierIsKept)
{
    LoopbackHttpServer server;
    preferences->setResearchUsageSituation(1);
    // The consent goes to the file too, because the model reloaded below takes the identifier only
    // if the file holds the consent.
    preferences->saveResearchUsageSituation();
    auto sender = makeSender(server.baseURL());
    // Type 6 has no action, so only type 4 may show up among the events.
    sendAndWait(*sender, {4, 6});

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/mp/collect?api_secret=SECRETsecret0123456789&measurement_id=G-PROD000001");
    EXPECT_EQ(requests[0].headers.at("content-type"), "application/json; charaset=utf-8");
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(requests[0].body)).object();
    const std::string clientID = body["client_id"].toString().toStdString();
    EXPECT_TRUE(testkit::hasShape(clientID, "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", 'X', testkit::isUpperHexDigit))
        << clientID;
    // The name of the record becomes the name of the event, and its other fields become the
    // parameters.
    const QJsonObject expectedEvent {{"name", "UsageStatus"},
        {"params", QJsonObject {{"event_action", "0/0"}, {"os", "Quillan for Linux"}, {"app_version", "Ver.2.5"}}}};
    EXPECT_EQ(body["events"].toArray(), QJsonArray {expectedEvent});
    EXPECT_EQ(body.size(), 2);
    // Compact: no white space outside the texts.
    EXPECT_EQ(requests[0].body.find(": "), std::string::npos);
    EXPECT_EQ(requests[0].body.find('\n'), std::string::npos);

    // Stored in the settings file and reused by the next send, also of a new model over the file.
    EXPECT_EQ(store->objectForKey("ResearchUsageSituationClientID"), platform::Value(clientID));
    ZAMPreferenceManager reloaded(*store);
    EXPECT_EQ(reloaded.researchUsageSituationClientID(), clientID);
    sendAndWait(*sender, {4});
    const auto again = server.requests();
    // The server keeps the earlier request in its list, so the new one is at index 1.
    ASSERT_EQ(again.size(), 2u);
    EXPECT_NE(again[1].body.find(clientID), std::string::npos);
}

TEST_F(ZAMGALogSenderTest, TheTestSwitchChoosesTheTestEndpoint)
{
    LoopbackHttpServer server;
    // Consent in memory is enough for a send; no save is needed.
    preferences->setResearchUsageSituation(1);
    auto sender = makeSender(server.baseURL(), true);
    sendAndWait(*sender, {4});
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/mp/collect?api_secret=TESTsecret000123456789&measurement_id=G-TEST000001");
}

TEST_F(ZAMGALogSenderTest, NothingToSendRunsTheHandlerAtOnceWithoutAConnection)
{
    LoopbackHttpServer server;
    struct Case {
        const char* label;
        int consent;
        std::string url;
        std::vector<int> types;
    };
    // Each case spoils one condition for a send, and the handler still has to run.
    const Case cases[] = {
        {"consent off", 0, server.baseURL(), {4, 5}},
        {"empty list", 1, server.baseURL(), {}},
        {"only empty records", 1, server.baseURL(), {0, 6, 7}},
        {"types outside the table", 1, server.baseURL(), {-1, 40}},
        {"endpoint without address", 1, "", {4}},
        {"plain http to another host", 1, "http://analytics.invalid", {4}},
    };
    for (const Case& c : cases) {
        preferences->setResearchUsageSituation(c.consent);
        auto sender = makeSender(c.url);
        std::promise<bool> onSenderThread;
        // Even with nothing to send, the handler must not run inside the call: a caller holding a
        // lock that the handler needs would block itself.
        const auto caller = std::this_thread::get_id();
        sender->requestGALogSendProcess(
            c.types, [&] { onSenderThread.set_value(std::this_thread::get_id() != caller); });
        EXPECT_TRUE(onSenderThread.get_future().get()) << c.label;
    }
    // Counts connections, not requests, so one that is opened and dropped would fail here too. A
    // send that is turned down must not create an identifier either.
    EXPECT_EQ(server.connections(), 0);
    EXPECT_FALSE(preferences->researchUsageSituationClientID());
}

TEST_F(ZAMGALogSenderTest, AServerThatNeverAnswersEndsAtTheTimeOut)
{
    // With false the server takes the connection and gives no reply, so this test lasts as long as
    // the client's time-out.
    LoopbackHttpServer server(false);
    preferences->setResearchUsageSituation(1);
    auto sender = makeSender(server.baseURL());
    sendAndWait(*sender, {4});
    EXPECT_EQ(server.connections(), 1);
}

TEST_F(ZAMGALogSenderTest, RecordsAreTakenAtTheCall)
{
    LoopbackHttpServer server;
    preferences->setResearchUsageSituation(1);
    auto sender = makeSender(server.baseURL());
    std::promise<void> done;
    sender->requestGALogSendProcess({14}, [&done] { done.set_value(); });
    // Counts while the send may still be running. The body must show 0, not 1, so the records have
    // to be copied before the call returns.
    table.measureControlUsageCountForSingle(14);
    done.get_future().get();
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_NE(server.requests()[0].body.find(R"("event_action":"0")"), std::string::npos);
}

TEST_F(ZAMGALogSenderTest, RacingSendersMakeOneClientIdentifier)
{
    preferences->setResearchUsageSituation(1);
    // The identifier is asked for directly, so no address is needed. Both senders share one
    // preference model, and a lock inside each sender would not keep them from making two
    // identifiers.
    auto first = makeSender("");
    auto second = makeSender("");
    std::promise<std::string> a;
    std::promise<std::string> b;
    std::thread one([&] { a.set_value(first->getClientID()); });
    std::thread two([&] { b.set_value(second->getClientID()); });
    one.join();
    two.join();
    EXPECT_EQ(a.get_future().get(), b.get_future().get());
}

TEST(ZAMGAEndpointsTest, EnvironmentReplacesTheBuildValues)
{
    // The variables must be in place before the endpoints are built. A name ending in _TEST sets
    // the test endpoint, one without it the production endpoint.
    ScopedEnvironment url("QUILLAN_GA_URL", "https://collect.example.net");
    ScopedEnvironment secret("QUILLAN_GA_API_SECRET_TEST", "abc");
    const ZAMGAEndpoints endpoints = ZAMGAEndpoints::fromBuildAndEnvironment();
    EXPECT_EQ(endpoints.production.url, "https://collect.example.net");
    EXPECT_EQ(endpoints.test.apiSecret, "abc");
}

} // namespace
