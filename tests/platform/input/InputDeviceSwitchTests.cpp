/*
 * Checks that the XInput devices of one USB unit are found from its hidraw path, and what the
 * switch answers when no X server can be reached. The fixture builds a small sysfs tree in the
 * temporary directory and the tests pass its root where the real /sys would stand, so no hardware
 * is needed. Links in class/input lead from an event node's name to its place in the device tree.
 */
#include "platform/input/InputDeviceSwitch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A sysfs tree with one USB unit of two interfaces: interface 0 holds the hidraw node and event5, interface 1
// event6; event7 belongs to another unit.
class FakeSysfs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps parallel runs apart. A leftover tree is removed first, because
        // creating a symlink that already exists throws.
        root = fs::temp_directory_path() / ("quillan-sysfs-" + std::to_string(::getpid()));
        fs::remove_all(root);
        const fs::path unit = root / "devices/pci0000:00/usb1/1-1";
        interface0 = unit / "1-1:1.0";
        const fs::path interface1 = unit / "1-1:1.1";
        const fs::path other = root / "devices/pci0000:00/usb1/1-2/1-2:1.0";
        for (const fs::path& interface : {interface0, interface1, other}) {
            fs::create_directories(interface);
            std::ofstream(interface / "bInterfaceNumber") << "00\n";
        }
        hidraw = interface0 / "0003:FFF0:0001.0001/hidraw/hidraw0";
        fs::create_directories(hidraw);
        fs::create_directories(root / "class/input");
        event(interface0 / "0003:FFF0:0001.0001/input/input5/event5");
        event(interface1 / "0003:FFF0:0001.0002/input/input6/event6");
        event(other / "0003:1234:0001.0003/input/input7/event7");
    }
    void TearDown() override { fs::remove_all(root); }

    void event(const fs::path& folder)
    {
        fs::create_directories(folder);
        // The link's text is relative to class/input, so that directory has to exist before the
        // first call.
        fs::create_directory_symlink(
            fs::relative(folder, root / "class/input"), root / "class/input" / folder.filename());
    }

    fs::path root, interface0, hidraw;
};

} // namespace

TEST_F(FakeSysfs, AUnitsInputDevicesAreThoseUnderItsUsbInterface)
{
    EXPECT_EQ(platform::usbInterfaceOfSysfsPath(hidraw), fs::canonical(interface0));
    EXPECT_FALSE(platform::usbInterfaceOfSysfsPath(root / "class"));
    EXPECT_FALSE(platform::usbInterfaceOfSysfsPath("simulated unit"));

    const std::vector<platform::XInputDeviceInfo> devices {
        {10, "pen", "/dev/input/event5"},
        {11, "pen keys", "/dev/input/event6"},
        {12, "other unit", "/dev/input/event7"},
        {13, "XTEST pointer", ""},
        {14, "odd node", "/tmp/event5"},
    };
    const auto found = platform::devicesOfUnit(devices, hidraw, root);
    // Of the five, event6 sits under the unit's other interface, event7 under another unit, one
    // device has no node, and /tmp/event5 has the right file name in the wrong directory.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, 10);
    // A path above all interfaces selects nothing, rather than everything below it.
    EXPECT_TRUE(platform::devicesOfUnit(devices, root / "devices", root).empty());
}

TEST(InputDeviceSwitch, WithoutAnXServerNothingIsDisabledAndItSaysSo)
{
    const fs::path state = fs::temp_directory_path() / ("quillan-switch-state-" + std::to_string(::getpid()));
    platform::XInputDeviceSwitch devices(":987", "/sys", state);
    EXPECT_FALSE(devices.disableDevicesOfUnit("/sys/class/hidraw/hidraw0"));
    EXPECT_FALSE(devices.setDeviceEnabled(2, false));
    EXPECT_FALSE(devices.isDeviceEnabled(2));
    EXPECT_TRUE(devices.devices().empty());
    EXPECT_FALSE(fs::exists(state));
}
