/*
 * Keeps the application's settings in memory and moves them between the members and the settings
 * store. Construction fills in defaults first and then overlays the keys found in the store, so a
 * missing or unusable entry leaves its default in place. Most setters change memory alone; save()
 * later writes the bulk of the settings as one batch, while some settings are written singly by
 * their own save methods, by an immediate-save flag or by the setter itself. Members are shared
 * between threads under m_mutex, and the shown locked blocks end before the store is written.
 */
#include "04_Quillan/Utility/ZAMPreferenceManager.h"

#include "platform/foundation/Numbers.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/UserDirectories.h"

#include <algorithm>
#include <cmath>
#include <limits>

using platform::Value;
namespace Key = ZAMSettingsKey;

namespace {

// Values beyond the 32-bit range stick to its nearest end instead of wrapping: 3000000000 becomes
// 2147483647.
std::int32_t clampToInt32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// An integer setting as stored: numbers by their integer value, texts by the number they start
// with (0 when they start with none). Other kinds count as absent.
std::optional<std::int32_t> integerSetting(const Value& value)
{
    if (value.isNumber())
        return clampToInt32(value.integerValue());
    if (const std::string* text = value.asString()) {
        // "12abc" gives 12 and "abc" gives 0. A text is therefore a present value even without a
        // number in it, and replaces the default with 0.
        const double number = platform::parseLeadingDouble(*text).value_or(0.0);
        // Infinity and NaN have no integer value, and converting them is undefined in C++, so they
        // become 0 before any conversion is tried.
        return std::isfinite(number) ? clampToInt32(Value(number).integerValue()) : 0;
    }
    // The loader skips an absent result, so an entry of another kind leaves the member at its
    // default.
    return std::nullopt;
}

// Numbers are not turned into text; they count as absent. An empty text is a present value and
// does replace the default.
std::optional<std::string> stringSetting(const Value& value)
{
    if (const std::string* text = value.asString())
        return *text;
    return std::nullopt;
}

// A frozen view of the settings file's dictionary for one load.
class Snapshot {
public:
    // Owns its dictionary, so writes made to the store during the load do not change what the
    // remaining keys give.
    explicit Snapshot(platform::Value::Dictionary dictionary) : m_dictionary(std::move(dictionary)) {}

    std::optional<std::int32_t> integer(std::string_view key) const { return integerSetting(entry(key)); }
    std::optional<std::string> text(std::string_view key) const { return stringSetting(entry(key)); }

private:
    // A missing key gives the null value, so the two readers above treat it like an entry of the
    // wrong kind.
    const Value& entry(std::string_view key) const
    {
        const auto it = m_dictionary.find(std::string(key));
        return it == m_dictionary.end() ? platform::nullValue() : it->second;
    }
    platform::Value::Dictionary m_dictionary;
};

} // namespace

// The first call does the whole load from the store, inside the constructor. Later calls return
// the same object without reading the file again.
ZAMPreferenceManager& ZAMPreferenceManager::sharedManager()
{
    static ZAMPreferenceManager manager(ZAMUserDefaults::standardUserDefaults());
    return manager;
}

// The store is kept by reference and must outlive the manager.
ZAMPreferenceManager::ZAMPreferenceManager(ZAMUserDefaults& store) : m_store(store)
{
    // Defaults have to come before the load: the load touches just the members whose keys are
    // present, and running the two the other way round would overwrite the loaded values.
    initializeSetting();
    loadFromPreference();
}

void ZAMPreferenceManager::initializeSetting()
{
    // Called before the lock below is taken because setDefault() locks m_mutex itself; a plain
    // mutex must not be locked twice by one thread.
    setDefault();
    std::lock_guard lock(m_mutex);
    // These members are outside setDefault(), so calling that method by itself leaves the window
    // rectangle, the office toolbar, the consent and the others here as they are.
    m_whiteboardWindowRect = platform::Rect();
    m_whiteboardMode = 0;
    m_officeToolBarPosition = platform::Point();
    m_officeToolBarSize = 0;
    m_forciblySoftzoompan = 0;
    m_researchUsageSituation = 0;
}

