#pragma once

// The application object of Quillan and the program-wide facade. It owns the long-lived
// controllers made at launch (virtual mice, projector watcher, main tool bar, settings dialog,
// on-screen keyboard, quick tool bars, through QuillanControllerFactory), keeps the operating
// mode, decides which window becomes key and when the application activates itself, hides and
// restores all windows, finds the screen the user works on, names the pen behind a control, looks
// at every event before it is dispatched, and runs the termination road. Operations that exist as
// instance and class operations have their class forms in QuillanApplicationClass.h, which answer
// for a missing application object as for a missing object.
//
// Missing objects: a controller that was not made (the launch stopped at a missing permission, or
// its subsystem does not exist yet) or a service that is not installed is answered for as a
// missing receiver: nothing happens, and questions answer none, NO or 0.
//
// Operating mode: -1 none chosen yet, 0 annotation, 1 full-screen whiteboard, 2 whiteboard window,
// 3 mouse. Pen mode: 0 mouse, 1 single pen, 2 multi pen. Main thread only, except
// replyToApplicationShouldTerminate.

#include "04_Quillan/App/QuillanControllerFactory.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TimerScheduler.h"
#include "platform/ui/ScreenProvider.h"
#include "platform/ui/Window.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QuillanAppDelegate;
class QuillanDocumentRoadServices;
class QuillanPrintServices;
class ZAMDocumentController;
class ZAMPreferenceManager;
class QMessageBox;

namespace platform {
class PenAwareNode;
}

// Notifications the facade observes, and their user information.
inline constexpr const char* GraphicCanvasClickedNotification = "GraphicCanvasClickedNotification";
// The clicking virtual mouse's identifierValue.
inline constexpr const char* kGraphicCanvasClickedPenKey = "Pen";
inline constexpr const char* ZAMCameraImageDidCaptureNotification = "ZAMCameraImageDidCaptureNotification";
// The captured picture as a keyed archive.
inline constexpr const char* kZAMCamera_ImageKey = "kZAMCamera_ImageKey";
inline constexpr const char* ZAMSettingsDidChangeNotification = "ZAMSettingsDidChangeNotification";
// The will-move user information key of pen moves.
inline constexpr const char* kZAMEventSenderKey = "ZAMEventSender";

// Window classes the facade's rules name.
inline constexpr const char* kZAMCursorWindowClass = "ZAMCursorWindow";
inline constexpr const char* kZAMKeyboardWindowClass = "ZAMKeyboardWindow";
inline constexpr const char* kZAMResizableWindowClass = "ZAMResizableWindow";
inline constexpr const char* kZAMEditWindowClass = "ZAMEditWindow";

class QuillanApplication : public ZAMActionSender {
public:
    // A deferred termination ends at the latest this long after it was deferred.
    static constexpr std::chrono::seconds kTerminationWatchdog {5};
    // How often a termination asked for while a panel runs its own event loop looks again whether
    // that loop has returned.
    static constexpr std::chrono::milliseconds kModalPanelWait {20};
    // The usage event types sent at quit, in this order.
    static const std::vector<int>& quitTimeUsageEventTypes();

    // The first application object made is the shared one; it installs the shell's side of the
    // documents' services. Without a preferences model the shared one is used.
    explicit QuillanApplication(std::shared_ptr<QuillanControllerFactory> factory = nullptr,
        QuillanShellServices services = {}, ZAMPreferenceManager* preferences = nullptr);
    ~QuillanApplication() override;
    QuillanApplication(const QuillanApplication&) = delete;
    QuillanApplication& operator=(const QuillanApplication&) = delete;

    static QuillanApplication* sharedApplication();
    // The document controller of the running application; none before launch or after termination.
    static ZAMDocumentController* sharedDocumentController();

    void setDelegate(QuillanAppDelegate* delegate) { m_delegate = delegate; }
    QuillanAppDelegate* zamdelegate() const { return m_delegate; }
    const QuillanShellServices& services() const { return m_services; }
    QuillanControllerFactory& factory() const { return *m_factory; }
    ZAMPreferenceManager& preferences() const { return m_preferences; }
    // Leaves the event loop at the end of the termination road; QCoreApplication::exit(0) by default.
    void setQuitHandler(std::function<void()> quit) { m_quit = std::move(quit); }

