/*
 * Drives the camera controller through a recording: it picks the target file, settles the
 * microphone, starts the writer after a delay and handles the writer's reports. The user interface
 * is replaced by a recorder of calls and by a save panel with a scripted user, while the fixture's
 * writer double shows which file and mode it was given. A press of the record button only queues
 * the start, so the tests run the delayed calls before they look for a recording. Reports from the
 * writer likewise take effect once the main-thread queue is drained.
 */
#include <gtest/gtest.h>

#include "CameraTestSupport.h"

#include "04_Quillan/Camera/ZAMMovieFileWriter.h"
#include "04_Quillan/Document/ZAMDocumentServices.h"
#include "04_Quillan/Utility/ZAMSaveFileNames.h"

#include "platform/foundation/VirtualTimerScheduler.h"

#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A save panel whose user types `typed` (or keeps the proposal) and confirms, or cancels.
class FakeSavePanel : public ZAMSavePanel {
public:
    // Without a value the user keeps the proposal that stands in `nameField`.
    std::optional<std::string> typed;
    bool cancels = false;
    fs::path folder;
    std::string nameField;

    void setAccessory(const std::string&, const std::vector<std::string>&, int) override {}
    int selectedAccessoryIndex() const override { return 0; }
    void setDirectory(const fs::path& value) override { folder = value; }
    fs::path directory() const override { return folder; }
    void setNameFieldStringValue(const std::string& name) override { nameField = name; }
    std::string nameFieldStringValue() const override { return nameField; }
    std::optional<fs::path> runModal(ZAMSavePanelDelegate& delegate) override
    {
        // A cancelled panel returns before the delegate sees a name, so no name check takes place.
        if (cancels)
            return std::nullopt;
        const std::string entered = typed.value_or(nameField);
        // The delegate has the last word on the name: "Lesson" typed into an empty folder ends up
        // as Lesson0001.mov in the panel test below.
        return folder / delegate.panelUserEnteredFilenameConfirmed(*this, entered, true);
    }
};

// Records the recording services' calls in order; alerts keep their answers for the test.
class RecordingServices : public ZAMCameraRecordingServices {
public:
    std::vector<std::string> calls;
    // Each panel is a copy of this one, so it has to be set up before the recording starts; what
    // the controller sets on its panel does not show here.
    FakeSavePanel panelTemplate;
    // 2^40 bytes, far more than the space check asks for, so it stays out of the way until a test
    // lowers the value.
    std::optional<std::uint64_t> freeBytes = std::uint64_t {1} << 40;
    // Shared by both microphone alerts, the later one replacing the earlier. It is empty until an
    // alert was shown; calling it plays the user's button.
    std::function<void(int)> audioAnswer;
    std::vector<std::string> timeTexts;
    std::vector<fs::path> recent;

    bool has(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }

