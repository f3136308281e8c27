/*
 * Lets tests run the camera window controller without hardware, windows or a real main loop. The
 * fixture hands the controller an environment in which devices are synthetic, and the shell,
 * alerts, shields, usage, window and view are by default one recorder. Work posted to the main
 * thread waits in a queue until the test drains it, and alerts wait until the test calls the
 * stored answer. A test therefore sets up devices and settings, opens the window, drains the queue
 * and then reads the recorded calls or the noted notifications. Small builders make the device
 * descriptions that the synthetic provider takes.
 */
#pragma once

#include <gtest/gtest.h>

#include "04_Quillan/Camera/ZAMCameraDeviceManager.h"
#include "04_Quillan/Camera/ZAMCameraWindowController.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"
#include "04_Quillan/Utility/ZAMUserDefaults.h"
#include "FakeMovieFileWriter.h"

#include "platform/foundation/TestEnvironment.h"
#include "platform/media/RecordingUsbTransport.h"
#include "platform/media/SyntheticMediaDevices.h"
#include "platform/media/UsbIdentity.h"

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The main thread of a test: tasks wait in a queue until the test runs them on its own thread.
class QueuedMainThread : public ZAMCameraMainThread {
public:
    // May be called from any thread; the caller's id is kept with the task, so that a test can
    // check where the work came from.
    void post(std::function<void()> task) override
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back({std::move(task), std::this_thread::get_id()});
    }
    // No timer runs. The delay is only noted for delays(), and the task waits for runDelayed,
    // since drain does not touch this list.
    void postAfter(double seconds, std::function<void()> task) override
    {
        std::lock_guard lock(m_mutex);
        m_delayed.push_back({seconds, std::move(task)});
    }
    // Runs the queued tasks (and those they queue); answers how many ran.
    int drain()
    {
        int count = 0;
        // The queue is looked at afresh on each round, which is how tasks queued by other tasks
        // get their turn. A task that always posts itself again would keep this from returning.
        while (true) {
            Task task;
            {
                // The lock covers only the taking of a task and is released before the task runs.
                // A running task may call post, which takes the same non-recursive mutex and would
                // deadlock otherwise.
                std::lock_guard lock(m_mutex);
                if (m_tasks.empty())
                    return count;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task.run();
            ++count;
        }
    }
    // Runs the delayed tasks as if their time had come.
    void runDelayed()
    {
        // The list is swapped out first, so a delayed task that schedules another one adds it to
        // the emptied list, where it waits for the next call. Tasks run in the order they were
        // added, not by their delay: one of 5 seconds added before one of 1 second runs first.
        std::vector<std::pair<double, std::function<void()>>> delayed;
        {
            std::lock_guard lock(m_mutex);
            delayed.swap(m_delayed);
        }
        for (auto& [seconds, task] : delayed)
            task();
    }
    std::vector<double> delays() const
    {
        std::lock_guard lock(m_mutex);
        std::vector<double> seconds;
        for (const auto& entry : m_delayed)
            seconds.push_back(entry.first);
        return seconds;
    }
    // The threads that queued the waiting tasks.
    std::vector<std::thread::id> posters() const
    {
        // Ask before drain, which removes the tasks and their thread ids with them.
        std::lock_guard lock(m_mutex);
        std::vector<std::thread::id> ids;
        for (const auto& task : m_tasks)
            ids.push_back(task.poster);
        return ids;
    }

private:
    struct Task {
        std::function<void()> run;
        std::thread::id poster;
    };
    // Mutable because the const readers delays and posters have to lock it too.
    mutable std::mutex m_mutex;
    std::deque<Task> m_tasks;
    std::vector<std::pair<double, std::function<void()>>> m_delayed;
};

