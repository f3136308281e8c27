#include "platform/ui/ScreenSizedWindows.h"

#include <algorithm>
#include <array>

namespace platform {

QRect screenSizedWindowGeometry(const QRect& geometry, const std::vector<QRect>& screens, bool widens)
{
    if (!widens || std::find(screens.begin(), screens.end(), geometry) == screens.end())
        return geometry;
    const auto onNoScreen = [&](const QRect& extra) {
        return std::none_of(
            screens.begin(), screens.end(), [&](const QRect& screen) { return screen.intersects(extra); });
    };
    const std::array<QRect, 2> grown {geometry.adjusted(0, 0, 1, 0), geometry.adjusted(0, 0, 0, 1)};
    const std::array<QRect, 2> extras {QRect(geometry.right() + 1, geometry.top(), 1, geometry.height()),
        QRect(geometry.left(), geometry.bottom() + 1, geometry.width(), 1)};
    for (std::size_t index = 0; index < grown.size(); ++index)
        if (onNoScreen(extras[index]))
            return grown[index];
    return geometry;
}

bool windowManagerTakesScreenSizedWindowsForFullScreen(const std::optional<std::string>& windowManagerName)
{
    // Openbox and xfwm4 raise such a window into their full-screen layer, above the windows floating
    // over it (the tool bar, a camera's full-screen window), and keep it there while it has the focus.
    return windowManagerName && (*windowManagerName == "Openbox" || *windowManagerName == "Xfwm4");
}

} // namespace platform
