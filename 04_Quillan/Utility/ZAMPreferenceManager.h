#pragma once

#include "04_Quillan/Utility/ZAMUserDefaults.h"

#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// Keys of the settings file, in the order in which the settings model loads them.
namespace ZAMSettingsKey {
inline constexpr std::string_view ToolBarSize = "ToolBarSize";
inline constexpr std::string_view ToolBarDirection = "ToolBarDirection";
inline constexpr std::string_view WhiteModeListPosition = "WhiteModeListPosition";
inline constexpr std::string_view SpotlightShape = "SpotlightShape";
inline constexpr std::string_view UseSlideshowTool = "UseSlideshowTool";
inline constexpr std::string_view SaveFilePathAnnotation = "SaveFilePathAnnotation";
inline constexpr std::string_view SaveFileNameAnnotation = "SaveFileNameAnnotation";
inline constexpr std::string_view SaveFileTypeAnnotation = "SaveFileTypeAnnotation";
inline constexpr std::string_view SaveFilePathWhiteBoard = "SaveFilePathWhiteBoard";
inline constexpr std::string_view SaveFileNameWhiteBoard = "SaveFileNameWhiteBoard";
inline constexpr std::string_view SaveFileTypeWhiteBoard = "SaveFileTypeWhiteBoard";
inline constexpr std::string_view SaveInputSetting = "SaveInputSetting";
inline constexpr std::string_view ShowMultiUserOffMessage = "ShowMultiUserOffMessage";
inline constexpr std::string_view ShowClearScreenMessage = "ShowClearScreenMessage";
inline constexpr std::string_view ShowScreenClearOffMessageAuto = "ShowScreenClearOffMessageAuto";
inline constexpr std::string_view ShowNotSupportAudioMessage = "ShowNotSupportAudioMessage";
inline constexpr std::string_view WhiteBoardWindowRect = "WhiteBoardWindowRect";
inline constexpr std::string_view RightClickBehavior = "RightClickBehavior";
inline constexpr std::string_view RecordSaveInputSetting = "RecordSaveInputSetting";
inline constexpr std::string_view RecordSaveFilePath = "RecordSaveFilePath";
inline constexpr std::string_view RecordSaveFileName = "RecordSaveFileName";
inline constexpr std::string_view CameraImageFilePath = "CameraImageFilePath";
inline constexpr std::string_view CameraImageSaveFileName = "CameraImageSaveFileName";
inline constexpr std::string_view CameraImageSaveFileType = "CameraImageSaveFileType";
inline constexpr std::string_view RecordAudioSetting = "RecordAudioSetting";
inline constexpr std::string_view RecordAudioAutoSelect = "RecordAudioAutoSelect";
inline constexpr std::string_view RecordAudioDeviceID = "RecordAudioDeviceID";
inline constexpr std::string_view OfficeToolBarPosition = "OfficeToolBarPosition";
inline constexpr std::string_view OfficeToolBarSize = "OfficeToolBarSize";
inline constexpr std::string_view AutoClearScreen = "AutoClearScreen";
inline constexpr std::string_view ForciblySoftzoompan = "ForciblySoftzoompan";
inline constexpr std::string_view ShowScreenRecordedCompletionMessage = "ShowScreenRecordedCompletionMessage";
inline constexpr std::string_view DisplayArrangement = "DisplayArrangement";
inline constexpr std::string_view ShowDisplayEnvironmentMessage = "ShowDisplayEnvironmentMessage";
inline constexpr std::string_view CameraAspectRatio = "CameraAspectRatio";
inline constexpr std::string_view LastCheckedPrivacyStatementVersion = "LastCheckedPrivacyStatementVersion";
inline constexpr std::string_view LastResearchUsageSituationVersion = "LastResearchUsageSituationVersion";
inline constexpr std::string_view ResearchUsageSituation = "ResearchUsageSituation";
inline constexpr std::string_view ResearchUsageSituationClientID = "ResearchUsageSituationClientID";
} // namespace ZAMSettingsKey

// The typed settings model: every setting in a field, filled with defaults and then with the
// keys that the settings file holds. Components read the fields; the settings dialog saves the
// whole set, and a few owners write their single keys at once. Writes go through the store and
// never report failure: the model keeps the new value in memory either way.
//
// The fields are guarded by a lock, so the usage-report sender may read and set the consent and
// the client identifier on its own queue while the main thread uses the rest.
class ZAMPreferenceManager {
public:
    // The shared model over the standard store, made (and loaded) on first use.
    static ZAMPreferenceManager& sharedManager();

