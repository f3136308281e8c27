#pragma once

// The camera window on the shell under test (in-memory windows, one 1920 x 1080 screen, the virtual
// clock, scripted pens): a document camera of the maker on the synthetic backend whose UVC controls
// answer from a table (the fake transport), and the camera window made over them.

#include "CameraTestSupport.h"
#include "FakeVykTransport.h"
#include "UVCDescriptorFixtures.h"

#include "04_Quillan/Camera/ZAMCameraControllerWindowController.h"
#include "04_Quillan/Camera/ZAMCameraWindow.h"
#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Window/WindowKitTestSupport.h"
#include "04_Quillan/Window/ZAMAlert.h"
#include "04_Quillan/Window/ZAMDocumentTitleBarWindowController.h"
#include "04_Quillan/Window/ZAMEditWindowController.h"
#include "04_Quillan/Window/ZAMNotificationWindowController.h"
#include "04_Quillan/Window/ZAMWBOperationAreaWindowController.h"

#include <map>

namespace camera_window_test {

using platform::Point;
using platform::Rect;
using platform::Size;

inline constexpr std::uint32_t kCameraLocation = 0x03142000;
// UVC units and selectors of the document camera's descriptor.
inline constexpr std::uint8_t kTerminal = 3;
inline constexpr std::uint8_t kZoom = 0x0B;
inline constexpr std::uint8_t kPanTilt = 0x0D;
inline constexpr std::uint8_t kRoll = 0x0F;
inline constexpr std::uint8_t kAutoFocus = 0x08;
inline constexpr std::uint8_t kPrivacy = 0x11;

inline platform::Bytes int16Bytes(std::int32_t value)
{
    return {std::uint8_t(value), std::uint8_t(value >> 8)};
}

inline platform::Bytes pairBytes(std::int32_t pan, std::int32_t tilt)
{
    return {std::uint8_t(pan), std::uint8_t(pan >> 8), std::uint8_t(pan >> 16), std::uint8_t(pan >> 24),
        std::uint8_t(tilt), std::uint8_t(tilt >> 8), std::uint8_t(tilt >> 16), std::uint8_t(tilt >> 24)};
}

inline std::pair<std::int32_t, std::int32_t> pairOf(const platform::Bytes& bytes)
{
    const auto word = [&](int at) {
        return static_cast<std::int32_t>(std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
            std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24);
    };
    return {word(0), word(4)};
}

// The document camera's UVC side: GET requests answer from the table (GET_INFO "get and set" unless
// told otherwise), SET_CUR stores the value and is recorded.
class FakeUVCCamera {
public:
    using Key = std::tuple<std::uint8_t, std::uint8_t, std::uint8_t>; // unit, selector, request

    FakeUVCCamera()
    {
        usb.addDevice({{platform::MakerUsbIdentity::VendorID, 0x0104, kCameraLocation, "3-1.4.2"},
            documentCameraDescriptor(), std::uint8_t(0)});
        usb.setResponder([this](const platform::RecordingUsbTransport::Request& r) -> std::optional<platform::Bytes> {
            const std::uint8_t unit = std::uint8_t(r.wIndex >> 8);
            const std::uint8_t selector = std::uint8_t(r.wValue >> 8);
            if ((r.bmRequestType & 0x80) == 0) {
                if (failSet)
                    return std::nullopt;
                sets.push_back({selector, r.data});
                answers[{unit, selector, UVC_GET_CUR}] = r.data;
                return platform::Bytes {};
            }
            if (r.bRequest == UVC_GET_CUR && failGetCur.count(selector))
                return std::nullopt;
            const auto found = answers.find({unit, selector, r.bRequest});
            if (found != answers.end())
                return found->second;
            if (r.bRequest == UVC_GET_INFO)
                return platform::Bytes {0x03};
            return std::nullopt;
        });
    }

    void set(std::uint8_t selector, std::uint8_t request, platform::Bytes bytes, std::uint8_t unit = kTerminal)
    {
        answers[{unit, selector, request}] = std::move(bytes);
    }
    // The SET_CUR requests of that selector, in order.
    std::vector<platform::Bytes> setsOf(std::uint8_t selector) const
    {
        std::vector<platform::Bytes> found;
        for (const auto& [which, bytes] : sets)
            if (which == selector)
                found.push_back(bytes);
        return found;
    }

