/*
 * Finds the X input devices that sit on the same USB interface as a given HID device and switches
 * them off and on through the XInput2 property "Device Enabled". Both sides are resolved to real
 * sysfs folders, and a device matches when its folder lies below the interface's. What this object
 * disabled is kept in a map and mirrored in a state file, from which a later run can enable
 * devices left disabled. Methods ending in Locked expect m_mutex to be held. Property requests go
 * through trapped(), which takes a second, process-wide lock.
 */
#include "platform/input/InputDeviceSwitch.h"

#include <QtGlobal>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform {

namespace fs = std::filesystem;

// Resolves links first and then climbs to the nearest folder with a bInterfaceNumber file, which
// sysfs gives to USB interfaces. Yields none when the path does not resolve or no folder above it
// is an interface.
std::optional<fs::path> usbInterfaceOfSysfsPath(const fs::path& path)
{
    std::error_code error;
    fs::path folder = fs::canonical(path, error);
    if (error)
        return std::nullopt;
    // The root is its own parent, so without this test the climb would not end there.
    for (; !folder.empty() && folder != folder.root_path(); folder = folder.parent_path()) {
        if (fs::is_regular_file(folder / "bInterfaceNumber", error))
            return folder;
    }
    return std::nullopt;
}

std::vector<XInputDeviceInfo> devicesOfUnit(
    const std::vector<XInputDeviceInfo>& devices, const fs::path& hidSysfsPath, const fs::path& sysfsRoot)
{
    std::vector<XInputDeviceInfo> found;
    const std::optional<fs::path> interface = usbInterfaceOfSysfsPath(hidSysfsPath);
    if (!interface)
        return found;
    // The closing slash keeps one interface from matching another whose name merely starts the
    // same, such as 3-2:1.1 and 3-2:1.10.
    const std::string prefix = interface->string() + "/";
    for (const XInputDeviceInfo& device : devices) {
        const fs::path node(device.deviceNode);
        // Drops devices without a node, whose parent path is empty, and the bare folder
        // "/dev/input/", whose file name is empty.
        if (node.parent_path() != "/dev/input" || node.filename().empty())
            continue;
        std::error_code error;
        // The entries of class/input are links; only their resolved targets show the interface
        // they hang from.
        const fs::path entry = fs::canonical(sysfsRoot / "class/input" / node.filename(), error);
        if (!error && entry.string().starts_with(prefix))
            found.push_back(device);
    }
    return found;
}

namespace {

// X errors of our requests are caught while a request of ours runs (Xlib's handler is process-wide).
std::mutex trapMutex;
// Shared with the error handler through globals because Xlib passes it no data of ours;
// `trapMutex` is held while they are in use.
Display* trappedDisplay = nullptr;
int trappedError = Success;
XErrorHandler previousHandler = nullptr;

// Takes only errors of the display being trapped and passes others to the handler that was there
// before. Xlib's default handler would end the process, for instance over a device that was just
// unplugged.
int trapError(Display* display, XErrorEvent* event)
{
    if (display == trappedDisplay) {
        trappedError = event->error_code;
        return 0;
    }
    return previousHandler ? previousHandler(display, event) : 0;
}

// Runs the requests and waits for the server's answer; the first X error they caused, else Success.
template <typename Requests>
int trapped(Display* display, Requests requests)
{
    std::lock_guard lock(trapMutex);
    trappedDisplay = display;
    trappedError = Success;
    previousHandler = XSetErrorHandler(trapError);
    requests();
    // Errors arrive asynchronously. Without waiting here, they could reach the restored handler
    // instead of ours.
    XSync(display, False);
    XSetErrorHandler(previousHandler);
    trappedDisplay = nullptr;
    return trappedError;
}

} // namespace

// Owns the display and closes it when destroyed. The atoms belong to this display's server and are
// looked up once.
struct XInputDeviceSwitch::Connection {
    Display* display = nullptr;
    Atom enabled = None;
    Atom deviceNode = None;
    ~Connection()
    {
        if (display)
            XCloseDisplay(display);
    }
};

// Recovers first, before this object disables anything. Without a state file no connection is
// opened yet.
XInputDeviceSwitch::XInputDeviceSwitch(std::string displayName, fs::path sysfsRoot, std::optional<fs::path> stateFile)
    : m_displayName(std::move(displayName)), m_sysfsRoot(std::move(sysfsRoot)), m_stateFile(std::move(stateFile))
{
    std::lock_guard lock(m_mutex);
    std::error_code error;
    if (m_stateFile && fs::exists(*m_stateFile, error))
        recoverFromStateLocked();
}

