/*
 * Checks how the device manager turns the provider's devices into ordered and numbered lists and
 * how it passes on device events. The list tests add devices, refresh by hand and compare names
 * and locations. Connect and disconnect reach observers when the main thread queue is drained,
 * whereas an in-use change is posted directly on the thread that made it. Two further tests cover
 * when the session manager keeps a separate audio session, and the life of the shared manager,
 * whose environment is installed before startManager and cleared after terminateManager.
 */
#include <gtest/gtest.h>

#include "CameraTestSupport.h"

#include <future>

namespace {

using platform::MediaType;

// Reduces a list to its names, so that order and numbering are compared in one step. The entries
// are dereferenced without a check, so the list must hold no null pointer.
std::vector<std::string> names(const std::vector<std::shared_ptr<ZAMCameraDevice>>& list)
{
    std::vector<std::string> result;
    for (const auto& device : list)
        result.push_back(device->name());
    return result;
}

class CameraDeviceManagerTest : public CameraWindowFixture {};

TEST_F(CameraDeviceManagerTest, MakersCamerasComeFirstByLocationAndEqualNamesAreNumberedAnewAtEachRebuild)
{
    // The order of adding is mixed on purpose: vendors alternate, and the maker's camera at the
    // higher location comes before the one at the lower.
    provider.addDevice(cameraSpec("Webcam", 0x01100000, std::nullopt, false));
    provider.addDevice(cameraSpec("Visualiser", 0x02300000, "QRT4-9"));
    provider.addDevice(cameraSpec("Visualiser", 0x01200000, "QRT2-1"));
    provider.addDevice(cameraSpec("Webcam", 0x03100000, std::nullopt, false));

    manager.refreshVideoDevices();
    // Numbers follow the sorted position, not the order of adding. The Visualiser at 0x01200000
    // was added after the one at 0x02300000, yet it keeps the plain name and the other gets #2.
    EXPECT_EQ(names(manager.videoDeviceList()),
        (std::vector<std::string> {"Visualiser", "Visualiser #2", "Webcam", "Webcam #2"}));
    EXPECT_EQ(manager.videoDeviceList()[0]->locationID(), 0x01200000u);
    EXPECT_EQ(manager.videoDeviceList()[1]->locationID(), 0x02300000u);
    // Other vendors keep the provider's order.
    EXPECT_EQ(manager.videoDeviceList()[2]->locationID(), 0x01100000u);

    // The count has to start again with the second refresh; if it ran on, these cameras would get
    // higher numbers.
    manager.refreshVideoDevices();
    EXPECT_EQ(names(manager.videoDeviceList()),
        (std::vector<std::string> {"Visualiser", "Visualiser #2", "Webcam", "Webcam #2"}));
}

TEST_F(CameraDeviceManagerTest, SerialNumbersAndVendorGiveTheKind)
{
    struct Case {
        std::optional<std::string> serial;
        bool maker;
        std::int32_t kind;
    };
    // For the maker's cameras QRT2 gives 2, QRT4 gives 4, and QRT5 or a bare QRT gives 3. A
    // missing or foreign serial gives 1. Another vendor's camera is 0 even with a QRT2 serial, so
    // the vendor outranks the serial.
    const Case cases[] = {{"QRT2-0001", true, 2}, {"QRT4-0001", true, 4}, {"QRT5-0001", true, 3}, {"QRT", true, 3},
        {std::nullopt, true, 1}, {"XYZ", true, 1}, {"QRT2-0001", false, 0}};
    std::uint32_t location = 0x01100000;
    for (const Case& c : cases) {
        auto device = provider.addDevice(cameraSpec("Camera", location, c.serial, c.maker));
        auto wrapper = ZAMCameraDevice::initWithDevice(device, provider);
        ASSERT_TRUE(wrapper);
        EXPECT_EQ(wrapper->deviceKind(), c.kind) << c.serial.value_or("(none)") << " maker " << c.maker;
        EXPECT_EQ(wrapper->locationID(), location);
        EXPECT_EQ(wrapper->productName(), "Camera");
        // Moves on so that no two of the cameras share a location.
        location += 0x00100000;
    }
}

TEST_F(CameraDeviceManagerTest, OnlyEighteenCharacterIdsWithTheMakersVendorDigitsAreTheMakers)
{
    // The 18 characters are 0x, eight digits of location, four of vendor and four of product.
    std::string maker = platform::usbVideoUniqueID(0x01100000, platform::MakerUsbIdentity::VendorID, 0x0104);
    ASSERT_EQ(maker.size(), 18u);
    std::string upper = maker;
    // Skips the first two characters, so 0x stays as it is and only the digits are raised; the
    // vendor digits must match in either case.
    std::transform(upper.begin() + 2, upper.end(), upper.begin() + 2, ::toupper);
    EXPECT_TRUE(ZAMCameraDeviceManager::isKyrnoVideoDevice(maker));
    EXPECT_TRUE(ZAMCameraDeviceManager::isKyrnoVideoDevice(upper));
    EXPECT_FALSE(ZAMCameraDeviceManager::isKyrnoVideoDevice(maker.substr(1)));
    EXPECT_FALSE(ZAMCameraDeviceManager::isKyrnoVideoDevice("0x0110000" + vendorID_KYRNO + "0104")); // 17
    // Has the right length and vendor digits, so the wrong first character alone must rule it out.
    EXPECT_FALSE(ZAMCameraDeviceManager::isKyrnoVideoDevice("1x01100000" + vendorID_KYRNO + "0104"));
    EXPECT_FALSE(ZAMCameraDeviceManager::isKyrnoVideoDevice(platform::usbVideoUniqueID(0x01100000, 0xF1E6, 0x0104)));

    // A 17-character id of the maker's digits sorts with the other vendors, behind the maker's cameras.
    std::string shortID = "0x1100000" + vendorID_KYRNO + "0104";
    EXPECT_TRUE(ZAMCameraDeviceManager::videoSrcSort(maker, shortID));
    // The reverse is checked as well, because a sort needs an order that does not hold both ways.
    EXPECT_FALSE(ZAMCameraDeviceManager::videoSrcSort(shortID, maker));
}

TEST_F(CameraDeviceManagerTest, WithoutAUSBProductNameTheCardNameIsNameAndCountKey)
{
    auto spec = cameraSpec("ignored", 0x01100000, "QRT4-1");
    // Without a product name the card name has to serve twice: as the name shown and as the key
    // under which equal names are counted, which gives the second camera #2.
    spec.usb->productName.reset();
    spec.localizedName = "UVC Camera";
    provider.addDevice(spec);
    spec.usb->locationID = 0x01200000;
    provider.addDevice(spec);
    manager.refreshVideoDevices();
    EXPECT_EQ(names(manager.videoDeviceList()), (std::vector<std::string> {"UVC Camera", "UVC Camera #2"}));
}

TEST_F(CameraDeviceManagerTest, MicrophonesOfTheMakerThatAreNoCameraAreSkippedAndACamerasOwnTakesItsName)
{
    provider.addDevice(cameraSpec("Visualiser", 0x01100000, "QRT4-1"));
    provider.addDevice(cameraSpec("Visualiser", 0x01200000, "QRT4-2"));
    provider.addDevice(microphoneSpec("USB Audio", "mic-camera2", 0x01200000, "QRT4-2"));
    // Comes from the maker, but no camera sits at 0x01300000, so it is left out.
    provider.addDevice(microphoneSpec("Maker Headset", "mic-headset", 0x01300000, std::nullopt));
    provider.addDevice(microphoneSpec("Built-in", "mic-built-in"));
    auto loopback = microphoneSpec("Loopback", "mic-loopback");
    loopback.transportType = platform::TransportType::Virtual;
    provider.addDevice(loopback);

    manager.refreshDevices();
    // Of four microphones two remain. The one at 0x01200000 shares its location with the second
    // camera and is listed as Visualiser #2 instead of USB Audio; the virtual loopback is dropped.
    EXPECT_EQ(names(manager.audioDeviceList()), (std::vector<std::string> {"Built-in", "Visualiser #2"}));
    EXPECT_EQ(manager.audioDeviceWithLocationId(0x01200000)->uniqueID(), "mic-camera2");
    EXPECT_TRUE(manager.hasAudioDeviceWithLocationId(0));
    EXPECT_FALSE(manager.hasAudioDeviceWithLocationId(0x01300000));
    EXPECT_EQ(manager.defaultAudioDevice()->uniqueID(), "mic-built-in");
}

TEST_F(CameraDeviceManagerTest, DisconnectObserversStillFindTheDeviceAndConnectObserversAlreadyDo)
{
    manager.startObserving();
    provider.addDevice(cameraSpec("Visualiser", 0x01100000, "QRT4-1"));
    manager.refreshDevices();

    // Gets one entry per notification: whether the manager listed the device at the moment the
    // observer was told.
    std::vector<bool> listedWhenTold;
    auto token = center.addObserver(ZAMCameraWasDisconnectedNotification, [&](const platform::Notification& n) {
        listedWhenTold.push_back(
            manager.videoDeviceWithDevice(static_cast<const platform::CaptureDevice*>(n.object)) != nullptr);
    });
    auto connectToken = center.addObserver(ZAMCameraWasConnectedNotification, [&](const platform::Notification& n) {
        listedWhenTold.push_back(
            manager.videoDeviceWithDevice(static_cast<const platform::CaptureDevice*>(n.object)) != nullptr);
    });

    provider.disconnectDevice(manager.videoDeviceList()[0]->uniqueID());
    EXPECT_TRUE(listedWhenTold.empty()) << "told only on the main thread";
    mainThread.drain();
    EXPECT_EQ(listedWhenTold, std::vector<bool> {true});
    // The observer saw the device in the list and it is gone after the drain, so a removal takes
    // place after the notification. For a connect the device is listed before it.
    EXPECT_TRUE(manager.videoDeviceList().empty());

    provider.connectDevice(cameraSpec("Webcam", 0x01200000, std::nullopt, false));
    mainThread.drain();
    EXPECT_EQ(listedWhenTold, (std::vector<bool> {true, true}));
    EXPECT_EQ(names(manager.videoDeviceList()), std::vector<std::string> {"Webcam"});

    // The observers write to a local vector, so they are removed before the test ends.
    center.removeObserver(token);
    center.removeObserver(connectToken);
    manager.stopObserving();
    provider.connectDevice(cameraSpec("Later", 0x01300000, std::nullopt, false));
    // After stopObserving the connect has queued nothing, so there is no work to run.
    EXPECT_EQ(mainThread.drain(), 0);
}

TEST_F(CameraDeviceManagerTest, InUseChangesArePostedOnTheDeviceThreadForBoundDevicesOnly)
{
    auto device = provider.addDevice(cameraSpec("Visualiser", 0x01100000, "QRT4-1"));
    // The refresh binds the device to the manager; in-use changes are posted for bound devices.
    manager.refreshVideoDevices();

    std::promise<std::pair<std::thread::id, const void*>> told;
    auto token =
        center.addObserver(ZAMCameraInUseByAnotherApplicationNotification, [&](const platform::Notification& n) {
            told.set_value({std::this_thread::get_id(), n.object});
        });
    std::thread deviceThread([&] { device->setInUseByAnotherApplication(true); });
    auto deviceThreadID = deviceThread.get_id();
    deviceThread.join();
    auto [thread, object] = told.get_future().get();
    EXPECT_EQ(thread, deviceThreadID);
    EXPECT_EQ(object, device.get());
    // Removed before the next change, because the promise can be set just once.
    center.removeObserver(token);

    manager.unbindAllObject();
    device->setInUseByAnotherApplication(false);
    auto posted = notificationsPosted();
    // The total stays at 1: after unbinding, the second change posts nothing.
    EXPECT_EQ(std::count(posted.begin(), posted.end(), std::string(ZAMCameraInUseByAnotherApplicationNotification)), 1);
}

TEST(ZAMSessionManagerTest, TheSeparateAudioSessionServesOnlyTheMakersDocumentCameras)
{
    ZAMSessionManager sessions;
    EXPECT_EQ(sessions.cameraDeviceKind(), -1);
    // Kinds -1, 0 and 1 use one session for both picture and sound; 2, 3 and 4 get an audio
    // session of their own.
    for (std::int32_t kind : {-1, 0, 1, 2, 3, 4}) {
        sessions.setCameraDeviceKind(kind);
        EXPECT_EQ(sessions.audioSession() != sessions.videoSession(), kind > 1) << kind;
    }
}

TEST_F(CameraDeviceManagerTest, TheSharedManagerIsMadeOverTheInstalledEnvironmentAndAnewAfterTermination)
{
    ZAMCameraDeviceManager::setSharedEnvironment(&provider, &mainThread);
    ZAMCameraDeviceManager::startManager();
    ZAMCameraDeviceManager* first = &ZAMCameraDeviceManager::sharedCameraDeviceManager();
    EXPECT_TRUE(first->isObserving());
    EXPECT_EQ(&first->provider(), &provider);
    ZAMCameraDeviceManager::terminateManager();
    // Asking again after termination yields a manager that does not observe, as startManager has
    // not been called for it.
    EXPECT_FALSE(ZAMCameraDeviceManager::sharedCameraDeviceManager().isObserving());
    // Ends the manager that the line above brought into being, before its environment is taken
    // away. The provider and the main thread belong to this fixture and must not stay installed
    // past it.
    ZAMCameraDeviceManager::terminateManager();
    ZAMCameraDeviceManager::setSharedEnvironment(nullptr, nullptr);
}

} // namespace
