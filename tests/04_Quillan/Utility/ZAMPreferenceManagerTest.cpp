/*
 * Checks how the settings model loads a property list into memory, hands out its values and writes
 * them back. Two tables pair the key of a setting with its getter and setter, so that one loop can
 * run the same check over many settings. Values reach the file in two ways: some setters change
 * memory only, until a save call, and other operations write their own key at once. Tests
 * therefore look at the file through the store as well as at the model, to tell what is in memory
 * from what is on disk.
 */
#include "04_Quillan/Utility/ZAMPreferenceManager.h"

#include "04_Quillan/Utility/ScratchHome.h"

#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sys/wait.h>
#include <unistd.h>

using platform::PropertyListFormat;
using platform::Value;
namespace Key = ZAMSettingsKey;

namespace {

// Each test gets a settings path in its own scratch home, with no file there until the test or a
// model writes one.
class ZAMPreferenceManagerTest : public ScratchHome {
protected:
    std::filesystem::path settingsPath() const { return m_store.plistPath(); }
    // Tells who wrote the file last: the helper below writes binary, while the store writes XML.
    // The search from position 0 backwards can match only at the very start of the text.
    bool settingsAreXML() const { return fileText(settingsPath()).rfind("<?xml", 0) == 0; }
    void writeSettings(const Value& root) { writePlist(settingsPath(), root, PropertyListFormat::Binary); }
    Value stored(std::string_view key) const { return m_store.objectForKey(key); }

