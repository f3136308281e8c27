// A stand-in of the slideshow companion. Quillan starts it from its own folder; it stays while
// Quillan's listener "zam.DorvikListener" is offered and ends with it (or at once without one).
// With the arguments "begin" or "end" it reports the beginning or end of a slide show first.

#include "platform/ipc/InterProcessService.h"

#include <QCoreApplication>
#include <QString>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    platform::InterProcessProxy listener("zam.DorvikListener");
    listener.setServiceEndHandler([] { QCoreApplication::quit(); });
    if (!listener.isServiceRegistered())
        return 0;
    for (const QString& argument : QCoreApplication::arguments().mid(1)) {
        if (argument == "begin")
            listener.send("slideshowDidBegin");
        else if (argument == "end")
            listener.send("slideshowDidEnd");
    }
    return QCoreApplication::exec();
}
