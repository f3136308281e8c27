#pragma once

#include "04_Quillan/Camera/ZAMUVCDescriptors.h"

#include "platform/media/UsbTransport.h"

#include <cstdint>
#include <memory>
#include <optional>

// One row of the control table: the entity that owns the control (2 the camera terminal, 5 the
// processing unit), its UVC selector, the requests it answers (bit 0/1 SET_CUR mandatory/optional,
// bit 2 GET_CUR, 3 GET_MIN, 4 GET_MAX, 5 GET_RES, 6 GET_LEN, 7 GET_INFO, 8 GET_DEF), its value type
// code (0 boolean, 1/2 signed/unsigned 8-bit, 3/4 16-bit, 5/6 32-bit, 7/8 64-bit) and its name.
struct uvc_control_info {
    std::int32_t unit;
    std::int32_t selector;
    std::int32_t requests;
    std::int32_t type;
    const char* name;
};

inline constexpr int kUVCControlCount = 14;
extern const uvc_control_info uvc_controls[kUVCControlCount];

struct uvc_range {
    std::int32_t min = 0;
    std::int32_t max = 0;
};

// A camera's record of one control.
struct uvc_control {
    std::uint32_t enabled = 0;
    uvc_range range;
    std::int32_t defaultValue = 0;
    std::int32_t resolution = 0;
    const uvc_control_info* control = nullptr;
};

// UVC request codes.
enum : std::uint8_t {
    UVC_SET_CUR = 0x01,
    UVC_GET_CUR = 0x81,
    UVC_GET_MIN = 0x82,
    UVC_GET_MAX = 0x83,
    UVC_GET_RES = 0x84,
    UVC_GET_INFO = 0x86,
    UVC_GET_DEF = 0x87,
};

// Speaks the USB Video Class control protocol to one camera: finds its VideoControl interface, reads
// the camera terminal and processing unit ids and the declared controls from the configuration
// descriptor, reads ranges, defaults and steps once, then reads and writes control values. Every
// failure becomes NO or 0. Main thread.
class ZAMUVCController {
public:
    // The camera at that USB location id; without one (or with location id 0) every control stays off.
    ZAMUVCController(std::uint32_t locationID, platform::UsbTransport& transport);
    // The first USB device with that vendor and product id.
    static std::unique_ptr<ZAMUVCController> initWithVendorIDProductID(
        std::int32_t vendorID, std::int32_t productID, platform::UsbTransport& transport);
    ~ZAMUVCController();
    ZAMUVCController(const ZAMUVCController&) = delete;
    ZAMUVCController& operator=(const ZAMUVCController&) = delete;

    // Set-up.
    std::optional<platform::UsbTransport::Interface> getControlInterfaceWithDeviceInterface(
        const platform::UsbDeviceInfo& device);
    void initCapabilities();
    void getVDCProcessingUnitIDInputTerminalIDProcessingUnitDescCameraTerminalDesc(std::uint8_t* unitID,
        std::uint8_t* terminalID, std::uint8_t processingUnitControls[3], std::uint8_t cameraTerminalControls[3]);

    // Controls by pointer.
    std::int32_t getIntValueForControl(const uvc_control* control);
    std::int32_t getDefaultIntValueForControl(const uvc_control* control);
    std::int32_t getResolutionIntValueForControl(const uvc_control* control);
    std::int32_t getInfoForControl(const uvc_control* control);
    uvc_range getRangeForControl(const uvc_control* control);
    bool setIntValueForControl(std::int32_t value, const uvc_control* control);
    bool getDataForControlDataLength(const uvc_control* control, void* data, std::int32_t length);
    bool setDataPtrLengthForControl(const void* data, std::int32_t length, const uvc_control* control);