    ZAMUserDefaults m_store;
};

// The getters of every setting that the settings dialog saves, by key.
struct IntegerSetting {
    std::string_view key;
    // What the getter gives when the file lacks the key.
    std::int32_t defaultValue;
    // Pointers to members let a loop call the accessors of any row on any model, as in
    // (model.*s.get)().
    std::int32_t (ZAMPreferenceManager::*get)() const;
    void (ZAMPreferenceManager::*set)(std::int32_t);
};
// A new row takes part in the tests of defaults, of overriding and of the round trip. The defaults
// 1 and 4 matter most there, since they cannot be mistaken for a missing value read as 0.
const IntegerSetting kIntegerSettings[] = {
    {Key::ToolBarSize, 1, &ZAMPreferenceManager::toolPanelSize, &ZAMPreferenceManager::setToolPanelSize},
    {Key::ToolBarDirection, 0, &ZAMPreferenceManager::toolbarDirection, &ZAMPreferenceManager::setToolbarDirection},
    {Key::WhiteModeListPosition, 0, &ZAMPreferenceManager::pageListPosition,
        &ZAMPreferenceManager::setPageListPosition},
    {Key::SpotlightShape, 0, &ZAMPreferenceManager::spotlightShape, &ZAMPreferenceManager::setSpotlightShape},
    {Key::UseSlideshowTool, 1, &ZAMPreferenceManager::slideshowTool, &ZAMPreferenceManager::setSlideshowTool},
    {Key::SaveFileTypeAnnotation, 4, &ZAMPreferenceManager::annotationFileType,
        &ZAMPreferenceManager::setAnnotationFileType},
    {Key::SaveFileTypeWhiteBoard, 4, &ZAMPreferenceManager::whiteboardFileType,
        &ZAMPreferenceManager::setWhiteboardFileType},
    {Key::SaveInputSetting, 0, &ZAMPreferenceManager::checkWhenSaving, &ZAMPreferenceManager::setCheckWhenSaving},
    {Key::ShowMultiUserOffMessage, 0, &ZAMPreferenceManager::checkAnnounceMultiUser,
        &ZAMPreferenceManager::setCheckAnnounceMultiUser},
    {Key::ShowClearScreenMessage, 0, &ZAMPreferenceManager::checkClearScreen,
        &ZAMPreferenceManager::setCheckClearScreen},
    {Key::ShowScreenClearOffMessageAuto, 0, &ZAMPreferenceManager::checkAutoClearScreen,
        &ZAMPreferenceManager::setCheckAutoClearScreen},
    {Key::RightClickBehavior, 0, &ZAMPreferenceManager::rightClickBehavior,
        &ZAMPreferenceManager::setRightClickBehavior},
    {Key::RecordSaveInputSetting, 0, &ZAMPreferenceManager::checkWhenRecording,
        &ZAMPreferenceManager::setCheckWhenRecording},
    {Key::CameraImageSaveFileType, 0, &ZAMPreferenceManager::cameraImageFileType,
        &ZAMPreferenceManager::setCameraImageFileType},
    {Key::RecordAudioSetting, 0, &ZAMPreferenceManager::audioSetting, &ZAMPreferenceManager::setAudioSetting},
    {Key::RecordAudioAutoSelect, 1, &ZAMPreferenceManager::audioAuto, &ZAMPreferenceManager::setAudioAuto},
    {Key::AutoClearScreen, 1, &ZAMPreferenceManager::autoClearScreen, &ZAMPreferenceManager::setAutoClearScreen},
    {Key::ShowDisplayEnvironmentMessage, 0, &ZAMPreferenceManager::checkShowDisplayEnvironmentMessage,
        &ZAMPreferenceManager::setCheckShowDisplayEnvironmentMessage},
    {Key::ResearchUsageSituation, 0, &ZAMPreferenceManager::researchUsageSituation,
        &ZAMPreferenceManager::setResearchUsageSituation},
};

struct StringSetting {
    std::string_view key;
    // Picks the expected default: the default save folder for folders, an empty text for the rest.
    bool isFolder;
    std::string (ZAMPreferenceManager::*get)() const;
    void (ZAMPreferenceManager::*set)(std::string);
};
const StringSetting kStringSettings[] = {
    {Key::SaveFilePathAnnotation, true, &ZAMPreferenceManager::annotationFolderPath,
        &ZAMPreferenceManager::setAnnotationFolderPath},
    {Key::SaveFileNameAnnotation, false, &ZAMPreferenceManager::annotationFileName,
        &ZAMPreferenceManager::setAnnotationFileName},
    {Key::SaveFilePathWhiteBoard, true, &ZAMPreferenceManager::whiteboardFolderPath,
        &ZAMPreferenceManager::setWhiteboardFolderPath},
    {Key::SaveFileNameWhiteBoard, false, &ZAMPreferenceManager::whiteboardFileName,
        &ZAMPreferenceManager::setWhiteboardFileName},
    {Key::RecordSaveFilePath, true, &ZAMPreferenceManager::recordingFolderPath,
        &ZAMPreferenceManager::setRecordingFolderPath},
    {Key::RecordSaveFileName, false, &ZAMPreferenceManager::recordingFileName,
        &ZAMPreferenceManager::setRecordingFileName},
    {Key::CameraImageFilePath, true, &ZAMPreferenceManager::cameraImageFolderPath,
        &ZAMPreferenceManager::setCameraImageFolderPath},
    {Key::CameraImageSaveFileName, false, &ZAMPreferenceManager::cameraImageFileName,
        &ZAMPreferenceManager::setCameraImageFileName},
    {Key::RecordAudioDeviceID, false, &ZAMPreferenceManager::audioDeviceUniqueID,
        &ZAMPreferenceManager::setAudioDeviceUniqueID},
};

} // namespace

TEST_F(ZAMPreferenceManagerTest, WithoutASettingsFileEverySettingHasItsDefault)
{
    // The constructor loads, so the getters are ready without a further call.
    const ZAMPreferenceManager model(m_store);
    // Spelled out here rather than taken from the model, so that the folder itself is checked
    // before it serves as the expected value.
    const std::string saveFolder = (home() / "Documents" / "Tavorin").string();
    EXPECT_EQ(ZAMPreferenceManager::defaultSaveFolderPath(), saveFolder);

    for (const IntegerSetting& s : kIntegerSettings)
        EXPECT_EQ((model.*s.get)(), s.defaultValue) << s.key;
    for (const StringSetting& s : kStringSettings)
        EXPECT_EQ((model.*s.get)(), s.isFolder ? saveFolder : "") << s.key;
    EXPECT_EQ(model.checkNotSupportAudio(), 0);
    EXPECT_EQ(model.whiteboardWindowRect(), platform::Rect());
    EXPECT_EQ(model.whiteboardMode(), 0);
    EXPECT_EQ(model.officeToolBarPosition(), platform::Point());
    EXPECT_EQ(model.officeToolBarSize(), 0);
    EXPECT_EQ(model.forciblySoftzoompan(), 0);
    EXPECT_EQ(model.checkShowRecordedMessage(), 0);
    EXPECT_EQ(model.displayArrangement(), 0);
    EXPECT_EQ(model.cameraAspectRatio(), 0);
    EXPECT_EQ(model.lastCheckedPrivacyStatementVersion(), 0);
    EXPECT_EQ(model.lastResearchUsageSituationVersion(), 0);
    // An identifier that was never made is an empty optional, which a caller can tell from an
    // empty text.
    EXPECT_EQ(model.researchUsageSituationClientID(), std::nullopt);
    EXPECT_EQ(model.toolBarPosition(), 0);
    EXPECT_FALSE(std::filesystem::exists(settingsPath())) << "loading writes nothing";
}

