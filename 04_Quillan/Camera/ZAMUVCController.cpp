/*
 * Turns camera controls into USB class requests and their replies back into numbers. Opening a
 * device finds its control interface, reads the entity ids and declared controls from the
 * configuration descriptor, and then fills one record per control with its range, default and
 * step. Reads and writes go from a record through its table row to request(), which builds the USB
 * request, and end in sendDeviceRequest(). When no device was opened, the records stay disabled
 * and the device target stays null, so reads give 0 and writes give false.
 */
#include "04_Quillan/Camera/ZAMUVCController.h"

#include <algorithm>
#include <cstring>
#include <vector>

// The row order is shared with records() and with the row numbers in initCapabilities(), so all
// three must change together. The request mask decides what is read at set-up: 0x1A5 for
// autoExposure has bits 0, 2, 5, 7 and 8, so its step and default are read but no minimum or
// maximum, and writes to it skip the range test.
const uvc_control_info uvc_controls[kUVCControlCount] = {
    {2, 0x0B, 0x1BE, 4, "zoom"},
    {2, 0x02, 0x1A5, 2, "autoExposure"},
    {2, 0x04, 0x1BE, 6, "exposure"},
    {2, 0x08, 0x185, 0, "autoFocus"},
    {2, 0x0D, 0x1BE, 7, "panTilt"},
    {2, 0x0F, 0x1BE, 3, "absoluteRoll"},
    {2, 0x11, 0x086, 0, "privacy"},
    {5, 0x02, 0x1BD, 3, "brightness"},
    {5, 0x03, 0x1BD, 4, "contrast"},
    {5, 0x04, 0x1BD, 4, "gain"},
    {5, 0x07, 0x1BD, 4, "saturation"},
    {5, 0x08, 0x1BD, 4, "sharpness"},
    {5, 0x0A, 0x1BE, 4, "whiteBalance"},
    {5, 0x0B, 0x185, 2, "autoWhiteBalance"},
};

namespace {

// Both values address a class request to an interface; the top bit, set in 0xA1, makes the data
// flow from the device to the host.
constexpr std::uint8_t kRequestTypeSet = 0x21;
constexpr std::uint8_t kRequestTypeGet = 0xA1;

} // namespace

ZAMUVCController::ZAMUVCController(std::uint32_t locationID, platform::UsbTransport& transport) : m_transport(transport)
{
    // Location id 0 names no device: it must not pick whichever device reports no location.
    if (locationID == 0)
        return;
    for (const platform::UsbDeviceInfo& device : m_transport.devices()) {
        if (device.locationID == locationID) {
            // The first match ends the search, even if openDevice finds no usable control
            // interface on it.
            openDevice(device);
            return;
        }
    }
}

// Location id 0 makes the constructor open nothing, so the device is chosen here by its ids alone.
// The result is never null: with no match the caller gets a controller whose controls are all off.
// Of two identical cameras, the one listed first is taken.
std::unique_ptr<ZAMUVCController> ZAMUVCController::initWithVendorIDProductID(
    std::int32_t vendorID, std::int32_t productID, platform::UsbTransport& transport)
{
    auto controller = std::make_unique<ZAMUVCController>(0, transport);
    for (const platform::UsbDeviceInfo& device : transport.devices()) {
        if (device.vendorID == vendorID && device.productID == productID) {
            controller->openDevice(device);
            break;
        }
    }
    return controller;
}

ZAMUVCController::~ZAMUVCController() = default;

// Everything initCapabilities needs must be stored before it runs: m_device for the descriptor,
// m_index for the request index and m_deviceInterface for sending. If no control interface is
// found, none of them is set and the controller stays off.
void ZAMUVCController::openDevice(const platform::UsbDeviceInfo& device)
{
    auto interface = getControlInterfaceWithDeviceInterface(device);
    if (!interface)
        return;
    m_interface = interface->target;
    m_index = interface->interfaceNumber;
    m_deviceInterface = m_transport.deviceTarget(device);
    m_device = device;
    initCapabilities();
}

std::optional<platform::UsbTransport::Interface> ZAMUVCController::getControlInterfaceWithDeviceInterface(
    const platform::UsbDeviceInfo& device)
{
    // 14 and 1 are the USB video class and its VideoControl subclass, the same pair the descriptor
    // scan looks for as 0x0E and 0x01.
    auto interface = m_transport.findInterface(device, 14, 1);
    if (!interface || !interface->target)
        return std::nullopt;
    return interface;
}

