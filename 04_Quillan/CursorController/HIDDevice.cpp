/*
 * Opens one HID interface, feeds the values of its elements to an event handler and answers
 * questions about its usage, ids, contacts and report ids. Set-up runs in a fixed order:
 * interface, properties, element list, queue, contact numbering, handler. After that the queue's
 * callout runs handleHIDEvent, which drains the queue and finds each value's element by its
 * cookie. One lock covers the drain, reset and the destructor, so the handler is not stopped in
 * the middle of a batch.
 */
#include "04_Quillan/CursorController/HIDDevice.h"

#include "platform/input/HidBackend.h"

#include <QtGlobal>

#include <cerrno>

namespace {

// Set in contactIndex while numberContacts runs, to tell an element already numbered 0 from one
// not yet visited. It lies above any real contact number and is cleared before that method
// returns.
constexpr std::int64_t kPassMarker = std::int64_t(1) << 31;

const platform::Value* entry(const platform::Value::Dictionary& dict, const char* key)
{
    const auto found = dict.find(key);
    return found == dict.end() ? nullptr : &found->second;
}

} // namespace

// Whether an element carries the data of a single contact: X or Y, any button, or one of the
// listed digitizer usages. Both the numbering and the report id lookup start from such elements,
// so a usage added here changes which groups count as contacts.
bool isContactElement(const recElement& element)
{
    switch (element.usagePage) {
    case 0x01: return element.usage == 0x30 || element.usage == 0x31;
    case 0x09: return true;
    case 0x0D:
        switch (element.usage) {
        case 0x30:
        case 0x32:
        case 0x3C:
        case 0x42:
        case 0x44:
        case 0x45:
        case 0x47:
        case 0x48:
        case 0x49:
        case 0x51: return true;
        default: return false;
        }
    default: return false;
    }
}

// Answers null when set-up fails at any step; the destructor then runs on a half-built device,
// which is why it checks each part. The owner is kept as a bare pointer and handed to the handler
// as late as the destructor, so it must outlive the device.
std::unique_ptr<HIDDevice> HIDDevice::initWithServiceOwnerHidArranger(platform::HidBackend& backend,
    const platform::HidService& service, HIDEventHandlerCallback* owner, CHIDArranger* hidArranger)
{
    std::unique_ptr<HIDDevice> device(new HIDDevice);
    device->m_owner = owner;
    if (!device->setUp(backend, service, hidArranger))
        return nullptr;
    return device;
}

