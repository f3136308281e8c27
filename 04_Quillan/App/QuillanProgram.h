#pragma once

// The program's controllers and services wired together on Qt and X11: the process entry runs it,
// and so do the smoke tests of the whole program in their own process. Needs the QApplication.

#include <functional>
#include <memory>

class QuillanQtHost;

class QuillanProgram {
public:
    QuillanProgram();
    ~QuillanProgram();
    QuillanProgram(const QuillanProgram&) = delete;
    QuillanProgram& operator=(const QuillanProgram&) = delete;

    QuillanQtHost& host();
    // Launches on the first turn, runs `didLaunch` (when given) and then the event loop until the
    // termination road ends it.
    int run(std::function<void()> didLaunch = {});

private:
    class Parts;
    std::unique_ptr<Parts> m_parts;
};
