#pragma once

// The pop-up menu beside a selected drawing object, opened when a pen presses the object's menu
// mark: six line thicknesses and thirteen object commands (duplicate, endless duplicate on and
// off, copy, paste, edit, group, ungroup, front, back, forward, backward, delete), each enabled
// as its target allows now. A chosen item sends its action to the target (the canvas) by selector;
// the thickness buttons pass their index as tag. One shared menu serves the application; it
// installs itself as the drawing objects' menu controller. Main thread only.

#include "04_Quillan/Graphic/ZAMGraphic.h"
#include "04_Quillan/Window/ZAMButton.h"
#include "04_Quillan/Window/ZAMMenuWindow.h"

#include <array>
#include <memory>

class ZAMGraphicMenuWindowController : public ZAMMenuWindowController, public ZAMGraphicMenuControlling {
public:
    static constexpr int kLevel = 31;
    static constexpr std::size_t kThicknessCount = 6;
    static constexpr std::size_t kCommandCount = 13;
    // The command items in order: selector and text key.
    struct Item {
        const char* action;
        const char* textKey;
    };
    static const std::array<Item, kCommandCount>& commandItems();
    static constexpr const char* kThicknessAction = "changeDiagramStrokeWidth:";

    // The shared menu, made on first use. Its widgets need the application object: the program
    // releases it before the application object goes (a menu left to static destruction would
    // outlive the window system).
    static ZAMGraphicMenuWindowController& sharedController();
    static void releaseSharedController();

    ZAMGraphicMenuWindowController();
    ~ZAMGraphicMenuWindowController() override;

    // Shows the menu at the point for the pen, its commands enabled as the target validates them.
    void showWindowWithPoint(platform::Point point, ZAMVirtualHIDMouse& pen, ZAMActionTarget& target,
        const std::shared_ptr<ZAMGraphic>& owner) override;
    const ZAMGraphic* ownerGraphic() const override { return m_ownerGraphic.get(); }
    void close() override;

    ZAMMenuButton* hittestMenuButton(platform::Point point) override;
    void penExitAll() override;

    ZAMGraphicThickButton& thicknessButton(std::size_t index) const { return *m_diagramThick[index]; }
    ZAMMenuButton& commandButton(std::size_t index) const { return *m_commandButtons[index]; }

private:
    void localizeControls();
    void setupDiagramThickButtonImages(ZAMGraphicThickButton& button);
    void setupDiagramThickButton(ZAMGraphicThickButton& button, ZAMActionTarget& target);

    std::array<std::unique_ptr<ZAMGraphicThickButton>, kThicknessCount> m_diagramThick;
    std::array<std::unique_ptr<ZAMMenuButton>, kCommandCount> m_commandButtons;
    std::shared_ptr<ZAMGraphic> m_ownerGraphic;
    ZAMActionTarget* m_target = nullptr;
};