bool HIDDevice::setUp(platform::HidBackend& backend, const platform::HidService& service, CHIDArranger* hidArranger)
{
    int status = platform::kHidSuccess;
    m_interface = backend.createInterface(service, &status);
    if (!m_interface) {
        qWarning("Failed to create plugInInterface via IOCreatePlugInInterfaceForService (%08x)", status);
        return false;
    }
    status = m_interface->open();
    if (status != platform::kHidSuccess)
        qWarning("Failed to open hiddev_interface via open (%08x)", status);

    // The interface's own properties, with the USB device's as fallback for the names.
    const platform::Value::Dictionary& own = service.properties;
    const platform::Value::Dictionary* usbDevice = service.ancestors.size() >= 2 ? &service.ancestors[1] : nullptr;
    // The interface's own value wins. If it has no VendorID but the USB device has idVendor, that
    // value is stored under VendorID, so later code reads one set of keys.
    auto copy = [&](const char* key, const char* fallback) {
        if (const platform::Value* value = entry(own, key))
            m_properties[key] = *value;
        else if (const platform::Value* value = fallback && usbDevice ? entry(*usbDevice, fallback) : nullptr)
            m_properties[key] = *value;
    };
    copy("VendorID", "idVendor");
    copy("ProductID", "idProduct");
    copy("Manufacturer", "USB Vendor Name");
    copy("Product", "USB Product Name");
    copy("PrimaryUsagePage", nullptr);
    copy("PrimaryUsage", nullptr);
    copy("LocationID", nullptr);
    if (const platform::Value* number = entry(own, "bInterfaceNumber")) {
        m_properties["bInterfaceNumber"] = *number;
    } else {
        // The search goes through the ancestors in list order and stops at the first that has the
        // number.
        for (const platform::Value::Dictionary& ancestor : service.ancestors) {
            if (const platform::Value* value = entry(ancestor, "bInterfaceNumber")) {
                m_properties["bInterfaceNumber"] = *value;
                break;
            }
        }
    }

    m_elements = createElements(own);
    if (m_properties.empty() || !m_elements.head())
        return false;
    m_primaryUsagePage = static_cast<std::int32_t>(GetLongValueFromDic(m_properties, "PrimaryUsagePage"));
    if (m_primaryUsagePage != 0x01 && m_primaryUsagePage != 0x0D)
        return false;
    m_primaryUsage = static_cast<std::int32_t>(GetLongValueFromDic(m_properties, "PrimaryUsage"));
    const std::int64_t vendorID = GetLongValueFromDic(m_properties, "VendorID");
    const std::int64_t productID = GetLongValueFromDic(m_properties, "ProductID");
    const std::int64_t location = GetLongValueFromDic(m_properties, "LocationID");
    // The 32-bit location is split into its two halves: 0x14210300 gives 0x1421 and 0x0300.
    // Together with the interface number they form the identifier.
    _vendor1 = static_cast<std::int16_t>(location >> 16);
    _vendor2 = static_cast<std::int16_t>(location);
    _vendor3 = static_cast<std::int16_t>(GetLongValueFromDic(m_properties, "bInterfaceNumber"));

    for (recElement* element = m_elements.head(); element; element = element->next) {
        // If two elements share a cookie, the first in the list is kept, and values with that
        // cookie are matched to it.
        m_elementsByCookie.try_emplace(element->cookie, element);
        if (element->usagePage == kHIDSeamlessUsagePage)
            m_customReportIds.insert(element->reportID);
    }
    // The queue runs before the handler exists. A drain that finds no handler returns at once.
    if (!setUpQueue())
        return false;

    // With one contact the numbering is skipped and the elements keep the contactIndex they were
    // created with.
    const std::uint64_t contacts = contactCount();
    if (contacts > 1)
        numberContacts();
    m_eventHandler = std::make_unique<HIDEventHandler>(static_cast<std::uint32_t>(m_primaryUsagePage),
        static_cast<std::uint32_t>(m_primaryUsage), static_cast<std::int32_t>(vendorID),
        static_cast<std::int32_t>(productID), _vendor1, _vendor2, _vendor3, contacts, hidArranger);
    return true;
}

bool HIDDevice::setUpQueue()
{
    m_queue = m_interface->allocQueue();
    if (!m_queue) {
        qWarning("Failed to alloc IOHIDQueueInterface via allocQueue (%08x)", ENOMEM);
        qWarning("Failed to create queue.");
        return false;
    }
    int status = m_queue->create(kQueueDepth);
    if (status != platform::kHidSuccess) {
        qWarning("hid_CreateQueue - Failed to create queue via create (%08x)", status);
        return false;
    }
    // The queue is stopped while elements are added and started again after the last. A failure to
    // stop, add or start is logged and set-up goes on; only a missing queue, a failed create or a
    // missing event source makes it fail.
    status = m_queue->stop();
    if (status != platform::kHidSuccess)
        qWarning("HIDQueueDevice - Failed to stop queue (%08x)", status);
    for (recElement* element = hid_GetDeviceElement(m_elements.head(), kHIDElementMaskInput | kHIDElementMaskFeature);
         element; element = hid_GetDeviceElement(element->next, kHIDElementMaskInput | kHIDElementMaskFeature)) {
        // A cookie already in the queue is not added again, so elements that share one are queued
        // once.
        if (m_queue->hasElement(element->cookie))
            continue;
        status = m_queue->addElement(element->cookie);
        if (status != platform::kHidSuccess)
            qWarning("HIDQueueDevice - Failed to add element to queue (%08x)", status);
    }
    status = m_queue->start();
    if (status != platform::kHidSuccess)
        qWarning("HIDQueueDevice - Failed to start queue (%08x)", status);

    status = m_queue->createAsyncEventSource();
    if (status != platform::kHidSuccess) {
        qWarning("HIDSetQueueCallback - Failed to createAsyncEventSource error (%08x)", status);
        return false;
    }
    // The callout holds a bare pointer to this device, so the destructor has to remove the event
    // source before anything else goes.
    m_queue->setEventCallout([this] { handleHIDEvent(); });
    return true;
}

