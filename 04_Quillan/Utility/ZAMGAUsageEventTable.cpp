// The main application's 34 usage event types, and its shared record table and sender.

#include "04_Quillan/Utility/ZAMGALogSender.h"
#include "04_Quillan/Utility/ZAMGASettingsReader.h"
#include "04_Quillan/Utility/ZAMGAUsageDataManager.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"

#include "platform/net/HttpsClient.h"

// The position of an entry is its event type, so the order is fixed: "DevInfo_OS" is type 0,
// "Func_Pen_Color" 28 and "BG_Type" 33. Inserting or moving an entry shifts the types after it.
const std::vector<ZAMGAUsageEventStart>& ZAMGAUsageEventTable()
{
    // Start value and slot count are separate: "Func_Pen_Color" starts at "1/0/0/0/0/0", yet its
    // zero count string has six zero slots.
    static const std::vector<ZAMGAUsageEventStart> table {
        {"DevInfo_OS", false, ""},
        {"DevInfo_Language", false, ""},
        {"DevInfo_BrandModel", false, ""},
        {"DevInfo_AppVersion", false, ""},
        {"UsageStatus", true, "0/0"},
        {"ActualDeviceUsage", true, "0/0/0/0"},
        {"ConDev_USB_OXM", true, ""},
        {"ConDev_Camera", false, ""},
        {"OperateMode_Num", true, "1/0/0"},
        {"OperateMode_Time", true, "0/0/0/0"},
        {"Func_Import_FileExt", false, ""},
        {"Func_Export_FileExt", false, ""},
        {"Func_WBPageNum", false, ""},
        {"Func_WB_Resolution", false, ""},
        {"Func_Num_Prints", true, "0"},
        {"Func_FullScrn_Capture", true, "0"},
        {"Func_Partial_Capture", true, "0"},
        {"Func_Paste", true, "0"},
        {"Func_Area_Expand", true, "0"},
        {"Func_Shade", true, "0"},
        {"Func_SpotLight", true, "0"},
        {"Func_KeyBoard", true, "0"},
        {"Func_Quick_Tool", true, "0"},
        {"Func_Pen_Tool", true, "1"},
        {"Func_HLighter_Tool", true, "0"},
        {"Func_Shape_Tool", true, "0"},
        {"Func_Eraser", true, "0"},
        {"Func_Text", true, "0"},
        {"Func_Pen_Color", true, "1/0/0/0/0/0", 6},
        {"Func_HLighter_Color", true, "0/0/0/0/0/0", 6},
        {"Func_Shape_Color", true, "0/0/0/0/0/0", 6},
        {"Func_Env_Setting", true, "small/Horizontal/Circle/use/Quick/Clear/16:9"},
        {"Func_Camera", true, "0/0/0/0", 4},
        {"BG_Type", true, "1/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0", 21},
    };
    return table;
}

// The manager keeps a reference to the event table. The table is a static completed while the
// constructor's argument is evaluated, so it is destroyed after the manager.
ZAMGAUsageDataManager& ZAMGAUsageDataManager::sharedManager()
{
    static ZAMGAUsageDataManager manager(ZAMGAUsageEventTable(), QUILLAN_BUNDLE_NAME, QUILLAN_SHORT_VERSION);
    return manager;
}

ZAMGALogSender& ZAMGALogSender::sharedSender()
{
    // Both shared managers are completed before the sender that is given them, and so outlive it
    // at exit. The lambda asks the settings reader on each call, so the server choice is not
    // frozen here.
    static ZAMGALogSender sender(
        ZAMPreferenceManager::sharedManager(), ZAMGAUsageDataManager::sharedManager(),
        [] { return ZAMGASettingsReader::sharedReader().isTestsServerSelected(); },
        ZAMGAEndpoints::fromBuildAndEnvironment(), platform::HttpsClient::shared());
    return sender;
}
