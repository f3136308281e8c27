#pragma once

// The sub-tool-bar panel: the edit tools that do not fit on a narrow main tool bar (text, select,
// undo, redo, clear screen), opened by the bar's edit-tools button, whose state mirrors the panel's
// visibility. One shared panel for the run, tied to the bar that opened it. Main thread only.

#include "04_Quillan/ToolBar/ZAMSubToolPanelController.h"
#include "04_Quillan/Window/ZAMButton.h"
#include "04_Quillan/Window/ZAMPanelViews.h"

#include <array>
#include <memory>
#include <utility>

class ZAMSubToolBarPanelController : public ZAMSubToolPanelController {
public:
    // The shared panel, made on first use for the bar.
    static ZAMSubToolBarPanelController& sharedController(ZAMToolBarWindowController& toolBar);
    // None before the first use.
    static ZAMSubToolBarPanelController* existingSharedController();
    // The bar goes: the panel goes with it.
    static void releaseSharedController();

    explicit ZAMSubToolBarPanelController(ZAMToolBarWindowController& toolBar);
    ~ZAMSubToolBarPanelController() override;

    // ==== ZAMToolBarSubPanel =====================================================================
    // Turns the bar's edit-tools button on, then shows.
    void showWindow() override;
    // Turns that button off when the panel was visible, then closes.
    void close() override;
    // Re-reads size and direction; the width class is not used.
    void updatePanelSize(std::int32_t widthClass) override;

    ZAMButton& textButton() const { return *m_textButton; }
    ZAMButton& selectionButton() const { return *m_selectionButton; }
    ZAMButton& undoButton() const { return *m_undoButton; }
    ZAMButton& redoButton() const { return *m_redoButton; }
    ZAMButton& deleteButton() const { return *m_deleteButton; }
    ZAMToolBarImageView& backgroundView() const { return *m_backgroundView; }
    // One of the panel's own buttons.
    bool isOwnControl(const ZAMActionSender* sender) const;

    // The buttons' actions: forwarded to the bar, then the panel refreshes.
    void textButton(ZAMActionSender* sender);
    void selectionButton(ZAMActionSender* sender);
    void undoButton(ZAMActionSender* sender);
    void redoButton(ZAMActionSender* sender);
    void deleteButton(ZAMActionSender* sender);

    void updateUndoRedoButton();
    // Text on for a text tool of the last operating pen, select on for its selection tool.
    void updateSelectedButton();
    void localizeControls();
    void updateButtonsImage();
    void updateButtonsAlternateImage();
    void updateButtonsDisableImage();
    void setupBackgroundImageViews();

private:
    bool isVertical() const;
    // The five buttons in panel order (text, select, undo, redo, clear) with their picture stems.
    std::array<std::pair<ZAMButton*, const char*>, 5> picturedButtons() const;

    std::unique_ptr<ZAMToolBarImageView> m_backgroundView;
    std::unique_ptr<ZAMButton> m_textButton;
    std::unique_ptr<ZAMButton> m_selectionButton;
    std::unique_ptr<ZAMButton> m_undoButton;
    std::unique_ptr<ZAMButton> m_redoButton;
    std::unique_ptr<ZAMButton> m_deleteButton;
    std::shared_ptr<ZAMSubToolBarPanelController*> m_lifetime;
};
