#pragma once

// The background chooser: a small window in which the user picks the background of the page
// shown in the edit window - three plain colours, fifteen generated patterns (five patterns in a
// white, a black and a green scheme), the desktop captured before the whiteboard was shown, a
// picture file, or a picture taken with the document camera. Every choice applies to the current
// page only and is counted in the usage records. While the window is shown a shield dims the
// rest of the screen and the pens work as mice. Main thread only.
//
// What the chooser needs of its neighbours (the edit window and its page, the application shell,
// the camera window, the usage table, the file panel, notifications) comes through the small
// interfaces below; notifications come through a platform notification centre.

#include "04_Quillan/Graphic/ZAMBGPainter.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCloseEvent;
class QGridLayout;
class QLabel;
class QShortcut;
class QToolButton;
class QWidget;

// ---- Notifications ------------------------------------------------------------------------

// Posted by the camera window in background-selection mode when the user takes the picture; the
// picture lies under kZAMCamera_BGImageKey as a keyed archive (see ZAMCameraBGImageUserInfo).
inline constexpr const char* ZAMCameraBGImageDidCaptureNotification = "ZAMCameraBGImageDidCaptureNotification";
inline constexpr const char* kZAMCamera_BGImageKey = "kZAMCamera_BGImageKey";
// The user information of ZAMCameraBGImageDidCaptureNotification for the picture: its keyed archive
// under kZAMCamera_BGImageKey; empty when the picture cannot be encoded.
platform::Value::Dictionary ZAMCameraBGImageUserInfo(const platform::Image& picture);
// Posted by the application object after a display change.
inline constexpr const char* ZAMDidChangeScreenParametersNotification = "ZAMDidChangeScreenParametersNotification";

// ---- Neighbours ---------------------------------------------------------------------------

// The shared edit window and the page it shows.
class ZAMBGSelectEditWindow {
public:
    virtual ~ZAMBGSelectEditWindow() = default;
    // The background painter of the page shown; none when no page is shown.
    virtual ZAMBGPainter* currentPageBGPainter() = 0;
    // The current page's background was set: the page marks its document edited.
    virtual void currentPageBackgroundDidChange() = 0;
    // Redraws the background view.
    virtual void updateBackground() = 0;
    // Refreshes the thumbnail, page list and controls after a change.
    virtual void noteDocumentDidChange() = 0;
    // Makes the edit window the key window again.
    virtual void makeKeyWindow() = 0;
};

// The chooser's window among the application's windows: a window of the application's window
// system at the chooser's level, above its shield, whose content is the chooser's widget (it owns
// the widget). A close that the window itself is asked for (its window manager's) reaches the
// widget as a close event. It closes when destroyed.
class ZAMBGSelectWindowFrame {
public:
    virtual ~ZAMBGSelectWindowFrame() = default;
    // Shows the window in front at its level and makes it key.
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    virtual void setTitle(const std::string& title) = 0;
};

// The dimming shield shown with the chooser; it closes when destroyed.
class ZAMBGSelectShield {
public:
    virtual ~ZAMBGSelectShield() = default;
    virtual void setFrame(const platform::Rect& frame) = 0;
};

// The shield pair shown while a panel is open: a dimming window and a clear sheet host above it.
// It closes (and restores the pen mode it saved) when destroyed.
class ZAMBGSelectPanelShield {
public:
    virtual ~ZAMBGSelectPanelShield() = default;
    // The sheet host for the target screen.
    virtual QWidget* windowForSheet() = 0;
};

// The application shell, window kit and screen manager.
class ZAMBGSelectApplication {
public:
    virtual ~ZAMBGSelectApplication() = default;
    // 0 mouse, 1 single pen, 2 multi pen.
    virtual int penMode() = 0;
    virtual void setPenMode(int penMode) = 0;
    // Pens act as the mouse.
    virtual void setMouseMode() = 0;
    // -1 none yet, 0 annotation, 1 full-screen whiteboard, 2 whiteboard window, 3 mouse.
    virtual int currentZAMMode() = 0;
    virtual void hideAllWindows() = 0;
    virtual void showAllWindows() = 0;
    virtual void showMenuBarAndDock(bool show) = 0;
    // The screen manager's target frame.
    virtual platform::Rect targetFrame() = 0;
    // The chooser's window at the level, with the widget as its content.
    virtual std::unique_ptr<ZAMBGSelectWindowFrame> windowFrameWithLevel(
        std::unique_ptr<QWidget> content, int level) = 0;
    // Centres the window (the chooser's widget's window) on the target screen; moves it inside the
    // target frame when needed.
    virtual void centerWindow(QWidget& window) = 0;
    virtual void moveInsideScreenIfNeeds(QWidget& window) = 0;
    // A shield at the level; `clicked` runs on the next turn of the event loop after a press on it.
    virtual std::unique_ptr<ZAMBGSelectShield> showShieldWindowWithLevel(int level, std::function<void()> clicked) = 0;
    virtual std::unique_ptr<ZAMBGSelectPanelShield> showPanelShieldWindow() = 0;
    // The alert "STR_ALERT_CANNOT_OPEN_IMAGE".
    virtual void alertImageFileReadError() = 0;
    // The text of a key of the application's strings table; empty when it has none.
    virtual std::string localizedString(const std::string& key) = 0;
    // The folder last used by the open and save panels, empty when there is none.
    virtual std::filesystem::path navLastPath() = 0;
};

