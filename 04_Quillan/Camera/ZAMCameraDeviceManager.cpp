/*
 * Keeps the sorted lists of cameras and microphones and tells the rest of the program when devices
 * come, go or change their use. Provider events arrive on a device thread, are posted to the main
 * thread and there rebuild the lists and send the notifications. Each video refresh also replaces
 * the in-use observers, which report directly on the thread that calls them. The video list has to
 * be refreshed before the audio list, because a microphone takes the name of the camera at the
 * same USB location. The shared manager is built over an installed or default provider and is
 * released before that default provider.
 */
#include "04_Quillan/Camera/ZAMCameraDeviceManager.h"
#include "04_Quillan/Camera/ZAMCameraServices.h"

#include <algorithm>
#include <cctype>

const char* const ZAMCameraWasConnectedNotification = "ZAMCameraWasConnectedNotification";
const char* const ZAMCameraWasDisconnectedNotification = "ZAMCameraWasDisconnectedNotification";
const char* const ZAMCameraInUseByAnotherApplicationNotification = "ZAMCameraInUseByAnotherApplicationNotification";

namespace {

// The first two pointers are borrowed and null unless installed; defaultProvider is owned here and
// made only when no provider is installed.
struct SharedEnvironment {
    platform::MediaDeviceProvider* provider = nullptr;
    ZAMCameraMainThread* mainThread = nullptr;
    std::unique_ptr<platform::MediaDeviceProvider> defaultProvider;
};

SharedEnvironment& sharedEnvironment()
{
    static SharedEnvironment environment;
    return environment;
}

// The one manager of the process.
std::unique_ptr<ZAMCameraDeviceManager> sCameraDeviceManager;

std::string lowercased(std::string text)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF, which a plain char above 127 can become.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The transports a microphone may have to be listed; refreshAudioDevices drops a device with any
// other code.
const std::vector<std::uint32_t>& listedAudioTransports()
{
    static const std::vector<std::uint32_t> transports = {platform::fourCharCode("bltn"),
        platform::fourCharCode("usb "), platform::fourCharCode("pci "), platform::fourCharCode("1394"),
        platform::fourCharCode("blue"), platform::fourCharCode("hdmi"), platform::fourCharCode("dprt"),
        platform::fourCharCode("wrls"), platform::fourCharCode("ntwk"), platform::fourCharCode("othr")};
    return transports;
}

} // namespace

ZAMCameraDeviceManager::ZAMCameraDeviceManager(
    platform::MediaDeviceProvider& provider, ZAMCameraMainThread& mainThread, platform::NotificationCenter& center)
    : m_provider(provider), m_mainThread(mainThread), m_center(center)
{
}

ZAMCameraDeviceManager::~ZAMCameraDeviceManager()
{
    // The watch and the in-use observers both capture this object, so both are withdrawn before
    // its members go.
    stopObserving();
    unbindAllObject();
}

ZAMCameraDeviceManager& ZAMCameraDeviceManager::sharedCameraDeviceManager()
{
    if (!sCameraDeviceManager) {
        SharedEnvironment& environment = sharedEnvironment();
        platform::MediaDeviceProvider* provider = environment.provider;
        // An installed provider wins; the default one is created once and kept until
        // terminateManager.
        if (!provider) {
            if (!environment.defaultProvider)
                environment.defaultProvider = platform::MediaDeviceProvider::createDefault();
            provider = environment.defaultProvider.get();
        }
        ZAMCameraMainThread* mainThread =
            environment.mainThread ? environment.mainThread : &ZAMCameraMainThread::qtMainThread();
        sCameraDeviceManager = std::make_unique<ZAMCameraDeviceManager>(*provider, *mainThread);
    }
    return *sCameraDeviceManager;
}

void ZAMCameraDeviceManager::startManager()
{
    sharedCameraDeviceManager().startObserving();
}

void ZAMCameraDeviceManager::terminateManager()
{
    if (sCameraDeviceManager) {
        sCameraDeviceManager->stopObserving();
        sCameraDeviceManager.reset();
    }
    // The default provider (its device watch, the microphones it lists through the application
    // object) goes after the manager that used it.
    sharedEnvironment().defaultProvider.reset();
}

// Takes effect when the shared manager is next made. A manager that already exists keeps the
// references it was built with, so call this before the first use or after terminateManager.
void ZAMCameraDeviceManager::setSharedEnvironment(
    platform::MediaDeviceProvider* provider, ZAMCameraMainThread* mainThread)
{
    sharedEnvironment().provider = provider;
    sharedEnvironment().mainThread = mainThread;
}

// The provider reports on its device thread; both handlers run on the main thread.
void ZAMCameraDeviceManager::startObserving()
{
    if (m_observing)
        return;
    m_observing = true;
    // A task can still be queued when the manager is destroyed. The weak pointer has expired by
    // then, and the task returns before it touches this object.
    std::weak_ptr<bool> alive = m_alive;
    m_provider.startWatching([this, alive](const platform::MediaDeviceEvent& event) {
        m_mainThread.post([this, alive, event] {
            if (alive.expired())
                return;
            if (event.kind == platform::MediaDeviceEvent::Kind::Connected)
                devicesDidChange(event);
            else
                deviceWasDisconnected(event);
        });
    });
}

