#pragma once

// The settings dialog: five tabs over the settings model. It shows the model, lets the user change
// the user-visible settings, checks the four save folders, and on OK writes every setting at once
// and tells the application that the settings changed; Cancel reloads the model from the file.
// While it is open a shield dims everything behind it. Made at launch, built on first showing,
// kept for the run. Main thread only.

#include "04_Quillan/App/QuillanPanelInterfaces.h"

#include "platform/foundation/NotificationCenter.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PrivacyStatementButton;
class QuillanApplication;
class ZAMPreferenceManager;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

class ZAMSettingsWindowController final : public ZAMSettingsWindowControlling {
public:
    static constexpr int kWindowLevel = 103;
    // What checkSettings answers for an empty folder field and for a folder that does not exist.
    static constexpr std::int32_t kEmptyFolder = 1000;
    static constexpr std::int32_t kMissingFolder = 1001;
    static constexpr int kFileNameLength = 32;

    // The four save folders, in the order checkSettings tests them.
    enum Folder { AnnotationFolder, WhiteboardFolder, RecordingFolder, CameraImageFolder };
    // Chooses a folder, starting in the given one; the answer is the chosen folder or none.
    using FolderChooser =
        std::function<void(const std::string& start, std::function<void(std::optional<std::string>)> done)>;

    // Without a preferences model the application's is used.
    explicit ZAMSettingsWindowController(QuillanApplication& application, ZAMPreferenceManager* preferences = nullptr);
    ~ZAMSettingsWindowController() override;
    ZAMSettingsWindowController(const ZAMSettingsWindowController&) = delete;
    ZAMSettingsWindowController& operator=(const ZAMSettingsWindowController&) = delete;

    // Centred on the first screen when the menu application asked (no sender), else on the
    // application's target screen.
    void showWindow(ZAMActionSender* sender) override;
    void selectRecordingTab() override;
    void close();
    bool isVisible() const;

    // --- Actions ------------------------------------------------------------------------------
    void selectOkButton();
    void selectCancelButton();
    void selectResetButton();
    void selectLinkBtn();
    void selectVersionButton();
    void selectAudioSetting() { updateAudioSettingsStatus(); }
    void selectAudioAuto() { updateAudioSettingsStatus(); }
    void selectFolderButton(Folder folder);
    void setFolderChooser(FolderChooser chooser) { m_folderChooser = std::move(chooser); }

    // --- Model --------------------------------------------------------------------------------
    void loadOptionSettings();
    void saveOptionSettings();
    void setSettingsFromPreferenceManager();
    void setDefaultSettings();
    // 0, kEmptyFolder or kMissingFolder.
    std::int32_t checkSettings();
    void didEndShowAlert();
    // File-name cleaning of one of the four file-name fields.
    void controlTextDidChange(QLineEdit& field);
    static QString cleanedFileName(const QString& text);
    static int menuIndexFromRightClickBehaviorValue(int value);
    static int valueFromRightClickBehaviorMenuIndex(int index);
    // 0 primary, 1 secondary, 2 both: the first of those buttons that is on; 0 with none.
    int displayArrangementFromButton() const;
    void setEnableControls(bool enabled);

    // --- Audio inputs -------------------------------------------------------------------------
    void refreshDevices();
    void selectAudioMenuItemWithUniqueID(const std::string& uniqueID);
    void deviceChange();
    void setAudioDevice(const std::string& uniqueID) { m_selectedAudioDeviceUniqueID = uniqueID; }
    const std::string& selectedAudioDeviceUniqueID() const { return m_selectedAudioDeviceUniqueID; }
    void updateAudioSettingsStatus();

    // --- Shields ------------------------------------------------------------------------------
    void releaseShieldWindow();
    void showSelectFolderShieldWindow();
    void releaseSelectFolderShieldWindow();
    bool hasShieldWindow() const { return m_shieldWindow != nullptr; }