// Changes memory only; the store keeps its old values until something is saved. The client
// identifier and the two last-version numbers are not touched here or in initializeSetting().
void ZAMPreferenceManager::setDefault()
{
    // The path is worked out before locking, so the directory lookup does not hold up other
    // threads that need the members.
    const std::string saveFolder = defaultSaveFolderPath();
    std::lock_guard lock(m_mutex);
    m_toolPanelSize = 1;
    m_toolbarDirection = 0;
    m_pageListPosition = 0;
    m_spotlightShape = 0;
    m_slideshowTool = 1;
    // Annotations, whiteboards, recordings and camera images start with the same folder, but each
    // has its own member and can be changed alone.
    m_annotationFolderPath = saveFolder;
    m_annotationFileName.clear();
    m_annotationFileType = 4;
    m_whiteboardFolderPath = saveFolder;
    m_whiteboardFileName.clear();
    m_whiteboardFileType = 4;
    m_checkWhenSaving = 0;
    m_checkAnnounceMultiUser = 0;
    m_checkClearScreen = 0;
    m_checkAutoClearScreen = 0;
    m_checkNotSupportAudio = 0;
    m_rightClickBehavior = 0;
    m_checkWhenRecording = 0;
    m_recordingFolderPath = saveFolder;
    m_recordingFileName.clear();
    m_cameraImageFolderPath = saveFolder;
    m_cameraImageFileName.clear();
    m_cameraImageFileType = 0;
    m_audioSetting = 0;
    m_audioAuto = 1;
    m_audioDeviceUniqueID.clear();
    m_autoClearScreen = 1;
    m_checkShowRecordedMessage = 0;
    m_displayArrangement = 0;
    m_checkShowDisplayEnvironmentMessage = 0;
    m_cameraAspectRatio = 0;
}