// All four outputs are written in every case, since the caller passes uninitialised arrays.
// Without a device or a descriptor they get the values of a fresh scan. Both control arrays must
// have room for 3 bytes.
void ZAMUVCController::getVDCProcessingUnitIDInputTerminalIDProcessingUnitDescCameraTerminalDesc(std::uint8_t* unitID,
    std::uint8_t* terminalID, std::uint8_t processingUnitControls[3], std::uint8_t cameraTerminalControls[3])
{
    ZAMUVCDescriptorScan scan;
    if (m_device) {
        if (auto bytes = m_transport.configurationDescriptor(*m_device, 0))
            scan = scanVideoControlDescriptors(bytes->data(), bytes->size());
    }
    *unitID = scan.processingUnitID;
    *terminalID = scan.inputTerminalID;
    std::copy_n(scan.processingUnitControls, 3, processingUnitControls);
    std::copy_n(scan.cameraTerminalControls, 3, cameraTerminalControls);
}

// Maps a table row to the member that holds its record. The row is not checked, so it must lie
// between 0 and kUVCControlCount - 1.
uvc_control* ZAMUVCController::records(int row)
{
    uvc_control* byRow[kUVCControlCount] = {&m_Zoom, &m_AutoExposure, &m_AExposure, &m_AutoFocus, &m_PanTilt,
        &m_AbsoluteRoll, &m_Privacy, &m_Brightness, &m_Contrast, &m_Gain, &m_Saturation, &m_Sharpness,
        &m_WhiteBalanceTemp, &m_WhiteBalanceTempAuto};
    return byRow[row];
}

// Works in a fixed order: entity ids first, because each request carries one; then table pointers
// and enabled flags, because the getters return 0 without them; and last the requests to the
// camera.
void ZAMUVCController::initCapabilities()
{
    std::uint8_t unitControls[3];
    std::uint8_t terminalControls[3];
    getVDCProcessingUnitIDInputTerminalIDProcessingUnitDescCameraTerminalDesc(
        &m_ProcessingUnit, &m_InputTerminal, unitControls, terminalControls);
    for (const auto& target : {m_interface, m_deviceInterface}) {
        if (target)
            target->setEntityIDs(m_InputTerminal, m_ProcessingUnit);
    }

    // Row of the table, and the bmControls bit that declares the control.
    struct Declaration {
        int row;
        bool terminal;
        int bit;
    };
    // The bits follow the UVC bmControls layout, which differs between terminal and unit and does
    // not follow the row order. Zoom, row 0, is terminal bit 9: byte 9 / 8 = 1, bit 9 % 8 = 1, so
    // it is enabled when the second terminal byte has 0x02 set.
    constexpr Declaration declarations[kUVCControlCount] = {{1, true, 1}, {2, true, 3}, {0, true, 9}, {4, true, 11},
        {5, true, 13}, {3, true, 17}, {6, true, 18}, {7, false, 0}, {8, false, 1}, {10, false, 3}, {11, false, 4},
        {12, false, 6}, {9, false, 9}, {13, false, 12}};
    // Disabled records get their row too, so a copy of any record can name its control.
    for (int row = 0; row < kUVCControlCount; ++row)
        records(row)->control = &uvc_controls[row];
    for (const Declaration& declaration : declarations) {
        const std::uint8_t* bits = declaration.terminal ? terminalControls : unitControls;
        records(declaration.row)->enabled = (bits[declaration.bit / 8] >> (declaration.bit % 8)) & 1;
    }
    for (int row = 0; row < kUVCControlCount; ++row) {
        uvc_control* record = records(row);
        // Undeclared controls are never queried and keep zeros for range, default and step.
        if (!record->enabled)
            continue;
        std::int32_t requests = record->control->requests;
        if (requests & ((1 << 3) | (1 << 4)))
            record->range = getRangeForControl(record);
        if (requests & (1 << 8))
            record->defaultValue = getDefaultIntValueForControl(record);
        if (requests & (1 << 5))
            record->resolution = getResolutionIntValueForControl(record);
    }
}

// ---- Controls -------------------------------------------------------------------------------------

std::int32_t ZAMUVCController::getIntValueForControl(const uvc_control* control)
{
    if (!control || !control->enabled || !control->control)
        return 0;
    // A failed request also yields 0, so the caller cannot tell it from a real value of 0.
    return static_cast<std::int32_t>(getDataForWithTypeFromSelectorAt(
        UVC_GET_CUR, control->control->type, control->control->selector, control->control->unit));
}

std::int32_t ZAMUVCController::getDefaultIntValueForControl(const uvc_control* control)
{
    if (!control || !control->enabled || !control->control)
        return 0;
    return static_cast<std::int32_t>(getDataForWithTypeFromSelectorAt(
        UVC_GET_DEF, control->control->type, control->control->selector, control->control->unit));
}

std::int32_t ZAMUVCController::getResolutionIntValueForControl(const uvc_control* control)
{
    if (!control || !control->enabled || !control->control)
        return 0;
    return static_cast<std::int32_t>(getDataForWithTypeFromSelectorAt(
        UVC_GET_RES, control->control->type, control->control->selector, control->control->unit));
}