// Devices disabled by this object do not outlive it in that state, as far as the server accepts
// the request.
XInputDeviceSwitch::~XInputDeviceSwitch()
{
    enableDisabledDevices();
}

std::optional<fs::path> XInputDeviceSwitch::defaultStateFile()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return std::nullopt;
    return fs::path(runtime) / "quillan-disabled-input-devices";
}

XInputDeviceSwitch::Connection* XInputDeviceSwitch::connection()
{
    if (m_opened)
        return m_connection.get();
    // Set before the attempt, so a failure is final for this object: later calls return null
    // without trying again.
    m_opened = true;
    // For a null name Xlib takes the display from the DISPLAY environment variable.
    Display* display = XOpenDisplay(m_displayName.empty() ? nullptr : m_displayName.c_str());
    if (!display)
        return nullptr;
    // `major` and `minor` go in as the version asked for, 2.0, and come back as the server's.
    int opcode = 0, event = 0, error = 0, major = 2, minor = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error) ||
        XIQueryVersion(display, &major, &minor) != Success) {
        qWarning("The X server has no XInput2: the pen units' pointers stay enabled");
        XCloseDisplay(display);
        return nullptr;
    }
    m_connection = std::make_unique<Connection>();
    m_connection->display = display;
    m_connection->enabled = XInternAtom(display, "Device Enabled", False);
    m_connection->deviceNode = XInternAtom(display, "Device Node", False);
    return m_connection.get();
}

std::vector<XInputDeviceInfo> XInputDeviceSwitch::devices()
{
    std::lock_guard lock(m_mutex);
    return devicesLocked();
}

// Lists slave devices, attached or floating, and leaves out the master pointers and keyboards. The
// list is empty without a connection.
std::vector<XInputDeviceInfo> XInputDeviceSwitch::devicesLocked()
{
    std::vector<XInputDeviceInfo> result;
    Connection* open = connection();
    if (!open)
        return result;
    int count = 0;
    XIDeviceInfo* info = XIQueryDevice(open->display, XIAllDevices, &count);
    for (int i = 0; info && i < count; ++i) {
        const int use = info[i].use;
        if (use != XISlavePointer && use != XISlaveKeyboard && use != XIFloatingSlave)
            continue;
        XInputDeviceInfo device {info[i].deviceid, info[i].name ? info[i].name : "", {}};
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // A device can vanish after the query. The error is then trapped, and the device stays in
        // the list with an empty node. The length counts 32-bit units, so up to 4096 bytes are
        // read.
        const int status = trapped(open->display, [&] {
            XIGetProperty(open->display, device.id, open->deviceNode, 0, 1024, False, XA_STRING, &type, &format, &items,
                &after, &data);
        });
        if (status == Success && data && type == XA_STRING && format == 8)
            device.deviceNode.assign(reinterpret_cast<const char*>(data), items);
        if (data)
            XFree(data);
        result.push_back(std::move(device));
    }
    if (info)
        XIFreeDeviceInfo(info);
    return result;
}

std::optional<bool> XInputDeviceSwitch::isDeviceEnabled(int id)
{
    std::lock_guard lock(m_mutex);
    return isEnabledLocked(id);
}

// None means unknown: no connection, a failed request, or a property that is not a single 8-bit
// integer.
std::optional<bool> XInputDeviceSwitch::isEnabledLocked(int id)
{
    Connection* open = connection();
    if (!open)
        return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = trapped(open->display, [&] {
        XIGetProperty(open->display, id, open->enabled, 0, 1, False, XA_INTEGER, &type, &format, &items, &after, &data);
    });
    std::optional<bool> result;
    if (status == Success && data && type == XA_INTEGER && format == 8 && items == 1)
        result = data[0] != 0;
    if (data)
        XFree(data);
    return result;
}

bool XInputDeviceSwitch::setDeviceEnabled(int id, bool enabled)
{
    std::lock_guard lock(m_mutex);
    return setEnabledLocked(id, enabled);
}

bool XInputDeviceSwitch::setEnabledLocked(int id, bool enabled)
{
    Connection* open = connection();
    if (!open)
        return false;
    unsigned char value = enabled ? 1 : 0;
    const int status = trapped(open->display,
        [&] { XIChangeProperty(open->display, id, open->enabled, XA_INTEGER, 8, PropModeReplace, &value, 1); });
    if (status != Success) {
        qWarning("X input device %d refused \"Device Enabled\" %d (X error %d)", id, int(value), status);
        return false;
    }
    // The server may take the request and keep the device as it was: only the state read back counts.
    const std::optional<bool> now = isEnabledLocked(id);
    // An empty optional differs from both true and false, so an unreadable state counts as a
    // failure too.
    if (now != enabled) {
        qWarning("X input device %d kept \"Device Enabled\" %s", id, now ? (*now ? "1" : "0") : "unreadable");
        return false;
    }
    return true;
}