// Records every call of the shell, the alerts, the shields, the usage records, the window and the view
// in one list, in order; alerts wait for the test's answer.
class CameraRecorder : public ZAMCameraShell,
                       public ZAMCameraAlerts,
                       public ZAMCameraShields,
                       public ZAMCameraUsage,
                       public ZAMCameraWindowHost,
                       public ZAMCameraViewing {
public:
    // Entries are plain text, with arguments after a space, as in "setPenMode 3", and tests
    // compare against exactly that. The list has no lock, so calls must not reach it from two
    // threads at once.
    std::vector<std::string> calls;
    // A test sets these fields to decide what the matching getters answer; those getters add
    // nothing to calls. The pen mode also follows setMouseMode and setPenMode, so the code under
    // test reads back what it has set.
    std::int32_t penModeValue = 3;
    std::int32_t zamMode = 0;
    std::int32_t editWindowLevel = 20;
    bool visible = true;
    bool miniaturized = false;
    bool fullScreenExists = false;
    bool fullScreenVisible = false;
    bool documentEdited = false;
    double viewMagnification = 1.0;
    // Borrowed pointers to what the controller last attached, null until then. Attaching leaves no
    // entry in calls, so tests look at these instead.
    platform::CaptureSession* previewSession = nullptr;
    ZAMUVCController* viewUVC = nullptr;
    // Numbers count up from 1, so each shield can be told apart when it is released.
    std::uint64_t nextShield = 1;
    // Each alert stores its callback here and returns at once; the test calls it to play the
    // user's answer. A second alert of the same kind replaces a callback that is still waiting.
    std::function<void(int)> switchCameraAnswer;
    std::function<void(int)> permissionAnswer;
    std::function<void(int, int)> notSupportAudioAnswer;
    std::function<void(bool)> closeDocumentAnswer;

    int count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
    bool has(const std::string& call) const { return count(call) > 0; }
    // For entries whose arguments do not matter: the prefix "showShield" finds "showShield 20",
    // which has() would miss.
    bool hasPrefix(const std::string& prefix) const
    {
        // With a start position of 0, rfind can match only at the beginning of the entry.
        return std::any_of(calls.begin(), calls.end(), [&](const auto& c) { return c.rfind(prefix, 0) == 0; });
    }

    // Shell.
    std::int32_t penMode() const override { return penModeValue; }
    void setMouseMode() override
    {
        penModeValue = 0;
        calls.push_back("setMouseMode");
    }
    void setPenMode(std::int32_t mode) override
    {
        penModeValue = mode;
        calls.push_back("setPenMode " + std::to_string(mode));
    }
    std::int32_t currentZAMMode() const override { return zamMode; }
    void closeQuickToolBarControl() override { calls.push_back("closeQuickToolBarControl"); }
    // Gives the sender back unchanged, so a test can recognise the pointer it passed in.
    const void* virtualHIDMouseWithSender(const void* sender) override { return sender; }
    std::int32_t currentEditWindowLevel() const override { return editWindowLevel; }
    void closeBGSelectWindow() override { calls.push_back("closeBGSelectWindow"); }
    void whiteboardWindowButton() override { calls.push_back("whiteboardWindowButton"); }

    // Alerts.
    void alertConfirmSwitchCamera(std::function<void(int)> answer) override
    {
        calls.push_back("alertConfirmSwitchCamera");
        switchCameraAnswer = std::move(answer);
    }
    void alertMediaPermissionError(std::function<void(int)> answer) override
    {
        calls.push_back("alertMediaPermissionError");
        permissionAnswer = std::move(answer);
    }
    void alertNotSupportAudio(std::function<void(int, int)> answer) override
    {
        calls.push_back("alertNotSupportAudio");
        notSupportAudioAnswer = std::move(answer);
    }

    // Shields.
    Shield showShieldWindowWithLevel(std::int32_t level) override
    {
        // The entry names the level, while the release entry names the shield number: "showShield
        // 20" is followed by "releaseShield 1" for the first shield.
        calls.push_back("showShield " + std::to_string(level));
        return nextShield++;
    }
    void releaseShieldWindow(Shield shield) override { calls.push_back("releaseShield " + std::to_string(shield)); }
    void resetProcessingButton() override { calls.push_back("resetProcessingButton"); }

    // Usage.
    void measureSingleEventAction(const std::string& action, std::int32_t type) override
    {
        // The type comes before the action, so type 2 with action "open" reads "usage 2 open".
        calls.push_back("usage " + std::to_string(type) + " " + action);
    }
    void requestGALogSendProcessAsync(const std::vector<std::int32_t>&) override { calls.push_back("usageSend"); }

    // Window.
    bool isWindowVisible() const override { return visible; }
    bool isWindowMiniaturized() const override { return miniaturized; }
    bool hasFullScreenWindow() const override { return fullScreenExists; }
    bool isFullScreenWindowVisible() const override { return fullScreenVisible; }
    void makeKeyAndOrderFront() override { calls.push_back("makeKeyAndOrderFront"); }
    void showAnnotationWindow() override { calls.push_back("showAnnotationWindow"); }
    void closeSubPanel() override { calls.push_back("closeSubPanel"); }
    void closeTextEditWindow() override { calls.push_back("closeTextEditWindow"); }
    void closeAnnotationWindowController() override { calls.push_back("closeAnnotationWindowController"); }
    void openAnnotationWindowController() override { calls.push_back("openAnnotationWindowController"); }
    void updateScrollViewRect() override { calls.push_back("updateScrollViewRect"); }
    void updateAnnotationMode() override { calls.push_back("updateAnnotationMode"); }
    void updateControls() override { calls.push_back("updateControls"); }
    void setUVCButtonEnabled(bool enabled) override { calls.push_back(enabled ? "uvcButton on" : "uvcButton off"); }
    void initControls() override { calls.push_back("initControls"); }
    void stopRecording() override { calls.push_back("stopRecording"); }
    void setCameraDocumentStatus(std::int32_t status) override
    {
        calls.push_back("documentStatus " + std::to_string(status));
    }
    bool isAnnotationDocumentEdited() const override { return documentEdited; }
    void canCloseAnnotationDocument(std::function<void(bool)> answer) override
    {
        calls.push_back("canCloseAnnotationDocument");
        closeDocumentAnswer = std::move(answer);
    }

    // Camera view.
    void attachPreview(platform::CaptureSession* session) override { previewSession = session; }
    void setDefault() override { calls.push_back("view setDefault"); }
    void resetCursorParams() override { calls.push_back("view resetCursorParams"); }
    double magnification() const override { return viewMagnification; }
    // The two fixed answers differ, so a test can tell which of them reached a control.
    bool canZoomIn() const override { return true; }
    bool canZoomOut() const override { return false; }
    void setUvcController(ZAMUVCController* controller) override { viewUVC = controller; }
    platform::Rect documentVisibleRect() const override { return {}; }
    platform::Rect contentBounds() const override { return {}; }
};

