#pragma once

// The pen-driven pop-up menus of the tool bars, on the menu-window base (ZAMMenuWindow.h): the mode
// menu (whiteboard, annotation, mouse) beside the main tool bar's mode button, the recent-files
// menu beside the tool box's button (a row per recent document, a separator and the clearing
// row), and the save menu (save, save as; made and closed with the others, opened by no control).
// Several pens may hover each menu at once. Each menu has one shared instance made on first use;
// the program releases them before the window system goes. Also the cell that draws mode buttons.
// Geometry in screen and window coordinates (origin bottom left). Main thread only.

#include "04_Quillan/ToolBar/ZAMModeBackgroundView.h"
#include "04_Quillan/ToolBar/ZAMToolWindowServices.h"
#include "04_Quillan/Window/ZAMButtonCell.h"
#include "04_Quillan/Window/ZAMMenuWindow.h"

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class ZAMVirtualHIDMouse;

// The widest of the titles drawn in the cells' fonts within the items' bounds.
double widestMenuTitle(const std::vector<ZAMMenuButton*>& items);

class ZAMModeMenuWindowController : public ZAMSubMenuWindowController {
public:
    static constexpr int kWindowLevel = 31;

    static ZAMModeMenuWindowController& sharedController();
    static ZAMModeMenuWindowController* existingSharedController();
    static void releaseSharedController();

    explicit ZAMModeMenuWindowController(std::shared_ptr<ZAMToolWindowServices> services = nullptr);
    ~ZAMModeMenuWindowController() override;

    void localizeControls();
    void showWindowWithRectPen(const platform::Rect& control, ZAMVirtualHIDMouse* pen);
    void updatePanelSize();
    void updateButtonsImage();
    void updateButtonsStatus();
    ZAMMenuButton* hittestMenuButton(platform::Point point) override;
    void penExitAll() override;

    ZAMSubPanelMenuButton& whiteboardButton() const { return *m_whiteboardButton; }
    ZAMSubPanelMenuButton& annotationButton() const { return *m_annotationButton; }
    ZAMSubPanelMenuButton& mouseButton() const { return *m_mouseButton; }
    ZAMModeBackgroundView& modeBackgroundView() const { return *m_modeBackground; }

    // Item actions.
    void whiteboard(ZAMActionSender* sender);
    void annotation(ZAMActionSender* sender);
    void mouse(ZAMActionSender* sender);

private:
    std::array<ZAMSubPanelMenuButton*, 3> items() const;

    std::shared_ptr<ZAMToolWindowServices> m_services;
    std::unique_ptr<ZAMModeBackgroundView> m_modeBackground;
    std::unique_ptr<ZAMSubPanelMenuButton> m_whiteboardButton;
    std::unique_ptr<ZAMSubPanelMenuButton> m_annotationButton;
    std::unique_ptr<ZAMSubPanelMenuButton> m_mouseButton;
};

class ZAMRecentFileMenuWindowController : public ZAMSubMenuWindowController {
public:
    static constexpr int kWindowLevel = 31;
    static constexpr double kRowHeight = 25.0;
    // Titles longer than this are cut to kTitleKeep characters and "...".
    static constexpr int kTitleLimit = 20;
    static constexpr int kTitleKeep = 17;

    static ZAMRecentFileMenuWindowController& sharedController();
    static ZAMRecentFileMenuWindowController* existingSharedController();
    static void releaseSharedController();

    explicit ZAMRecentFileMenuWindowController(std::shared_ptr<ZAMToolWindowServices> services = nullptr);
    ~ZAMRecentFileMenuWindowController() override;

    // The title of a recent file: its name, cut after 17 whole characters when longer than 20.
    static std::string titleForPath(const std::filesystem::path& path);

    void showWindowWithRectPen(const platform::Rect& control, ZAMVirtualHIDMouse* pen);
    void adjustLaunchPositionWithRect(const platform::Rect& control) override;
    void addMenuButtonWithTitle(const std::string& title, const std::string& toolTip,
        void (ZAMRecentFileMenuWindowController::*action)(ZAMActionSender*), bool enabled);
    void addSeparator();
    void removeAllItems();
    void setupRecentFileMenuButtons();
    void updateMenuItems();
    ZAMMenuButton* hittestMenuButton(platform::Point point) override;
    void penExitAll() override;
    void resetExecFlagAll();

    // The rows from top to bottom: items, and none where the separator lies.
    std::vector<ZAMMenuButton*> menuItems() const;
    std::size_t rowCount() const { return m_menuItems.size(); }

    // Row actions.
    void recentFileMenuAction(ZAMActionSender* sender);
    void closeRecentFileMenu(ZAMActionSender* sender);
    void clearRecentDocuments(ZAMActionSender* sender);

private:
    struct Row {
        std::unique_ptr<ZAMMenuButton> item;
        std::unique_ptr<ZAMRoundedRectView> separator;
    };

    std::shared_ptr<ZAMToolWindowServices> m_services;
    std::vector<Row> m_menuItems;
};

class ZAMSaveMenuWindowController : public ZAMMenuWindowController {
public:
    static constexpr int kWindowLevel = 31;

    static ZAMSaveMenuWindowController& sharedController();
    static ZAMSaveMenuWindowController* existingSharedController();
    static void releaseSharedController();

    explicit ZAMSaveMenuWindowController(std::shared_ptr<ZAMToolWindowServices> services = nullptr);
    ~ZAMSaveMenuWindowController() override;

    void localizeControls();
    void showWindowWithPointPen(platform::Point point, ZAMVirtualHIDMouse* pen);
    ZAMMenuButton* hittestMenuButton(platform::Point point) override;
    void penExitAll() override;
    ZAMMenuButton& saveDocumentButton() const { return *m_saveDocumentButton; }
    ZAMMenuButton& saveDocumentAsButton() const { return *m_saveDocumentAsButton; }

    // Item actions: the current document saves on the next turn of the main loop.
    void saveDocument(ZAMActionSender* sender);
    void saveDocumentAs(ZAMActionSender* sender);

private:
    std::shared_ptr<ZAMToolWindowServices> m_services;
    std::unique_ptr<ZAMMenuButton> m_saveDocumentButton;
    std::unique_ptr<ZAMMenuButton> m_saveDocumentAsButton;
};

// A mode button's bezel: the button gradient, or, pressed (highlighted, or on while it shows its
// state by its background), the pressed gradient with a light frame and blue inner edges. No control
// draws with it: the mode menu's rows are menu rows (ZAMModeMenuButtonCell) and the tool bar's mode
// button shows its pictures alone.
class ZAMModeButtonCell : public ZAMButtonCell {
public:
    void drawBezelWithFrame(QImage& canvas, const platform::Rect& frame) const override;
};

// Closes the shared mode, save and recent-files menus that exist.
void closeSharedToolMenus();
// Releases the shared menus and the text tool window (before the window system goes).
void releaseSharedToolWindows();
