#pragma once

// The document cameras whose head buttons the button monitor reads: the event a button makes, one
// record per supported model (its ids, the status request, the decoding of the answer) and the list
// of supported models.

#include "platform/foundation/Bytes.h"
#include "platform/foundation/NotificationCenter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern const char* const VykButtonStatusDidChangeNotification;

// Button status: 0 none, 1 zoom in, 2 zoom out, 3 record; -1 no camera or a failed request.
enum VykButtonStatus : std::int32_t {
    kVykButtonNoCamera = -1,
    kVykButtonNone = 0,
    kVykButtonZoomIn = 1,
    kVykButtonZoomOut = 2,
    kVykButtonRecord = 3,
};

// One button event of one camera.
class VykNotification {
public:
    VykNotification(std::int32_t buttonStatus, std::uint32_t locationID, std::int32_t venderID, std::int32_t productID)
        : _buttonStatus(buttonStatus), _locationID(locationID), _venderID(venderID), _productID(productID)
    {
    }
    std::int32_t buttonStatus() const { return _buttonStatus; }
    std::uint32_t locationID() const { return _locationID; }
    std::int32_t venderID() const { return _venderID; }
    std::int32_t productID() const { return _productID; }
    // Posts "VykButtonStatusDidChangeNotification" with the four values, object none.
    void postNotification(platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter()) const;

private:
    std::int32_t _buttonStatus;
    std::uint32_t _locationID;
    std::int32_t _venderID;
    std::int32_t _productID;
};

// A supported camera model; each attached camera gets a fresh record of its model, which keeps
// that camera's last decoded state. The base has no ids, asks with a vendor request and decodes
// nothing.
class VykDeviceInfo {
public:
    virtual ~VykDeviceInfo() = default;
    // A fresh record of the same model.
    virtual std::unique_ptr<VykDeviceInfo> deviceInfo() const { return std::make_unique<VykDeviceInfo>(); }

    std::int32_t venderId() const { return _venderId; }
    std::int32_t productId() const { return _productId; }
    std::uint32_t locationId() const { return _locationId; }
    void setLocationId(std::uint32_t locationId) { _locationId = locationId; }
    const std::string& serialNumber() const { return _serialNumber; }
    const std::vector<std::uint16_t>& addressArray() const { return _addressArray; }

    // The answers of one poll, one block per address.
    virtual void setCurrentStatus(const std::vector<platform::Bytes>& status);
    std::int32_t buttonStatusForCurrentStatus() const { return _btnStatus; }
    // The event the last answer calls for; none when it calls for none.
    std::shared_ptr<const VykNotification> notificationForCurrentStatus() const { return _notification; }

    // Ascending product id; records of equal product id keep their order under a stable sort.
    static bool compare(const VykDeviceInfo& a, const VykDeviceInfo& b) { return a.productId() < b.productId(); }

    // The parts of the status request.
    virtual std::uint8_t deviceRequest() const { return 0x00; }
    virtual std::uint8_t deviceRequestType() const { return 2; }
    virtual std::uint16_t deviceRequestValue() const { return 0x0000; }
    virtual std::uint16_t deviceRequestIndex(std::uint16_t address) const { return address; }
    virtual std::uint16_t deviceRequestLength() const { return 1; }

protected:
    // Starts decoding an answer: the status becomes 0 and the previous event is dropped.
    void resetCurrentStatus();
    // Sets the status, with an event carrying it when `post`.
    void setStatus(std::int32_t status, bool post);

    std::int32_t _venderId = 0;
    std::int32_t _productId = 0;
    std::uint32_t _locationId = 0;
    std::string _serialNumber;
    std::vector<std::uint16_t> _addressArray;
    std::int32_t _btnStatus = 0;
    std::shared_ptr<const VykNotification> _notification;
};

// Zoom buttons in one status byte, read with a vendor request.
class VykDeviceInfoQRT1 : public VykDeviceInfo {
public:
    VykDeviceInfoQRT1();
    std::unique_ptr<VykDeviceInfo> deviceInfo() const override { return std::make_unique<VykDeviceInfoQRT1>(); }
    void setCurrentStatus(const std::vector<platform::Bytes>& status) override;
};

// Zoom buttons in a 16-bit control of the extension unit, read with a class request.
class VykDeviceInfoQRT2 : public VykDeviceInfo {
public:
    VykDeviceInfoQRT2();
    std::unique_ptr<VykDeviceInfo> deviceInfo() const override { return std::make_unique<VykDeviceInfoQRT2>(); }
    void setCurrentStatus(const std::vector<platform::Bytes>& status) override;
    std::uint8_t deviceRequest() const override { return 0x81; }
    std::uint8_t deviceRequestType() const override { return 1; }
    std::uint16_t deviceRequestValue() const override { return 0x0A00; }
    std::uint16_t deviceRequestIndex(std::uint16_t address) const override
    {
        return static_cast<std::uint16_t>(address << 8);
    }
    std::uint16_t deviceRequestLength() const override { return 2; }
};

// The record button in one status byte: one event per change of its state.
class VykDeviceInfoQRT3 : public VykDeviceInfo {
public:
    VykDeviceInfoQRT3();
    std::unique_ptr<VykDeviceInfo> deviceInfo() const override { return std::make_unique<VykDeviceInfoQRT3>(); }
    void setCurrentStatus(const std::vector<platform::Bytes>& status) override;
    bool isRecording() const { return _isRecording; }

private:
    bool _isRecording = false;
};

// The supported models, sorted by product id; lives for the whole run.
class VykDeviceInfoManager {
public:
    static VykDeviceInfoManager& sharedInstance();
    const std::vector<std::unique_ptr<VykDeviceInfo>>& supportedDeviceArray() const { return _supportedDeviceArray; }
    // The first model of that product id and, when given, exactly that serial number; none when none.
    const VykDeviceInfo* deviceInfoWithProductId(
        std::int32_t productId, const std::optional<std::string>& serialNumber) const;

    VykDeviceInfoManager();

private:
    std::vector<std::unique_ptr<VykDeviceInfo>> _supportedDeviceArray;
};
