#pragma once

// The background chooser of an edit window: the chooser of the graphic kit, connected to the edit
// window controller that shows the page, to the application shell, the shields and the usage
// records. Main thread only.

#include "04_Quillan/Window/ZAMEditWindowInterfaces.h"

#include <memory>

class ZAMBGSelectWindowController;
class ZAMEditWindowController;

class ZAMEditWindowBackgroundChooser : public ZAMBackgroundChoosing {
public:
    explicit ZAMEditWindowBackgroundChooser(ZAMEditWindowController& controller);
    ~ZAMEditWindowBackgroundChooser() override;
    ZAMEditWindowBackgroundChooser(const ZAMEditWindowBackgroundChooser&) = delete;
    ZAMEditWindowBackgroundChooser& operator=(const ZAMEditWindowBackgroundChooser&) = delete;

    void showWindow() override;
    void close() override;

private:
    struct Neighbours;
    std::unique_ptr<Neighbours> m_neighbours;
    std::unique_ptr<ZAMBGSelectWindowController> m_chooser;
};
