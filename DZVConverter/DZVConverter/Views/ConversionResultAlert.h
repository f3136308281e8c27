#pragma once

// The alert that closes a conversion run: the success text with the information icon for a run that
// converted every file, the failure text with the caution icon otherwise. One default button.

#include "DZVConverter/DZVConverter/CoreModule Interface/ConvertSessionResult.h"

#include <QMessageBox>

class ConversionResultAlert : public QMessageBox {
public:
    explicit ConversionResultAlert(ConvertSessionResult result, QWidget* parent = nullptr);

    // Runs application-modal until dismissed.
    int runModal() { return exec(); }
};