// Overlays the stored settings on the current members. Keys that are absent change nothing, so
// this is not a reset: a member changed in memory keeps its value if the store has no entry for
// it.
void ZAMPreferenceManager::loadFromPreference()
{
    // One copy is taken for the whole load, so the settings come from a single state of the store
    // even though some setters below write to it on the way.
    const Snapshot file(m_store.plistDictionary());
    // `apply` runs only for a present, usable value. Going through the setters keeps their rules
    // in force, such as the narrowing in setCameraAspectRatio().
    const auto loadInteger = [&file](std::string_view key, auto&& apply) {
        if (const auto value = file.integer(key))
            apply(*value);
    };
    // The text belongs to this call alone, so it is moved on to the setter rather than copied
    // again.
    const auto loadText = [&file](std::string_view key, auto&& apply) {
        if (auto value = file.text(key))
            apply(std::move(*value));
    };

    loadInteger(Key::ToolBarSize, [this](std::int32_t v) { setToolPanelSize(v); });
    loadInteger(Key::ToolBarDirection, [this](std::int32_t v) { setToolbarDirection(v); });
    loadInteger(Key::WhiteModeListPosition, [this](std::int32_t v) { setPageListPosition(v); });
    loadInteger(Key::SpotlightShape, [this](std::int32_t v) { setSpotlightShape(v); });
    loadInteger(Key::UseSlideshowTool, [this](std::int32_t v) { setSlideshowTool(v); });
    loadText(Key::SaveFilePathAnnotation, [this](std::string v) { setAnnotationFolderPath(std::move(v)); });
    loadText(Key::SaveFileNameAnnotation, [this](std::string v) { setAnnotationFileName(std::move(v)); });
    loadInteger(Key::SaveFileTypeAnnotation, [this](std::int32_t v) { setAnnotationFileType(v); });
    loadText(Key::SaveFilePathWhiteBoard, [this](std::string v) { setWhiteboardFolderPath(std::move(v)); });
    loadText(Key::SaveFileNameWhiteBoard, [this](std::string v) { setWhiteboardFileName(std::move(v)); });
    loadInteger(Key::SaveFileTypeWhiteBoard, [this](std::int32_t v) { setWhiteboardFileType(v); });
    loadInteger(Key::SaveInputSetting, [this](std::int32_t v) { setCheckWhenSaving(v); });
    loadInteger(Key::ShowMultiUserOffMessage, [this](std::int32_t v) { setCheckAnnounceMultiUser(v); });
    loadInteger(Key::ShowClearScreenMessage, [this](std::int32_t v) { setCheckClearScreen(v); });
    loadInteger(Key::ShowScreenClearOffMessageAuto, [this](std::int32_t v) { setCheckAutoClearScreen(v); });
    // The flag is false because the value has just come from the store and need not be written
    // back.
    loadInteger(
        Key::ShowNotSupportAudioMessage, [this](std::int32_t v) { setCheckNotSupportAudioImmediateSave(v, false); });
    // The rectangle is stored as text, in the form saveWhiteboardWindowRect() writes with
    // stringFromRect().
    loadText(Key::WhiteBoardWindowRect,
        [this](const std::string& v) { setWhiteboardWindowRect(platform::rectFromString(v)); });
    loadInteger(Key::RightClickBehavior, [this](std::int32_t v) { setRightClickBehavior(v); });
    loadInteger(Key::RecordSaveInputSetting, [this](std::int32_t v) { setCheckWhenRecording(v); });
    loadText(Key::RecordSaveFilePath, [this](std::string v) { setRecordingFolderPath(std::move(v)); });
    loadText(Key::RecordSaveFileName, [this](std::string v) { setRecordingFileName(std::move(v)); });
    loadText(Key::CameraImageFilePath, [this](std::string v) { setCameraImageFolderPath(std::move(v)); });
    loadText(Key::CameraImageSaveFileName, [this](std::string v) { setCameraImageFileName(std::move(v)); });
    loadInteger(Key::CameraImageSaveFileType, [this](std::int32_t v) { setCameraImageFileType(v); });
    loadInteger(Key::RecordAudioSetting, [this](std::int32_t v) { setAudioSetting(v); });
    loadInteger(Key::RecordAudioAutoSelect, [this](std::int32_t v) { setAudioAuto(v); });
    loadText(Key::RecordAudioDeviceID, [this](std::string v) { setAudioDeviceUniqueID(std::move(v)); });
    // As with the audio message, false keeps the load from writing the position straight back; the
    // size below does the same.
    loadText(Key::OfficeToolBarPosition,
        [this](const std::string& v) { setOfficeToolBarPositionImmediateSave(platform::pointFromString(v), false); });
    loadInteger(Key::OfficeToolBarSize, [this](std::int32_t v) { setOfficeToolBarSizeImmediateSave(v, false); });
    loadInteger(Key::AutoClearScreen, [this](std::int32_t v) { assign(m_autoClearScreen, v); });
    // Assigned directly, which has the effect of the setter called with its immediate-save flag
    // off.
    loadInteger(Key::ForciblySoftzoompan, [this](std::int32_t v) { assign(m_forciblySoftzoompan, v); });
    // This setter and setDisplayArrangement() write as well as assign, so a present key is stored
    // again as an integer: a text "1" in the file becomes the number 1.
    loadInteger(Key::ShowScreenRecordedCompletionMessage, [this](std::int32_t v) { setShowRecordedMessage(v); });
    loadInteger(Key::DisplayArrangement, [this](std::int32_t v) { setDisplayArrangement(v); });
    loadInteger(
        Key::ShowDisplayEnvironmentMessage, [this](std::int32_t v) { setCheckShowDisplayEnvironmentMessage(v); });
    // The setter accepts 1 and turns other numbers into 0, so a stored 5 is loaded as 0.
    loadInteger(Key::CameraAspectRatio, [this](std::int32_t v) { setCameraAspectRatio(v); });
    loadInteger(
        Key::LastCheckedPrivacyStatementVersion, [this](std::int32_t v) { setLastCheckedPrivacyStatementVersion(v); });
    loadInteger(
        Key::LastResearchUsageSituationVersion, [this](std::int32_t v) { setLastResearchUsageSituationVersion(v); });
    // The client identifier belongs to the consent: it is taken (absent when the file has none)
    // only when the file holds the consent too.
    loadInteger(Key::ResearchUsageSituation, [this, &file](std::int32_t v) {
        setResearchUsageSituation(v);
        setResearchUsageSituationClientID(file.text(Key::ResearchUsageSituationClientID));
    });
}

void ZAMPreferenceManager::save()
{
    saveToPreference();
}

