#pragma once

#include <QCoreApplication>

// Event loops on threads need the application object; tests make one on first use.
inline void ensureCoreApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "quillan-tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}
