#pragma once

// The base of the panels the main tool bar opens beside its buttons (tool box, pen settings,
// eraser settings, sub-tool bar): a borderless, clear panel at level 31 on every desktop, left out
// of the application's captures, not hidden when the application is inactive and not movable by
// its background. The panels draw their own background picture and do not place themselves: the
// bar sizes a panel (updatePanelSize), places it beside the pressed button and shows it.
//
// Geometry: frames of the panel's views are in window coordinates, origin bottom left, y up.
// Main thread only.

#include "04_Quillan/ToolBar/ZAMToolBarServices.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class ZAMActionSender;
class ZAMToolBarWindowController;

// The panel window; pens find the panels by its class name.
class ZAMSubToolPanel : public ZAMBorderlessWindow {
public:
    static constexpr const char* kClassName = "ZAMSubToolPanel";
    explicit ZAMSubToolPanel(const platform::Rect& contentRect);
};

class ZAMSubToolPanelController : public ZAMToolBarSubPanel {
public:
    static constexpr int kWindowLevel = 31;

    ZAMSubToolPanelController(ZAMToolBarWindowController& toolBar, platform::Size contentSize);
    ~ZAMSubToolPanelController() override;
    ZAMSubToolPanelController(const ZAMSubToolPanelController&) = delete;
    ZAMSubToolPanelController& operator=(const ZAMSubToolPanelController&) = delete;

    // ==== ZAMToolBarSubPanel =====================================================================
    std::shared_ptr<platform::Window> window() const override { return m_window->platformWindow(); }
    bool isVisible() const override { return m_window->window().isVisible(); }
    void showWindow() override;
    // Hides the panel; it is shown again by the next showWindow.
    void close() override;

    ZAMSubToolPanel& windowObject() const { return *m_window; }
    ZAMToolBarWindowController& toolBar() const { return m_toolBar; }
    // The close button of a panel: the pen that pressed it becomes the last operating user; the
    // panel is hidden without the closing side effects of its subclass.
    void selectCloseButton(ZAMActionSender* sender);
    // The panel as the user sees it.
    QImage picture() const;

protected:
    void windowDidLoad();
    ZAMToolBarServices& services() const;
    bool isSmall() const;
    // "S" for the small tool-bar size, else "L".
    const char* sizeLetter() const { return isSmall() ? "S" : "L"; }
    std::optional<platform::Image> picture(const std::string& name) const;
    // The picture named by the parts joined with "_" and ".png" ({"Eraser", "Large", "Normal", "S"}:
    // "Eraser_Large_Normal_S.png").
    std::optional<platform::Image> picture(std::initializer_list<std::string_view> parts) const;
    // The window keeps its origin and takes the content size.
    void setContentSize(platform::Size size);
    platform::PenAwareNode& contentView() const { return m_window->contentView(); }

private:
    ZAMToolBarWindowController& m_toolBar;
    std::unique_ptr<ZAMSubToolPanel> m_window;
};