// Writes the settings that belong to the batch. The whiteboard window rectangle, the office
// toolbar's position and size, the soft zoom setting, the two last-version numbers and the client
// identifier are not in it; those reach the store through their own save calls, and a change to
// them is not picked up here.
void ZAMPreferenceManager::saveToPreference()
{
    // Holds copies of the values, so the members may change freely once the lock below is
    // released.
    ZAMUserDefaults::Entries entries;
    {
        // One lock spans the copying, so the batch cannot mix values from before and after a
        // locked change such as setDefault(). A new batch setting needs its line in this block and
        // a matching one in loadFromPreference().
        std::lock_guard lock(m_mutex);
        const auto integer = [&entries](std::string_view key, std::int32_t value) {
            entries.emplace_back(std::string(key), Value(value));
        };
        const auto text = [&entries](std::string_view key, const std::string& value) {
            entries.emplace_back(std::string(key), Value(value));
        };
        integer(Key::ToolBarSize, m_toolPanelSize);
        integer(Key::ToolBarDirection, m_toolbarDirection);
        integer(Key::WhiteModeListPosition, m_pageListPosition);
        integer(Key::SpotlightShape, m_spotlightShape);
        integer(Key::UseSlideshowTool, m_slideshowTool);
        text(Key::SaveFilePathAnnotation, m_annotationFolderPath);
        text(Key::SaveFileNameAnnotation, m_annotationFileName);
        integer(Key::SaveFileTypeAnnotation, m_annotationFileType);
        text(Key::SaveFilePathWhiteBoard, m_whiteboardFolderPath);
        text(Key::SaveFileNameWhiteBoard, m_whiteboardFileName);
        integer(Key::SaveFileTypeWhiteBoard, m_whiteboardFileType);
        integer(Key::SaveInputSetting, m_checkWhenSaving);
        integer(Key::ShowMultiUserOffMessage, m_checkAnnounceMultiUser);
        integer(Key::ShowClearScreenMessage, m_checkClearScreen);
        integer(Key::ShowScreenClearOffMessageAuto, m_checkAutoClearScreen);
        integer(Key::ShowNotSupportAudioMessage, m_checkNotSupportAudio);
        integer(Key::ShowScreenRecordedCompletionMessage, m_checkShowRecordedMessage);
        integer(Key::ShowDisplayEnvironmentMessage, m_checkShowDisplayEnvironmentMessage);
        integer(Key::RightClickBehavior, m_rightClickBehavior);
        text(Key::RecordSaveFilePath, m_recordingFolderPath);
        text(Key::RecordSaveFileName, m_recordingFileName);
        text(Key::CameraImageFilePath, m_cameraImageFolderPath);
        text(Key::CameraImageSaveFileName, m_cameraImageFileName);
        integer(Key::CameraImageSaveFileType, m_cameraImageFileType);
        integer(Key::RecordAudioSetting, m_audioSetting);
        integer(Key::RecordAudioAutoSelect, m_audioAuto);
        text(Key::RecordAudioDeviceID, m_audioDeviceUniqueID);
        integer(Key::RecordSaveInputSetting, m_checkWhenRecording);
        integer(Key::AutoClearScreen, m_autoClearScreen);
        integer(Key::DisplayArrangement, m_displayArrangement);
        integer(Key::ResearchUsageSituation, m_researchUsageSituation);
        integer(Key::CameraAspectRatio, m_cameraAspectRatio);
    }
    // Outside the lock, so threads reading settings do not wait for the store. A value set after
    // the block above is not part of this batch.
    m_store.setObjectsForKeys(entries);
}

// Takes the member by reference and fetches it through read() at the moment of writing, so what is
// stored is the member's current value, not one the caller saw earlier. One key is written and the
// rest of the batch stays unsaved.
void ZAMPreferenceManager::writeInteger(std::string_view key, const std::int32_t& field)
{
    m_store.setObjectForKey(Value(read(field)), key);
}

// The text counterpart of writeInteger(), with the same late fetch of the member.
void ZAMPreferenceManager::writeString(std::string_view key, const std::string& field)
{
    m_store.setObjectForKey(Value(read(field)), key);
}

std::int32_t ZAMPreferenceManager::toolPanelSize() const
{
    return read(m_toolPanelSize);
}
// Like the other plain setters below, this changes memory alone and takes the number as given; the
// new value is stored by the next save().
void ZAMPreferenceManager::setToolPanelSize(std::int32_t value)
{
    assign(m_toolPanelSize, value);
}
std::int32_t ZAMPreferenceManager::toolbarDirection() const
{
    return read(m_toolbarDirection);
}
void ZAMPreferenceManager::setToolbarDirection(std::int32_t value)
{
    assign(m_toolbarDirection, value);
}
std::int32_t ZAMPreferenceManager::pageListPosition() const
{
    return read(m_pageListPosition);
}
void ZAMPreferenceManager::setPageListPosition(std::int32_t value)
{
    assign(m_pageListPosition, value);
}
std::int32_t ZAMPreferenceManager::spotlightShape() const
{
    return read(m_spotlightShape);
}
void ZAMPreferenceManager::setSpotlightShape(std::int32_t value)
{
    assign(m_spotlightShape, value);
}
std::int32_t ZAMPreferenceManager::slideshowTool() const
{
    return read(m_slideshowTool);
}
void ZAMPreferenceManager::setSlideshowTool(std::int32_t value)
{
    assign(m_slideshowTool, value);
}