    // A model over `store` (which must outlive it): `initializeSetting`, then `loadFromPreference`.
    explicit ZAMPreferenceManager(ZAMUserDefaults& store);
    ZAMPreferenceManager(const ZAMPreferenceManager&) = delete;
    ZAMPreferenceManager& operator=(const ZAMPreferenceManager&) = delete;

    // `setDefault`, then the fields it leaves alone: window frame, whiteboard mode, slide-show
    // tool-bar position and size, software zoom and consent.
    void initializeSetting();
    // The defaults of every setting except the window frame, the slide-show tool-bar position
    // and size, software zoom, the two version numbers, consent and the client identifier.
    void setDefault();
    // Takes every key that the file holds; missing keys leave their field as it is.
    void loadFromPreference();
    void save();
    // Writes the settings that the settings dialog owns, in one store write.
    void saveToPreference();

    std::int32_t toolPanelSize() const;
    void setToolPanelSize(std::int32_t value);
    std::int32_t toolbarDirection() const;
    void setToolbarDirection(std::int32_t value);
    std::int32_t pageListPosition() const;
    void setPageListPosition(std::int32_t value);
    std::int32_t spotlightShape() const;
    void setSpotlightShape(std::int32_t value);
    std::int32_t slideshowTool() const;
    void setSlideshowTool(std::int32_t value);

    std::string annotationFolderPath() const;
    void setAnnotationFolderPath(std::string value);
    std::string annotationFileName() const;
    void setAnnotationFileName(std::string value);
    std::int32_t annotationFileType() const;
    void setAnnotationFileType(std::int32_t value);
    std::string whiteboardFolderPath() const;
    void setWhiteboardFolderPath(std::string value);
    std::string whiteboardFileName() const;
    void setWhiteboardFileName(std::string value);
    std::int32_t whiteboardFileType() const;
    void setWhiteboardFileType(std::int32_t value);
    std::int32_t checkWhenSaving() const;
    void setCheckWhenSaving(std::int32_t value);

    std::int32_t checkAnnounceMultiUser() const;
    void setCheckAnnounceMultiUser(std::int32_t value);
    void saveCheckAnnounceMultiUser();
    std::int32_t checkClearScreen() const;
    void setCheckClearScreen(std::int32_t value);
    void saveCheckClearScreen();
    std::int32_t checkAutoClearScreen() const;
    void setCheckAutoClearScreen(std::int32_t value);
    void saveCheckAutoClearScreen();
    std::int32_t checkNotSupportAudio() const;
    void setCheckNotSupportAudioImmediateSave(std::int32_t value, bool immediateSave);

    platform::Rect whiteboardWindowRect() const;
    void setWhiteboardWindowRect(const platform::Rect& rect);
    void saveWhiteboardWindowRect(const platform::Rect& rect);
    // In memory only: 0 full-screen whiteboard, 1 whiteboard window; 0 at every launch.
    std::int32_t whiteboardMode() const;
    void setWhiteboardMode(std::int32_t value);
    void saveWhiteboardMode(std::int32_t value);

    std::int32_t rightClickBehavior() const;
    void setRightClickBehavior(std::int32_t value);
    std::int32_t checkWhenRecording() const;
    void setCheckWhenRecording(std::int32_t value);
    std::string recordingFolderPath() const;
    void setRecordingFolderPath(std::string value);
    std::string recordingFileName() const;
    void setRecordingFileName(std::string value);
    std::string cameraImageFolderPath() const;
    void setCameraImageFolderPath(std::string value);
    std::string cameraImageFileName() const;
    void setCameraImageFileName(std::string value);
    std::int32_t cameraImageFileType() const;
    void setCameraImageFileType(std::int32_t value);
    std::int32_t audioSetting() const;
    void setAudioSetting(std::int32_t value);
    std::int32_t audioAuto() const;
    void setAudioAuto(std::int32_t value);
    std::string audioDeviceUniqueID() const;
    void setAudioDeviceUniqueID(std::string value);
    void saveAudioDeviceUniqueID();

    platform::Point officeToolBarPosition() const;
    void setOfficeToolBarPositionImmediateSave(platform::Point position, bool immediateSave);
    std::int32_t officeToolBarSize() const;
    void setOfficeToolBarSizeImmediateSave(std::int32_t value, bool immediateSave);
    std::int32_t autoClearScreen() const;
    void setAutoClearScreen(std::int32_t value);
    std::int32_t forciblySoftzoompan() const;
    void setForciblySoftzoompanImmediateSave(std::int32_t value, bool immediateSave);
    std::int32_t checkShowRecordedMessage() const;
    // Sets and always writes.
    void setShowRecordedMessage(std::int32_t value);
    std::int32_t displayArrangement() const;
    // Sets and always writes.
    void setDisplayArrangement(std::int32_t value);
    std::int32_t checkShowDisplayEnvironmentMessage() const;
    void setCheckShowDisplayEnvironmentMessage(std::int32_t value);
    void saveCheckShowDisplayEnvironmentMessage();
    std::int32_t cameraAspectRatio() const;
    // 0 (16:9) or 1 (4:3); any other value is taken as 0.
    void setCameraAspectRatio(std::int32_t value);