// The document camera window.
class ZAMBGSelectCamera {
public:
    virtual ~ZAMBGSelectCamera() = default;
    // Shown as a window (or miniaturised), or full screen.
    virtual bool isShowWindow() = 0;
    virtual bool isShowFullScreenWindow() = 0;
    // Mode 2 is background selection.
    virtual void showCameraWindowWithModeTitle(int mode, const std::string& title) = 0;
    // Status 3: the camera annotation document closes because the mode changes.
    virtual void setCameraDocumentStatus(int status) = 0;
    virtual void closeCameraWindow() = 0;
};

// The usage-record table: adds one to slot `slot` of the count record of `eventType`.
class ZAMGAUsageCounter {
public:
    virtual ~ZAMGAUsageCounter() = default;
    virtual void measureControlUsageCount(int slot, int eventType) = 0;
};

// The open panel for one picture file. The completion gets 1 and the chosen file when the user
// confirmed, 0 and an empty path when the panel was cancelled.
class ZAMBGSelectOpenPanel {
public:
    using Completion = std::function<void(int result, const std::filesystem::path& file)>;
    virtual ~ZAMBGSelectOpenPanel() = default;
    // Runs the panel as a sheet on `host` (none: a window of its own), offering files with the
    // given extensions, starting in `folder` when it is not empty.
    virtual void beginSheetModalForWindow(QWidget* host, const std::vector<std::string>& allowedFileTypes,
        const std::filesystem::path& folder, Completion completion) = 0;
};

// The open panel on a Qt file dialog.
class ZAMBGSelectFileDialogPanel : public ZAMBGSelectOpenPanel {
public:
    void beginSheetModalForWindow(QWidget* host, const std::vector<std::string>& allowedFileTypes,
        const std::filesystem::path& folder, Completion completion) override;
};

struct ZAMBGSelectWindowServices {
    ZAMBGSelectEditWindow& editWindow;
    ZAMBGSelectApplication& application;
    ZAMBGSelectCamera& camera;
    ZAMGAUsageCounter& usage;
    ZAMBGSelectOpenPanel& openPanel;
    platform::NotificationCenter& notificationCenter;
};

// ---- The chooser --------------------------------------------------------------------------

class ZAMBGSelectWindowController {
public:
    // The usage record event of the background choices.
    static constexpr int kUsageEventType = 33;
    static constexpr int kChoiceCount = 21;
    static constexpr int kWindowLevel = 103;
    static constexpr int kShieldWindowLevel = 102;
    // The camera window's background-selection mode.
    static constexpr int kCameraBackgroundMode = 2;

    // One choice: the background type it applies, its usage slot and its tooltip key.
    struct Choice {
        int type;
        int usageSlot;
        const char* tooltipKey;
    };
    static const std::array<Choice, kChoiceCount>& choices();

    // init: builds the window ("BGSelectWindow") and observes the camera's background picture
    // and display changes.
    explicit ZAMBGSelectWindowController(ZAMBGSelectWindowServices services);
    ~ZAMBGSelectWindowController();
    ZAMBGSelectWindowController(const ZAMBGSelectWindowController&) = delete;
    ZAMBGSelectWindowController& operator=(const ZAMBGSelectWindowController&) = delete;

    // The chooser's widget, the content of its window.
    QWidget* window() const;
    // Localizes and sizes the widget, puts it into its window (the application's, at level 103)
    // and centres that.
    void windowDidLoad(std::unique_ptr<QWidget> window);
    // Shows the window with its shield and puts the pens into mouse mode.
    void showWindow();
    // Closes the window and its shield and restores the pen mode in force before it was shown.
    void close();
    // The window's close button: closes and answers YES.
    bool windowShouldClose();