TEST_F(ZAMPreferenceManagerTest, FileValuesOverrideOnlyTheirOwnSettings)
{
    // 0 differs from the default 1, so it shows that the value came from the file.
    writeSettings(Value::dictionary({{"ToolBarSize", 0}}));
    const ZAMPreferenceManager model(m_store);
    EXPECT_EQ(model.toolPanelSize(), 0);
    for (const IntegerSetting& s : kIntegerSettings) {
        if (s.key != Key::ToolBarSize) {
            EXPECT_EQ((model.*s.get)(), s.defaultValue) << s.key;
        }
    }
    EXPECT_FALSE(settingsAreXML()) << "a file without the always-written keys is left alone";
}

TEST_F(ZAMPreferenceManagerTest, StoredValuesOfEveryKindReadAsIntegersOrCountAsAbsent)
{
    struct Case {
        const char* name;
        Value stored;
        // The default of ToolBarSize is 1. An array, a dictionary or data gives that 1, because
        // the value counts as missing, while a text that is no number counts as present and gives
        // 0.
        std::int32_t expected;
    };
    // Reals are cut toward zero, 2.9 to 2 and -2.9 to -2. Text gives the number it starts with
    // after white space, so "  -3px" gives -3. Two to the power of 40 is held at the largest
    // 32-bit value; keeping only its low 32 bits would give 0.
    const Case cases[] = {
        {"integer", Value(0), 0},
        {"real cut toward zero", Value(2.9), 2},
        {"negative real", Value(-2.9), -2},
        {"bool", Value(true), 1},
        {"digits", Value("12"), 12},
        {"digits with trailing text", Value("  -3px"), -3},
        {"text that is no number", Value("small"), 0},
        {"not finite", Value("inf"), 0},
        {"beyond 32 bits", Value(std::int64_t(1) << 40), std::numeric_limits<std::int32_t>::max()},
        {"array is absent", Value::array({0}), 1},
        {"dictionary is absent", Value::dictionary({{"a", 0}}), 1},
        {"data is absent", Value(platform::Bytes {0}), 1},
    };
    for (const Case& c : cases) {
        writeSettings(Value::dictionary({{"ToolBarSize", c.stored}}));
        EXPECT_EQ(ZAMPreferenceManager(m_store).toolPanelSize(), c.expected) << c.name;
    }
    // The conversion goes one way: text can become a number, but a number does not become text.
    writeSettings(Value::dictionary({{"SaveFileNameAnnotation", 5}}));
    EXPECT_EQ(ZAMPreferenceManager(m_store).annotationFileName(), "") << "a number is no text";
}

TEST_F(ZAMPreferenceManagerTest, CameraAspectRatioOutsideItsValuesLoadsAsWide)
{
    // Only 0 and 1 are kept. 5 and -1 lie on either side of them and both load as 0, so the check
    // needs a lower and an upper bound.
    for (const auto& [stored, expected] : {std::pair {5, 0}, {1, 1}, {-1, 0}, {0, 0}}) {
        writeSettings(Value::dictionary({{"CameraAspectRatio", stored}}));
        EXPECT_EQ(ZAMPreferenceManager(m_store).cameraAspectRatio(), expected) << stored;
    }
}