    void hideAllWindowsForSavePanel() override { calls.push_back("hideAllWindows"); }
    void showAllWindowsAfterSavePanel() override { calls.push_back("showAllWindows"); }
    void showKeyboardWindowForSave(ZAMSavePanel&) override { calls.push_back("showKeyboard"); }
    void closeKeyboardWindow() override { calls.push_back("closeKeyboard"); }
    std::unique_ptr<ZAMSavePanel> makeSavePanel() override
    {
        calls.push_back("savePanel");
        return std::make_unique<FakeSavePanel>(panelTemplate);
    }
    void makeCameraWindowKey() override { calls.push_back("makeKey"); }
    void alertConfirmSelectAudioAuto(std::function<void(int)> answer) override
    {
        calls.push_back("alertConfirmSelectAudioAuto");
        audioAnswer = std::move(answer);
    }
    void alertConfirmWithoutAudio(std::function<void(int)> answer) override
    {
        calls.push_back("alertConfirmWithoutAudio");
        audioAnswer = std::move(answer);
    }
    void alertSaveFileRetry() override { calls.push_back("alertSaveFileRetry"); }
    void alertSaveFileNoSpace() override { calls.push_back("alertSaveFileNoSpace"); }
    void alertSaveFileError() override { calls.push_back("alertSaveFileError"); }
    void alertRecordingMaxDuration(const std::string& path) override
    {
        calls.push_back("alertRecordingMaxDuration " + path);
    }
    void alertRecordingFinished(const std::string& path, std::function<void(int)> answer) override
    {
        calls.push_back("alertRecordingFinished " + path);
        // Answered at once, unlike the microphone alerts. The 1 is the ticked box, which the
        // controller stores as checkShowRecordedMessage.
        answer(1);
    }
    void updateRecordingButtons() override { calls.push_back("updateRecordingButtons"); }
    void setStopRecButtonEnabled(bool enabled) override { calls.push_back(enabled ? "stop on" : "stop off"); }
    void setCaptureAndDevicesEnabled(bool enabled) override { calls.push_back(enabled ? "capture on" : "capture off"); }
    void showRecordingTime() override { calls.push_back("showRecordingTime"); }
    void setRecordingTimeText(const std::string& text) override { timeTexts.push_back(text); }
    void hideRecordingTime() override { calls.push_back("hideRecordingTime"); }
    void recordingDidFinish() override { calls.push_back("recordingDidFinish"); }
    void noteNewRecentDocumentURL(const fs::path& url) override { recent.push_back(url); }
    void measureControlUsageCount(std::int32_t slot, std::int32_t type) override
    {
        // The type is written first although the slot is the first parameter: type 32 in slot 1
        // reads "usage 32 slot 1".
        calls.push_back("usage " + std::to_string(type) + " slot " + std::to_string(slot));
    }
    std::optional<std::uint64_t> freeSpaceOfFolder(const fs::path&) override { return freeBytes; }
};

class CameraRecordingTest : public CameraWindowFixture {
protected:
    void SetUp() override
    {
        CameraWindowFixture::SetUp();
        cameraRecording = &services;
        preferences.setRecordingFolderPath(movies.path().string());
        preferences.setRecordingFileName("Movie");
        // 1 takes automatic names without a panel; the tests that want the save panel set 0.
        preferences.setCheckWhenRecording(1);
        // With 1 the start does not stop at a microphone alert; the microphone test sets 0 to
        // bring the alerts in.
        preferences.setAudioSetting(1);
        services.panelTemplate.folder = movies.path();
        // The manager observes before the camera is added, and the window opens after that, so the
        // pop-up already holds the camera when it is picked.
        manager.startObserving();
        provider.addDevice(cameraSpec("Visualiser2", 0x01300000, "QRT2-1"));
        openWindow();
        popUp.pick(popUpIndexOf("Visualiser2"));
        ASSERT_TRUE(controller().selectedVideoDeviceUniqueID().has_value());
        // Opening the window and picking the camera leave calls behind, which the tests must not
        // mistake for those of a recording.
        recorder.calls.clear();
    }

    // The press of the record button and the delayed start.
    void record(bool timeLapse = false)
    {
        controller().startRecordingAction(timeLapse);
        // The action only queues the start with a delay of 0.5 s; without this step isRecording()
        // would still be false.
        mainThread.runDelayed();
    }

public:
    // Public because lambdas in a test body reach these members through a CameraRecordingTest
    // reference, and the class that TEST_F derives may not use protected members through its base
    // type. The file's content does not matter, only that the name is taken.
    void touch(const std::string& name) { std::ofstream(movies.path() / name) << "movie"; }

    // Declared before `installScheduler`, which holds on to it: members are built in this order
    // and destroyed in reverse, so the scheduler is there for as long as it is installed.
    platform::VirtualTimerScheduler scheduler;
    platform::ScopedMainTimerScheduler installScheduler {scheduler};
    ScratchFolder movies {"quillan-movies"};
    RecordingServices services;
};

