#pragma once

// The tool box panel of the main tool bar: the file commands (new whiteboard, open, export, print,
// settings, recent files, save) on the left and the presentation tools (document camera,
// magnifier, shade, spotlight, on-screen keyboard, paste, capture, help) on the right. Which
// commands show depends on the operating mode and, in the whiteboard window, on the bar's width
// class: a bar too narrow for its own save and capture buttons makes the panel one row taller with
// them. Each command closes the panel (recent files and capture only its child menus), closes the
// quick tool bars, records the pen that acted and hands the work to its owner.
//
// Geometry: frames in window coordinates, origin bottom left, y up. Main thread only.

#include "04_Quillan/App/QuillanCameraInterfaces.h"
#include "04_Quillan/ToolBar/ZAMSubToolPanelController.h"
#include "04_Quillan/ToolBar/ZAMToolBoxServices.h"
#include "04_Quillan/Window/ZAMButton.h"
#include "04_Quillan/Window/ZAMPanelViews.h"

#include "platform/foundation/NotificationCenter.h"

#include <QLabel>

#include <array>
#include <memory>
#include <optional>
#include <vector>

// A label under a tool box button: a text in the label colour or, when disabled, the disabled text
// colour.
class ZAMToolBoxLabel : public QLabel, public platform::PenAwareNode {
public:
    // The view's own answers, not the widget's.
    using platform::PenAwareNode::isHidden;
    using platform::PenAwareNode::setHidden;
    using platform::PenAwareNode::window;
    ZAMToolBoxLabel();

    const platform::Color& textColor() const { return m_textColor; }
    void setTextColor(const platform::Color& color);
    std::string stringValue() const { return text().toStdString(); }
    void setStringValue(const std::string& value) { setText(QString::fromStdString(value)); }

private:
    platform::Color m_textColor;
};

class ZAMToolBoxPanelController : public ZAMSubToolPanelController {
public:
    // The buttons in field order.
    enum Item {
        kNewFile,
        kFileOpen,
        kExport,
        kPrint,
        kSettings,
        kRecentFiles,
        kSave,
        kCamera,
        kMagnifier,
        kShade,
        kSpotlight,
        kScreenKeyboard,
        kPaste,
        kCapture,
        kHelp,
        kItemCount
    };
    // The three layouts: modes 0 and 3; modes 1 and 2 with the bar's width class 0; the whiteboard
    // window with a narrow bar (the tall layout).
    enum Layout { kAnnotationOrMouseLayout, kWhiteboardLayout, kTallLayout, kLayoutCount };
    // A button's cell: column 1 to 4 from the left, row 1 to 4 from the bottom.
    struct Cell {
        int column;
        int row;
    };
    static constexpr std::uint64_t kMaxWhiteboardPages = 999;
    static constexpr int kPrintUsageRecord = 14;
    static constexpr int kFuncAreaExpandEvent = 18;
    static constexpr int kFuncCameraEvent = 32;
    static constexpr int kFuncCameraSlot = 3;

    // Without services the application's own are used.
    ZAMToolBoxPanelController(
        ZAMToolBarWindowController& toolBar, std::shared_ptr<ZAMToolBoxServices> toolBoxServices = nullptr);
    ~ZAMToolBoxPanelController() override;

    // The layout of a mode and width class, and a button's cell in a layout (none: the button keeps
    // its last frame).
    static Layout layoutFor(std::int32_t mode, std::int32_t widthClass);
    static std::optional<Cell> cellOf(Layout layout, Item item);
    // The picture name of a button ("NewFile" ...).
    static const char* pictureName(Item item);

    // ==== ZAMToolBarSubPanel =====================================================================
    // closeSubPanel, then hides the panel.
    void close() override;
    void updatePanelSize(std::int32_t widthClass) override;

    ZAMButton& button(Item item) const { return *m_buttons[static_cast<std::size_t>(item)]; }
    // The label under a button; the help label for kHelp.
    ZAMToolBoxLabel& label(Item item) const { return *m_labels[static_cast<std::size_t>(item)]; }
    ZAMToolBoxLabel& titleToolsText() const { return *m_titleToolsText; }
    ZAMToolBoxLabel& titleFileText() const { return *m_titleFileText; }
    ZAMToolBoxBackgroundView& backgroundView() const { return *m_backgroundView; }
    ZAMToolBoxServices& toolBoxServices() const { return *m_toolBoxServices; }

    // Closes the capture and recent-files menus.
    void closeSubPanel();

    // ==== Commands ===============================================================================
    void newFileButton(ZAMActionSender* sender);
    void fileOpenButton(ZAMActionSender* sender);
    void exportButton(ZAMActionSender* sender);
    void printButton(ZAMActionSender* sender);
    void settingsButton(ZAMActionSender* sender);
    void recentFilesButton(ZAMActionSender* sender);
    void saveButton(ZAMActionSender* sender);
    void cameraButton(ZAMActionSender* sender);
    void magnifierButton(ZAMActionSender* sender);
    void shadeButton(ZAMActionSender* sender);
    void spotlightButton(ZAMActionSender* sender);
    void screenKeyboardButton(ZAMActionSender* sender);
    void pasteButton(ZAMActionSender* sender);
    void captureButton(ZAMActionSender* sender);
    void helpButton(ZAMActionSender* sender);
    // A recent-files menu item: the file at the path opens unless the documents are busy.
    void recentFileMenuAction(const std::string& path);

    // ==== Layout and looks =======================================================================
    void updateButtonStatus(std::int32_t widthClass);
    void updateButtonsImage();
    void updateButtonsAlternateImage();
    void updateButtonsDisableImage();
    void updateBackgroundImage(std::int32_t widthClass);
    void localizeControls();

    // ==== Shared steps and handlers ==============================================================
    void cancelMagnifier();
    void cameraWindowWillFullScreen();
    void cameraWindowWillNormal();
    void finishCanvasOperating();
    void prepareChangeTools();
    void unselectAll();
    void measurePrintUsageCount();

private:
    // allButtonsUp, close, prepareChangeTools, finishCanvasOperating, unselectAll.
    void prepare();
    void closeQuickToolBars();
    // The pen that pressed the control becomes the last operating user; none: nothing.
    ZAMVirtualHIDMouseInterface* recordActingPen(ZAMActionSender* sender);
    void setItemHidden(Item item, bool hidden);
    void setItemEnabled(Item item, bool enabled);

    std::shared_ptr<ZAMToolBoxServices> m_toolBoxServices;
    std::unique_ptr<ZAMToolBoxBackgroundView> m_backgroundView;
    std::array<std::unique_ptr<ZAMButton>, kItemCount> m_buttons;
    // The labels in button order; the last is m_helpText.
    std::array<std::unique_ptr<ZAMToolBoxLabel>, kItemCount> m_labels;
    std::unique_ptr<ZAMToolBoxLabel> m_titleToolsText;
    std::unique_ptr<ZAMToolBoxLabel> m_titleFileText;
    std::vector<platform::NotificationCenter::Token> m_observations;
    std::shared_ptr<ZAMToolBoxPanelController*> m_lifetime;
};