TEST_F(ZAMPreferenceManagerTest, ClientIdentifierIsTakenOnlyTogetherWithTheConsent)
{
    const std::string id = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
    writeSettings(Value::dictionary({{"ResearchUsageSituationClientID", id}}));
    // The identifier is in the file, but without the consent key the load must act as if it were
    // not.
    EXPECT_EQ(ZAMPreferenceManager(m_store).researchUsageSituationClientID(), std::nullopt);

    writeSettings(Value::dictionary({{"ResearchUsageSituation", 1}, {"ResearchUsageSituationClientID", id}}));
    {
        ZAMPreferenceManager model(m_store);
        EXPECT_EQ(model.researchUsageSituation(), 1);
        EXPECT_EQ(model.researchUsageSituationClientID(), id);

        // Reloading a file that holds the consent but no identifier clears the one in memory.
        writeSettings(Value::dictionary({{"ResearchUsageSituation", 0}}));
        // Loads into the same object again, so the identifier from the first load has to be
        // cleared actively; merely skipping the missing key would keep it.
        model.loadFromPreference();
        EXPECT_EQ(model.researchUsageSituationClientID(), std::nullopt);

        // An absent identifier is not written; a new one replaces the old one in the file.
        model.saveResearchUsageSituationClientID();
        // The store gives a null value for a key that is not in the file.
        EXPECT_TRUE(stored(Key::ResearchUsageSituationClientID).isNull());
        model.setResearchUsageSituationClientID("NEW-ID");
        model.saveResearchUsageSituationClientID();
        EXPECT_EQ(stored(Key::ResearchUsageSituationClientID), Value("NEW-ID"));
    }
}

TEST_F(ZAMPreferenceManagerTest, LoadingWritesBackOnlyTheAlwaysWrittenKeys)
{
    // The first two keys are the ones that a load writes back. Their values differ from the
    // default 0, so writing back defaults would show, and "Other" stands for a key the model does
    // not know. The file starts as binary, so finding XML afterwards proves the rewrite.
    writeSettings(
        Value::dictionary({{"DisplayArrangement", 2}, {"ShowScreenRecordedCompletionMessage", 1}, {"Other", "x"}}));
    const ZAMPreferenceManager model(m_store);
    EXPECT_EQ(model.displayArrangement(), 2);
    EXPECT_EQ(model.checkShowRecordedMessage(), 1);
    EXPECT_TRUE(settingsAreXML()) << "rewritten during the load";
    // The extra parentheses are needed because the macro would take the commas between the braces
    // for its own argument separators.
    EXPECT_EQ(m_store.plistDictionary(),
        (Value::Dictionary {{"DisplayArrangement", 2}, {"ShowScreenRecordedCompletionMessage", 1}, {"Other", "x"}}));
}

TEST_F(ZAMPreferenceManagerTest, RectangleAndPointKeysUseThePlatformTextForms)
{
    // The text of a rectangle holds the origin and then the size: x 100, y 200, width 800, height
    // 500.
    writeSettings(Value::dictionary({{"WhiteBoardWindowRect", "{{100, 200}, {800, 500}}"},
        {"OfficeToolBarPosition", "{40, 60}"}, {"OfficeToolBarSize", 1}, {"ForciblySoftzoompan", 1}}));
    ZAMPreferenceManager model(m_store);
    EXPECT_EQ(model.whiteboardWindowRect(), platform::Rect(100, 200, 800, 500));
    EXPECT_EQ(model.officeToolBarPosition(), platform::Point(40, 60));
    EXPECT_EQ(model.officeToolBarSize(), 1);
    EXPECT_EQ(model.forciblySoftzoompan(), 1);

    // Writes at once, with no save() after it. The fraction of 10.5 is kept, while whole numbers
    // get no decimal point.
    model.saveWhiteboardWindowRect(platform::Rect(10.5, 20, 640, 480));
    EXPECT_EQ(stored(Key::WhiteBoardWindowRect), Value("{{10.5, 20}, {640, 480}}"));
    // With false the file keeps {40, 60}; only the call with true replaces it.
    model.setOfficeToolBarPositionImmediateSave(platform::Point(7, 8), false);
    EXPECT_EQ(stored(Key::OfficeToolBarPosition), Value("{40, 60}"));
    model.setOfficeToolBarPositionImmediateSave(platform::Point(7, 8), true);
    EXPECT_EQ(stored(Key::OfficeToolBarPosition), Value("{7, 8}"));
}