    std::int32_t lastCheckedPrivacyStatementVersion() const;
    void setLastCheckedPrivacyStatementVersion(std::int32_t value);
    void saveLastCheckedPrivacyStatementVersion();
    std::int32_t lastResearchUsageSituationVersion() const;
    void setLastResearchUsageSituationVersion(std::int32_t value);
    void saveLastResearchUsageSituationVersion();
    std::int32_t researchUsageSituation() const;
    void setResearchUsageSituation(std::int32_t value);
    void saveResearchUsageSituation();
    // Absent until the usage-report sender makes one.
    std::optional<std::string> researchUsageSituationClientID() const;
    void setResearchUsageSituationClientID(std::optional<std::string> value);
    // Writes the identifier; an absent one leaves the file as it is.
    void saveResearchUsageSituationClientID();
    // The identifier; when there is none (or an empty one), `make`'s, set and saved. Made under the
    // model's lock, so two callers that race get one identifier.
    std::string researchUsageSituationClientIDMakingWith(const std::function<std::string()>& make);

    std::int32_t toolBarPosition() const { return 0; }

    // The user's Documents folder followed by "Tavorin".
    static std::string defaultSaveFolderPath();
    // The folder that the open and save panels used last; without one, the default save folder
    // when `useDefaultSaveFolder` is set, else "Pictures" in the home folder.
    static std::string navLastPath(bool useDefaultSaveFolder);

private:
    template <class T>
    T read(const T& field) const
    {
        std::lock_guard lock(m_mutex);
        return field;
    }
    template <class T, class U>
    void assign(T& field, U&& value)
    {
        std::lock_guard lock(m_mutex);
        field = std::forward<U>(value);
    }
    void writeInteger(std::string_view key, const std::int32_t& field);
    void writeString(std::string_view key, const std::string& field);

    ZAMUserDefaults& m_store;
    mutable std::mutex m_mutex;

    std::int32_t m_toolPanelSize = 0;
    std::int32_t m_toolbarDirection = 0;
    std::int32_t m_pageListPosition = 0;
    std::int32_t m_spotlightShape = 0;
    std::int32_t m_slideshowTool = 0;
    std::string m_annotationFolderPath;
    std::string m_annotationFileName;
    std::int32_t m_annotationFileType = 0;
    std::string m_whiteboardFolderPath;
    std::string m_whiteboardFileName;
    std::int32_t m_whiteboardFileType = 0;
    std::int32_t m_checkWhenSaving = 0;
    std::int32_t m_checkAnnounceMultiUser = 0;
    std::int32_t m_checkClearScreen = 0;
    std::int32_t m_checkAutoClearScreen = 0;
    std::int32_t m_checkNotSupportAudio = 0;
    platform::Rect m_whiteboardWindowRect;
    std::int32_t m_whiteboardMode = 0;
    std::int32_t m_rightClickBehavior = 0;
    std::int32_t m_checkWhenRecording = 0;
    std::string m_recordingFolderPath;
    std::string m_recordingFileName;
    std::string m_cameraImageFolderPath;
    std::string m_cameraImageFileName;
    std::int32_t m_cameraImageFileType = 0;
    std::int32_t m_audioSetting = 0;
    std::int32_t m_audioAuto = 0;
    std::string m_audioDeviceUniqueID;
    platform::Point m_officeToolBarPosition;
    std::int32_t m_officeToolBarSize = 0;
    std::int32_t m_autoClearScreen = 0;
    std::int32_t m_forciblySoftzoompan = 0;
    std::int32_t m_checkShowRecordedMessage = 0;
    std::int32_t m_displayArrangement = 0;
    std::int32_t m_checkShowDisplayEnvironmentMessage = 0;
    std::int32_t m_cameraAspectRatio = 0;
    std::int32_t m_lastCheckedPrivacyStatementVersion = 0;
    std::int32_t m_lastResearchUsageSituationVersion = 0;
    std::int32_t m_researchUsageSituation = 0;
    std::optional<std::string> m_researchUsageSituationClientID;
};
