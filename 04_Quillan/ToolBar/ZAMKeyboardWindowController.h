#pragma once

// The on-screen keyboard's controller, made at launch by the application object: reads the
// program's layout "DEFKCAP.dat" once and owns the panel built from it. There is no system
// keyboard viewer to fall back on: without a panel (no layout, or a refused one) showing the
// keyboard does nothing and is logged once.
//
// Placement (screen coordinates), always clear of the tool bar as well: for a text being edited, the
// panel keeps clear of it at the bottom centre, else the bottom left, else the bottom right of the
// screen holding the text, and stays where it is when it is already shown clear of the text; for a save
// or password panel, centred at a third of that panel's screen, else at the bottom centre, left or right
// of it, clear of the panel; for no target, centred at a third of the target screen, where a shown
// panel stays. Main thread only.

#include "04_Quillan/App/QuillanPanelInterfaces.h"
#include "04_Quillan/ToolBar/ZAMKeyboardServices.h"

#include "platform/foundation/NotificationCenter.h"

#include <memory>
#include <optional>
#include <vector>

class ZAMKeyboardWindow;

// The bottom centre, bottom left and bottom right of the screen for a panel of the size.
std::vector<platform::Point> keyboardBottomOrigins(const platform::Size& panel, const platform::Rect& screen);
// The first of the candidate origins at which the keyboard panel of the size lies below the screen's
// top and covers neither the area it types into nor the tool bar; a candidate that would cover the bar
// is first lifted onto the bar's top. When none is clear, the last candidate (lifted).
platform::Point keyboardOriginClearOf(const platform::Size& panel, const std::vector<platform::Point>& candidates,
    const platform::Rect& screen, const std::optional<platform::Rect>& area,
    const std::optional<platform::Rect>& toolBar);

class ZAMKeyboardWindowController final : public ZAMKeyboardWindowControlling {
public:
    explicit ZAMKeyboardWindowController(std::shared_ptr<ZAMKeyboardServices> services = nullptr);
    ~ZAMKeyboardWindowController() override;
    ZAMKeyboardWindowController(const ZAMKeyboardWindowController&) = delete;
    ZAMKeyboardWindowController& operator=(const ZAMKeyboardWindowController&) = delete;

    // ==== ZAMKeyboardWindowControlling ===========================================================
    void show(QWidget* target) override;
    void showForEditText(QWidget* target) override;
    void showForPanel(const platform::Rect& panel) override;
    // Hides the panel unless the show lock is set.
    void close() override;
    void showLock(bool lock) override { m_showLock = lock; }
    bool isShowLock() const override { return m_showLock; }
    bool isVisible() const override;
    void orderMostFront(bool front) override;

    // `panelArea`: the frame of the save or password panel the keyboard types into.
    void showOrHideKeyboardPanelForZAMOriginal(
        bool show, QWidget* target, const std::optional<platform::Rect>& panelArea = std::nullopt);
    // Without a panel: there is no system keyboard viewer; logged once.
    void showKeyboardViewerLeopardOrLater();
    // The panel starts moving: the object menu closes.
    void windowWillMove();
    // The screens changed: a shown panel that left the target frame is centred on the target screen.
    void screenDidChange();

    ZAMKeyboardWindow* keyboardPanel() const { return m_keyboardPanel.get(); }

private:
    std::shared_ptr<ZAMKeyboardServices> m_services;
    std::unique_ptr<ZAMKeyboardWindow> m_keyboardPanel;
    bool m_showLock = false;
    bool m_missingPanelLogged = false;
    std::vector<platform::NotificationCenter::Token> m_observations;
};