// How many contacts the interface can report, at least 1 where elements are counted. Page 0x01
// counts its elements of usage 0x02, and a pen interface does the same on page 0x0D. A touch
// interface takes the maximum of its feature element 0x55: a maximum of 10 gives 10, and without
// that element the answer is 1.
std::uint64_t HIDDevice::contactCount() const
{
    auto countOf = [&](std::int64_t page, std::int64_t usage) {
        std::uint64_t count = 0;
        for (const recElement* element = m_elements.head(); element; element = element->next)
            count += element->usagePage == page && element->usage == usage;
        return count ? count : 1;
    };
    if (m_primaryUsagePage == 0x01)
        return countOf(0x01, 0x02);
    if (m_primaryUsage == 0x02)
        return countOf(0x0D, 0x02);
    if (m_primaryUsage == 0x04) {
        for (recElement* element = hid_GetDeviceElement(m_elements.head(), kHIDElementMaskFeature); element;
             element = hid_GetDeviceElement(element->next, kHIDElementMaskFeature)) {
            if (element->usagePage == 0x0D && element->usage == 0x55)
                return static_cast<std::uint64_t>(element->max);
        }
    }
    return 1;
}

// Gives each group of sibling elements one contact number. With two groups of tip, X and Y, the
// first tip marks itself and its siblings as 0; that X and Y are then skipped as already marked,
// and the second tip starts contact 1. Siblings that are not contact elements themselves get the
// number too if they follow the one that starts the group.
void HIDDevice::numberContacts()
{
    std::int64_t contact = 0;
    for (recElement* element = m_elements.head(); element; element = element->next) {
        if (!isContactElement(*element) || (element->contactIndex & kPassMarker))
            continue;
        for (recElement* member = element; member; member = member->sibling) {
            if (!(member->contactIndex & kPassMarker))
                member->contactIndex = contact | kPassMarker;
        }
        ++contact;
    }
    // Only now do the indexes hold plain numbers that can be compared with a contact number, as
    // getReportIdReportId does.
    for (recElement* element = m_elements.head(); element; element = element->next)
        element->contactIndex &= ~kPassMarker;
}

recElement* HIDDevice::elementWithCookie(std::uint32_t cookie) const
{
    const auto found = m_elementsByCookie.find(cookie);
    return found == m_elementsByCookie.end() ? nullptr : found->second;
}

HIDDevice::~HIDDevice()
{
    // First the source, so that no drain runs from here on.
    if (m_queue)
        m_queue->removeEventSource();
    // A drain that began before the source was removed still holds this lock, so the destructor
    // waits for it to end. The handler is then stopped while the queue and the element list still
    // exist.
    std::lock_guard lock(m_lock);
    if (m_eventHandler)
        m_eventHandler->stop(m_owner);
    if (m_queue) {
        // The mask takes in more kinds of element than were added in setUpQueue, so hasElement
        // picks out those that are really in the queue.
        for (recElement* element =
                 hid_GetDeviceElement(m_elements.head(), kHIDElementMaskAll & ~kHIDElementMaskCollection);
             element; element = hid_GetDeviceElement(element->next, kHIDElementMaskAll & ~kHIDElementMaskCollection)) {
            if (!m_queue->hasElement(element->cookie))
                continue;
            const int status = m_queue->removeElement(element->cookie);
            if (status != platform::kHidSuccess)
                qWarning("HIDDequeueDevice - Failed to remove element from queue (%08x)", status);
        }
        const int status = m_queue->stop();
        if (status != platform::kHidSuccess)
            qWarning("hid_DisposeReleaseQueue - Failed to release queue (%08x)", status);
        m_queue.reset();
    }
    if (m_interface)
        m_interface->close();
}