// Returns a copy, so the caller's text stays valid and unchanged when another thread sets a new
// folder.
std::string ZAMPreferenceManager::annotationFolderPath() const
{
    return read(m_annotationFolderPath);
}
void ZAMPreferenceManager::setAnnotationFolderPath(std::string value)
{
    assign(m_annotationFolderPath, std::move(value));
}
std::string ZAMPreferenceManager::annotationFileName() const
{
    return read(m_annotationFileName);
}
void ZAMPreferenceManager::setAnnotationFileName(std::string value)
{
    assign(m_annotationFileName, std::move(value));
}
std::int32_t ZAMPreferenceManager::annotationFileType() const
{
    return read(m_annotationFileType);
}
// No check against the known types is made here; setDefault() starts this and the whiteboard's
// type at 4, the camera image type at 0.
void ZAMPreferenceManager::setAnnotationFileType(std::int32_t value)
{
    assign(m_annotationFileType, value);
}
std::string ZAMPreferenceManager::whiteboardFolderPath() const
{
    return read(m_whiteboardFolderPath);
}
void ZAMPreferenceManager::setWhiteboardFolderPath(std::string value)
{
    assign(m_whiteboardFolderPath, std::move(value));
}
std::string ZAMPreferenceManager::whiteboardFileName() const
{
    return read(m_whiteboardFileName);
}
void ZAMPreferenceManager::setWhiteboardFileName(std::string value)
{
    assign(m_whiteboardFileName, std::move(value));
}
std::int32_t ZAMPreferenceManager::whiteboardFileType() const
{
    return read(m_whiteboardFileType);
}
void ZAMPreferenceManager::setWhiteboardFileType(std::int32_t value)
{
    assign(m_whiteboardFileType, value);
}
std::int32_t ZAMPreferenceManager::checkWhenSaving() const
{
    return read(m_checkWhenSaving);
}
void ZAMPreferenceManager::setCheckWhenSaving(std::int32_t value)
{
    assign(m_checkWhenSaving, value);
}

std::int32_t ZAMPreferenceManager::checkAnnounceMultiUser() const
{
    return read(m_checkAnnounceMultiUser);
}
void ZAMPreferenceManager::setCheckAnnounceMultiUser(std::int32_t value)
{
    assign(m_checkAnnounceMultiUser, value);
}
// Stores this one answer without a full save(). It takes no value, so setCheckAnnounceMultiUser()
// has to be called first; otherwise the old value is written again.
void ZAMPreferenceManager::saveCheckAnnounceMultiUser()
{
    writeInteger(Key::ShowMultiUserOffMessage, m_checkAnnounceMultiUser);
}
std::int32_t ZAMPreferenceManager::checkClearScreen() const
{
    return read(m_checkClearScreen);
}
void ZAMPreferenceManager::setCheckClearScreen(std::int32_t value)
{
    assign(m_checkClearScreen, value);
}
// Same two steps as the multi-user message: set first, then store. The key is also part of save(),
// so a value only set is stored with the next batch.
void ZAMPreferenceManager::saveCheckClearScreen()
{
    writeInteger(Key::ShowClearScreenMessage, m_checkClearScreen);
}
std::int32_t ZAMPreferenceManager::checkAutoClearScreen() const
{
    return read(m_checkAutoClearScreen);
}
void ZAMPreferenceManager::setCheckAutoClearScreen(std::int32_t value)
{
    assign(m_checkAutoClearScreen, value);
}
// Concerns the message setting, held under ShowScreenClearOffMessageAuto; the separate
// m_autoClearScreen has its own key, AutoClearScreen.
void ZAMPreferenceManager::saveCheckAutoClearScreen()
{
    writeInteger(Key::ShowScreenClearOffMessageAuto, m_checkAutoClearScreen);
}
std::int32_t ZAMPreferenceManager::checkNotSupportAudio() const
{
    return read(m_checkNotSupportAudio);
}
// Sets the member either way. With the flag off, the store gets the value at the next save(),
// whose batch includes this key.
void ZAMPreferenceManager::setCheckNotSupportAudioImmediateSave(std::int32_t value, bool immediateSave)
{
    assign(m_checkNotSupportAudio, value);
    if (immediateSave)
        writeInteger(Key::ShowNotSupportAudioMessage, m_checkNotSupportAudio);
}

