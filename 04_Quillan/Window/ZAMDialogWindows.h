#pragma once

// The window kit's titled windows for the shell's dialogs: a ZAMWindow whose content view is the
// dialog's widget, with the kit's title strip (its buttons off: the dialog closes itself), that
// joins all desktops and lets keys through to the dialog's fields. Main thread only.

#include "04_Quillan/App/QuillanPanelInterfaces.h"

class ZAMDialogWindows : public ZAMDialogWindowMaking {
public:
    std::unique_ptr<ZAMDialogWindow> makeDialogWindow(std::unique_ptr<QWidget> content, int level) override;
};
