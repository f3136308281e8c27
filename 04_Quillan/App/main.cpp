#include "04_Quillan/App/QuillanProgram.h"

#include "platform/foundation/HeapTuning.h"
#include "platform/foundation/UserDefaults.h"

#include <QApplication>

// Process entry: registers the start-up defaults, then runs the application object with its
// delegate in the application loop.
int main(int argc, char* argv[])
{
    platform::tuneHeapForLargeDocuments();
    platform::UserDefaults::standard().registerDefaults({{"AppleDockIconEnabled", "YES"}});

    // The web engine shares its GL contexts with the program's; this must precede the application object.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // The termination road ends the program, not the last window closing.
    QApplication::setQuitOnLastWindowClosed(false);
    QuillanProgram program;
    return program.run();
}