TEST_F(CameraRecordingTest, AnAutomaticNameTakesTheFirstFreeNumber)
{
    touch("Movie0001.mov");
    touch("Movie0003.mov");
    record();
    // 0001 is taken and 0002 is free, so the gap is filled instead of counting on from 0003 to
    // 0004.
    EXPECT_EQ(lastWriter->url(), movies.path() / "Movie0002.mov");
    EXPECT_TRUE(controller().isRecording());
    EXPECT_TRUE(services.has("usage 32 slot 0"));
}

TEST_F(CameraRecordingTest, TheSavePanelProposesTheNextNameAndNumbersATypedOne)
{
    preferences.setCheckWhenRecording(0);
    services.panelTemplate.typed = "Lesson";
    record();
    EXPECT_EQ(lastWriter->url(), movies.path() / "Lesson0001.mov");
    // The panel is made first, so that the keyboard stands clear of it.
    const std::vector<std::string> panelRoad {"hideAllWindows", "savePanel", "showKeyboard"};
    // Only the first three calls are compared, so they must open the list in this order; what
    // follows is left to the checks below.
    EXPECT_TRUE(std::equal(panelRoad.begin(), panelRoad.end(), services.calls.begin()));
    EXPECT_TRUE(services.has("showAllWindows"));
    EXPECT_TRUE(services.has("closeKeyboard"));
    EXPECT_TRUE(recorder.has("showShield 0"));
    EXPECT_TRUE(recorder.has("releaseShield 1"));
    // The proposed name belongs to one run of the panel and is gone once the recording has its
    // file.
    EXPECT_FALSE(controller().defaultSaveName().has_value());
}

