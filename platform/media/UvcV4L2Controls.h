#pragma once

#include "platform/media/UsbTransport.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// A V4L2 control as VIDIOC_QUERYCTRL describes it.
struct V4L2ControlInfo {
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
    std::int64_t step = 0;
    std::int64_t defaultValue = 0;
    std::uint32_t flags = 0;
};

// The controls of a video node.
class V4L2ControlAccess {
public:
    virtual ~V4L2ControlAccess() = default;
    virtual std::optional<V4L2ControlInfo> queryControl(std::uint32_t id) = 0;
    virtual std::optional<std::int64_t> getControl(std::uint32_t id) = 0;
    virtual bool setControl(std::uint32_t id, std::int64_t value) = 0;
    // Maps the camera terminal's absolute roll to RollControlID (UVCIOC_CTRL_MAP); false when the
    // driver does not take the mapping.
    virtual bool mapRollControl() = 0;
};

// Answers USB Video Class control requests to the camera terminal and the processing unit with the
// video node's V4L2 controls: values through VIDIOC_G_CTRL and VIDIOC_S_CTRL, GET_MIN, GET_MAX,
// GET_RES and GET_DEF from VIDIOC_QUERYCTRL, GET_INFO from the control's flags (inactive as bit 2),
// pan and tilt packed into 8 bytes, roll through a mapping made on first use.
class UvcV4L2Translator {
public:
    // The id our roll mapping gets, in the camera class's range.
    static constexpr std::uint32_t RollControlID = 0x009A0970;

    void setEntityIDs(std::uint8_t cameraTerminalID, std::uint8_t processingUnitID);
    bool handle(UsbDeviceRequest& request, V4L2ControlAccess& controls);

private:
    std::uint8_t m_cameraTerminal = 1;
    std::uint8_t m_processingUnit = 2;
    std::optional<bool> m_rollMapped;
};

// The V4L2 controls of an open node (ioctls on `fd`).
std::unique_ptr<V4L2ControlAccess> makeV4L2ControlAccess(int fd);

// A request target over a video node: opened for the length of one request, each request run on the
// target's own thread and given up after 100 ms (a control the device does not answer in time fails;
// later requests fail at once until it has returned).
std::shared_ptr<UsbRequestTarget> makeV4L2RequestTarget(std::string nodePath);

} // namespace platform
