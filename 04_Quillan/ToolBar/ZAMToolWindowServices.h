#pragma once

// What the quick tool bars, the pen-driven pop-up menus and the text tool window use beyond the
// main tool bar's services: the main tool bar itself (its tool operations), the usage records, the
// recent-documents list, the main-thread hand-off and the centring on the target screen. Every
// operation has a default that reaches the running application and answers as for a missing object
// (nothing, NO, 0 or none); tests override them. Main thread only, except postToMainThread.

#include "04_Quillan/ToolBar/ZAMToolBarServices.h"
#include "04_Quillan/Utility/ZAMGAUsageDataManager.h"

#include <filesystem>
#include <functional>
#include <vector>

class ZAMToolWindowServices : public ZAMToolBarServices {
public:
    // The main tool bar whose tool operations the tool windows call; none before it exists.
    virtual ZAMToolBarWindowController* toolBar() const;
    // Refreshes the main tool bar's drawing-tools button for the last operating pen.
    virtual void updatePenSettingsButton();

    virtual ZAMGAUsageRecord referUsageData(int typeIndex) const;
    virtual void collectUsageData(const ZAMGAUsageRecord& record, int typeIndex);

    // The document controller's recent documents, newest first; clearing them.
    virtual std::vector<std::filesystem::path> recentDocumentURLs() const;
    virtual void clearRecentDocuments();
    // Opens the file unless the document controller is busy; NO when it was busy.
    virtual bool openRecentDocument(const std::filesystem::path& file, bool needsShowMultiUserDisableAlert);

    // Hands the work to the main thread's loop and returns at once (any thread).
    virtual void postToMainThread(std::function<void()> work);
    // Centres the window on the target screen.
    virtual void centerOnTargetScreen(platform::Window& window);
};