void ZAMCameraDeviceManager::stopObserving()
{
    if (!m_observing)
        return;
    m_provider.stopWatching();
    m_observing = false;
}

void ZAMCameraDeviceManager::refreshDevices()
{
    refreshVideoDevices();
    refreshAudioDevices();
}

bool ZAMCameraDeviceManager::isKyrnoVideoDevice(const std::string& uniqueID)
{
    // In the 18 characters, 2 to 9 are the location and 10 to 13 the vendor, compared in lower
    // case; the last four are not examined.
    return uniqueID.size() == 18 && uniqueID.compare(0, 2, "0x") == 0 &&
        lowercased(uniqueID.substr(10, 4)) == vendorID_KYRNO;
}

bool ZAMCameraDeviceManager::videoSrcSort(const std::string& a, const std::string& b)
{
    bool aIsKyrno = isKyrnoVideoDevice(a);
    bool bIsKyrno = isKyrnoVideoDevice(b);
    if (aIsKyrno != bIsKyrno)
        return aIsKyrno;
    // Two cameras of other vendors count as equal, so the stable sort leaves them in the
    // provider's order.
    if (!aIsKyrno)
        return false;
    // Both ids have passed the length check, so eight digits are compared with eight and text
    // order follows the numbers as long as the letter case agrees.
    return a.substr(2, 8) < b.substr(2, 8);
}

bool ZAMCameraDeviceManager::audioSrcSort(const std::string& a, const std::string& b)
{
    bool aIsKyrno = lowercased(a).find("kyrno") != std::string::npos;
    bool bIsKyrno = lowercased(b).find("kyrno") != std::string::npos;
    if (aIsKyrno != bIsKyrno)
        return aIsKyrno;
    return a < b;
}

void ZAMCameraDeviceManager::refreshVideoDevices()
{
    auto devices = m_provider.devicesWithMediaType(platform::MediaType::Video);
    std::stable_sort(devices.begin(), devices.end(),
        [](const auto& a, const auto& b) { return videoSrcSort(a->uniqueID(), b->uniqueID()); });
    // The old observers go before the new list is bound, or a device that stays connected would be
    // observed twice. Clearing the counts makes the numbering of equal names start again.
    unbindAllObject();
    m_productCount.clear();
    m_videoDeviceList.clear();
    for (const auto& device : devices) {
        auto wrapper = ZAMCameraDevice::initWithDevice(device, m_provider);
        if (!wrapper)
            continue;
        wrapper->setName(displayName(*wrapper));
        m_videoDeviceList.push_back(wrapper);
        bindToObject(device);
    }
}

// Has a side effect: each call counts one more device of that product, so it is called once per
// device in a refresh. Three cameras named "Cam" become "Cam", "Cam #2" and "Cam #3".
std::string ZAMCameraDeviceManager::displayName(const ZAMCameraDevice& device)
{
    int& count = m_productCount[device.productName()];
    ++count;
    return count == 1 ? device.productName() : device.productName() + " #" + std::to_string(count);
}

void ZAMCameraDeviceManager::refreshAudioDevices()
{
    auto devices = m_provider.devicesWithMediaType(platform::MediaType::Audio);
    const auto& transports = listedAudioTransports();
    // The filter runs before the wrappers are made, so no USB lookup is spent on a device that
    // will not be listed.
    devices.erase(std::remove_if(devices.begin(), devices.end(),
                      [&](const auto& device) {
                          return std::find(transports.begin(), transports.end(), device->transportType()) ==
                              transports.end();
                      }),
        devices.end());
    std::stable_sort(devices.begin(), devices.end(),
        [](const auto& a, const auto& b) { return audioSrcSort(a->uniqueID(), b->uniqueID()); });
    m_audioDeviceList.clear();
    for (const auto& device : devices) {
        auto wrapper = ZAMCameraDevice::initWithDevice(device, m_provider);
        // Kind 1, a device of the maker without a document camera's serial number, is left out of
        // the microphones.
        if (!wrapper || wrapper->deviceKind() == 1)
            continue;
        wrapper->setName(wrapper->productName());
        // Location 0 means that none is known. Without this test such a microphone would take the
        // name of the first camera that has no location either.
        if (wrapper->locationID() != 0) {
            auto camera = std::find_if(m_videoDeviceList.begin(), m_videoDeviceList.end(),
                [&](const auto& video) { return video->locationID() == wrapper->locationID(); });
            // Takes the camera's display name with its number, so the microphone of the second
            // "Cam" is also called "Cam #2".
            if (camera != m_videoDeviceList.end())
                wrapper->setName((*camera)->name());
        }
        m_audioDeviceList.push_back(wrapper);
    }
}