TEST_F(ZAMPreferenceManagerTest, SaveRoundTripsTheDialogSettingsAndKeepsOtherKeys)
{
    // Neither key is written by save(), so both must come through it with their old values.
    writeSettings(
        Value::dictionary({{"FutureSetting", Value::array({"kept"})}, {"LastCheckedPrivacyStatementVersion", 3}}));
    {
        ZAMPreferenceManager model(m_store);
        // Moves every number off its default, 0 to 7 and 4 to 11, so that a value lost on the way
        // cannot pass for a default. It also means that these settings must be stored and loaded
        // without limiting their range.
        for (const IntegerSetting& s : kIntegerSettings)
            (model.*s.set)(s.defaultValue + 7);
        // Each text holds its own key, so two settings that were mixed up would show.
        for (const StringSetting& s : kStringSettings)
            (model.*s.set)("changed " + std::string(s.key));
        // False puts off the write but not the change: save() must still carry the 1 to the file,
        // as the reloaded model shows.
        model.setCheckNotSupportAudioImmediateSave(1, false);
        model.setCameraAspectRatio(1);
        // Set in memory only. save() must leave the rectangle out, so the reloaded model has an
        // empty one.
        model.setWhiteboardWindowRect(platform::Rect(1, 2, 3, 4));
        model.save();
    }
    const Value::Dictionary file = m_store.plistDictionary();
    EXPECT_EQ(file.at("FutureSetting"), Value::array({"kept"}));
    EXPECT_EQ(file.count("WhiteBoardWindowRect"), 0u) << "written only by its own operation";
    EXPECT_EQ(file.count("OfficeToolBarPosition"), 0u);
    // 32 keys come from save() and 2 were in the file before. A setting added to save() changes
    // the 32, here and in the sum of 34 in the test with the converter.
    EXPECT_EQ(file.size(), 32u + 2u);
    EXPECT_TRUE(file.at("ToolBarSize").isInteger()) << "numbers are integer elements";

    // A second model has nothing but the file to go by, so the values below did make the trip to
    // disk and back.
    const ZAMPreferenceManager reloaded(m_store);
    for (const IntegerSetting& s : kIntegerSettings)
        EXPECT_EQ((reloaded.*s.get)(), s.defaultValue + 7) << s.key;
    for (const StringSetting& s : kStringSettings)
        EXPECT_EQ((reloaded.*s.get)(), "changed " + std::string(s.key)) << s.key;
    EXPECT_EQ(reloaded.checkNotSupportAudio(), 1);
    EXPECT_EQ(reloaded.cameraAspectRatio(), 1);
    EXPECT_EQ(reloaded.lastCheckedPrivacyStatementVersion(), 3);
    EXPECT_EQ(reloaded.whiteboardWindowRect(), platform::Rect());
}