std::int32_t ZAMUVCController::getInfoForControl(const uvc_control* control)
{
    if (!control || !control->enabled || !control->control)
        return 0;
    // The GET_INFO reply is one byte of flags whatever the control's own type, hence the fixed
    // type code 2.
    return static_cast<std::int32_t>(
        getDataForWithTypeFromSelectorAt(UVC_GET_INFO, 2, control->control->selector, control->control->unit));
}

uvc_range ZAMUVCController::getRangeForControl(const uvc_control* control)
{
    // Starts as 0 to 0, and a bound whose request fails also ends up as 0.
    uvc_range range;
    if (!control || !control->control)
        return range;
    const uvc_control_info& row = *control->control;
    range.min =
        static_cast<std::int32_t>(getDataForWithTypeFromSelectorAt(UVC_GET_MIN, row.type, row.selector, row.unit));
    range.max =
        static_cast<std::int32_t>(getDataForWithTypeFromSelectorAt(UVC_GET_MAX, row.type, row.selector, row.unit));
    return range;
}

bool ZAMUVCController::setIntValueForControl(std::int32_t value, const uvc_control* control)
{
    if (!control || !control->enabled || !control->control)
        return false;
    const uvc_control_info& row = *control->control;
    // Both limits are inclusive, and each is tested only if the row says the camera reports it.
    // The range is the one stored in the record at set-up, so no request is spent on a value that
    // lies outside it.
    if (((row.requests & (1 << 3)) && value < control->range.min) ||
        ((row.requests & (1 << 4)) && value > control->range.max))
        return false;
    return setDataWithTypeForSelectorAt(value, row.type, row.selector, row.unit);
}

bool ZAMUVCController::getDataForControlDataLength(const uvc_control* control, void* data, std::int32_t length)
{
    if (!control || !control->enabled || !control->control)
        return false;
    // The raw form skips decoding: the caller gets the bytes in wire order, and a value wider than
    // 32 bits, such as the 8 bytes of panTilt, arrives whole.
    return getDataPtrForDataLengthFromSelectorAt(
        UVC_GET_CUR, data, length, control->control->selector, control->control->unit);
}

bool ZAMUVCController::setDataPtrLengthForControl(const void* data, std::int32_t length, const uvc_control* control)
{
    if (!control || !control->enabled || !control->control || !data)
        return false;
    return setDataPtrLengthForSelectorAt(data, length, control->control->selector, control->control->unit);
}

// Taking the record by value is enough, since the copy still points to its row in the static
// table.
std::int32_t ZAMUVCController::getValueFrom(uvc_control control)
{
    return getIntValueForControl(&control);
}

void ZAMUVCController::setValueTo(std::int32_t value, uvc_control control)
{
    setIntValueForControl(value, &control);
}

void ZAMUVCController::resetValueTo(uvc_control control)
{
    // The stored default passes the same enabled and range tests as any other value.
    setIntValueForControl(control.defaultValue, &control);
}

bool ZAMUVCController::getDataFromDataLength(uvc_control control, void* data, std::int32_t length)
{
    return getDataForControlDataLength(&control, data, length);
}

bool ZAMUVCController::setDataPtrLengthTo(const void* data, std::int32_t length, uvc_control control)
{
    return setDataPtrLengthForControl(data, length, &control);
}

std::int32_t ZAMUVCController::getInfoFrom(uvc_control control)
{
    return getInfoForControl(&control);
}

// Asks the camera each time, as the answer can change while it runs. In the GET_INFO byte, bits 0
// and 1 say that reading and writing are supported, and bit 2 that an automatic mode has disabled
// the control. So 0x03 gives true, 0x07 gives false, and a failed request, read as 0, gives false.
bool ZAMUVCController::isEnabledNow(uvc_control control)
{
    if (!control.enabled)
        return false;
    if ((getInfoFrom(control) & 0x03) == 0)
        return false;
    return (getInfoFrom(control) & 0x04) == 0;
}

// ---- Request layer ---------------------------------------------------------------------------------

int ZAMUVCController::sizeOfType(std::int32_t type)
{
    // Indexed by type code: 0 to 2 take one byte, 3 and 4 two, 5 and 6 four, 7 and 8 eight.
    constexpr int sizes[] = {1, 1, 1, 2, 2, 4, 4, 8, 8};
    return type >= 0 && type <= 8 ? sizes[type] : 0;
}