    // ==== Platform application ===================================================================
    // The start-up steps, then the delegate's launch steps.
    void finishLaunching();
    bool hasFinishedLaunching() const { return m_finishedLaunching; }
    // Every event before it is dispatched; YES when it was taken (not to be dispatched further).
    bool sendEvent(const platform::Event& event);
    // Every quit road ends here.
    void terminate(ZAMActionSender* sender);
    // The delegate's answer to a deferred termination; any thread.
    void replyToApplicationShouldTerminate(bool shouldTerminate);
    // The action "hide:" is enabled exactly when the application is not hidden; others: YES.
    bool validateUserInterfaceItem(const std::string& action) const;
    bool handleKeyEquivalent(const platform::Event& event);
    ZAMDocumentController* documentController() const { return m_documentController.get(); }

    // ==== Operating mode, tool bar and panels ====================================================
    std::int32_t currentZAMMode() const { return m_currentZAMMode; }
    void setCurrentZAMMode(std::int32_t mode) { m_currentZAMMode = mode; }
    bool toolBarWindowShown() const { return m_toolBarWindowShown; }
    void setToolBarWindowShown(bool shown) { m_toolBarWindowShown = shown; }
    ZAMToolBarWindowControlling* toolbarWindowController() const { return m_toolBarWindowController.get(); }
    ZAMQuickToolBarManaging* quickToolBarManager() const { return m_quickToolBarManager.get(); }
    ZAMVirtualHIDMouseControlling* virtualHIDMouseController() const { return m_vc.get(); }
    void showToolBarWindow();
    void closeToolBarWindow();
    void closeZAMSubPanel();
    void closeGraphicMenu();
    void switchZAMMode(std::int32_t mode, ZAMActionSender* sender);
    // Tells the tool bar to enter (YES) or leave (NO) mouse mode.
    void setMouseMode(bool mouseMode);
    void showQuickToolBarWindowWithLocation(platform::Point location, ZAMVirtualHIDMouseInterface* pen);
    bool isSelectAreaCaptureProcessing() const;
    bool isShildWindowOpen() const;

    // ==== Windows, activation and focus ==========================================================
    // The application's visible windows front to back (without the pens' cursor windows when
    // asked); empty for none.
    std::vector<std::shared_ptr<platform::Window>> createOrderedWindows(bool withoutCursorWindows) const;
    void hideAllWindows(ZAMActionSender* sender = nullptr);
    void showAllWindows();
    void deleteHiddenWindow(const platform::Window* window);
    void deleteAllHiddenWindows();
    // The hidden windows front to back; none while nothing is hidden.
    std::optional<std::vector<std::shared_ptr<platform::Window>>> hiddenWindows() const;
    bool needsToFrontAppActivate() const;
    void activateWithContentClick(platform::PenAwareNode* clickedView);
    void activateZAM();
    void forceActivateZAM();
    void makeEditWindowKeyWindow(bool documentWindow);
    ZAMEditWindowControlling* activeWindowController() const;
    void hideZAMFrontMenu(std::uint16_t keyCode);
    bool isHiddenZAMFrontMenu() const;
    void setHasCameraWindowFocus(bool focus);
    bool hasCameraWindowFocus() const { return m_hasCameraWindowFocus; }
    bool isCameraAnnotationMode() const;
    // The screen that holds the top-left corner of the document window (mode 2) or of the tool
    // bar window (other modes); none without screens.
    std::optional<platform::ScreenInfo> targetScreen() const;
    void displayArrangementWillChange();
    void displayArrangementDidChange();