TEST_F(CameraRecordingTest, TheNameCheckKeepsAFreeProposalAndNumbersLongTypedNames)
{
    // A cancelled panel brings the buttons back.
    preferences.setCheckWhenRecording(0);
    services.panelTemplate.cancels = true;
    record();
    EXPECT_TRUE(services.has("updateRecordingButtons"));
    // The cancel comes before the writer is given a target, so its path is still empty.
    EXPECT_FALSE(lastWriter->url().has_filename());

    struct Case {
        const char* name;
        // Names without the extension: what the panel proposed and what the user left in the
        // field. Both count, since only an unchanged proposal can escape the numbering.
        std::string proposal;
        std::string entered;
        std::string expected;
    };
    touch("Taken.mov");
    const std::string longName(300, 'x');
    const Case cases[] = {
        {"the unchanged free proposal stays", "Movie0001", "Movie0001", "Movie0001"},
        {"a proposal that appeared meanwhile is numbered", "Taken", "Taken", "Taken0001"},
        {"a typed name is numbered", "Movie0001", "Lesson", "Lesson0001"},
        {"a long typed name is cut to 240 characters", "Movie0001", longName, std::string(240, 'x') + "0001"},
        {"a typed extension of the type goes", "Movie0001", "Lesson.mov", "Lesson0001"},
        {"so does the proposal's, in any case", "Movie0001", "Movie0001.MOV", "Movie0001"},
        {"another extension is part of the name", "Movie0001", "Lesson.zam", "Lesson.zam0001"},
        {"a name that is only the extension stays", "Movie0001", ".mov", ".mov0001"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A trailing "mov" extension goes first, in any case, so "Movie0001.MOV" equals its
        // proposal and stays as it is. "Taken" equals its proposal too, but Taken.mov exists, so
        // it gets a number. The 300 x's are cut to 240 before the four digits, which makes 244
        // characters.
        EXPECT_EQ(
            ZAMSaveFileNames::checkedEnteredName(test.entered, test.proposal, "mov", movies.path()), test.expected);
    }
}

TEST_F(CameraRecordingTest, TheMicrophoneIsSettledBeforeTheStart)
{
    preferences.setAudioSetting(0);

    // Automatic choice and no microphone at all: silent, unasked.
    preferences.setAudioAuto(1);
    record();
    EXPECT_FALSE(services.has("alertConfirmSelectAudioAuto"));
    EXPECT_FALSE(services.has("alertConfirmWithoutAudio"));
    EXPECT_TRUE(controller().isRecording());
    controller().stopRecording();

    // Manual choice, the chosen one missing and none present: asked whether to go on without sound.
    preferences.setAudioAuto(0);
    // An id that no device has, so the stored choice cannot be found.
    preferences.setAudioDeviceUniqueID("gone-mic");
    controller().startRecordingAction(false);
    EXPECT_TRUE(services.has("alertConfirmWithoutAudio"));
    // A start would show as a queued delay, so an empty list means that the press waits for the
    // alert's answer.
    EXPECT_TRUE(mainThread.delays().empty());
    // 1001 declines: nothing is queued, and this press ends without a recording.
    services.audioAnswer(1001);
    EXPECT_TRUE(mainThread.delays().empty());

    // Another microphone present: Yes stores its id at once and starts.
    provider.addDevice(microphoneSpec("Mic A", "mic-a"));
    manager.refreshAudioDevices();
    controller().startRecordingAction(false);
    // Asserted, not just expected: `audioAnswer` still holds the earlier alert's handler, and
    // without a new alert the next line would call that one.
    ASSERT_TRUE(services.has("alertConfirmSelectAudioAuto"));
    services.audioAnswer(1000);
    EXPECT_EQ(preferences.audioDeviceUniqueID(), "mic-a");
    // A second reader opened on the settings file sees what was written to disk, not what
    // `preferences` keeps in memory.
    const platform::Value stored =
        ZAMUserDefaults(m_settingsFolder.path() / "settings.plist").objectForKey("RecordAudioDeviceID");
    ASSERT_TRUE(stored.asString());
    EXPECT_EQ(*stored.asString(), "mic-a") << "written at once";
    // The list holds one delay, so the answer queued a single start.
    EXPECT_EQ(mainThread.delays(), std::vector<double> {0.5});
    mainThread.runDelayed();
    EXPECT_TRUE(controller().isRecording());
}

TEST_F(CameraRecordingTest, ABadTargetLowSpaceAndARefusingWriterGiveTheirAlerts)
{
    struct Case {
        const char* name;
        // Spoils one condition on the fixture passed in; the loop below puts all of them back.
        std::function<void(CameraRecordingTest&)> arrange;
        const char* alert;
    };
    // 41,943,039 is one byte less than 40 x 1,048,576 = 41,943,040, and it is already too little.
    const Case cases[] = {
        {"the folder is a file",
            [](CameraRecordingTest& test) {
                test.touch("NotAFolder");
                test.preferences.setRecordingFolderPath((test.movies.path() / "NotAFolder").string());
            },
            "alertSaveFileRetry"},
        {"41,943,039 bytes free", [](CameraRecordingTest& test) { test.services.freeBytes = 41'943'039; },
            "alertSaveFileNoSpace"},
        {"the writer refuses", [](CameraRecordingTest& test) { test.lastWriter->startResult = false; },
            "alertSaveFileError"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Without this a "capture on" left by the case before would satisfy the check below.
        services.calls.clear();
        test.arrange(*this);
        record();
        EXPECT_TRUE(services.has(test.alert));
        EXPECT_FALSE(controller().isRecording());
        EXPECT_TRUE(services.has("capture on"));
        // The cases share one fixture, so each condition is restored; low space left from the
        // second case would otherwise stop the third before it reached the writer.
        preferences.setRecordingFolderPath(movies.path().string());
        services.freeBytes = std::uint64_t {1} << 40;
        lastWriter->startResult = true;
    }
}

TEST_F(CameraRecordingTest, TheStripShowsTheRunningTimeButNotInTimeLapse)
{
    record();
    ASSERT_TRUE(services.has("showRecordingTime"));
    // Virtual time, so nothing waits: 61 s are one minute and one second, shown as 01:01.
    scheduler.advanceBy(61s);
    ASSERT_FALSE(services.timeTexts.empty());
    EXPECT_EQ(services.timeTexts.front(), "00:00");
    EXPECT_EQ(services.timeTexts.back(), "01:01");
    controller().stopRecording();
    EXPECT_TRUE(services.has("hideRecordingTime"));
    EXPECT_EQ(lastWriter->calls().back(), "stopWriter");

    services.calls.clear();
    services.timeTexts.clear();
    record(true);
    EXPECT_TRUE(controller().isRecording());
    EXPECT_TRUE(lastWriter->timeLapse());
    EXPECT_TRUE(services.has("usage 32 slot 1"));
    // The same clock runs on for 5 s, long enough for the strip's text to change if time lapse had
    // one.
    scheduler.advanceBy(5s);
    EXPECT_FALSE(services.has("showRecordingTime"));
    EXPECT_TRUE(services.timeTexts.empty());
}

TEST_F(CameraRecordingTest, TheWritersReportsEndTheRecordingAndTellHowItEnded)
{
    record();
    const fs::path movie = lastWriter->url();
    // The test plays the writer from here on and sends the reports itself, so no movie has to be
    // written.
    auto delegate = lastWriter->delegate();
    ASSERT_TRUE(delegate);

    // A limit asks to stop; the end reports it.
    delegate->fileWriterWillFinishRecordingToOutputFileAtURLError(movie, platform::Error {});
    EXPECT_TRUE(controller().isRecording()) << "only on the main thread";
    mainThread.drain();
    EXPECT_FALSE(controller().isRecording());
    delegate->fileWriterDidFinishRecordingToOutputFileAtURLError(
        movie, platform::makeError(kZAMMovieFileWriterErrorDomain, kZAMMovieFileWriterErrorMaximumDurationReached, ""));
    mainThread.drain();
    EXPECT_TRUE(services.has("alertRecordingMaxDuration " + movie.string()));
    // A recording ended by the limit gets its own alert and does not enter the recent list.
    EXPECT_TRUE(services.recent.empty());

    // Success: the recent list and the notice, whose ticked box is written at once.
    services.calls.clear();
    delegate->fileWriterDidFinishRecordingToOutputFileAtURLError(movie, std::nullopt);
    mainThread.drain();
    EXPECT_EQ(services.recent, std::vector<fs::path> {movie});
    EXPECT_TRUE(services.has("recordingDidFinish"));
    EXPECT_TRUE(services.has("alertRecordingFinished " + movie.string()));
    // This 1 is the answer given in alertRecordingFinished; it keeps the notice away when the same
    // report comes again below.
    EXPECT_EQ(preferences.checkShowRecordedMessage(), 1);
    services.calls.clear();
    delegate->fileWriterDidFinishRecordingToOutputFileAtURLError(movie, std::nullopt);
    mainThread.drain();
    EXPECT_FALSE(services.has("alertRecordingFinished " + movie.string()));
}

TEST_F(CameraRecordingTest, TheCanRecordReportIsPostedOnceOnTheMainThread)
{
    int posted = 0;
    auto token =
        center.addObserver("ZAMCameraViewCanRecordingNotification", [&](const platform::Notification&) { ++posted; });
    lastWriter->delegate()->fileWriterCanRecording();
    EXPECT_EQ(posted, 0);
    // The second report arrives while the first still waits in the queue, and the two give one
    // notification.
    lastWriter->delegate()->fileWriterCanRecording();
    mainThread.drain();
    EXPECT_EQ(posted, 1);
    EXPECT_TRUE(controller().canRecording());
    // The observer's lambda refers to the local `posted`, so it is removed before that goes out of
    // scope.
    center.removeObserver(token);
}

} // namespace
