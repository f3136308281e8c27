#pragma once

// The on-screen keyboard's controller, made at launch by the application object: reads the
// program's layout "DEFKCAP.dat" once and owns the panel built from it. There is no system
// keyboard viewer to fall back on: without a panel (no layout, or a refused one) showing the
// keyboard does nothing and is logged once.
//
// Placement (screen coordinates): for a text being edited, the panel keeps clear of it at the
// bottom centre, else the bottom left, else the bottom right of the screen holding the text, and
// stays where it is when it is already shown clear of the text; for a save panel's window, centred
// at a third of that window's screen; for no target, centred at a third of the target screen,
// where a shown panel stays. Main thread only.

#include "04_Quillan/App/QuillanPanelInterfaces.h"
#include "04_Quillan/ToolBar/ZAMKeyboardServices.h"

#include "platform/foundation/NotificationCenter.h"

#include <memory>
#include <optional>
#include <vector>

class ZAMKeyboardWindow;

// The origin of the panel P on the screen S clear of the area A: none when the panel is shown and
// already clear of A; else bottom centre, bottom left, or bottom right.
std::optional<platform::Point> keyboardOriginClearOfArea(
    const platform::Rect& panel, bool panelVisible, const platform::Rect& screen, const platform::Rect& area);

class ZAMKeyboardWindowController final : public ZAMKeyboardWindowControlling {
public:
    explicit ZAMKeyboardWindowController(std::shared_ptr<ZAMKeyboardServices> services = nullptr);
    ~ZAMKeyboardWindowController() override;
    ZAMKeyboardWindowController(const ZAMKeyboardWindowController&) = delete;
    ZAMKeyboardWindowController& operator=(const ZAMKeyboardWindowController&) = delete;

    // ==== ZAMKeyboardWindowControlling ===========================================================
    void show(QWidget* target) override;
    void showForEditText(QWidget* target) override;
    // Hides the panel unless the show lock is set.
    void close() override;
    void showLock(bool lock) override { m_showLock = lock; }
    bool isShowLock() const override { return m_showLock; }
    bool isVisible() const override;
    void orderMostFront(bool front) override;

    void showOrHideKeyboardPanelForZAMOriginal(bool show, QWidget* target);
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