    // Controls by value, as the camera window and the adjustment panel use them.
    std::int32_t getValueFrom(uvc_control control);
    void setValueTo(std::int32_t value, uvc_control control);
    void resetValueTo(uvc_control control);
    bool getDataFromDataLength(uvc_control control, void* data, std::int32_t length);
    bool setDataPtrLengthTo(const void* data, std::int32_t length, uvc_control control);
    std::int32_t getInfoFrom(uvc_control control);
    bool isEnabledNow(uvc_control control);

    uvc_control AutoExposure() const { return m_AutoExposure; }
    uvc_control AExposure() const { return m_AExposure; }
    uvc_control AutoFocus() const { return m_AutoFocus; }
    uvc_control PanTilt() const { return m_PanTilt; }
    uvc_control Zoom() const { return m_Zoom; }
    uvc_control AbsoluteRoll() const { return m_AbsoluteRoll; }
    uvc_control Privacy() const { return m_Privacy; }
    uvc_control Brightness() const { return m_Brightness; }
    uvc_control Contrast() const { return m_Contrast; }
    uvc_control Gain() const { return m_Gain; }
    uvc_control Saturation() const { return m_Saturation; }
    uvc_control Sharpness() const { return m_Sharpness; }
    uvc_control WhiteBalanceTemp() const { return m_WhiteBalanceTemp; }
    uvc_control WhiteBalanceTempAuto() const { return m_WhiteBalanceTempAuto; }

    std::uint8_t processingUnitID() const { return m_ProcessingUnit; }
    std::uint8_t inputTerminalID() const { return m_InputTerminal; }
    std::uint8_t interfaceIndex() const { return m_index; }

    // Request layer.
    bool setDataWithTypeForSelectorAt(std::int64_t value, std::int32_t type, std::int32_t selector, std::int32_t unit);
    bool setDataPtrLengthForSelectorAt(const void* data, std::int32_t length, std::int32_t selector, std::int32_t unit);
    std::int64_t getDataForWithTypeFromSelectorAt(
        std::int32_t request, std::int32_t type, std::int32_t selector, std::int32_t unit);
    bool getDataPtrForDataLengthFromSelectorAt(
        std::int32_t request, void* data, std::int32_t length, std::int32_t selector, std::int32_t unit);
    // Every request goes to the device object, opened for it and closed after.
    bool sendRequestForInterface(platform::UsbDeviceRequest request);
    bool sendDeviceRequest(platform::UsbDeviceRequest request);

    // Bytes on the wire of a value type code; 0 for codes above 8.
    static int sizeOfType(std::int32_t type);
    // A value read, decoded by its type code (booleans, sign and zero extension).
    static std::int64_t decodeValue(const std::uint8_t* bytes, std::int32_t type);

private:
    void openDevice(const platform::UsbDeviceInfo& device);
    std::optional<std::uint16_t> wIndexForUnit(std::int32_t unit) const;
    bool request(std::uint8_t bmRequestType, std::uint8_t bRequest, std::int32_t selector, std::int32_t unit,
        std::uint8_t* data, std::int32_t length);
    uvc_control* records(int row);

    platform::UsbTransport& m_transport;
    std::optional<platform::UsbDeviceInfo> m_device;

    std::shared_ptr<platform::UsbRequestTarget> m_interface;
    std::uint8_t m_index = 0;
    std::shared_ptr<platform::UsbRequestTarget> m_deviceInterface;
    std::uint8_t m_ProcessingUnit = 2;
    std::uint8_t m_InputTerminal = 1;
    uvc_control m_AutoExposure;
    uvc_control m_AExposure;
    uvc_control m_AutoFocus;
    uvc_control m_PanTilt;
    uvc_control m_Zoom;
    uvc_control m_AbsoluteRoll;
    uvc_control m_Privacy;
    uvc_control m_Brightness;
    uvc_control m_Contrast;
    uvc_control m_Gain;
    uvc_control m_Saturation;
    uvc_control m_Sharpness;
    uvc_control m_WhiteBalanceTemp;
    uvc_control m_WhiteBalanceTempAuto;
};