platform::Rect ZAMPreferenceManager::whiteboardWindowRect() const
{
    return read(m_whiteboardWindowRect);
}
// For the loader and callers that do not want a write; save() does not include the rectangle, so a
// change made only here is lost at exit.
void ZAMPreferenceManager::setWhiteboardWindowRect(const platform::Rect& rect)
{
    assign(m_whiteboardWindowRect, rect);
}
// Sets and stores in one call. The text is made from the argument, so it matches the rectangle
// passed in even if another thread sets a different one in between.
void ZAMPreferenceManager::saveWhiteboardWindowRect(const platform::Rect& rect)
{
    setWhiteboardWindowRect(rect);
    m_store.setObjectForKey(Value(platform::stringFromRect(rect)), Key::WhiteBoardWindowRect);
}
std::int32_t ZAMPreferenceManager::whiteboardMode() const
{
    return read(m_whiteboardMode);
}
void ZAMPreferenceManager::setWhiteboardMode(std::int32_t value)
{
    assign(m_whiteboardMode, value);
}
void ZAMPreferenceManager::saveWhiteboardMode(std::int32_t value)
{
    assign(m_whiteboardMode, value);
}

std::int32_t ZAMPreferenceManager::rightClickBehavior() const
{
    return read(m_rightClickBehavior);
}
void ZAMPreferenceManager::setRightClickBehavior(std::int32_t value)
{
    assign(m_rightClickBehavior, value);
}
// Stored under RecordSaveInputSetting, apart from checkWhenSaving() and its key SaveInputSetting.
std::int32_t ZAMPreferenceManager::checkWhenRecording() const
{
    return read(m_checkWhenRecording);
}
void ZAMPreferenceManager::setCheckWhenRecording(std::int32_t value)
{
    assign(m_checkWhenRecording, value);
}
std::string ZAMPreferenceManager::recordingFolderPath() const
{
    return read(m_recordingFolderPath);
}
// The folder is taken as text and not looked up or created here.
void ZAMPreferenceManager::setRecordingFolderPath(std::string value)
{
    assign(m_recordingFolderPath, std::move(value));
}
std::string ZAMPreferenceManager::recordingFileName() const
{
    return read(m_recordingFileName);
}
void ZAMPreferenceManager::setRecordingFileName(std::string value)
{
    assign(m_recordingFileName, std::move(value));
}
std::string ZAMPreferenceManager::cameraImageFolderPath() const
{
    return read(m_cameraImageFolderPath);
}
void ZAMPreferenceManager::setCameraImageFolderPath(std::string value)
{
    assign(m_cameraImageFolderPath, std::move(value));
}
std::string ZAMPreferenceManager::cameraImageFileName() const
{
    return read(m_cameraImageFileName);
}
void ZAMPreferenceManager::setCameraImageFileName(std::string value)
{
    assign(m_cameraImageFileName, std::move(value));
}
std::int32_t ZAMPreferenceManager::cameraImageFileType() const
{
    return read(m_cameraImageFileType);
}
void ZAMPreferenceManager::setCameraImageFileType(std::int32_t value)
{
    assign(m_cameraImageFileType, value);
}
std::int32_t ZAMPreferenceManager::audioSetting() const
{
    return read(m_audioSetting);
}
void ZAMPreferenceManager::setAudioSetting(std::int32_t value)
{
    assign(m_audioSetting, value);
}
std::int32_t ZAMPreferenceManager::audioAuto() const
{
    return read(m_audioAuto);
}
void ZAMPreferenceManager::setAudioAuto(std::int32_t value)
{
    assign(m_audioAuto, value);
}
std::string ZAMPreferenceManager::audioDeviceUniqueID() const
{
    return read(m_audioDeviceUniqueID);
}
void ZAMPreferenceManager::setAudioDeviceUniqueID(std::string value)
{
    assign(m_audioDeviceUniqueID, std::move(value));
}
// Stores the device identifier at once; save() would store it too, together with the rest of its
// batch.
void ZAMPreferenceManager::saveAudioDeviceUniqueID()
{
    writeString(Key::RecordAudioDeviceID, m_audioDeviceUniqueID);
}

