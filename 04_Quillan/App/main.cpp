#include "04_Quillan/App/QuillanCommandLine.h"
#include "04_Quillan/App/QuillanProgram.h"
#include "04_Quillan/App/QuillanQtHost.h"

#include "platform/foundation/HeapTuning.h"
#include "platform/foundation/WorkingDirectory.h"

#include <QApplication>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// Process entry: hands the files named on the command line to the program that runs already (one per
// user), or else runs the application object with its delegate in the application loop and opens those
// files once it has launched.
int main(int argc, char* argv[])
{
    platform::tuneHeapForLargeDocuments();

    // The web engine shares its GL contexts with the program's; this must precede the application object.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    std::error_code noWorkingFolder;
    const std::vector<std::string> files =
        QuillanCommandLine::files(QCoreApplication::arguments(), std::filesystem::current_path(noWorkingFolder));
    if (QuillanCommandLine::claimProgram() == QuillanCommandLine::Start::HandOver)
        return QuillanCommandLine::handOver(files) ? 0 : 1;
    // The working folders that ended processes of the user left behind go now, and this process gets
    // its own.
    platform::processWorkingDirectory(nullptr);
    // The termination road ends the program, not the last window closing.
    QApplication::setQuitOnLastWindowClosed(false);
    QuillanProgram program;
    return program.run([&program, &files] { QuillanCommandLine::openFiles(program.host().delegate(), files); });
}
