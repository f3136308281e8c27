#include "04_Quillan/App/QuillanQtHost.h"
#include "04_Quillan/App/QuillanShellServices.h"
#include "04_Quillan/App/QuillanUsageReports.h"
#include "04_Quillan/Camera/ZAMCameraKitServices.h"
#include "04_Quillan/CursorController/ZAMVirtualHIDMouseController.h"
#include "04_Quillan/Utility/ZAMGALogSender.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"
#include "04_Quillan/Window/ZAMAlertPresenter.h"
#include "04_Quillan/Window/ZAMShieldServices.h"

#include "platform/foundation/HeapTuning.h"
#include "platform/foundation/UserDefaults.h"

#include <QApplication>

namespace {

// The program's controllers: the virtual mice over the system's pen units, pointer and session.
class QuillanProgramControllers final : public QuillanControllerFactory {
public:
    std::unique_ptr<ZAMVirtualHIDMouseControlling> makeVirtualHIDMouseController() override
    {
        KyrnoPenController::Environment pens;
        if (QuillanApplication* application = QuillanApplication::sharedApplication())
            pens.services = std::make_shared<QuillanPenControllerServices>(*application);
        ZAMVirtualHIDMouseController::Environment environment;
        environment.penController = std::make_unique<KyrnoPenController>(std::move(pens));
        return std::make_unique<ZAMVirtualHIDMouseController>(std::move(environment));
    }
};

} // namespace

// Process entry: registers the start-up defaults, then runs the application object with its
// delegate in the application loop.
int main(int argc, char* argv[])
{
    platform::tuneHeapForLargeDocuments();
    platform::UserDefaults::standard().registerDefaults({{"AppleDockIconEnabled", "YES"}});

    QApplication app(argc, argv);
    // The termination road ends the program, not the last window closing.
    QApplication::setQuitOnLastWindowClosed(false);
    QuillanShellServices services;
    auto usage = std::make_shared<QuillanUsageReports>(ZAMGAUsageDataManager::sharedManager(),
        ZAMGALogSender::sharedSender(), ZAMPreferenceManager::sharedManager(), QuillanUsageLaunchSources::system());
    services.usage = usage;
    services.shields = std::make_shared<ZAMShieldServices>();
    services.alerts = std::make_shared<ZAMAlertPresenter>();
    services.cameraDevices = std::make_shared<ZAMCameraDeviceManagerService>();
    QuillanQtHost host(std::make_shared<QuillanProgramControllers>(), services);
    usage->attach(&host.application());
    return host.run();
}