platform::Point ZAMPreferenceManager::officeToolBarPosition() const
{
    return read(m_officeToolBarPosition);
}
// With the flag off the position stays in memory, and save() will not store it later, since the
// office toolbar is not in its batch. The stored text is made from the argument in the form
// pointFromString() reads back at load.
void ZAMPreferenceManager::setOfficeToolBarPositionImmediateSave(platform::Point position, bool immediateSave)
{
    assign(m_officeToolBarPosition, position);
    if (immediateSave)
        m_store.setObjectForKey(Value(platform::stringFromPoint(position)), Key::OfficeToolBarPosition);
}
std::int32_t ZAMPreferenceManager::officeToolBarSize() const
{
    return read(m_officeToolBarSize);
}
// Also outside the batch: a size meant to last beyond this run has to be passed with the flag on.
void ZAMPreferenceManager::setOfficeToolBarSizeImmediateSave(std::int32_t value, bool immediateSave)
{
    assign(m_officeToolBarSize, value);
    if (immediateSave)
        writeInteger(Key::OfficeToolBarSize, m_officeToolBarSize);
}
std::int32_t ZAMPreferenceManager::autoClearScreen() const
{
    return read(m_autoClearScreen);
}
void ZAMPreferenceManager::setAutoClearScreen(std::int32_t value)
{
    assign(m_autoClearScreen, value);
}
std::int32_t ZAMPreferenceManager::forciblySoftzoompan() const
{
    return read(m_forciblySoftzoompan);
}
// Not part of save() either, so the flag alone decides whether the value reaches the store.
void ZAMPreferenceManager::setForciblySoftzoompanImmediateSave(std::int32_t value, bool immediateSave)
{
    assign(m_forciblySoftzoompan, value);
    if (immediateSave)
        writeInteger(Key::ForciblySoftzoompan, m_forciblySoftzoompan);
}
std::int32_t ZAMPreferenceManager::checkShowRecordedMessage() const
{
    return read(m_checkShowRecordedMessage);
}
// Unlike most setters, this one writes its key on each call, including the call made during the
// load.
void ZAMPreferenceManager::setShowRecordedMessage(std::int32_t value)
{
    assign(m_checkShowRecordedMessage, value);
    writeInteger(Key::ShowScreenRecordedCompletionMessage, m_checkShowRecordedMessage);
}
std::int32_t ZAMPreferenceManager::displayArrangement() const
{
    return read(m_displayArrangement);
}
// Writes at once as well, so there is no separate save method for this setting.
void ZAMPreferenceManager::setDisplayArrangement(std::int32_t value)
{
    assign(m_displayArrangement, value);
    writeInteger(Key::DisplayArrangement, m_displayArrangement);
}
std::int32_t ZAMPreferenceManager::checkShowDisplayEnvironmentMessage() const
{
    return read(m_checkShowDisplayEnvironmentMessage);
}
// Memory only; the matching save method below or the next save() stores it.
void ZAMPreferenceManager::setCheckShowDisplayEnvironmentMessage(std::int32_t value)
{
    assign(m_checkShowDisplayEnvironmentMessage, value);
}
void ZAMPreferenceManager::saveCheckShowDisplayEnvironmentMessage()
{
    writeInteger(Key::ShowDisplayEnvironmentMessage, m_checkShowDisplayEnvironmentMessage);
}
std::int32_t ZAMPreferenceManager::cameraAspectRatio() const
{
    return read(m_cameraAspectRatio);
}
// Keeps the member to 0 or 1: 1 stays 1, while 0, 2 and -1 become 0. Readers can rely on those two
// values after any call.
void ZAMPreferenceManager::setCameraAspectRatio(std::int32_t value)
{
    assign(m_cameraAspectRatio, value == 1 ? 1 : 0);
}

