#pragma once

// The owner of the per-pen quick tool bars: at most three bars, at most one per pen, in the order
// in which they were created. A pen asks for its bar on a canvas; asking again moves the same bar.
// A bar can be handed to another pen, which then loses its own bar. The rest of the application
// closes the acting pen's bar (or every bar) through closeQuickToolBarControl, from any thread:
// the close runs on a later turn of the main loop and looks the pen's bar up when it runs.
//
// Bars know their owner by identity (identifierValue), never by a held pointer: a bar whose pen
// has gone is closed the next time the manager is used. Main thread only, except
// closeQuickToolBarControl.

#include "04_Quillan/App/QuillanPanelInterfaces.h"
#include "04_Quillan/ToolBar/ZAMToolWindowServices.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class ZAMQuickToolBarWindowController;

class ZAMQuickToolBarManager : public ZAMQuickToolBarManaging {
public:
    static constexpr std::size_t kMaxQuickToolBars = 3;
    // Usage record of the quick tool bar.
    static constexpr int kQuickToolUsageType = 22;

    // Without services the application's own are used.
    explicit ZAMQuickToolBarManager(std::shared_ptr<ZAMToolWindowServices> services = nullptr);
    ~ZAMQuickToolBarManager() override;
    ZAMQuickToolBarManager(const ZAMQuickToolBarManager&) = delete;
    ZAMQuickToolBarManager& operator=(const ZAMQuickToolBarManager&) = delete;

    // ==== ZAMQuickToolBarManaging ================================================================
    void showQuickToolBarWindowWithLocation(platform::Point location, ZAMVirtualHIDMouseInterface* pen) override;
    // A pen, a control (its acting pen) or none (every bar); runs on the main loop later.
    void closeQuickToolBarControl(ZAMActionSender* penOrControl) override;
    void updateUndoRedoButton() override;

    // Closes the bar of the pen (none: every bar) on a later turn of the main loop (any thread).
    void closeQuickToolBarLater(std::optional<std::int64_t> pen);
    void closeAllQuickToolBarLater();

    // Closes the bar of the pen (by identity); NO when it has none.
    bool closeQuickToolBar(std::optional<std::int64_t> pen);
    void closeAllQuickToolBar();
    // Hands the bar of the old owner to the new one; the new owner's own bar closes.
    void updateQuickToolBarOwner(std::optional<std::int64_t> oldOwner, std::optional<std::int64_t> newOwner);
    // The same, then the new owner becomes the last operating pen and its bar shows its tool.
    void quickToolBarWillMove(std::optional<std::int64_t> oldOwner, std::optional<std::int64_t> newOwner);
    int getTargetOwnerIndex(std::optional<std::int64_t> pen) const;
    void setOwner(std::optional<std::int64_t> pen, int index);
    // The bar of the pen that acted on the control; none.
    ZAMQuickToolBarWindowController* getControllerOfSelectedTraget(ZAMActionSender* control);

    const std::vector<std::unique_ptr<ZAMQuickToolBarWindowController>>& controllers() const
    {
        return m_quickToolBarControllerArray;
    }
    ZAMToolWindowServices& services() const { return *m_services; }
    // The identity of a pen; none for none.
    static std::optional<std::int64_t> identity(const ZAMVirtualHIDMouseInterface* pen);

private:
    void removeAt(std::size_t index);
    // Bars whose owner no longer exists close.
    void closeQuickToolBarsOfRemovedPens();

    std::shared_ptr<ZAMToolWindowServices> m_services;
    std::vector<std::unique_ptr<ZAMQuickToolBarWindowController>> m_quickToolBarControllerArray;
    // Queued closes hold the manager weakly.
    std::shared_ptr<ZAMQuickToolBarManager*> m_lifetime;
};
