// The camera window controller's alerts and shields through the window kit: the switch question after
// the shown camera is unplugged, the refused-access alert, the sound notice with its check box, the
// shield behind the system's question; and the device manager as the shell starts and stops it.

#include "04_Quillan/Window/WindowKitTestSupport.h"

#include "CameraTestSupport.h"

#include "04_Quillan/Camera/ZAMCameraKitServices.h"
#include "04_Quillan/Window/ZAMAlert.h"

#include <stdexcept>

namespace {

using namespace windowkit_test;
using platform::MediaAuthorization;
using platform::MediaType;

// Runs the camera window on the window kit with the catalogue's alerts and the shield windows
// plugged in, so the tests press buttons on actual alert windows. Time moves only through
// advance() and queued work only through mainThread.drain(), so each step has to be followed by
// the right one before its effect can be checked.
class CameraKitServicesTest : public CameraWindowFixtureOn<WindowKitTest> {
protected:
    void SetUp() override
    {
        CameraWindowFixtureOn::SetUp();
        // Set before a test body opens the window or asks for access, so that its questions reach
        // these objects.
        cameraAlerts = &catalogue;
        cameraShields = &shieldWindows;
        manager.startObserving();
    }
    void TearDown() override
    {
        // Alerts still open close before the controller goes.
        while (ZAMAlert* open = ZAMAlert::existAlertWindow()) {
            open->firstButtonAction();
            advance(100ms);
        }
        CameraWindowFixtureOn::TearDown();
    }

    // The alert shown, with its message and the titles of its visible buttons.
    ZAMAlert& shownAlert(std::vector<std::string> buttons, const std::string& message)
    {
        ZAMAlert* alert = ZAMAlert::existAlertWindow();
        // A fatal assertion cannot be used in a function that returns a value. The failure is
        // recorded here and the exception then leaves the test, since there is no alert to refer
        // to.
        EXPECT_NE(alert, nullptr);
        if (!alert)
            throw std::runtime_error("no alert");
        EXPECT_EQ(alert->message(), message);
        std::vector<std::string> visible;
        for (int index = 0; index < 3; ++index)
            if (!alert->button(index).isHidden())
                visible.push_back(alert->button(index).cell().title);
        EXPECT_EQ(visible, buttons);
        EXPECT_EQ(ZAMAlert::shieldHolders(), 1) << "over the alerts' shield";
        return *alert;
    }
    static std::string text(const char* key) { return ZAMAlert::localized(key); }
    int shownWindowsAtLevel(int level) const
    {
        const auto windows = windowSystem.windows();
        return static_cast<int>(std::count_if(windows.begin(), windows.end(),
            [level](const auto& window) { return window->isVisible() && window->level() == level; }));
    }