std::int32_t ZAMPreferenceManager::lastCheckedPrivacyStatementVersion() const
{
    return read(m_lastCheckedPrivacyStatementVersion);
}
void ZAMPreferenceManager::setLastCheckedPrivacyStatementVersion(std::int32_t value)
{
    assign(m_lastCheckedPrivacyStatementVersion, value);
}
// This write is the only one for the key: save() leaves it out, so setting the version without
// calling this loses it at exit.
void ZAMPreferenceManager::saveLastCheckedPrivacyStatementVersion()
{
    writeInteger(Key::LastCheckedPrivacyStatementVersion, m_lastCheckedPrivacyStatementVersion);
}
std::int32_t ZAMPreferenceManager::lastResearchUsageSituationVersion() const
{
    return read(m_lastResearchUsageSituationVersion);
}
void ZAMPreferenceManager::setLastResearchUsageSituationVersion(std::int32_t value)
{
    assign(m_lastResearchUsageSituationVersion, value);
}
// As with the privacy statement version, set the value first and then call this; save() does not
// store it.
void ZAMPreferenceManager::saveLastResearchUsageSituationVersion()
{
    writeInteger(Key::LastResearchUsageSituationVersion, m_lastResearchUsageSituationVersion);
}
std::int32_t ZAMPreferenceManager::researchUsageSituation() const
{
    return read(m_researchUsageSituation);
}
void ZAMPreferenceManager::setResearchUsageSituation(std::int32_t value)
{
    assign(m_researchUsageSituation, value);
}
// The consent is also in the batch of save(). Its key must be in the store for the client
// identifier to be taken at the next load.
void ZAMPreferenceManager::saveResearchUsageSituation()
{
    writeInteger(Key::ResearchUsageSituation, m_researchUsageSituation);
}
// An absent identifier and an empty one are distinct here, though
// researchUsageSituationClientIDMakingWith() treats both as missing.
std::optional<std::string> ZAMPreferenceManager::researchUsageSituationClientID() const
{
    return read(m_researchUsageSituationClientID);
}
// Passing no value clears the identifier in memory; the entry in the store stays.
void ZAMPreferenceManager::setResearchUsageSituationClientID(std::optional<std::string> value)
{
    assign(m_researchUsageSituationClientID, std::move(value));
}
// Without an identifier nothing is written and a stored one is left in place, so this cannot be
// used to remove the entry. An empty text does count as an identifier here and is written.
void ZAMPreferenceManager::saveResearchUsageSituationClientID()
{
    if (const std::optional<std::string> identifier = researchUsageSituationClientID())
        m_store.setObjectForKey(Value(*identifier), Key::ResearchUsageSituationClientID);
}

// Returns the identifier, creating and storing one when there is none. An existing one is returned
// without calling `make` or writing to the store.
std::string ZAMPreferenceManager::researchUsageSituationClientIDMakingWith(const std::function<std::string()>& make)
{
    std::string identifier;
    {
        // Held from the check to the assignment, so two threads arriving together cannot each make
        // an identifier: the second finds the first one's. `make` therefore runs under m_mutex and
        // must not call methods of this manager that lock it.
        std::lock_guard lock(m_mutex);
        if (m_researchUsageSituationClientID && !m_researchUsageSituationClientID->empty())
            return *m_researchUsageSituationClientID;
        // If `make` throws, the lock is released and neither the member nor the store has changed,
        // so a later call can try again.
        identifier = make();
        m_researchUsageSituationClientID = identifier;
    }
    // Uses the local copy, since the lock is gone and the member may already have been replaced.
    m_store.setObjectForKey(Value(identifier), Key::ResearchUsageSituationClientID);
    return identifier;
}

// Only builds the path, a "Tavorin" folder inside the user's documents directory; it does not
// create the folder.
std::string ZAMPreferenceManager::defaultSaveFolderPath()
{
    return (platform::documentsDirectory() / "Tavorin").string();
}

// Picks a starting folder in three steps: the last path on record if it is a non-empty text,
// otherwise the default save folder if the caller asks for it, otherwise "Pictures" in the home
// directory. Whether the recorded path still exists is not checked.
std::string ZAMPreferenceManager::navLastPath(bool useDefaultSaveFolder)
{
    // Read from the platform's standard defaults, not from m_store, and fetched anew on each call.
    const Value last = platform::UserDefaults::standard().objectForKey("NSNavLastRootDirectory");
    if (const std::string* path = last.asString(); path && !path->empty()) {
        // Only "~" alone or "~/..." stands for the user's own home. With the home /home/u,
        // "~/Work" becomes "/home/u" plus "/Work". A form such as "~name/Work" is returned
        // unchanged.
        if ((*path)[0] == '~' && (path->size() == 1 || (*path)[1] == '/'))
            return platform::homeDirectory().string() + path->substr(1);
        return *path;
    }
    if (useDefaultSaveFolder)
        return defaultSaveFolderPath();
    return (platform::homeDirectory() / "Pictures").string();
}