    // The 21 choices.
    void selectBGColorWhiteAction() { selectGeneratedBackground(1); }
    void selectBGColorBlackAction() { selectGeneratedBackground(2); }
    void selectBGColorGreenAction() { selectGeneratedBackground(3); }
    void selectBGGraphPaperAction() { selectGeneratedBackground(4); }
    void selectBGGraphPaperBlackAction() { selectGeneratedBackground(5); }
    void selectBGGraphPaperGreenAction() { selectGeneratedBackground(6); }
    void selectBGMusicPaperAction() { selectGeneratedBackground(7); }
    void selectBGMusicPaperBlackAction() { selectGeneratedBackground(8); }
    void selectBGMusicPaperGreenAction() { selectGeneratedBackground(9); }
    void selectBGHorizontalLineWhiteAction() { selectGeneratedBackground(10); }
    void selectBGHorizontalLineBlackAction() { selectGeneratedBackground(11); }
    void selectBGHorizontalLineGreenAction() { selectGeneratedBackground(12); }
    void selectBGVerticalLineWhiteAction() { selectGeneratedBackground(13); }
    void selectBGVerticalLineBlackAction() { selectGeneratedBackground(14); }
    void selectBGVerticalLineGreenAction() { selectGeneratedBackground(15); }
    void selectBGCrossWhiteAction() { selectGeneratedBackground(16); }
    void selectBGCrossBlackAction() { selectGeneratedBackground(17); }
    void selectBGCrossGreenAction() { selectGeneratedBackground(18); }
    void selectBGDesktopAction();
    void selectBGImageAction();
    void selectBGCameraAction();

    // The desktop pictures the desktop choice applies, one per screen; none forgets them.
    static void setDesktopCaptureImages(std::optional<std::vector<platform::Image>> images);

    void localizeControls();
    // Gives every colour and pattern button other than `target` the state.
    void setBGSelectButtonsStatusSelectTarget(bool state, const QToolButton* target);
    // For types 1 to 18: that type's button on, the others off.
    void setCurrentBGTypeUIImage(int type);

    void selectImageFile();
    void imageFileDidSelectedReturnCodeContextInfo(int result, const std::filesystem::path& file);
    void cameraDidCapture(const platform::Notification& notification);
    void screenDidChange(const platform::Notification& notification);

    // Apply to the current page, then redraw its background and refresh the edit window.
    void setBackgroundImage(int type, const std::optional<platform::Image>& image);
    void setBackgroundImages(int type, const std::optional<std::vector<platform::Image>>& images);

    void showShieldWindow();
    void releaseShieldWindow();
    void showSelectImageFileShieldWindow();
    void releaseSelectImageFileShieldWindow();

    // The button of a background type 1 to 21; none for other types.
    QToolButton* button(int type) const;
    QLabel* bgImportImageText() const { return m_bgImportImageText.get(); }
    bool isShieldShown() const { return m_shieldWindow != nullptr; }

private:
    class Window;

    std::unique_ptr<Window> buildWindow();
    void selectGeneratedBackground(int type);
    void countUsage(int type);
    void afterChange();

    ZAMBGSelectWindowServices m_services;
    // The window first: the controls below are its children and go before it. Its frame owns the
    // widget.
    std::unique_ptr<ZAMBGSelectWindowFrame> m_frame;
    Window* m_window = nullptr;
    std::unique_ptr<QGridLayout> m_layout;
    // The buttons of the background types 1 to 21, in that order.
    std::array<std::unique_ptr<QToolButton>, kChoiceCount> m_buttons;
    std::unique_ptr<QLabel> m_bgImportImageText;
    std::unique_ptr<QShortcut> m_escape;
    std::unique_ptr<ZAMBGSelectShield> m_shieldWindow;
    std::unique_ptr<ZAMBGSelectPanelShield> m_selectImageFileShieldWindow;
    bool m_changeMouseStatus = false;
    // The pen mode before the window was shown; none while it is not shown.
    std::optional<int> m_savePenMode;
    std::vector<platform::NotificationCenter::Token> m_observations;
    // Lets a file panel that answers after this controller is gone do nothing.
    std::shared_ptr<ZAMBGSelectWindowController*> m_alive;

    static std::optional<std::vector<platform::Image>> sDesktopCaptureImages;
};