// The bytes are little-endian, so the loop starts at the last one. FF FF becomes -1 as type 3 but
// 65535 as type 4. The buffer must hold sizeOfType(type) bytes; an unknown type reads none and
// gives 0.
std::int64_t ZAMUVCController::decodeValue(const std::uint8_t* bytes, std::int32_t type)
{
    std::uint64_t raw = 0;
    int size = sizeOfType(type);
    for (int i = size - 1; i >= 0; --i)
        raw = (raw << 8) | bytes[i];
    switch (type) {
    case 0: return raw != 0 ? 1 : 0;
    case 1: return static_cast<std::int8_t>(raw);
    case 2: return static_cast<std::uint8_t>(raw);
    case 3: return static_cast<std::int16_t>(raw);
    case 4: return static_cast<std::uint16_t>(raw);
    case 5: return static_cast<std::int32_t>(raw);
    case 6: return static_cast<std::uint32_t>(raw);
    case 7:
    case 8: return static_cast<std::int64_t>(raw);
    default: return 0;
    }
}

// The high byte names the entity inside the camera and the low byte its control interface:
// terminal 1 on interface 0 gives 0x0100. The table's 2 and 5 are only labels here and are
// replaced by the ids the descriptor reported.
std::optional<std::uint16_t> ZAMUVCController::wIndexForUnit(std::int32_t unit) const
{
    if (unit == 2)
        return static_cast<std::uint16_t>((m_InputTerminal << 8) | m_index);
    if (unit == 5)
        return static_cast<std::uint16_t>((m_ProcessingUnit << 8) | m_index);
    return std::nullopt;
}

bool ZAMUVCController::request(std::uint8_t bmRequestType, std::uint8_t bRequest, std::int32_t selector,
    std::int32_t unit, std::uint8_t* data, std::int32_t length)
{
    auto wIndex = wIndexForUnit(unit);
    // wLength has 16 bits, so a longer buffer is refused rather than cut short.
    if (!wIndex || length <= 0 || length > 0xFFFF || !data)
        return false;
    platform::UsbDeviceRequest request;
    request.bmRequestType = bmRequestType;
    request.bRequest = bRequest;
    // The control selector belongs in the high byte of wValue: zoom, 0x0B, becomes 0x0B00.
    request.wValue = static_cast<std::uint16_t>((selector & 0xFF) << 8);
    request.wIndex = *wIndex;
    request.wLength = static_cast<std::uint16_t>(length);
    request.pData = data;
    return sendRequestForInterface(request);
}

bool ZAMUVCController::setDataWithTypeForSelectorAt(
    std::int64_t value, std::int32_t type, std::int32_t selector, std::int32_t unit)
{
    int size = sizeOfType(type);
    if (size == 0)
        return false;
    std::uint8_t bytes[8];
    auto raw = static_cast<std::uint64_t>(value);
    // Writes the lowest byte first and drops what the type cannot hold: -2 as type 3 goes out as
    // FE FF.
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(raw >> (8 * i));
    return request(kRequestTypeSet, UVC_SET_CUR, selector, unit, bytes, size);
}

bool ZAMUVCController::setDataPtrLengthForSelectorAt(
    const void* data, std::int32_t length, std::int32_t selector, std::int32_t unit)
{
    if (!data || length <= 0 || length > 0xFFFF)
        return false;
    // The request layer writes into its buffer only for GET requests; a copy keeps the caller's const.
    std::vector<std::uint8_t> bytes(
        static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + length);
    return request(kRequestTypeSet, UVC_SET_CUR, selector, unit, bytes.data(), length);
}

std::int64_t ZAMUVCController::getDataForWithTypeFromSelectorAt(
    std::int32_t requestCode, std::int32_t type, std::int32_t selector, std::int32_t unit)
{
    int size = sizeOfType(type);
    if (size == 0)
        return 0;
    // The largest type needs 8 bytes; zeroing them means that any byte the transport leaves alone
    // decodes as zero.
    std::uint8_t bytes[8] = {};
    if (!request(kRequestTypeGet, static_cast<std::uint8_t>(requestCode), selector, unit, bytes, size))
        return 0;
    return decodeValue(bytes, type);
}

bool ZAMUVCController::getDataPtrForDataLengthFromSelectorAt(
    std::int32_t requestCode, void* data, std::int32_t length, std::int32_t selector, std::int32_t unit)
{
    return request(kRequestTypeGet, static_cast<std::uint8_t>(requestCode), selector, unit,
        static_cast<std::uint8_t*>(data), length);
}

bool ZAMUVCController::sendRequestForInterface(platform::UsbDeviceRequest request)
{
    return sendDeviceRequest(request);
}

// Opens and closes the device around each single request, so it is not held open between calls.
// The close also runs when the request failed.
bool ZAMUVCController::sendDeviceRequest(platform::UsbDeviceRequest request)
{
    if (!m_deviceInterface || !m_deviceInterface->open())
        return false;
    bool sent = m_deviceInterface->sendRequest(request);
    m_deviceInterface->close();
    return sent;
}