TEST_F(ZAMPreferenceManagerTest, ImmediateWritersStoreTheirOwnKeyOnly)
{
    struct Case {
        std::string_view key;
        std::function<void(ZAMPreferenceManager&)> change;
        Value expected;
    };
    // The cases show three manners of writing: a setter followed by its own save call, a setter
    // with a flag that asks for the write, and the last two setters, which write without a flag or
    // a save.
    const Case cases[] = {
        {Key::ShowMultiUserOffMessage,
            [](auto& m) {
                m.setCheckAnnounceMultiUser(1);
                m.saveCheckAnnounceMultiUser();
            },
            Value(1)},
        {Key::ShowClearScreenMessage,
            [](auto& m) {
                m.setCheckClearScreen(1);
                m.saveCheckClearScreen();
            },
            Value(1)},
        {Key::ShowScreenClearOffMessageAuto,
            [](auto& m) {
                m.setCheckAutoClearScreen(1);
                m.saveCheckAutoClearScreen();
            },
            Value(1)},
        {Key::ShowNotSupportAudioMessage, [](auto& m) { m.setCheckNotSupportAudioImmediateSave(1, true); }, Value(1)},
        {Key::ShowDisplayEnvironmentMessage,
            [](auto& m) {
                m.setCheckShowDisplayEnvironmentMessage(1);
                m.saveCheckShowDisplayEnvironmentMessage();
            },
            Value(1)},
        {Key::LastCheckedPrivacyStatementVersion,
            [](auto& m) {
                m.setLastCheckedPrivacyStatementVersion(2);
                m.saveLastCheckedPrivacyStatementVersion();
            },
            Value(2)},
        {Key::LastResearchUsageSituationVersion,
            [](auto& m) {
                m.setLastResearchUsageSituationVersion(2);
                m.saveLastResearchUsageSituationVersion();
            },
            Value(2)},
        {Key::ResearchUsageSituation,
            [](auto& m) {
                m.setResearchUsageSituation(1);
                m.saveResearchUsageSituation();
            },
            Value(1)},
        {Key::RecordAudioDeviceID,
            [](auto& m) {
                m.setAudioDeviceUniqueID("mic-1");
                m.saveAudioDeviceUniqueID();
            },
            Value("mic-1")},
        {Key::OfficeToolBarSize, [](auto& m) { m.setOfficeToolBarSizeImmediateSave(1, true); }, Value(1)},
        {Key::ForciblySoftzoompan, [](auto& m) { m.setForciblySoftzoompanImmediateSave(1, true); }, Value(1)},
        {Key::ShowScreenRecordedCompletionMessage, [](auto& m) { m.setShowRecordedMessage(1); }, Value(1)},
        {Key::DisplayArrangement, [](auto& m) { m.setDisplayArrangement(2); }, Value(2)},
    };
    for (const Case& c : cases) {
        // Starting without a file lets the comparison below cover the whole content: an operation
        // that wrote a second key, or ran a full save, would fail.
        std::filesystem::remove(settingsPath());
        ZAMPreferenceManager model(m_store);
        c.change(model);
        EXPECT_EQ(m_store.plistDictionary(), (Value::Dictionary {{std::string(c.key), c.expected}})) << c.key;
    }

    std::filesystem::remove(settingsPath());
    ZAMPreferenceManager model(m_store);
    model.setCheckNotSupportAudioImmediateSave(1, false);
    model.setOfficeToolBarSizeImmediateSave(1, false);
    model.setForciblySoftzoompanImmediateSave(1, false);
    // Keeps the mode in memory only: the getter gives 1 and still no file appears.
    model.saveWhiteboardMode(1);
    EXPECT_EQ(model.whiteboardMode(), 1);
    EXPECT_FALSE(std::filesystem::exists(settingsPath())) << "setters told not to save write nothing";
}

TEST_F(ZAMPreferenceManagerTest, RestoringDefaultsKeepsTheSettingsTheDialogDoesNotOwn)
{
    // Gives the settings values other than their defaults, so that each one shows whether it was
    // reset or kept. Only ToolBarSize and SaveFileNameWhiteBoard are expected to go back.
    writeSettings(Value::dictionary({{"ToolBarSize", 0}, {"OfficeToolBarSize", 1}, {"ForciblySoftzoompan", 1},
        {"ResearchUsageSituation", 1}, {"ResearchUsageSituationClientID", "ID"},
        {"LastCheckedPrivacyStatementVersion", 4}, {"OfficeToolBarPosition", "{1, 2}"},
        {"WhiteBoardWindowRect", "{{1, 2}, {3, 4}}"}, {"SaveFileNameWhiteBoard", "board"}}));
    ZAMPreferenceManager model(m_store);
    // The mode is not in the file above, so it is set by hand.
    model.setWhiteboardMode(1);
    model.setDefault();
    EXPECT_EQ(model.toolPanelSize(), 1);
    EXPECT_EQ(model.whiteboardFileName(), "");
    EXPECT_EQ(model.officeToolBarSize(), 1);
    EXPECT_EQ(model.forciblySoftzoompan(), 1);
    // The consent stays although it is in the table of dialog settings. The identifier depends on
    // it, so the two have to be kept together.
    EXPECT_EQ(model.researchUsageSituation(), 1);
    EXPECT_EQ(model.researchUsageSituationClientID(), "ID");
    EXPECT_EQ(model.lastCheckedPrivacyStatementVersion(), 4);
    EXPECT_EQ(model.officeToolBarPosition(), platform::Point(1, 2));
    EXPECT_EQ(model.whiteboardWindowRect(), platform::Rect(1, 2, 3, 4));
    EXPECT_EQ(model.whiteboardMode(), 1);
}

