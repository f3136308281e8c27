#pragma once

// The slideshow tool bar shown while a slide show runs (setting "UseSlideshowTool" 0): back,
// next, arrow pointer, pen pointer, pen colour, erase, size menu and end show, full (310 wide) or
// simple (154 wide, setting "OfficeToolBarSize" 0). Its place is kept in "OfficeToolBarPosition"
// when it closes. The colour panel below (or above) the colour button offers the eight slide-show
// colours. The buttons call the slideshow manager or post their keys directly.
//
// Geometry: frames in window coordinates and origins in screen coordinates (origin bottom left,
// y up). Main thread only.

#include "04_Quillan/Window/ZAMButtonCell.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include "platform/foundation/NotificationCenter.h"

#include <array>
#include <memory>
#include <vector>

class QMenu;
class ZAMButton;
class ZAMMatrix;
class ZAMSlideshowManager;
class ZAMSlideshowServices;

// A colour swatch: the slide-show colour of its tag inside a 4-point margin with a grey border.
class ZAMSlidshowColorButtonCell : public ZAMMatrixButtonCell {
public:
    void drawBezelWithFrame(QImage& canvas, const platform::Rect& frame) const override;
};

class ZAMSlideshowColorPanelController {
public:
    static constexpr int kWindowLevel = 36;
    static constexpr int kColorCount = 8;

    explicit ZAMSlideshowColorPanelController(ZAMSlideshowManager& manager);
    ~ZAMSlideshowColorPanelController();

    void windowDidLoad();
    // A swatch was chosen: the manager applies it while both windows ignore the mouse and pens.
    void selectColorButton(ZAMMatrix& sender);
    void setWindowPos(platform::Point origin);
    // Selects the row when it is one of the matrix's; otherwise the selection stays.
    void setCurrentColorIndex(int index);
    void deSelectColorIndex();
    void setParentWindow(ZAMWindow* parent) { m_parentWindow = parent; }

    ZAMWindow& window() const { return *m_window; }
    ZAMMatrix& colorMatrix() const { return *m_colorMatrix; }
    bool isVisible() const;
    void show();
    void close();

private:
    std::unique_ptr<ZAMWindow> m_window;
    std::unique_ptr<ZAMMatrix> m_colorMatrix;
    ZAMWindow* m_parentWindow = nullptr;
    ZAMSlideshowManager& m_slideshowManager;
    std::shared_ptr<ZAMSlideshowColorPanelController*> m_lifetime;
};

class ZAMSlideshowToolBarController {
public:
    static constexpr int kWindowLevel = 35;
    enum Button { kPageUp, kPageDown, kCursor, kPen, kColor, kClear, kResize, kExit, kButtonCount };

    explicit ZAMSlideshowToolBarController(ZAMSlideshowManager& manager);
    ~ZAMSlideshowToolBarController();
    ZAMSlideshowToolBarController(const ZAMSlideshowToolBarController&) = delete;
    ZAMSlideshowToolBarController& operator=(const ZAMSlideshowToolBarController&) = delete;

    void showSlideshowToolBar();
    void closeSlideshowToolBar();
    // Codes below 3 end the tool bar at the spot, others begin it there; y and visibility stay.
    void showSlideshowToolBarWithLocation(unsigned location, platform::Point spot);
    void updateToolPanelSize();
    void updateResizeButton();
    void updateControls() { updateResizeButton(); }
    void updateBackgroundImageView();
    void adjustLaunchPosition();
    void localizeControls();

    // --- Window delegate ------------------------------------------------------------------------
    void windowDidLoad();
    void windowWillMove();
    void windowDidMove();
    void windowWillClose();

    // --- Actions --------------------------------------------------------------------------------
    void selectPageUpButton();
    void selectPageDownButton();
    void selectCursorButton();
    void selectPenButton();
    void selectColorButton();
    void selectClearButton();
    void selectResizeButton();
    void selectExitButton();
    void selectSimpleMenuItem();
    void selectFullMenuItem();

    ZAMWindow& window() const { return *m_window; }
    ZAMButton& button(Button which) const { return *m_buttons[which]; }
    ZAMSlideshowColorPanelController& colorPanel() const { return *m_colorPanel; }
    QMenu& resizeMenu() const { return *m_resizeMenu; }
    // The background picture's name now.
    const std::string& backgroundImageName() const { return m_backgroundImageName; }

private:
    ZAMSlideshowServices& services() const;
    void sendKey(std::uint16_t keyCode);
    void setSize(std::int32_t size);

    std::unique_ptr<ZAMWindow> m_window;
    std::array<std::unique_ptr<ZAMButton>, kButtonCount> m_buttons;
    std::unique_ptr<QMenu> m_resizeMenu;
    std::string m_backgroundImageName;
    std::unique_ptr<ZAMSlideshowColorPanelController> m_colorPanel;
    ZAMSlideshowManager& m_slideshowManager;
    std::vector<platform::NotificationCenter::Token> m_windowObservations;
    std::shared_ptr<ZAMSlideshowToolBarController*> m_lifetime;
};