// Returns true only when every device found is disabled, now or by an earlier call. After a
// failure it goes on with the rest, and those already disabled stay so.
bool XInputDeviceSwitch::disableDevicesOfUnit(const std::string& hidSysfsPath)
{
    std::lock_guard lock(m_mutex);
    const std::vector<XInputDeviceInfo> found = devicesOfUnit(devicesLocked(), hidSysfsPath, m_sysfsRoot);
    if (found.empty()) {
        qWarning("No X input device found for the pen unit %s: it still moves the pointer", hidSysfsPath.c_str());
        return false;
    }
    bool all = true;
    for (const XInputDeviceInfo& device : found) {
        if (m_disabled.contains(device.id))
            continue;
        if (!setEnabledLocked(device.id, false)) {
            qWarning("The X input device \"%s\" of the pen unit %s could not be disabled: it still moves the pointer",
                device.name.c_str(), hidSysfsPath.c_str());
            all = false;
            continue;
        }
        m_disabled[device.id] = device.name;
        // Written after each device rather than once at the end, so that the file already covers
        // the devices done if the process ends midway.
        writeStateLocked();
    }
    return all;
}

void XInputDeviceSwitch::enableDisabledDevices()
{
    std::lock_guard lock(m_mutex);
    // Also leaves the state file alone, which writeStateLocked would remove for an empty map.
    if (m_disabled.empty())
        return;
    for (const auto& [id, name] : m_disabled) {
        if (!setEnabledLocked(id, true))
            qWarning("The X input device \"%s\" (%d) could not be enabled again", name.c_str(), id);
    }
    m_disabled.clear();
    writeStateLocked();
}

// Makes the file match `m_disabled`, one line per device with display, id and name parted by tabs;
// an empty map removes it.
void XInputDeviceSwitch::writeStateLocked()
{
    if (!m_stateFile)
        return;
    std::error_code error;
    if (m_disabled.empty()) {
        fs::remove(*m_stateFile, error);
        return;
    }
    // The connection's own name is preferred because recovery compares with that one, while
    // `m_displayName` may be empty.
    const std::string display = m_connection ? DisplayString(m_connection->display) : m_displayName;
    // Written beside the real file and renamed over it, so that a reader finds either the old list
    // or the new one, not half of one.
    const fs::path partial = m_stateFile->string() + ".new";
    {
        // The inner scope closes the stream, and so flushes it, before the rename.
        std::ofstream out(partial, std::ios::trunc);
        for (const auto& [id, name] : m_disabled)
            out << display << '\t' << id << '\t' << name << '\n';
        if (!out)
            return;
    }
    fs::rename(partial, *m_stateFile, error);
    if (error)
        qWarning("The disabled X input devices could not be noted in %s", m_stateFile->c_str());
}

// Enables the devices that the file lists for this display and then drops their lines; lines of
// other displays are written back.
void XInputDeviceSwitch::recoverFromStateLocked()
{
    Connection* open = connection();
    // Without a connection the file stays as it is, for a later run.
    if (!open)
        return;
    const std::string display = DisplayString(open->display);
    std::map<int, std::string> current;
    for (const XInputDeviceInfo& device : devicesLocked())
        current[device.id] = device.name;
    std::ifstream in(*m_stateFile);
    std::string line;
    std::vector<std::string> keep; // lines of other displays
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string lineDisplay, idText, name;
        if (!std::getline(fields, lineDisplay, '\t') || !std::getline(fields, idText, '\t'))
            continue;
        // The name comes last and runs to the end of the line, so it may itself contain tabs.
        std::getline(fields, name);
        if (lineDisplay != display) {
            keep.push_back(line);
            continue;
        }
        int id = 0;
        try {
            // Throws when the text has no number or one out of range; such a line is dropped.
            id = std::stoi(idText);
        } catch (...) {
            continue;
        }
        // Only the same device: after a restart of the server the number may name another one.
        const auto device = current.find(id);
        if (device != current.end() && device->second == name && setEnabledLocked(id, true))
            qInfo("The X input device \"%s\" left disabled by an earlier run is enabled again", name.c_str());
    }
    // Closed first, because the same file is removed or rewritten below.
    in.close();
    std::error_code error;
    if (keep.empty()) {
        fs::remove(*m_stateFile, error);
        return;
    }
    std::ofstream out(*m_stateFile, std::ios::trunc);
    for (const std::string& kept : keep)
        out << kept << '\n';
}

} // namespace platform
