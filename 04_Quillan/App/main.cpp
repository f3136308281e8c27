#include "04_Quillan/App/QuillanQtHost.h"
#include "04_Quillan/App/QuillanUsageReports.h"
#include "04_Quillan/Utility/ZAMGALogSender.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"
#include "04_Quillan/Window/ZAMShieldServices.h"

#include "platform/foundation/UserDefaults.h"

#include <QApplication>

// Process entry: registers the start-up defaults, then runs the application object with its
// delegate in the application loop.
int main(int argc, char* argv[])
{
    platform::UserDefaults::standard().registerDefaults({{"AppleDockIconEnabled", "YES"}});

    QApplication app(argc, argv);
    // The termination road ends the program, not the last window closing.
    QApplication::setQuitOnLastWindowClosed(false);
    QuillanShellServices services;
    auto usage = std::make_shared<QuillanUsageReports>(ZAMGAUsageDataManager::sharedManager(),
        ZAMGALogSender::sharedSender(), ZAMPreferenceManager::sharedManager(), QuillanUsageLaunchSources::system());
    services.usage = usage;
    services.shields = std::make_shared<ZAMShieldServices>();
    QuillanQtHost host(nullptr, services);
    usage->attach(&host.application());
    return host.run();
}
