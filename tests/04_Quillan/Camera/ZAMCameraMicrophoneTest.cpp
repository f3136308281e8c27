/*
 * Checks which microphone the camera window controller attaches when a camera is picked, and how
 * that follows the sound settings and the plugging of devices. The fixture opens the window with
 * four cameras and two microphones; a test then picks a camera by name and reads the controller's
 * audio input, the separate audio session and the movie writer. The recorder shows whether the
 * notice about missing sound was asked for. Plugging and unplugging take effect only after the
 * main thread's queue is drained.
 */
#include <gtest/gtest.h>

#include "CameraTestSupport.h"

namespace {

class CameraMicrophoneTest : public CameraWindowFixture {
protected:
    void SetUp() override
    {
        CameraWindowFixture::SetUp();
        manager.startObserving();
        provider.addDevice(cameraSpec("Webcam", 0x01100000, std::nullopt, false));
        provider.addDevice(cameraSpec("Maker Device", 0x01200000, "XYZ-1"));
        provider.addDevice(cameraSpec("Visualiser2", 0x01300000, "QRT2-1"));
        provider.addDevice(cameraSpec("Visualiser3", 0x01400000, "QRT3-1"));
        // Added before Mic B, which makes it the first microphone, the one the automatic choice
        // and the fallback are expected to take.
        provider.addDevice(microphoneSpec("Mic A", "mic-a"));
        provider.addDevice(microphoneSpec("Mic B", "mic-b"));
        openWindow();
    }

    std::string microphone() const
    {
        // The controller accessor is not const, hence the cast; nothing is changed here. A missing
        // input is reported as "none".
        auto input = const_cast<CameraMicrophoneTest*>(this)->controller().audioDeviceInput();
        return input ? input->device()->uniqueID() : "none";
    }
};

TEST_F(CameraMicrophoneTest, CamerasOfOtherMakersAndKindOneShowTheNoticeAtEveryChoiceUntilItsBoxIsTicked)
{
    // The webcam comes twice to show that one notice does not silence the next while the box is
    // unticked.
    for (const char* camera : {"Webcam", "Maker Device", "Webcam"}) {
        recorder.calls.clear();
        popUp.pick(popUpIndexOf(camera));
        EXPECT_TRUE(recorder.has("alertNotSupportAudio")) << camera;
        EXPECT_EQ(microphone(), "none");
        popUp.pick(0);
    }
    // Answers the last notice with its box ticked. The second argument is the state of the box and
    // ends up in the preferences as 1.
    recorder.notSupportAudioAnswer(1000, 1);
    EXPECT_EQ(preferences.checkNotSupportAudio(), 1);
    EXPECT_EQ(ZAMUserDefaults(m_settingsFolder.path() / "settings.plist")
                  .objectForKey("ShowNotSupportAudioMessage")
                  .integerValue(),
        1)
        << "written at once";
    recorder.calls.clear();
    popUp.pick(popUpIndexOf("Webcam"));
    EXPECT_FALSE(recorder.has("alertNotSupportAudio"));
}

TEST_F(CameraMicrophoneTest, ADocumentCameraWithSoundOffGetsNoMicrophoneAndNoNotice)
{
    // 1 turns the sound off, so the missing microphone is the user's choice and calls for no
    // notice.
    preferences.setAudioSetting(1);
    popUp.pick(popUpIndexOf("Visualiser2"));
    EXPECT_EQ(microphone(), "none");
    EXPECT_FALSE(recorder.has("alertNotSupportAudio"));
}

TEST_F(CameraMicrophoneTest, AutomaticChoiceTakesTheFirstMicrophoneIntoTheSeparateAudioSession)
{
    popUp.pick(popUpIndexOf("Visualiser3"));
    EXPECT_EQ(microphone(), "mic-a");
    ZAMSessionManager& sessions = *controller().sessionManager();
    EXPECT_EQ(sessions.audioSession()->inputs().size(), 1u);
    EXPECT_TRUE(sessions.audioSession()->isRunning());
    // The writer must hold the same input object as the controller, not merely one for the same
    // microphone.
    EXPECT_EQ(lastWriter->audioDeviceInput(), controller().audioDeviceInput());
    EXPECT_FALSE(recorder.has("alertNotSupportAudio"));
}

TEST_F(CameraMicrophoneTest, AChosenMicrophoneFeedsUntilUnpluggedThenTheFirstTakesOverAndTheSettingStays)
{
    // The stored device counts only with the automatic choice off; otherwise mic-a would be taken
    // as the first.
    preferences.setAudioAuto(0);
    preferences.setAudioDeviceUniqueID("mic-b");
    popUp.pick(popUpIndexOf("Visualiser2"));
    EXPECT_EQ(microphone(), "mic-b");

    provider.disconnectDevice("mic-b");
    mainThread.drain();
    EXPECT_EQ(microphone(), "mic-a");
    // The fallback leaves the setting alone. That is what lets mic-b take over again when it comes
    // back, without a new choice by the user.
    EXPECT_EQ(preferences.audioDeviceUniqueID(), "mic-b");
    ASSERT_TRUE(controller().videoDeviceInput()) << "the camera stays";

    // The microphone comes back.
    provider.connectDevice(microphoneSpec("Mic B", "mic-b"));
    mainThread.drain();
    EXPECT_EQ(microphone(), "mic-b");
}

TEST_F(CameraMicrophoneTest, ApplyingTheSameMicrophoneAgainChangesNothing)
{
    popUp.pick(popUpIndexOf("Visualiser3"));
    auto* audioSession = controller().sessionManager()->audioSession();
    // Counting commits reveals a needless removal and re-adding of the same microphone, which
    // would leave the inputs looking unchanged.
    int commits = audioSession->committedConfigurationCount();
    auto input = controller().audioDeviceInput();
    controller().updateAudioDeviceFromPreferences();
    controller().updateAudioDevice();
    EXPECT_EQ(audioSession->committedConfigurationCount(), commits);
    EXPECT_EQ(controller().audioDeviceInput(), input);
}

TEST_F(CameraMicrophoneTest, ClosingTheWindowRemovesTheMicrophone)
{
    popUp.pick(popUpIndexOf("Visualiser3"));
    ASSERT_EQ(microphone(), "mic-a");
    // A null camera means that none is shown. The microphone has to leave the controller, the
    // session and the writer alike.
    controller().setAudioDeviceWithZAMCameraDevice(nullptr);
    EXPECT_EQ(microphone(), "none");
    EXPECT_TRUE(controller().sessionManager()->audioSession()->inputs().empty());
    EXPECT_EQ(lastWriter->audioDeviceInput(), nullptr);
}

TEST_F(CameraMicrophoneTest, SettingsChangesApplyOnlyWhileTheWindowShowsACamera)
{
    popUp.pick(popUpIndexOf("Visualiser3"));
    preferences.setAudioSetting(1);
    // While the window is hidden the update is ignored, so mic-a stays although sound is now off.
    // The setting is not lost: the next update with the window visible applies it.
    recorder.visible = false;
    controller().updateAudioDevice();
    EXPECT_EQ(microphone(), "mic-a");
    recorder.visible = true;
    controller().updateAudioDevice();
    EXPECT_EQ(microphone(), "none");
}

} // namespace