    ZAMCameraCatalogueAlerts catalogue;
    ZAMCameraShieldWindows shieldWindows;
};

TEST_F(CameraKitServicesTest, UnpluggingTheShownCameraAsksTheSwitchQuestionWhoseYesPicksTheFirstCamera)
{
    struct Case {
        int button;
        int selected;
        bool webcamShown;
    };
    // The webcam cannot record sound: its notice is off here.
    preferences.setCheckNotSupportAudioImmediateSave(1, true);
    auto webcam = provider.addDevice(cameraSpec("Webcam", 0x01200000, std::nullopt, false));
    openWindow();
    // Button 0 is Yes and leads to entry 1, the webcam, which is the first camera left. Button 1
    // is No and leads to entry 0, with no camera shown.
    for (const Case& c : {Case {0, 1, true}, Case {1, 0, false}}) {
        // Plugged in anew on each pass, as the pass before ended with it unplugged. The drain and
        // the refresh bring it into the list before its entry is looked up.
        auto visualiser = provider.addDevice(cameraSpec("Visualiser", 0x01100000, "QRT4-1"));
        mainThread.drain();
        controller().refreshDevices();
        popUp.pick(popUpIndexOf("Visualiser"));
        ASSERT_TRUE(controller().videoDeviceInput());

        provider.disconnectDevice(visualiser->uniqueID());
        // The news of the unplugging waits in the main thread's queue, so the question appears
        // only after this drain.
        mainThread.drain();
        ZAMAlert& alert = shownAlert({"Yes", "No"}, text("STR_ALERT_CAMERA_SWITCH"));
        alert.button(c.button).click();
        EXPECT_FALSE(controller().videoDeviceInput()) << "the answer waits for the closed alert";
        advance(100ms);
        EXPECT_EQ(popUp.indexOfSelectedItem(), c.selected) << c.button;
        const auto& input = controller().videoDeviceInput();
        EXPECT_EQ(input && input->device() == webcam, c.webcamShown) << c.button;
        EXPECT_EQ(ZAMAlert::shieldHolders(), 0);
    }
}

TEST_F(CameraKitServicesTest, RefusedAccessShowsOneOKAndClosingItsWindowAnswersLikeOK)
{
    provider.syntheticAuthorization().setStatus(MediaType::Video, MediaAuthorization::Denied);
    // With this mode the answer also goes to the whiteboard button, which is the second call
    // expected below.
    recorder.zamMode = 1;
    std::vector<bool> answers;
    controller().requestMediaAuthorizationStatusWithHandler([&](bool allowed) { answers.push_back(allowed); });
    mainThread.drain();
    ZAMAlert& alert = shownAlert(
        {"OK"}, text("STR_ALERT_MEDIA_PERMISSION_ERROR") + "\n" + text("STR_ALERT_MEDIA_PERMISSION_ERROR_REBOOT"));
    EXPECT_EQ(recorder.penModeValue, 0) << "mouse mode while the alert is up";

    // Drops the calls made while the alert opened, so the exact list below holds only what closing
    // it causes, in order.
    recorder.calls.clear();
    // Closes the window itself without touching the button, which must end on the same path as OK.
    alert.window().window().close();
    advance(100ms);
    EXPECT_EQ(recorder.calls, (std::vector<std::string> {"setPenMode 3", "whiteboardWindowButton"}));
    // On refusal the handler is not called at all, not even with false, so a caller cannot count
    // on getting an answer.
    EXPECT_TRUE(answers.empty()) << "the camera window stays hidden";
    EXPECT_EQ(ZAMAlert::existAlertWindow(), nullptr);
}

TEST_F(CameraKitServicesTest, TheSoundNoticeKeepsItsTickedBoxAndThenStaysAway)
{
    provider.addDevice(cameraSpec("Webcam", 0x01200000, std::nullopt, false));
    openWindow();
    popUp.pick(popUpIndexOf("Webcam"));
    ZAMAlert& alert = shownAlert({"OK"}, text("STR_ALERT_NOT_SUPPORT_AUDIO"));
    EXPECT_FALSE(alert.checkBox().isHidden());
    // Ticked before the button is pressed, since the state of the box is stored when the alert is
    // answered.
    alert.checkBox().setState(1);
    alert.firstButtonAction();
    advance(100ms);
    EXPECT_EQ(preferences.checkNotSupportAudio(), 1);

    // Passing through entry 0 makes the next pick a fresh choice of the camera, so the missing
    // notice is due to the stored tick and not to an unchanged selection.
    popUp.pick(0);
    popUp.pick(popUpIndexOf("Webcam"));
    EXPECT_EQ(ZAMAlert::existAlertWindow(), nullptr);
}

TEST_F(CameraKitServicesTest, TheShieldBehindTheSystemsQuestionStandsAtItsLevelUntilTheAnswer)
{
    struct Case {
        std::int32_t cameraMode;
        int level;
    };
    // In camera mode 0 the shield stands one level above the edit window, so it moves with that
    // level; in mode 2 it stands at 104.
    for (const Case& c : {Case {0, recorder.editWindowLevel + 1}, Case {2, 104}}) {
        controller().setCameraMode(c.cameraMode);
        // Set on each pass, because the answers of the first pass settle the question and a
        // settled status would not bring up the shield.
        provider.syntheticAuthorization().setStatus(MediaType::Video, MediaAuthorization::NotDetermined);
        const int before = ZAMShieldWindow::windowShowCount();
        bool answered = false;
        // As the window's showing does: the shield goes with the answer, whatever it is.
        controller().requestMediaAuthorizationStatusWithHandler([&](bool) {
            answered = true;
            // Releasing the shield is left to the caller's handler. Without this call the count
            // would stay at before + 1.
            controller().releaseShieldWindowForUserConsent();
        });
        EXPECT_EQ(ZAMShieldWindow::windowShowCount(), before + 1) << c.cameraMode;
        EXPECT_EQ(shownWindowsAtLevel(c.level), 1) << c.cameraMode;

        // Consent comes as two answers, video and then audio, and each is followed by a drain that
        // carries it to the controller. The handler is checked after both.
        provider.syntheticAuthorization().answerRequest(MediaType::Video, true);
        mainThread.drain();
        provider.syntheticAuthorization().answerRequest(MediaType::Audio, true);
        mainThread.drain();
        EXPECT_TRUE(answered);
        EXPECT_EQ(ZAMShieldWindow::windowShowCount(), before) << "released with the answer";
    }
}

TEST(ZAMCameraDeviceManagerServiceTest, TheShellStartsTheSharedManagerAndItsTerminationMakesANewOne)
{
    platform::SyntheticMediaDeviceProvider provider;
    QueuedMainThread mainThread;
    // The shared manager works on this provider and this queue, so they are handed over before the
    // service first touches it.
    ZAMCameraDeviceManager::setSharedEnvironment(&provider, &mainThread);
    ZAMCameraDeviceManagerService service;
    service.startManager();
    ZAMCameraDeviceManager* started = &ZAMCameraDeviceManager::sharedCameraDeviceManager();
    EXPECT_TRUE(started->isObserving());
    // The started pointer must not be used after this call, because another manager takes the old
    // one's place.
    service.terminateManager();
    EXPECT_FALSE(ZAMCameraDeviceManager::sharedCameraDeviceManager().isObserving()) << "a new, idle manager";
    // The manager goes first and the environment is cleared after it, both before the local
    // provider and queue are destroyed. Otherwise the next test would inherit pointers to dead
    // objects.
    ZAMCameraDeviceManager::terminateManager();
    ZAMCameraDeviceManager::setSharedEnvironment(nullptr, nullptr);
}

TEST(ZAMCameraDeviceManagerServiceTest, RefreshingListsTheCamerasAndMicrophonesPluggedInMeanwhile)
{
    platform::SyntheticMediaDeviceProvider provider;
    QueuedMainThread mainThread;
    ZAMCameraDeviceManager::setSharedEnvironment(&provider, &mainThread);
    ZAMCameraDeviceManagerService service;
    ZAMCameraDeviceManager& manager = ZAMCameraDeviceManager::sharedCameraDeviceManager();
    // A first refresh with nothing plugged in gives an empty list to start from. Observation is
    // not started, so the devices added below can only be listed through the service's own
    // refresh.
    manager.refreshDevices();
    ASSERT_TRUE(manager.videoDeviceList().empty());
    // Plugged in while nobody watches the devices.
    provider.addDevice(cameraSpec("Document Camera", 0x03142000, std::string("QRT3-0001")));
    provider.addDevice(microphoneSpec("Desk microphone", "mic-1"));
    service.refreshDevices();
    ASSERT_EQ(manager.videoDeviceList().size(), 1u);
    EXPECT_EQ(manager.videoDeviceList().front()->name(), "Document Camera");
    ASSERT_EQ(manager.audioDeviceList().size(), 1u);
    EXPECT_EQ(manager.audioDeviceList().front()->uniqueID(), "mic-1");
    // The manager reference taken above is not to be used from here on.
    ZAMCameraDeviceManager::terminateManager();
    ZAMCameraDeviceManager::setSharedEnvironment(nullptr, nullptr);
}

} // namespace