// Drains everything the queue holds in one go. Values of X, Y and a button give one start, three
// element calls and one end with a screen count of 1. If an element of the seamless page comes
// first, the element calls are still made, but without a start or an end.
void HIDDevice::handleHIDEvent()
{
    std::lock_guard lock(m_lock);
    if (!m_queue || !m_eventHandler)
        return;
    bool started = false;
    bool vendorSeen = false;
    platform::HidValue value;
    for (;;) {
        const int status = m_queue->getNextEvent(value);
        if (status != platform::kHidSuccess) {
            // An underrun means the queue is empty, which is the normal way out; other failures
            // are logged and end the drain too.
            if (status != platform::kHidUnderrun)
                qWarning("HIDGetEvent - Could not get HID event via getNextEvent (%08x)", status);
            break;
        }
        const recElement* element = elementWithCookie(value.cookie);
        if (!element)
            continue;
        if (element->usagePage == kHIDSeamlessUsagePage) {
            vendorSeen = true;
        } else if (!started && !vendorSeen) {
            m_eventHandler->handleEventStart(m_owner);
            started = true;
        }
        m_eventHandler->handleEventElementCallback(value, *element, m_owner);
    }
    // The units' own records end their batches when they come back from the arranger.
    if (started)
        m_eventHandler->handleEventEndScreenCount(m_owner, 1);
}

void HIDDevice::reset()
{
    // Taking the drain's lock makes the stop fall between two batches. The queue keeps running, so
    // later values still reach the handler.
    std::lock_guard lock(m_lock);
    if (m_eventHandler)
        m_eventHandler->stop(m_owner);
}

// Packs location and interface number into one value: 0x1421, 0x0300 and interface 1 give
// 0x142103000100. The casts to unsigned 16 bits keep a negative half from filling the bits above
// it with ones. The mask leaves only the low byte of the interface number.
std::uint64_t HIDDevice::identifier() const
{
    return std::uint64_t(std::uint16_t(_vendor1)) << 32 | std::uint64_t(std::uint16_t(_vendor2)) << 16 |
        ((std::uint64_t(std::uint16_t(_vendor3)) << 8) & 0xFFFF);
}

std::uint32_t HIDDevice::numContacts() const
{
    return m_eventHandler ? m_eventHandler->numContacts() : 0;
}

void HIDDevice::getPageUsage(std::int32_t* page, std::int32_t* usage) const
{
    if (page)
        *page = m_primaryUsagePage;
    if (usage)
        *usage = m_primaryUsage;
}

void HIDDevice::getV1V2V3(std::int16_t* v1, std::int16_t* v2, std::int16_t* v3) const
{
    if (v1)
        *v1 = _vendor1;
    if (v2)
        *v2 = _vendor2;
    if (v3)
        *v3 = _vendor3;
}

// Finds the report id that carries a contact, taken from the first matching member of a sibling
// group, or 0 when no member has that index. The result pointer is written without a test, so it
// must not be null.
void HIDDevice::getReportIdReportId(std::int64_t contactIndex, std::int64_t* reportId) const
{
    *reportId = 0;
    for (const recElement* element = m_elements.head(); element; element = element->next) {
        if (!isContactElement(*element))
            continue;
        for (const recElement* member = element; member; member = member->sibling) {
            if (member->contactIndex == contactIndex) {
                *reportId = member->reportID;
                return;
            }
        }
    }
}

// Looks in the set gathered during set-up from the elements of the seamless page; report ids found
// only on other pages answer no.
bool HIDDevice::hasCustomReportIdElement(std::int64_t reportId) const
{
    return m_customReportIds.contains(reportId);
}