    // ==== Pens and virtual mice ==================================================================
    void setMouseMode();
    void setSinglePenMode();
    void setMultiPenMode() { setMultiPenMode(true); }
    void setMultiPenMode(bool hideSystemCursor);
    // 0 mouse, 1 single pen, 2 multi pen; other values do nothing.
    void setPenMode(int penMode) { setPenModeHideSystemCursor(penMode, true); }
    void setPenModeHideSystemCursor(int penMode, bool hideSystemCursor);
    int penMode() const;
    bool systemCursorHasPenCursor() const;
    int numCursorInRect(const platform::Rect& rect) const;
    ZAMVirtualHIDMouseInterface* virtualMouseFromNSEvent(const platform::Event& event) const;
    ZAMVirtualHIDMouseInterface* virtualMouseOfSystemCursor() const;
    ZAMVirtualHIDMouseInterface* virtualMouseFromIdentifier(std::int64_t identifier) const;
    std::vector<ZAMVirtualHIDMouseInterface*> kyrnoPens() const;
    std::vector<ZAMPenDeviceInterface*> kyrnoPenDevices() const;
    void setAllPenMagnifier(bool magnify);
    void allButtonsUp();
    void hideToolTips();
    void copyToSystemVirtualMouseSettings(ZAMVirtualHIDMouseInterface* pen);
    // The pen that acted through a control.
    ZAMVirtualHIDMouseInterface* virtualHIDMouseWithSender(ZAMActionSender* sender) const;
    ZAMVirtualHIDMouseInterface* orangePen() const;
    ZAMVirtualHIDMouseInterface* bluePen() const;
    ZAMVirtualHIDMouseInterface* touchDevice() const;
    void setLastOperationUser(ZAMVirtualHIDMouseInterface* pen) { m_lastOperationUser = pen; }
    ZAMVirtualHIDMouseInterface* lastOperationUser() const { return m_lastOperationUser; }

    // ==== Dialogs and keyboard ===================================================================
    void showSettingsWindow(ZAMActionSender* sender);
    void showSettingsWindowAndShowRecordingTab(ZAMActionSender* sender);
    // Opens the help file the strings table names among the program's resources with the desktop's
    // browser; nothing when none ships.
    void showHelp(ZAMActionSender* sender);
    void showKeyboardWindow(ZAMActionSender* sender);
    void showKeyboardWindowForEditText(QWidget* target);
    void showKeyboardWindowForSettingsWindow(ZAMActionSender* sender);
    // For a save or password panel; with the panel's frame (screen coordinates) the keyboard keeps clear of it.
    void showKeyboardWindowForSave(QWidget* target, const std::optional<platform::Rect>& panel = std::nullopt);
    void closeKeyboardWindow(ZAMActionSender* sender);
    void openFileWithURL(const std::filesystem::path& url);
    void captureDesktopBG();
    void showMultiUserDisableAlert();
    void didAlertMultiUserDisable(int checkBoxState);
    void showDisplayEnvironmentMessage();
    void didAlertInvalidDisplayArrangement(int checkBoxState);
    void settingsDidChange();
    // The about panel in place of the platform's.
    void orderFrontStandardAboutPanel(ZAMActionSender* sender);
    void closeZAMInfoPanel();
    // The document window comes back from the Dock and to the front, whatever is active.
    void arrangeInFront(ZAMActionSender* sender);
    // Starts the batch converter beside the program, with the argument "BootFromZAMViaMenu".
    void openDZVConverter(ZAMActionSender* sender);
    // Hides the whole application: its windows go out until it is activated again.
    void hide(ZAMActionSender* sender);

    // ==== Menu actions of the application object ===============================================
    static bool isApplicationAction(std::string_view action);
    // NO for an action it does not take. The delegate sends its menu actions with no sender.
    bool performAction(std::string_view action, ZAMActionSender* sender);

