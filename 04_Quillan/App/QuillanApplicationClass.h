#pragma once

// The class forms of QuillanApplication's operations: free functions that any part of the program
// calls without holding the application object. Each sends the operation to the shared
// application object; without one (before it is made, or in a test without it) nothing happens and
// questions answer none, NO or 0. The few operations that exist only as class operations hold
// their logic here. Main thread only, except replyToApplicationShouldTerminate.

#include "04_Quillan/App/QuillanApplication.h"

namespace QuillanApplicationClass {

// --- Operating mode, tool bar and panels -----------------------------------------------------------
std::int32_t currentZAMMode();
void setCurrentZAMMode(std::int32_t mode);
bool toolBarWindowShown();
void setToolBarWindowShown(bool shown);
ZAMToolBarWindowControlling* toolbarWindowController();
void showToolBarWindow();
void closeToolBarWindow();
void closeZAMSubPanel();
void closeGraphicMenu();
void switchZAMMode(std::int32_t mode, ZAMActionSender* sender);
void setMouseMode(bool mouseMode);
void showQuickToolBarWindowWithLocation(platform::Point location, ZAMVirtualHIDMouseInterface* pen);
bool isSelectAreaCaptureProcessing();
bool isShildWindowOpen();

// --- Windows, activation and focus -----------------------------------------------------------------
std::vector<std::shared_ptr<platform::Window>> createOrderedWindows(bool withoutCursorWindows);
void hideAllWindows(ZAMActionSender* sender = nullptr);
void showAllWindows();
void deleteHiddenWindow(const platform::Window* window);
void deleteAllHiddenWindows();
void activateZAM();
void forceActivateZAM();
void activateWithContentClick(platform::PenAwareNode* clickedView);
void makeEditWindowKeyWindow(bool documentWindow);
// Class only: after activation, makes key the front-most window whose base class is exactly Panel
// (none when that is the window to avoid), or rather the front-most camera window (exact class
// ZAMResizableWindow) other than the one to avoid; with neither, the front-most edit window (exact
// class ZAMEditWindow) that can become key.
void makeActiveWindowKeyWindow(const platform::Window* avoid);
ZAMEditWindowControlling* activeWindowController();
void hideZAMFrontMenu(std::uint16_t keyCode);
bool isHiddenZAMFrontMenu();
// Class only: the menu application shows (or hides) the menu bar and Dock.
void showMenuBarAndDock(bool show);
void setHasCameraWindowFocus(bool focus);
bool hasCameraWindowFocus();
bool isCameraAnnotationMode();
std::optional<platform::ScreenInfo> targetScreen();
void displayArrangementWillChange();
void displayArrangementDidChange();

// --- Pens and virtual mice -------------------------------------------------------------------------
void setMouseMode();
void setSinglePenMode();
void setMultiPenMode();
void setMultiPenMode(bool hideSystemCursor);
void setPenMode(int penMode);
void setPenModeHideSystemCursor(int penMode, bool hideSystemCursor);
int penMode();
bool systemCursorHasPenCursor();
int numCursorInRect(const platform::Rect& rect);
ZAMVirtualHIDMouseInterface* virtualMouseFromNSEvent(const platform::Event& event);
ZAMVirtualHIDMouseInterface* virtualMouseOfSystemCursor();
ZAMVirtualHIDMouseInterface* virtualMouseFromIdentifier(std::int64_t identifier);
std::vector<ZAMVirtualHIDMouseInterface*> kyrnoPens();
std::vector<ZAMPenDeviceInterface*> kyrnoPenDevices();
void setAllPenMagnifier(bool magnify);
void allButtonsUp();
void hideToolTips();
void copyToSystemVirtualMouseSettings(ZAMVirtualHIDMouseInterface* pen);
ZAMVirtualHIDMouseInterface* virtualHIDMouseWithSender(ZAMActionSender* sender);
ZAMVirtualHIDMouseInterface* orangePen();
ZAMVirtualHIDMouseInterface* bluePen();
ZAMVirtualHIDMouseInterface* touchDevice();
void setLastOperationUser(ZAMVirtualHIDMouseInterface* pen);
ZAMVirtualHIDMouseInterface* lastOperationUser();

// --- Dialogs and keyboard --------------------------------------------------------------------------
void showKeyboardWindowForSave(QWidget* target, const std::optional<platform::Rect>& panel = std::nullopt);
void closeKeyboardWindow(ZAMActionSender* sender);
void openFileWithURL(const std::filesystem::path& url);
void captureDesktopBG();
void showMultiUserDisableAlert();
void showDisplayEnvironmentMessage();
void didAlertInvalidDisplayArrangement(int checkBoxState);

// --- Slide shows (class only, through the delegate) ------------------------------------------------
bool isPresentation();
void showSlideshowToolBarWindowWithLocation(platform::Point location, platform::Point spot);

// --- Usage measurement -----------------------------------------------------------------------------
void measureOperateTime(int mode);
void measureSettingsInfo();
void deleteOperateTimeWithMode();

// --- State -----------------------------------------------------------------------------------------
bool isTerminating();
bool appIsActiveBeforeEvent();
// Whether all privacy items are allowed (the delegate's answer; NO without a delegate).
bool isAllPrivacyItemAllowed();
// The answer to a deferred termination, from any thread: handed to the main thread, where the
// shared application object (if any) takes it.
void replyToApplicationShouldTerminate(bool shouldTerminate);

} // namespace QuillanApplicationClass
