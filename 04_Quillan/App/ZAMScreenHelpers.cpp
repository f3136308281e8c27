/*
 * Looks up screens, converts and tests screen points, places windows, reads the system's name and
 * posts synthesized keys. The functions keep no state: each call asks the screen provider, the
 * files or the key injector afresh, so results follow the present screens. firstScreen is the
 * common base, since the coordinate flip measures from its height and screenAtPoint falls back to
 * it. Keys pass through functionKeyTranslation before they are posted, and the os-release text is
 * parsed apart from the reading, so that step works on any string.
 */
#include "04_Quillan/App/ZAMScreenHelpers.h"

#include "platform/input/InputInjector.h"

#include <QApplication>
#include <QWidget>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>

// --- Screens -------------------------------------------------------------------------------------------

std::optional<platform::ScreenInfo> firstScreen()
{
    const std::vector<platform::ScreenInfo> screens = platform::ScreenProvider::shared().screens();
    if (screens.empty())
        return std::nullopt;
    return screens.front();
}

platform::Point CGScreenPointFromNSScreenPoint(platform::Point point)
{
    const std::optional<platform::ScreenInfo> first = firstScreen();
    // With a first screen 1080 high, y 100 becomes 980 and 980 becomes 100 again. Without screens
    // the height counts as 0 and y just changes sign.
    return platform::Point(point.x, (first ? first->frame.height() : 0.0) - point.y);
}

platform::Point CGScreenPointToNSScreenPoint(platform::Point point)
{
    // The flip is its own inverse, so both directions share one formula.
    return CGScreenPointFromNSScreenPoint(point);
}

std::optional<platform::ScreenInfo> screenAtPoint(platform::Point point)
{
    const std::vector<platform::ScreenInfo> screens = platform::ScreenProvider::shared().screens();
    for (const platform::ScreenInfo& screen : screens) {
        // NSPointOnRect includes both edges, so full frames side by side would both hold their
        // common edge. For a screen from 0 to 1920 the tested range ends at 1919, which leaves x
        // 1920 to the neighbour.
        const platform::Rect narrower(
            screen.frame.origin, platform::Size(screen.frame.width() - 1.0, screen.frame.height()));
        if (NSPointOnRect(point, narrower))
            return screen;
    }
    return firstScreen();
}

bool hasSeparateSpaces()
{
    return platform::ScreenProvider::shared().screensHaveSeparateSpaces();
}

bool NSPointOnRect(platform::Point point, const platform::Rect& rect)
{
    return point.x >= rect.minX() && point.x <= rect.maxX() && point.y >= rect.minY() && point.y <= rect.maxY();
}

// --- Windows -------------------------------------------------------------------------------------------

void centeringInScreen(platform::Window& window, const platform::ScreenInfo& screen)
{
    const platform::Rect& area = screen.frame;
    const platform::Size size = window.frame().size;
    const double x = std::floor(area.minX() + area.width() / 2.0 - size.width / 2.0);
    // y grows upwards, so the window's height is taken off the line its top should touch: screen
    // height 1080 and window height 400 give 864 - 400 = 464.
    const double y = std::floor(area.minY() + area.height() * 4.0 / 5.0 - size.height);
    window.setFrameOrigin(platform::Point(x, y));
}

// --- System version ------------------------------------------------------------------------------------

std::optional<std::string> prettyNameFromOsRelease(std::string_view text)
{
    constexpr std::string_view kKey = "PRETTY_NAME=";
    std::optional<std::string> name;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack a newline; then the whole rest is consumed, which also ends the
        // loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.starts_with(kKey))
            continue;
        line.remove_prefix(kKey.size());
        std::string value;
        // Both quote characters are accepted. An unquoted value runs to the end of its line, and
        // so does one whose closing quote is missing.
        const char quote = !line.empty() && (line.front() == '"' || line.front() == '\'') ? line.front() : '\0';
        if (quote)
            line.remove_prefix(1);
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (quote && c == quote)
                break;
            // Within double quotes a backslash escapes the next character.
            if (quote == '"' && c == '\\' && i + 1 < line.size())
                value += line[++i];
            else
                value += c;
        }
        name = value; // a later assignment wins
    }
    return name;
}

std::optional<std::string> systemVersionString()
{
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream file(path);
        if (!file)
            continue;
        std::ostringstream content;
        content << file.rdbuf();
        // The first file that opens decides, even when it holds no PRETTY_NAME; the second path is
        // tried only if the first cannot be opened.
        return prettyNameFromOsRelease(content.str());
    }
    return std::nullopt;
}

// --- Keys and menus ------------------------------------------------------------------------------------

std::pair<std::uint16_t, std::uint64_t> functionKeyTranslation(std::uint16_t keyCode, std::uint64_t flags)
{
    if (!(flags & platform::EventModifierFlag::Function))
        return {keyCode, flags};
    static constexpr std::array<std::pair<std::uint16_t, std::uint16_t>, 6> kFunctionKeys {{
        {123, 115}, // left arrow -> Home
        {124, 119}, // right arrow -> End
        {125, 121}, // down arrow -> Page Down
        {126, 116}, // up arrow -> Page Up
        {51, 117}, // Delete -> Forward Delete
        {36, 76}, // Return -> keypad Enter
    }};
    const std::uint64_t withoutFunction = flags & ~platform::EventModifierFlag::Function;
    for (const auto& [from, to] : kFunctionKeys)
        if (keyCode == from)
            return {to, withoutFunction};
    // A key outside the table keeps its code but still loses the modifier.
    return {keyCode, withoutFunction};
}

int sendKeyEvent(std::uint16_t keyCode, bool down, std::uint64_t flags)
{
    const auto [code, translatedFlags] = functionKeyTranslation(keyCode, flags);
    platform::InputInjector::shared().postKeyEvent(code, down, translatedFlags);
    return 0;
}

void safeCancelTracking()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}
