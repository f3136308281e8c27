#pragma once

// One pen's quick tool bar: a small floating window at level 31 on every desktop, left out of the
// application's captures and movable by its background. Four tab buttons (pen, highlighter,
// shapes, eraser) above a tab area that shows the page of the owner's tool family
// (ZAMQuickToolBarPages.h), and the text, selection, undo, redo, clear-screen and close buttons.
// Every control first makes the pen that acted the owner; the choices go through the main tool
// bar's tool operations, so they act exactly as the same choice on the main tool bar.
//
// The layout is ours (window coordinates, origin bottom left): 320 x 188 points, the tab buttons
// and the close button along the top, the tab area in the middle, the other buttons along the
// bottom. Main thread only.

#include "04_Quillan/ToolBar/ZAMToolWindowServices.h"
#include "04_Quillan/Window/ZAMButton.h"
#include "04_Quillan/Window/ZAMButtonCell.h"
#include "04_Quillan/Window/ZAMPanelViews.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include "platform/foundation/NotificationCenter.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class ZAMQuickToolBarManager;
class ZAMQuickToolBarPageViewController;
class ZAMToolBarBackgroundView;
class ZAMVirtualHIDMouse;

// The bar's window; the canvas and the pens find quick tool bars by its class name.
class ZAMQuickToolBarWindow : public ZAMBorderlessWindow {
public:
    static constexpr const char* kClassName = "ZAMQuickToolBarWindow";
    explicit ZAMQuickToolBarWindow(const platform::Rect& contentRect);
};

// A picture button of the quick tool bar: pressed, or on while it shows its state by its
// background, it draws its alternate picture at the frame's origin in the picture's own size.
class ZAMQuickToolBarButtonCell : public ZAMButtonCell {
public:
    void drawBezelWithFrame(QImage&, const platform::Rect&) const override {}
    void drawImageWithFrame(QImage& canvas, const platform::Rect& frame) const override;
};

class ZAMQuickToolBarWindowController {
public:
    static constexpr int kWindowLevel = 31;
    static constexpr double kWindowWidth = 320.0;
    static constexpr double kWindowHeight = 188.0;
    // Tab types, the pages' indices.
    static constexpr int kPenTab = 0;
    static constexpr int kHighlighterTab = 1;
    static constexpr int kDiagramTab = 2;
    static constexpr int kEraserTab = 3;
    // Usage events of the tab buttons.
    static constexpr int kFuncPenToolEvent = 23;
    static constexpr int kFuncHLighterToolEvent = 24;
    static constexpr int kFuncShapeToolEvent = 25;
    static constexpr int kFuncEraserEvent = 26;

    // The tool bar of the owner (a pen's identifier), its controls made and its window set up.
    ZAMQuickToolBarWindowController(ZAMQuickToolBarManager& manager, std::optional<std::int64_t> owner);
    ~ZAMQuickToolBarWindowController();
    ZAMQuickToolBarWindowController(const ZAMQuickToolBarWindowController&) = delete;
    ZAMQuickToolBarWindowController& operator=(const ZAMQuickToolBarWindowController&) = delete;

    ZAMQuickToolBarWindow& windowObject() const { return *m_window; }
    platform::Window& window() const { return m_window->window(); }
    // Orders the window out.
    void close();

    // The owner pen by identity, and the pen itself while it exists.
    std::optional<std::int64_t> owner() const { return m_vmouse; }
    ZAMVirtualHIDMouse* ownerPen() const;
    // Sets the owner of the bar alone (the manager sets the pages').
    void setOwner(std::optional<std::int64_t> owner) { m_vmouse = owner; }
    int tabtype() const { return m_tabtype; }
    ZAMQuickToolBarPageViewController& page(int index) const
    {
        return *m_viewControllers[static_cast<std::size_t>(index)];
    }

    ZAMButton& penButton() const { return *m_penButton; }
    ZAMButton& highlighterButton() const { return *m_highlighterButton; }
    ZAMButton& diagramButton() const { return *m_diagramButton; }
    ZAMButton& eraserButton() const { return *m_eraserButton; }
    ZAMButton& textButton() const { return *m_textButton; }
    ZAMButton& selectionButton() const { return *m_selectionButton; }
    ZAMButton& undoButton() const { return *m_undoButton; }
    ZAMButton& redoButton() const { return *m_redoButton; }
    ZAMButton& clearAllButton() const { return *m_clearAllButton; }
    ZAMButton& closeButton() const { return *m_closeButton; }
    // The page view shown in the tab area; none.
    platform::PenAwareNode* shownPageView() const;

    void showQuickToolBarWindowWithLocation(platform::Point location);
    // The window's origin for a location (screen coordinates) inside the frame; not clamped when
    // `keepInsideFrame` is NO (whiteboard window mode).
    static platform::Point originForLocation(
        platform::Point location, platform::Size size, const platform::Rect& frame, bool keepInsideFrame);
    void updateTabView();
    void setSelectedButtonWithTarget(ZAMButton& button);
    void updateOwner(ZAMActionSender* control);
    void updateUndoRedoButton();
    void measureQuickToolUsageCount();

    // Window notifications and the system mouse on the background.
    void windowWillMove(const platform::Notification& notification);
    void windowDidMove();
    void mouseDown();
    void screenDidChange();

    // Button actions.
    void tabButton(ZAMActionSender* sender);
    void textButton(ZAMActionSender* sender);
    void selectButton(ZAMActionSender* sender);
    void undoButton(ZAMActionSender* sender);
    void redoButton(ZAMActionSender* sender);
    void clearAllButton(ZAMActionSender* sender);
    void closeButton(ZAMActionSender* sender);

private:
    ZAMToolWindowServices& services() const;
    void localizeControls();
    void layoutControls();
    void observeNotifications();
    std::array<ZAMButton*, 4> tabButtons() const;

    ZAMQuickToolBarManager& m_manager;
    std::unique_ptr<ZAMQuickToolBarWindow> m_window;
    std::unique_ptr<ZAMButton> m_penButton;
    std::unique_ptr<ZAMButton> m_highlighterButton;
    std::unique_ptr<ZAMButton> m_diagramButton;
    std::unique_ptr<ZAMButton> m_eraserButton;
    std::unique_ptr<ZAMButton> m_textButton;
    std::unique_ptr<ZAMButton> m_selectionButton;
    std::unique_ptr<ZAMButton> m_undoButton;
    std::unique_ptr<ZAMButton> m_redoButton;
    std::unique_ptr<ZAMButton> m_clearAllButton;
    std::unique_ptr<ZAMButton> m_closeButton;
    std::unique_ptr<ZAMToolBarBackgroundView> m_backgroundView;
    std::optional<std::int64_t> m_vmouse;
    std::unique_ptr<ZAMToolBarImageView> m_tabView;
    std::vector<std::unique_ptr<ZAMQuickToolBarPageViewController>> m_viewControllers;
    int m_tabtype = kPenTab;
    std::vector<platform::NotificationCenter::Token> m_observations;
    std::vector<platform::NotificationCenter::Token> m_windowObservations;
    // Queued work and observers hold it weakly.
    std::shared_ptr<ZAMQuickToolBarWindowController*> m_lifetime;
};
