#include "platform/foundation/UserDefaults.h"

#include <QApplication>

// Process entry: registers the start-up defaults, then hands control to the application loop.
int main(int argc, char* argv[])
{
    platform::UserDefaults::standard().registerDefaults({{"AppleDockIconEnabled", "YES"}});

    QApplication app(argc, argv);
    return app.exec();
}
