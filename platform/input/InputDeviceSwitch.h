#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Takes the system pointer away from units whose reports we read ourselves: the input devices the window system
// made of a unit are disabled while the pens are ours, and enabled again after.
class InputDeviceSwitch {
public:
    virtual ~InputDeviceSwitch() = default;
    // Disables the window system's input devices of the HID interface (its hidraw node's sysfs path). True only
    // when at least one was found and each one reads back disabled; what could not be disabled is logged.
    virtual bool disableDevicesOfUnit(const std::string& hidSysfsPath) = 0;
    // Enables every device this switch disabled.
    virtual void enableDisabledDevices() = 0;
};

// One input device of the X server as the switch sees it.
struct XInputDeviceInfo {
    int id = 0;
    std::string name;
    // The "Device Node" property (/dev/input/eventN); empty when the device has none.
    std::string deviceNode;
};

// The USB interface folder above a sysfs path: the nearest folder with a "bInterfaceNumber" file; none when the
// path lies under no USB interface.
std::optional<std::filesystem::path> usbInterfaceOfSysfsPath(const std::filesystem::path& path);

// The devices whose node lies under the USB interface of the unit: the node's sysfs entry
// (<sysfs>/class/input/eventN) resolves into that interface's folder.
std::vector<XInputDeviceInfo> devicesOfUnit(const std::vector<XInputDeviceInfo>& devices,
    const std::filesystem::path& hidSysfsPath, const std::filesystem::path& sysfsRoot = "/sys");

// The switch over XInput2's "Device Enabled" property on the X server of $DISPLAY (or of the display given), on a
// connection of its own under one lock, from any thread. The ids it disabled are written to a file of the user's
// runtime folder ($XDG_RUNTIME_DIR) with the display and the device's name, so that the next switch made after a
// crash enables them again; the file goes once they are enabled. Without an X server or XInput2 nothing is found.
class XInputDeviceSwitch final : public InputDeviceSwitch {
public:
    explicit XInputDeviceSwitch(std::string displayName = {}, std::filesystem::path sysfsRoot = "/sys",
        std::optional<std::filesystem::path> stateFile = defaultStateFile());
    ~XInputDeviceSwitch() override;
    XInputDeviceSwitch(const XInputDeviceSwitch&) = delete;
    XInputDeviceSwitch& operator=(const XInputDeviceSwitch&) = delete;

    bool disableDevicesOfUnit(const std::string& hidSysfsPath) override;
    void enableDisabledDevices() override;

    // The slave and floating devices of the server.
    std::vector<XInputDeviceInfo> devices();
    // Sets "Device Enabled" and reads it back: true only when the device now has the state asked for (a refusal of
    // the server, a device without the property or a state that did not change answer false).
    bool setDeviceEnabled(int id, bool enabled);
    // "Device Enabled" of the device; none when it cannot be read.
    std::optional<bool> isDeviceEnabled(int id);
    // <$XDG_RUNTIME_DIR>/quillan-disabled-input-devices; none without that folder.
    static std::optional<std::filesystem::path> defaultStateFile();

private:
    struct Connection;
    Connection* connection();
    bool setEnabledLocked(int id, bool enabled);
    std::optional<bool> isEnabledLocked(int id);
    std::vector<XInputDeviceInfo> devicesLocked();
    void writeStateLocked();
    void recoverFromStateLocked();

    std::string m_displayName;
    std::filesystem::path m_sysfsRoot;
    std::optional<std::filesystem::path> m_stateFile;
    std::mutex m_mutex;
    std::unique_ptr<Connection> m_connection;
    bool m_opened = false;
    std::map<int, std::string> m_disabled; // id to name
};

} // namespace platform
