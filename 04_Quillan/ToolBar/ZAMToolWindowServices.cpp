// The tool windows' default services: the application's main tool bar, the usage records, the
// document controller's recent documents, the main-thread hand-off and the screen manager.

#include "04_Quillan/ToolBar/ZAMToolWindowServices.h"

#include "04_Quillan/App/QuillanApplication.h"
#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"
#include "04_Quillan/Document/ZAMDocumentController.h"
#include "04_Quillan/ToolBar/ZAMToolBarWindowController.h"
#include "04_Quillan/ToolBar/ZAMToolBoxServices.h"
#include "04_Quillan/ToolBar/ZAMToolMenuWindowControllers.h"

#include "platform/foundation/MainThread.h"

namespace {

} // namespace

// The cast gives null both when there is no controller and when it is of another type, so one null
// test in the caller covers each case, the application not being there included.
ZAMToolBarWindowController* ZAMToolWindowServices::toolBar() const
{
    const QuillanApplication* application = QuillanApplication::sharedApplication();
    return application ? dynamic_cast<ZAMToolBarWindowController*>(application->toolbarWindowController()) : nullptr;
}

void ZAMToolWindowServices::updatePenSettingsButton()
{
    if (ZAMToolBarWindowController* bar = toolBar())
        bar->updatePenSettingsButton();
}

ZAMGAUsageRecord ZAMToolWindowServices::referUsageData(int typeIndex) const
{
    return ZAMGAUsageDataManager::sharedManager().referUsageData(typeIndex);
}

void ZAMToolWindowServices::collectUsageData(const ZAMGAUsageRecord& record, int typeIndex)
{
    ZAMGAUsageDataManager::sharedManager().collectUsageData(record, typeIndex);
}

std::vector<std::filesystem::path> ZAMToolWindowServices::recentDocumentURLs() const
{
    const ZAMDocumentController* controller = QuillanApplication::sharedDocumentController();
    // Without a document controller the list is empty, so a caller can go through the result
    // without a test of its own.
    return controller ? controller->recentDocumentURLs() : std::vector<std::filesystem::path>();
}

void ZAMToolWindowServices::clearRecentDocuments()
{
    if (ZAMDocumentController* controller = QuillanApplication::sharedDocumentController())
        controller->clearRecentDocuments();
}

bool ZAMToolWindowServices::openRecentDocument(const std::filesystem::path& file, bool needsShowMultiUserDisableAlert)
{
    // The opening is left to the tool box's services, made for this one call; the alert flag goes
    // through unchanged and their answer is returned as it is.
    return ZAMToolBoxServices().openRecentDocument(file, needsShowMultiUserDisableAlert);
}

void ZAMToolWindowServices::postToMainThread(std::function<void()> work)
{
    // The callable is moved on, so what it captures must still be valid when the main loop gets to
    // it, after this call has returned.
    platform::postToMainThread(std::move(work));
}

void ZAMToolWindowServices::centerOnTargetScreen(platform::Window& window)
{
    ZAMScreenManager::sharedManager().centering(window, ZAMScreenManager::kTargetScreen);
}

// --- The shared menus as the main tool bar and the tool box reach them -------------------------------------

void ZAMToolBarServices::closeSharedMenus()
{
    closeSharedToolMenus();
}

void ZAMToolBarServices::showModeMenu(platform::Rect rect, ZAMVirtualHIDMouseInterface* pen, bool horizontal)
{
    // One controller serves every showing of the mode menu and may still hold the flags of an
    // earlier one, so both are set before the window is shown.
    ZAMModeMenuWindowController& menu = ZAMModeMenuWindowController::sharedController();
    menu.setIsHorizontal(horizontal);
    menu.setIsChildMenu(false);
    // A pen that is null or not a ZAMVirtualHIDMouse reaches the menu as null.
    menu.showWindowWithRectPen(rect, dynamic_cast<ZAMVirtualHIDMouse*>(pen));
}

void ZAMToolBoxServices::closeRecentFileMenu()
{
    // Closing asks for the existing controller and accepts that there is none, while
    // showRecentFileMenu takes the shared one by reference.
    if (ZAMRecentFileMenuWindowController* menu = ZAMRecentFileMenuWindowController::existingSharedController())
        menu->close();
}

void ZAMToolBoxServices::showRecentFileMenu(platform::Rect rect, ZAMVirtualHIDMouseInterface* pen)
{
    ZAMRecentFileMenuWindowController& menu = ZAMRecentFileMenuWindowController::sharedController();
    menu.setIsHorizontal(false);
    // Unlike the mode menu above, this menu is shown as a child menu, and its direction is fixed
    // rather than chosen by the caller.
    menu.setIsChildMenu(true);
    menu.showWindowWithRectPen(rect, dynamic_cast<ZAMVirtualHIDMouse*>(pen));
}