// Formats of the given subtype at the given sizes, each with the given maximum rates.
inline std::vector<platform::CaptureDeviceFormat> formatsOf(std::uint32_t subtype,
    std::initializer_list<std::pair<int, int>> sizes, std::initializer_list<double> rates = {30.0})
{
    std::vector<platform::CaptureDeviceFormat> formats;
    for (auto [width, height] : sizes) {
        platform::CaptureDeviceFormat format {subtype, width, height, {}, 0};
        // Each size gets all the rates, each as a range whose lowest and highest rate are equal.
        for (double rate : rates) {
            // A frame lasts 1000 / timescale seconds: rate 30 gives 1000/30000, and 7.5 gives
            // 1000/7500. The cast cuts off whatever a rate has beyond three decimals.
            auto timescale = static_cast<std::int32_t>(rate * 1000);
            format.videoSupportedFrameRateRanges.push_back({rate, rate, {1000, timescale}, {1000, timescale}});
        }
        formats.push_back(format);
    }
    return formats;
}

// A camera of the maker (serial decides the kind) or of another vendor, at a location.
inline platform::SyntheticMediaDeviceProvider::DeviceSpec cameraSpec(const std::string& name, std::uint32_t location,
    std::optional<std::string> serial, bool maker = true,
    std::vector<platform::CaptureDeviceFormat> formats = formatsOf(
        platform::MediaSubType::JPEGOpenDML, {{1280, 720}, {640, 480}}))
{
    platform::SyntheticMediaDeviceProvider::DeviceSpec spec;
    // The suffix makes this name differ from the one in the USB identity below, so a test can see
    // which of the two the code uses.
    spec.localizedName = name + " (card)";
    spec.mediaType = platform::MediaType::Video;
    spec.formats = std::move(formats);
    // Only the vendor id depends on the maker flag; the other fields are filled alike for both
    // kinds.
    spec.usb = platform::SyntheticMediaDeviceProvider::UsbIdentity {
        maker ? platform::MakerUsbIdentity::VendorID : std::uint16_t(0xF1E6), 0x0104, location, name, serial};
    return spec;
}

inline platform::SyntheticMediaDeviceProvider::DeviceSpec microphoneSpec(const std::string& name,
    const std::string& uniqueID, std::optional<std::uint32_t> location = std::nullopt,
    std::optional<std::string> serial = "QRT4-1")
{
    platform::SyntheticMediaDeviceProvider::DeviceSpec spec;
    spec.localizedName = name;
    spec.mediaType = platform::MediaType::Audio;
    spec.uniqueID = uniqueID;
    // Without a location the microphone has no USB identity at all, and the serial is ignored.
    // Giving it a camera's location puts both at the same place on the bus.
    if (location)
        spec.usb = platform::SyntheticMediaDeviceProvider::UsbIdentity {
            platform::MakerUsbIdentity::VendorID, 0x0104, *location, name, serial};
    return spec;
}

