#pragma once

#include "platform/foundation/Bytes.h"
#include "platform/foundation/ScopedInstallation.h"
#include "platform/ui/Coordinates.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Posted on the default notification centre (object: the provider) after the screens changed:
// added, removed, moved, resized, or another main screen.
inline constexpr const char* kApplicationDidChangeScreenParametersNotification =
    "ApplicationDidChangeScreenParametersNotification";

// The maker data of a display's EDID block.
struct EdidIdentity {
    // The manufacturer's three-letter PNP id as the EDID stores it (bytes 8 and 9, big endian),
    // the number display lists report as the display's vendor number.
    std::uint16_t manufacturer = 0;
    std::uint16_t product = 0;
    std::uint32_t serial = 0;

    friend bool operator==(const EdidIdentity&, const EdidIdentity&) = default;
};

// The identity of an EDID block; none when the block is shorter than its 128-byte base block or
// lacks the EDID header.
std::optional<EdidIdentity> parseEdidIdentity(const Bytes& edid);

// One screen as the application sees it.
struct ScreenInfo {
    // The output's name ("HDMI-1"); stable while the display stays connected.
    std::string name;
    // Identifies the display while it stays connected (0: unknown).
    std::uint32_t displayID = 0;
    // In screen coordinates (origin at the bottom left of the main screen, y up).
    Rect frame;
    // The frame without the desktop's panels and docks.
    Rect visibleFrame;
    double backingScaleFactor = 1.0;
    // The display's maker data, when the system exposes its EDID.
    std::optional<EdidIdentity> edid;

    friend bool operator==(const ScreenInfo&, const ScreenInfo&) = default;
};

// The screens of the desktop: Qt's screens (with RandR's EDID) in the application, a scripted
// layout in tests. Main thread only. Changes are announced with
// kApplicationDidChangeScreenParametersNotification.
class ScreenProvider {
public:
    virtual ~ScreenProvider() = default;

    // The main screen first (the one at the origin of screen coordinates), then the others.
    virtual std::vector<ScreenInfo> screens() const = 0;
    // Where the main screen lies on the X root window, for conversions at the Qt boundary.
    virtual DisplaySpace displaySpace() const = 0;
    // The main screen's display identifier; 0 without screens.
    std::uint32_t mainDisplayID() const;
    // Whether every screen has a desktop of its own. X11 desktops span all screens: never.
    bool screensHaveSeparateSpaces() const { return false; }

    // The provider in use: the one installed, else an empty scripted layout.
    static ScreenProvider& shared();
    static void setShared(ScreenProvider* provider);
};

// A layout set by the caller. Setting the screens posts the change notification at once, as the
// system does after any change of its screen parameters (also one that leaves the frames alone).
class ScriptedScreenProvider : public ScreenProvider {
public:
    ScriptedScreenProvider() = default;
    explicit ScriptedScreenProvider(std::vector<ScreenInfo> screens) : m_screens(std::move(screens)) {}

    std::vector<ScreenInfo> screens() const override { return m_screens; }
    // The main screen at the top left of the root window.
    DisplaySpace displaySpace() const override;
    void setScreens(std::vector<ScreenInfo> screens);

    // A screen of the given frame with its visible frame equal to it; display identifiers count from 1.
    static ScreenInfo screen(const Rect& frame, std::uint32_t displayID, std::string name = {});

private:
    std::vector<ScreenInfo> m_screens;
};

// Installs a provider as ScreenProvider::shared() for the lifetime of the object.
using ScopedScreenProvider = ScopedInstallation<ScreenProvider, &ScreenProvider::setShared>;

} // namespace platform
