// The sender linked with a program's own table of three records, as the batch converter links it:
// this program defines the shared table and sender itself, without the main application's table.

#include "04_Quillan/Utility/ScratchHome.h"
#include "04_Quillan/Utility/ZAMGALogSender.h"
#include "04_Quillan/Utility/ZAMGASettingsReader.h"
#include "04_Quillan/Utility/ZAMGAUsageDataManager.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"

#include "platform/LoopbackHttpServer.h"
#include "platform/net/HttpsClient.h"

#include <future>

namespace {

// Supplies a table of three usage records and defines the two shared accessors itself, so that the
// sender can be run against a loopback server. A test measures actions by record index, asks the
// sender for a list of indexes, waits for its callback, and then reads the request that the server
// received. The shared objects are built on first use and live until the program ends.
const std::vector<ZAMGAUsageEventStart>& converterTable()
{
    static const std::vector<ZAMGAUsageEventStart> table {
        {"ConvTool_Start", false, ""}, {"ConvTool_ConvertNum", false, ""}, {"ConvTool_Result", false, ""}};
    return table;
}

// The converter's endpoint is a loopback server of this program.
LoopbackHttpServer& server()
{
    static LoopbackHttpServer loopback;
    return loopback;
}

} // namespace

ZAMGAUsageDataManager& ZAMGAUsageDataManager::sharedManager()
{
    static ZAMGAUsageDataManager manager(converterTable(), "Varnel Agent", "1.0");
    return manager;
}

ZAMGALogSender& ZAMGALogSender::sharedSender()
{
    ZAMGAEndpoints endpoints;
    // Asking for the server's address builds the server before the sender is complete, so at exit
    // the sender is destroyed first.
    endpoints.production = {server().baseURL(), "SECRETsecret0123456789", "G-CONV000001"};
    static ZAMGALogSender sender(
        ZAMPreferenceManager::sharedManager(), ZAMGAUsageDataManager::sharedManager(),
        [] { return ZAMGASettingsReader::sharedReader().isTestsServerSelected(); }, endpoints,
        platform::HttpsClient::shared());
    return sender;
}

namespace {

class ThreeRecordTableTest : public ScratchHome {};

TEST_F(ThreeRecordTableTest, TheConverterSendsItsOwnRecords)
{
    ZAMPreferenceManager::sharedManager().setResearchUsageSituation(1);
    ZAMGAUsageDataManager& table = ZAMGAUsageDataManager::sharedManager();
    // The table has indexes 0 to 2, so 3 is the first one past its end and must give an empty
    // result.
    EXPECT_TRUE(table.referUsageData(3).empty());
    // Records 0 and 2 get an action and record 1 gets none, yet all three are asked for below: the
    // unmeasured one must be missing from the body.
    table.measureSingleEventAction("StartMenu", 0);
    table.measureSingleEventAction("4/1/0/0/0/0/0", 2);
    std::promise<void> done;
    ZAMGALogSender::sharedSender().requestGALogSendProcessAsync({0, 1, 2}, [&done] { done.set_value(); });
    // Sending runs asynchronously. The wait keeps the promise alive until the callback has used
    // it, and the request is complete before it is read.
    done.get_future().get();
    ASSERT_EQ(server().requests().size(), 1u);
    const std::string body = server().requests()[0].body;
    EXPECT_NE(
        body.find(
            R"({"name":"ConvTool_Start","params":{"app_version":"Ver.1.0","event_action":"StartMenu","os":"Varnel for Linux"}})"),
        std::string::npos)
        << body;
    EXPECT_NE(body.find("ConvTool_Result"), std::string::npos);
    EXPECT_EQ(body.find("ConvTool_ConvertNum"), std::string::npos);
}

} // namespace