// A camera window controller over a synthetic provider, a recording USB transport, a queued main
// thread, a private notification centre, settings in a scratch folder and the recorder, on top of the
// fixture `Base` (a plain test by default).
template <class Base = ::testing::Test>
class CameraWindowFixtureOn : public Base {
protected:
    // Members are built in the order of their declaration, not of this list. The folder precedes
    // the store, the store precedes the preferences, and the provider, main thread and centre
    // precede the manager that takes them; keep that order when adding or moving members.
    CameraWindowFixtureOn()
        : m_store(m_settingsFolder.path() / "settings.plist"),
          preferences(m_store),
          manager(provider, mainThread, center)
    {
    }

    ZAMCameraWindowEnvironment environment()
    {
        ZAMCameraWindowEnvironment e;
        e.provider = &provider;
        e.deviceManager = &manager;
        e.usbTransport = &usb;
        e.mainThread = &mainThread;
        e.notificationCenter = &center;
        e.preferences = &preferences;
        e.shell = &recorder;
        e.alerts = cameraAlerts;
        e.shields = cameraShields;
        e.usage = &recorder;
        e.host = &recorder;
        e.cameraView = &recorder;
        e.devicesPop = &popUp;
        // The caller owns the writer and lastWriter merely borrows it. It names the newest writer
        // and must not be used once the controller has let that one go.
        e.makeMovieFileWriter = [this] {
            auto writer = std::make_unique<FakeMovieFileWriter>();
            lastWriter = writer.get();
            return writer;
        };
        e.recording = cameraRecording;
        return e;
    }

    ZAMCameraWindowController& controller()
    {
        // Made on first use, so a test can still change devices, settings and the service pointers
        // before that. Later calls give the same controller, and the environment is not read
        // again.
        if (!m_controller)
            m_controller = std::make_unique<ZAMCameraWindowController>(environment());
        return *m_controller;
    }

    // The session as a shown window starts it: the pop-up is filled and the device lists read.
    void openWindow()
    {
        controller().createSession();
        manager.refreshAudioDevices();
        controller().refreshDevices();
    }

    int popUpIndexOf(const std::string& title) const
    {
        for (int i = 0; i < popUp.numberOfItems(); ++i) {
            if (popUp.itemAtIndex(i).title == title)
                return i;
        }
        // No item has that title; with equal titles the first index is the answer.
        return -1;
    }

    std::vector<std::string> notificationsPosted() const
    {
        // Returns a copy made under the lock, because an observer may be adding a name from
        // another thread.
        std::lock_guard lock(m_noteMutex);
        return m_notes;
    }

    void SetUp() override
    {
        Base::SetUp();
        for (const char* name : {ZAMCameraViewDeviceDidChangeNotification, ZAMCameraWasConnectedNotification,
                 ZAMCameraWasDisconnectedNotification, ZAMCameraInUseByAnotherApplicationNotification}) {
            // Just the four names listed are noted, in the order they arrive. The callback
            // captures this fixture, so its token is kept for TearDown.
            m_tokens.push_back(center.addObserver(name, [this](const platform::Notification& n) {
                std::lock_guard lock(m_noteMutex);
                m_notes.push_back(n.name);
            }));
        }
    }
    void TearDown() override
    {
        // The controller goes first, while the members it points to still exist and the observers
        // still listen, so anything it posts while closing is noted as well. The base fixture is
        // taken down last, in case the controller uses services set up there.
        m_controller.reset();
        for (auto token : m_tokens)
            center.removeObserver(token);
        Base::TearDown();
    }

    // Declared before the store that keeps its file in it, so the folder exists first and is
    // destroyed after the store.
    ScratchFolder m_settingsFolder;
    ZAMUserDefaults m_store;

public:
    platform::SyntheticMediaDeviceProvider provider;
    platform::RecordingUsbTransport usb;
    QueuedMainThread mainThread;
    platform::NotificationCenter center;
    ZAMPreferenceManager preferences;
    CameraRecorder recorder;
    ZAMCameraDevicePopUpModel popUp;
    ZAMCameraDeviceManager manager;
    FakeMovieFileWriter* lastWriter = nullptr;
    // The alerts and shields the controller is made with; the recorder's unless a test puts others.
    ZAMCameraAlerts* cameraAlerts = &recorder;
    // Like the alerts pointer above, this is copied into the environment when the controller is
    // made, so a replacement has to be set before the first call of controller() or openWindow().
    ZAMCameraShields* cameraShields = &recorder;
    // Stays null unless a test supplies the recording services.
    ZAMCameraRecordingServices* cameraRecording = nullptr;

private:
    std::unique_ptr<ZAMCameraWindowController> m_controller;
    std::vector<platform::NotificationCenter::Token> m_tokens;
    // Guards m_notes, and is mutable so that the const notificationsPosted can lock it.
    mutable std::mutex m_noteMutex;
    std::vector<std::string> m_notes;
};

using CameraWindowFixture = CameraWindowFixtureOn<>;