    // --- The window and its controls (built on first showing) ---------------------------------
    struct Controls;
    QWidget* window() const;
    // The window kit's window that holds the dialog; none before the first showing or without
    // the window kit.
    platform::Window* dialogWindow() const;
    const Controls& controls() const { return *m_controls; }
    bool isLoaded() const { return m_controls != nullptr; }
    // Whether Return presses OK and Escape presses Cancel now.
    bool hasKeyEquivalents() const { return m_keyEquivalents; }
    bool invalidArrangement() const { return m_invalidArrangement; }

private:
    void windowDidLoad();
    void buildWindow();
    void localizeControls();
    QLineEdit& folderField(Folder folder) const;
    void screenDidChange();
    void centerWindow(bool onFirstScreen);

    QuillanApplication& m_application;
    ZAMPreferenceManager& m_preferences;
    std::unique_ptr<Controls> m_controls;
    std::string m_selectedAudioDeviceUniqueID;
    std::unique_ptr<ZAMShield> m_shieldWindow;
    std::unique_ptr<ZAMShield> m_selectFolderShield;
    bool m_invalidArrangement = false;
    bool m_keyEquivalents = true;
    FolderChooser m_folderChooser;
    std::vector<platform::NotificationCenter::Token> m_observations;
    // The desktop's close of the window kit's window, which cancels like the dialog's Cancel.
    platform::NotificationCenter::Token m_windowCloseObservation = 0;
    std::shared_ptr<ZAMSettingsWindowController*> m_lifetime;
};

// The dialog's controls, named as the window description names them.
struct ZAMSettingsWindowController::Controls {
    // The dialog's widget: the content of its window kit window (level 103 in the level manager's
    // stacking), or, without the window kit, a window of its own.
    QWidget* window = nullptr;
    std::unique_ptr<ZAMDialogWindow> frame;
    std::unique_ptr<QWidget> ownWindow;
    QTabWidget* m_tabView = nullptr;
    QButtonGroup* m_toolbarSize = nullptr;
    QButtonGroup* m_toolbarDirection = nullptr;
    QButtonGroup* m_spotlightShape = nullptr;
    QButtonGroup* m_slideshowTool = nullptr;
    QComboBox* m_rightClickBehavior = nullptr;
    QButtonGroup* m_autoClearScreen = nullptr;
    QCheckBox* m_researchUsageSituationCheckBox = nullptr;
    PrivacyStatementButton* m_privacyStatementLinkButton = nullptr;
    QPushButton* m_versionButton = nullptr;
    QRadioButton* m_displayArrange_useTwo = nullptr;
    QRadioButton* m_displayArrange_primary = nullptr;
    QRadioButton* m_displayArrange_secondary = nullptr;
    QLineEdit* m_annotationFolderPath = nullptr;
    QLineEdit* m_annotationFileName = nullptr;
    QComboBox* m_annotationFileType = nullptr;
    QLineEdit* m_whiteboardFolderPath = nullptr;
    QLineEdit* m_whiteboardFileName = nullptr;
    QComboBox* m_whiteboardFileType = nullptr;
    QCheckBox* m_checkWhenSaving = nullptr;
    QLineEdit* m_recordingFolderPath = nullptr;
    QLineEdit* m_recordingFileName = nullptr;
    QCheckBox* m_recordingCheckWhenSaving = nullptr;
    QLineEdit* m_cameraImageFolderPath = nullptr;
    QLineEdit* m_cameraImageFileName = nullptr;
    QComboBox* m_cameraImageFileType = nullptr;
    QCheckBox* m_audioSetting = nullptr;
    QCheckBox* m_audioAuto = nullptr;
    QComboBox* m_audioDeviceMenu = nullptr;
    QButtonGroup* m_cameraAspectaRatio = nullptr;
    QButtonGroup* m_pageListPosition = nullptr;
    std::array<QPushButton*, 4> browseButtons {};
    QPushButton* m_resetButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_okButton = nullptr;
    int recordingTabIndex = 0;
};