    platform::RecordingUsbTransport usb;
    std::map<Key, platform::Bytes> answers;
    std::vector<std::pair<std::uint8_t, platform::Bytes>> sets;
    std::set<std::uint8_t> failGetCur;
    bool failSet = false;
};

// The whiteboard's edit window controller as the program makes it, installed as the documents' shared
// one while the object lives.
struct SharedWhiteboard {
    SharedWhiteboard() { ZAMDocument::setSharedDocumentWindowController(controller); }
    ~SharedWhiteboard() { ZAMDocument::setSharedDocumentWindowController(nullptr); }
    SharedWhiteboard(const SharedWhiteboard&) = delete;
    SharedWhiteboard& operator=(const SharedWhiteboard&) = delete;
    std::shared_ptr<ZAMEditWindowController> controller = std::make_shared<ZAMEditWindowController>();
};

// The shell, the pens and the windows of the window kit, with the camera window's environment.
class CameraWindowTest : public windowkit_test::WindowKitTest {
protected:
    void SetUp() override
    {
        WindowKitTest::SetUp();
        platform::SyntheticMediaDeviceProvider::DeviceSpec spec =
            cameraSpec("Document Camera", kCameraLocation, std::string("QRT3-0001"));
        provider.addDevice(spec);
        deviceManager = std::make_unique<ZAMCameraDeviceManager>(provider, mainThread);
        environment.provider = &provider;
        environment.deviceManager = deviceManager.get();
        environment.usbTransport = &uvc.usb;
        environment.mainThread = &mainThread;
        environment.preferences = preferences.get();
        environment.vykTransport = &vyk;
        environment.processControl = &processes;
        environment.companionPaths = [this] { return companions; };
    }
    void TearDown() override
    {
        ZAMCameraWindow::terminateShared();
        // Ending with a changed annotation asks whether to save it; the question is closed as the
        // desktop's close would, so no alert keeps its shield past this test's window system.
        for (int guard = 0; guard < 10; ++guard) {
            ZAMAlert* open = ZAMAlert::existAlertWindow();
            if (!open)
                break;
            open->windowWillClose();
            settle();
        }
        ZAMCameraControllerWindowController::releaseSharedWindowController();
        // The annotation layer's edit window makes these shared windows; they must go with this
        // test's window system.
        ZAMWBOperationAreaWindowController::releaseSharedWindowController();
        ZAMDocumentTitleBarWindowController::releaseSharedWindowController();
        ZAMNotificationWindowController::releaseSharedController();
        ZAMCameraWindow::setSharedEnvironment(std::nullopt);
        ZAMCameraWindow::setCameraWindowClosing(false);
        camera.reset();
        deviceManager.reset();
        WindowKitTest::TearDown();
    }

    // Runs what waits for the main thread, and the timers of the next turn.
    void settle()
    {
        for (int round = 0; round < 5; ++round) {
            mainThread.drain();
            advance(std::chrono::milliseconds(0));
        }
    }

    // The shared camera window shown in the mode, settled.
    ZAMCameraWindow& show(std::int32_t mode, const std::string& title = "Camera")
    {
        ZAMCameraWindow::setSharedEnvironment(environment);
        ZAMCameraWindow::showCameraWindowWithModeTitle(mode, title);
        settle();
        return *ZAMCameraWindow::sharedWindowController();
    }
    // Picks the camera in the pop-up.
    void chooseCamera(ZAMCameraWindow& window)
    {
        window.devicesPop().pick(1);
        settle();
    }
    // The shown window with the camera chosen and the annotation layer set up over the image.
    ZAMCameraWindow& shownWithLayer(std::int32_t mode)
    {
        ZAMCameraWindow& camera = show(mode);
        chooseCamera(camera);
        mainThread.runDelayed();
        settle();
        return camera;
    }
    // Where the image area lies on the screen.
    static Rect imageOnScreen(const ZAMCameraWindow& camera)
    {
        return camera.scrollView().convertRectToScreen(camera.scrollView().bounds());
    }

    QueuedMainThread mainThread;
    platform::SyntheticMediaDeviceProvider provider;
    std::unique_ptr<ZAMCameraDeviceManager> deviceManager;
    FakeUVCCamera uvc;
    FakeVykTransport vyk;
    FakeProcessControl processes;
    std::vector<std::filesystem::path> companions;
    ZAMCameraWindow::Environment environment;
    std::unique_ptr<ZAMCameraWindow> camera;
};

} // namespace camera_window_test