namespace {

// Returns the first match in list order, or null; the result shares ownership and outlives a later
// refresh of the list.
std::shared_ptr<ZAMCameraDevice> findIn(
    const std::vector<std::shared_ptr<ZAMCameraDevice>>& list, const std::function<bool(const ZAMCameraDevice&)>& test)
{
    auto found = std::find_if(list.begin(), list.end(), [&](const auto& device) { return test(*device); });
    return found == list.end() ? nullptr : *found;
}

} // namespace

std::shared_ptr<ZAMCameraDevice> ZAMCameraDeviceManager::videoDeviceWithDevice(
    const platform::CaptureDevice* device) const
{
    if (!device)
        return nullptr;
    // Compares object identity, not ids: another CaptureDevice object for the same hardware is not
    // found.
    return findIn(m_videoDeviceList, [&](const ZAMCameraDevice& d) { return d.captureDevice().get() == device; });
}

std::shared_ptr<ZAMCameraDevice> ZAMCameraDeviceManager::audioDeviceWithDevice(
    const platform::CaptureDevice* device) const
{
    if (!device)
        return nullptr;
    return findIn(m_audioDeviceList, [&](const ZAMCameraDevice& d) { return d.captureDevice().get() == device; });
}

std::shared_ptr<ZAMCameraDevice> ZAMCameraDeviceManager::audioDeviceWithUniqueID(const std::string& uniqueID) const
{
    return findIn(m_audioDeviceList, [&](const ZAMCameraDevice& d) { return d.uniqueID() == uniqueID; });
}

std::shared_ptr<ZAMCameraDevice> ZAMCameraDeviceManager::audioDeviceWithLocationId(std::uint32_t locationID) const
{
    // Searching for 0 matches the first microphone whose location is unknown.
    return findIn(m_audioDeviceList, [&](const ZAMCameraDevice& d) { return d.locationID() == locationID; });
}

bool ZAMCameraDeviceManager::hasAudioDeviceWithLocationId(std::uint32_t locationID) const
{
    return audioDeviceWithLocationId(locationID) != nullptr;
}

std::shared_ptr<ZAMCameraDevice> ZAMCameraDeviceManager::defaultAudioDevice()
{
    // An empty list is filled on demand, and the search is repeated on the next call if it stays
    // empty. The first entry wins, so an id containing "kyrno" is preferred.
    if (m_audioDeviceList.empty())
        refreshAudioDevices();
    return m_audioDeviceList.empty() ? nullptr : m_audioDeviceList.front();
}

void ZAMCameraDeviceManager::bindToObject(const std::shared_ptr<platform::CaptureDevice>& device)
{
    if (!device)
        return;
    if (!m_boundObjects)
        m_boundObjects = std::make_unique<std::vector<Binding>>();
    platform::CaptureDevice* observed = device.get();
    // The callback holds a plain pointer; the binding stored below keeps the device alive for as
    // long as the observer is registered. Binding the same device twice registers two observers.
    auto token = device->addInUseObserver([this, observed] { observeInUse(observed); });
    m_boundObjects->push_back({device, token});
}

void ZAMCameraDeviceManager::unbindAllObject()
{
    if (!m_boundObjects)
        return;
    // Each token is given back to the device that issued it, while the binding still holds that
    // device.
    for (const Binding& binding : *m_boundObjects)
        binding.device->removeInUseObserver(binding.token);
    m_boundObjects.reset();
}

// Posted synchronously on the thread that reports the change; the device is held by the binding.
void ZAMCameraDeviceManager::observeInUse(platform::CaptureDevice* device)
{
    m_center.postNotificationName(ZAMCameraInUseByAnotherApplicationNotification, device);
}

void ZAMCameraDeviceManager::devicesDidChange(const platform::MediaDeviceEvent& event)
{
    // Both lists are rebuilt whatever the medium of the new device, cameras first for the shared
    // names. The notification follows, so its observers already find the device.
    refreshVideoDevices();
    refreshAudioDevices();
    m_center.postNotificationName(ZAMCameraWasConnectedNotification, event.device.get());
}

// The notification goes first, so that its observers still find the device in the lists.
void ZAMCameraDeviceManager::deviceWasDisconnected(const platform::MediaDeviceEvent& event)
{
    m_center.postNotificationName(ZAMCameraWasDisconnectedNotification, event.device.get());
    // An event without a device is still announced, with a null object, but leaves both lists as
    // they are.
    if (!event.device)
        return;
    if (event.device->hasMediaType(platform::MediaType::Video))
        refreshVideoDevices();
    if (event.device->hasMediaType(platform::MediaType::Audio))
        refreshAudioDevices();
}

std::string ZAMCameraDeviceManager::description() const
{
    std::string text = "ZAMCameraDeviceManager m_videoDeviceList=(";
    for (const auto& device : m_videoDeviceList)
        text += device->description() + ", ";
    text += ") m_audioDeviceList=(";
    for (const auto& device : m_audioDeviceList)
        text += device->description() + ", ";
    return text + ")";
}
