#pragma once

// What the converter's windows ask of the application: the open panel for ".dzv" files, a quit
// request (which the application delegate may hold back) and the confirmation of a held-back quit.

#include <QUrl>

#include <vector>

class ConverterApplication {
public:
    virtual ~ConverterApplication() = default;
    // The chosen files in the panel's order; empty when cancelled.
    virtual std::vector<QUrl> openPanelAndChooseFile() = 0;
    virtual void terminate() = 0;
    virtual void replyToApplicationShouldTerminate(bool shouldTerminate) = 0;
};