    // ==== Programs ===============================================================================
    static constexpr const char* kBatchConverterProgram = "Varnel";
    static constexpr const char* kBatchConverterArgument = "BootFromZAMViaMenu";
    using ProgramLauncher =
        std::function<bool(const std::filesystem::path& program, const std::vector<std::string>& arguments)>;
    // Starts a program with an argument list (no shell); NO when it cannot start.
    static bool launchProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments);
    // The same for a program the user asked for (the converter from the menu): its windows come in
    // front of ours.
    static bool launchProgramAskedFor(const std::filesystem::path& program, const std::vector<std::string>& arguments);
    void setProgramLauncher(ProgramLauncher launcher) { m_launcher = std::move(launcher); }
    const ProgramLauncher& programLauncher() const { return m_launcher; }
    // The folder of the program, where its companion programs lie.
    std::filesystem::path programFolder() const;
    void setProgramFolder(std::filesystem::path folder) { m_programFolder = std::move(folder); }

    // ==== State ==================================================================================
    bool isTerminating() const { return m_isTerminating; }
    bool appIsActiveBeforeEvent() const { return m_appIsActiveBeforeEvent; }
    std::optional<platform::Date> operateModeStartTime() const { return m_operateModeStartTime; }
    // The usage records restart the operate-time clock after each measurement.
    void setOperateModeStartTime(std::optional<platform::Date> date) { m_operateModeStartTime = date; }
    platform::Window* systemCursorMovingWindow() const { return m_systemCursorMovingWindow; }

    // ==== Usage measurement ======================================================================
    void measureOperateTime(int mode);
    void measureSettingsInfo();
    void deleteOperateTimeWithMode();
    void requestGALogSendingAtAppLaunch();

    // ==== Notification handlers ==================================================================
    void contentsDidClicked(const platform::Notification& notification);
    void cameraImageDidCaptured(const platform::Notification& notification);
    void screenDidChange(const platform::Notification& notification);
    void someWindowWillMove(const platform::Notification& notification);
    void someWindowDidMove(const platform::Notification& notification);
    void someWindowWillClose(const platform::Notification& notification);

private:
    void observeNotifications();
    void stopObserving();
    void runPlatformTermination();
    void askDelegateToTerminate();
    void finishTermination();
    ZAMEditWindowShellControlling* currentDocumentWindowController() const;
    static ZAMCameraShellControlling* cameraWindowController();
    bool isCameraWindowShownAnyway() const;

    std::shared_ptr<QuillanControllerFactory> m_factory;
    QuillanShellServices m_services;
    ZAMPreferenceManager& m_preferences;
    QuillanAppDelegate* m_delegate = nullptr;
    std::function<void()> m_quit;
    ProgramLauncher m_launcher = launchProgramAskedFor;
    std::optional<std::filesystem::path> m_programFolder;
    std::unique_ptr<QMessageBox> m_aboutPanel;
    std::unique_ptr<ZAMDocumentController> m_documentController;
    // The shell's side of the documents' and the print road's services, installed while this is
    // the shared application.
    std::unique_ptr<QuillanDocumentRoadServices> m_roadServices;
    std::unique_ptr<QuillanPrintServices> m_printServices;

    std::unique_ptr<ZAMVirtualHIDMouseControlling> m_vc;
    std::unique_ptr<ZAMProjectorControlling> m_pjc;
    std::unique_ptr<ZAMToolBarWindowControlling> m_toolBarWindowController;
    std::unique_ptr<ZAMSettingsWindowControlling> m_settingsWindowController;
    std::unique_ptr<ZAMKeyboardWindowControlling> m_keyboardWindowController;
    std::unique_ptr<ZAMQuickToolBarManaging> m_quickToolBarManager;
    ZAMVirtualHIDMouseInterface* m_lastOperationUser = nullptr;
    std::optional<std::vector<std::weak_ptr<platform::Window>>> m_hiddenWindows;
    std::int32_t m_currentZAMMode = -1;
    bool m_toolBarWindowShown = false;
    bool m_appIsActiveBeforeEvent = false;
    bool m_isTerminating = false;
    platform::Window* m_systemCursorMovingWindow = nullptr;
    bool m_hasCameraWindowFocus = false;
    std::optional<platform::Date> m_operateModeStartTime;

    bool m_finishedLaunching = false;
    bool m_terminationRunning = false;
    // A termination waits for a panel's own event loop to return.
    bool m_terminationWaitsForPanel = false;
    bool m_terminationDeferred = false;
    bool m_terminated = false;
    std::unique_ptr<platform::Timer> m_terminationWatchdog;
    std::vector<platform::NotificationCenter::Token> m_observations;
    // Queued work holds a weak reference, so it does nothing once the application object has gone.
    std::shared_ptr<QuillanApplication*> m_lifetime;
};
