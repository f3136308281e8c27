#pragma once

// The alert that closes a conversion run: the success text with the information icon for a run that
// converted every file, the failure text with the caution icon otherwise, and under it each file of the
// run that was not converted with the reason of its group. One default button.

#include "DZVConverter/DZVConverter/CoreModule Interface/ConvertSessionResult.h"
#include "DZVConverter/DZVConverter/Usage situation Reasarching/ConversionResultGroup.h"

#include <QMessageBox>
#include <QUrl>

#include <utility>
#include <vector>

class ConversionResultAlert : public QMessageBox {
public:
    explicit ConversionResultAlert(ConvertSessionResult result, QWidget* parent = nullptr);

    // Lists the files of the run that were not converted, one line each: the file's name and why.
    void setConversionResults(const std::vector<std::pair<QUrl, ConversionResultGroup>>& results);
    // The text that says why a file of the group was not converted ("STR_" key).
    static const char* reasonKey(ConversionResultGroup group);

    // Runs application-modal until dismissed.
    int runModal() { return exec(); }
};
