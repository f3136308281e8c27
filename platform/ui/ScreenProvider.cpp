/*
 * Keeps the process-wide choice of screen provider, answers questions about the main screen from
 * the first entry of the list, and reads the maker data of EDID blocks. The scripted provider
 * holds its own list and announces each replacement.
 */
#include "platform/ui/ScreenProvider.h"

#include "platform/foundation/NotificationCenter.h"

#include <algorithm>
#include <array>

namespace platform {

namespace {

ScreenProvider*& installedProvider()
{
    static ScreenProvider* provider = nullptr;
    return provider;
}

} // namespace

std::optional<EdidIdentity> parseEdidIdentity(const Bytes& edid)
{
    static constexpr std::array<std::uint8_t, 8> kHeader {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    if (edid.size() < 128 || !std::equal(kHeader.begin(), kHeader.end(), edid.begin()))
        return std::nullopt;
    EdidIdentity identity;
    // The byte orders differ: bytes 8 and 9 holding 0x12, 0x34 give 0x1234, while the same bytes
    // at 10 and 11 give 0x3412.
    identity.manufacturer = static_cast<std::uint16_t>(edid[8] << 8 | edid[9]);
    identity.product = static_cast<std::uint16_t>(edid[10] | edid[11] << 8);
    // Each byte is widened before the shift, since a top byte of 0x80 or more would not fit a
    // signed int.
    identity.serial = static_cast<std::uint32_t>(edid[12]) | static_cast<std::uint32_t>(edid[13]) << 8 |
        static_cast<std::uint32_t>(edid[14]) << 16 | static_cast<std::uint32_t>(edid[15]) << 24;
    return identity;
}

std::uint32_t ScreenProvider::mainDisplayID() const
{
    const std::vector<ScreenInfo> all = screens();
    return all.empty() ? 0 : all.front().displayID;
}

ScreenProvider& ScreenProvider::shared()
{
    if (ScreenProvider* installed = installedProvider())
        return *installed;
    static ScriptedScreenProvider empty;
    return empty;
}

// The pointer is kept without ownership, so it must be replaced before the provider goes; null
// brings back the empty layout.
void ScreenProvider::setShared(ScreenProvider* provider)
{
    installedProvider() = provider;
}

DisplaySpace ScriptedScreenProvider::displaySpace() const
{
    if (m_screens.empty())
        return DisplaySpace();
    return DisplaySpace(Rect(Point(), m_screens.front().frame.size));
}

void ScriptedScreenProvider::setScreens(std::vector<ScreenInfo> screens)
{
    // Stored before the notification, so that listeners asking for the screens get the new list.
    m_screens = std::move(screens);
    NotificationCenter::defaultCenter().postNotificationName(kApplicationDidChangeScreenParametersNotification, this);
}

ScreenInfo ScriptedScreenProvider::screen(const Rect& frame, std::uint32_t displayID, std::string name)
{
    ScreenInfo info;
    info.name = name.empty() ? "screen-" + std::to_string(displayID) : std::move(name);
    info.displayID = displayID;
    info.frame = frame;
    info.visibleFrame = frame;
    return info;
}

} // namespace platform
