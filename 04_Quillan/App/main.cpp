#include "04_Quillan/App/QuillanQtHost.h"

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
    QuillanQtHost host;
    return host.run();
}
