#include "DZVConverter/DZVConverter/ConverterAppDelegate.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/WorkingDirectory.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <cstdlib>

// Process entry: the application object with the converter's delegate in the application loop. The
// loop's end is the end of the process.
int main(int argc, char* argv[])
{
    // The working folders that ended processes of the user left behind go now, and this process gets
    // its own.
    platform::processWorkingDirectory(nullptr);
    // Read before the application object: Qt's X11 platform takes it out of the environment (for the
    // first window it shows), and a start that finds the converter running hands it on.
    const char* startupIdentifier = std::getenv("DESKTOP_STARTUP_ID");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnel"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLAN_SHORT_VERSION));
    // The program's picture is its windows' icon.
    QApplication::setWindowIcon(
        QIcon(QString::fromStdString((platform::mainBundleResourcesFolder() / "Varnel.png").string())));
    // Closing the main window is a quit request that the delegate may hold back.
    QApplication::setQuitOnLastWindowClosed(false);
    int status = 0;
    {
        ConverterAppDelegate delegate;
        std::vector<std::string> arguments;
        for (int i = 0; i < argc; ++i)
            arguments.emplace_back(argv[i]);
        delegate.setLaunchArguments(std::move(arguments));
        delegate.setStartupIdentifier(startupIdentifier ? startupIdentifier : "");
        QTimer::singleShot(0, &app, [&delegate] { delegate.applicationDidFinishLaunching(); });
        status = QApplication::exec();
    }
    return status;
}