TEST_F(ZAMPreferenceManagerTest, DamagedFileLoadsDefaultsAndIsKeptBesideTheNewOne)
{
    // The text breaks off inside the element with the 0. A loader that took what it had read so
    // far would give 0 instead of the default 1.
    writeText(settingsPath(), "<plist><dict><key>ToolBarSize</key><integer>0");
    ZAMPreferenceManager model(m_store);
    EXPECT_EQ(model.toolPanelSize(), 1);
    model.setCheckClearScreen(1);
    // The first write moves the damaged text to the backup and starts a new file that holds this
    // one key.
    model.saveCheckClearScreen();
    EXPECT_EQ(m_store.plistDictionary(), (Value::Dictionary {{"ShowClearScreenMessage", 1}}));
    EXPECT_EQ(
        fileText(ZAMUserDefaults::backupPathFor(settingsPath())), "<plist><dict><key>ToolBarSize</key><integer>0");
}

TEST_F(ZAMPreferenceManagerTest, ConsentWrittenByTheConverterSurvivesAConcurrentFullSave)
{
    // Loaded before the other process starts, when there is no file, so this model remembers 0 for
    // both version keys. If save() wrote them, it would put 0 over the 1 of the converter.
    ZAMPreferenceManager model(m_store);
    const pid_t converter = ::fork();
    ASSERT_GE(converter, 0);
    // The child leaves through _exit, since returning from here would run the rest of the test
    // program a second time.
    if (converter == 0) {
        // A store of its own, so the two processes share the file but no object in memory.
        ZAMUserDefaults own;
        bool ok = true;
        for (int i = 0; i < 20; ++i) {
            // The write stands before "&& ok", so it is still made after an earlier one has
            // failed.
            ok = own.setObjectForKey(1, Key::LastCheckedPrivacyStatementVersion) && ok;
            ok = own.setObjectForKey(1, Key::LastResearchUsageSituationVersion) && ok;
        }
        ::_exit(ok ? 0 : 1);
    }
    for (int i = 0; i < 20; ++i)
        model.save();
    int status = 0;
    // The file is read only after the child has ended, when the last write of both sides is done.
    ASSERT_EQ(::waitpid(converter, &status, 0), converter);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const Value::Dictionary file = m_store.plistDictionary();
    EXPECT_EQ(file.at("LastCheckedPrivacyStatementVersion"), Value(1));
    EXPECT_EQ(file.at("LastResearchUsageSituationVersion"), Value(1));
    // 32 keys from save() and the 2 from the child.
    EXPECT_EQ(file.size(), 34u);
}

TEST_F(ZAMPreferenceManagerTest, LastPanelFolderFallsBackToTheDefaultOrPictures)
{
    // No last folder is known yet, so the argument decides: true gives the default save folder,
    // false gives Pictures.
    EXPECT_EQ(ZAMPreferenceManager::navLastPath(true), ZAMPreferenceManager::defaultSaveFolderPath());
    EXPECT_EQ(ZAMPreferenceManager::navLastPath(false), (home() / "Pictures").string());
    // Once a folder is known it goes before Pictures, with the tilde replaced by the home folder.
    platform::UserDefaults::standard().registerDefaults({{"NSNavLastRootDirectory", "~/Boards"}});
    EXPECT_EQ(ZAMPreferenceManager::navLastPath(false), (home() / "Boards").string());
    // The standard defaults are shared by the whole process, so the folder set above is replaced
    // here before other tests run.
    platform::UserDefaults::standard().registerDefaults({{"NSNavLastRootDirectory", ""}});
}
