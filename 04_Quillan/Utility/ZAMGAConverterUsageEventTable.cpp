// The batch converter's three usage event types, and its shared record table and sender.

#include "04_Quillan/Utility/ZAMGALogSender.h"
#include "04_Quillan/Utility/ZAMGASettingsReader.h"
#include "04_Quillan/Utility/ZAMGAUsageDataManager.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"

#include "platform/net/HttpsClient.h"

const std::vector<ZAMGAUsageEventStart>& ZAMGAConverterUsageEventTable()
{
    // A row's position is its event type number, 0 to 2 here, so reordering rows changes what the
    // callers' numbers mean. The records start without a name, and the sender leaves them out
    // until a measurement has filled them in.
    static const std::vector<ZAMGAUsageEventStart> table {
        {"ConvTool_Start", false, ""},
        {"ConvTool_ConvertNum", false, ""},
        {"ConvTool_Result", false, ""},
    };
    return table;
}

ZAMGAUsageDataManager& ZAMGAUsageDataManager::sharedManager()
{
    static ZAMGAUsageDataManager manager(ZAMGAConverterUsageEventTable(), QUILLAN_BUNDLE_NAME, QUILLAN_SHORT_VERSION);
    return manager;
}

ZAMGALogSender& ZAMGALogSender::sharedSender()
{
    // The record manager is finished before the sender that refers to it, so at exit it is
    // destroyed after it. The test switch is wrapped in a function and read only when the sender
    // asks.
    static ZAMGALogSender sender(
        ZAMPreferenceManager::sharedManager(), ZAMGAUsageDataManager::sharedManager(),
        [] { return ZAMGASettingsReader::sharedReader().isTestsServerSelected(); },
        ZAMGAEndpoints::fromBuildAndEnvironment(), platform::HttpsClient::shared());
    return sender;
}
