/*
 * Stores colours as three components and an alpha, tagged with a colour space, and converts them
 * to and from palette indexes, hex texts, rgb() texts and Qt colours. Construction clamps each
 * value to 0..1, so the conversions need no range checks of their own. Palette look-ups first turn
 * greys into RGB and then compare components truncated to 0..255. The text readers check the
 * format before they take digits, and the writers truncate or round depending on the format. Fixed
 * interface colours and gradients are built on the same factories.
 */
#include "platform/graphics/Color.h"

#include "platform/foundation/NumberFormat.h"
#include "platform/foundation/Numbers.h"

#include <QLinearGradient>
#include <QPointF>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace platform {

namespace {

// Negative values and NaN become 0 and positive infinity becomes 1. This keeps the later casts of
// component times 255 within int range.
double clampUnit(double v)
{
    if (!(v >= 0.0)) // also NaN
        return 0.0;
    return v > 1.0 ? 1.0 : v;
}

// Colour record of the pen and highlighter tables: components 0..255 and the localized-text key.
struct ZAMColorInfo {
    // Held as floats but filled with whole numbers, so matches() can compare them exactly with
    // truncated integers.
    float red, green, blue;
    const char* key;
};

// The position in the table is the colour index that callers pass in and get back, so reordering
// entries changes what an existing index means.
constexpr ZAMColorInfo kZAMColorInfo_Table[6] = {
    {60, 60, 60, "STR_TOOLTIP_COLOR_BLACK"},
    {255, 100, 60, "STR_TOOLTIP_COLOR_RED"},
    {0, 120, 255, "STR_TOOLTIP_COLOR_BLUE"},
    {18, 180, 137, "STR_TOOLTIP_COLOR_GREEN"},
    {255, 255, 0, "STR_TOOLTIP_COLOR_YELLOW"},
    {245, 245, 245, "STR_TOOLTIP_COLOR_WHITE"},
};

// Uses its own order: index 0 is yellow here but black in the pen table, so an index is only
// meaningful together with its table.
constexpr ZAMColorInfo kZAMHighlighterColorInfo_Table[6] = {
    {255, 255, 0, "STR_TOOLTIP_COLOR_YELLOW"},
    {18, 180, 137, "STR_TOOLTIP_COLOR_GREEN"},
    {152, 187, 227, "STR_TOOLTIP_COLOR_AQUA"},
    {255, 153, 200, "STR_TOOLTIP_COLOR_PINK"},
    {255, 100, 60, "STR_TOOLTIP_COLOR_RED"},
    {0, 120, 255, "STR_TOOLTIP_COLOR_BLUE"},
};

constexpr float kZAMSlideshowColor_Table[8][3] = {
    {0, 0, 0},
    {255, 255, 255},
    {255, 0, 0},
    {0, 255, 0},
    {0, 0, 255},
    {0, 255, 255},
    {255, 0, 255},
    {255, 255, 0},
};

// These names run parallel to the two colour tables above and have to be changed together with
// them.
constexpr const char* kPenColorNames[6] = {"Black", "Red", "Blue", "Green", "Yellow", "White"};
constexpr const char* kHighlighterColorNames[6] = {"Yellow", "Green", "Aqua", "Pink", "Red", "Blue"};

// The leading number of a text (leading white space skipped, a "+" allowed), 0 when there is
// none; independent of the process locale.
double leadingNumber(std::string_view text)
{
    return platform::parseLeadingDouble(text).value_or(0.0);
}

// Reads two hex digits without checking the length; the text must hold at least offset + 2
// characters. Callers ensure this with a format test. A pair that does not start with a hex digit
// leaves 0.
int hexPair(std::string_view text, std::size_t offset)
{
    int value = 0;
    std::from_chars(text.data() + offset, text.data() + offset + 2, value, 16);
    return value;
}

std::string hexText(std::initializer_list<int> values)
{
    std::string out = "#";
    char buffer[4];
    for (int v : values) {
        // The buffer holds two digits and the terminator, enough for 0..255. The values 255, 100,
        // 60 give "#FF643C".
        std::snprintf(buffer, sizeof buffer, "%02X", v);
        out += buffer;
    }
    return out;
}

Color fromTable(const float rgb[3], double alpha)
{
    return Color::colorWithCalibratedRed(rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0, alpha);
}

// Components times 255, truncated, as the palette look-ups compare them.
bool matches(const Color& rgb, float red, float green, float blue)
{
    // Truncation makes the match strict: a component of 0.999 becomes 254 and does not match a
    // table value of 255. Alpha takes no part in the comparison.
    return static_cast<int>(rgb.redComponent() * 255.0) == red &&
        static_cast<int>(rgb.greenComponent() * 255.0) == green &&
        static_cast<int>(rgb.blueComponent() * 255.0) == blue;
}

// Returns 6, one past the last index, when nothing matches. Greys are converted first so that they
// can be compared by red, green and blue too.
int tableIndex(const ZAMColorInfo (&table)[6], const Color& color)
{
    const Color rgb = color.colorUsingRGB();
    for (int i = 0; i < 6; ++i)
        if (matches(rgb, table[i].red, table[i].green, table[i].blue))
            return i;
    return 6;
}

Color device(double r, double g, double b)
{
    return Color::colorWithDeviceRed(r, g, b, 1.0);
}
Color deviceGrey(int n)
{
    return device(n / 255.0, n / 255.0, n / 255.0);
}

} // namespace

// The factories all build through this constructor, so clamping here is enough to keep new colours
// within 0..1; colorWithAlphaComponent() writes alpha directly and clamps it itself.
Color::Color(ColorSpace space, double c0, double c1, double c2, double alpha)
    : m_space(space), m_c {clampUnit(c0), clampUnit(c1), clampUnit(c2)}, m_alpha(clampUnit(alpha))
{
}

Color Color::colorWithCalibratedRed(double red, double green, double blue, double alpha)
{
    return Color(ColorSpace::CalibratedRGB, red, green, blue, alpha);
}

Color Color::colorWithDeviceRed(double red, double green, double blue, double alpha)
{
    return Color(ColorSpace::DeviceRGB, red, green, blue, alpha);
}

Color Color::colorWithCalibratedWhite(double white, double alpha)
{
    // The white level is stored in all three components, which lets toQColor() pass them on as
    // red, green and blue without looking at the space.
    return Color(ColorSpace::CalibratedWhite, white, white, white, alpha);
}

Color Color::colorWithDeviceWhite(double white, double alpha)
{
    return Color(ColorSpace::DeviceWhite, white, white, white, alpha);
}

Color Color::whiteColor()
{
    return colorWithCalibratedWhite(1.0, 1.0);
}
Color Color::blackColor()
{
    return colorWithCalibratedWhite(0.0, 1.0);
}
Color Color::clearColor()
{
    return colorWithCalibratedWhite(0.0, 0.0);
}

double Color::whiteComponent() const
{
    if (!isRGB())
        return m_c[0];
    // The weights add up to 1, so an RGB grey keeps its level, while pure red gives 0.299.
    return 0.299 * m_c[0] + 0.587 * m_c[1] + 0.114 * m_c[2];
}

Color Color::colorUsingRGB() const
{
    // Calibrated white becomes calibrated RGB and device white becomes device RGB; alpha is kept,
    // and RGB colours come back unchanged.
    switch (m_space) {
    case ColorSpace::CalibratedWhite: return colorWithCalibratedRed(m_c[0], m_c[0], m_c[0], m_alpha);
    case ColorSpace::DeviceWhite: return colorWithDeviceRed(m_c[0], m_c[0], m_c[0], m_alpha);
    default: return *this;
    }
}

Color Color::colorWithAlphaComponent(double alpha) const
{
    Color copy = *this;
    copy.m_alpha = clampUnit(alpha);
    return copy;
}

// Compares exactly and includes the colour space: calibrated white at level 1 differs from
// calibrated RGB 1, 1, 1 although both look the same. The text writers rely on this only as a
// shortcut for the standard colours.
bool Color::isEqual(const Color& other) const
{
    return m_space == other.m_space && m_c[0] == other.m_c[0] && m_c[1] == other.m_c[1] && m_c[2] == other.m_c[2] &&
        m_alpha == other.m_alpha;
}

QColor Color::toQColor() const
{
    return QColor::fromRgbF(m_c[0], m_c[1], m_c[2], m_alpha);
}

Color Color::fromQColor(const QColor& color)
{
    // Converted first because the Qt colour may be in another model, such as HSV. The result is
    // always calibrated, so a device colour sent through Qt and back is no longer equal to itself.
    const QColor rgb = color.toRgb();
    return colorWithCalibratedRed(rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF());
}

// --- Palettes --------------------------------------------------------------------------------

Color Color::colorWithColorType(long index)
{
    return colorWithColorTypeTable(index, 0);
}

Color Color::highlighterColorWithColorType(long index)
{
    return colorWithColorTypeTable(index, 1);
}

Color Color::colorWithColorTypeTable(long index, long table)
{
    // The cast turns a negative index into a very large one, so one comparison catches both ends.
    // An index out of range falls back to entry 0, black for pens and yellow for highlighters.
    const std::size_t i = static_cast<unsigned long>(index) > 5 ? 0 : static_cast<std::size_t>(index);
    const ZAMColorInfo& info = table == 0 ? kZAMColorInfo_Table[i] : kZAMHighlighterColorInfo_Table[i];
    const float rgb[3] = {info.red, info.green, info.blue};
    // Highlighter colours are half transparent. indexWithHighlighterColorType() tests for exactly
    // this 0.5, so the two values must stay the same.
    return fromTable(rgb, table == 1 ? 0.5 : 1.0);
}

std::optional<std::string> Color::localizedStringKeyWithColorType(long index)
{
    // Unlike the colour look-up, an index out of range gives no key instead of that of entry 0.
    // Only the pen table is consulted.
    if (static_cast<unsigned long>(index) > 5)
        return std::nullopt;
    return std::string(kZAMColorInfo_Table[index].key);
}

int Color::indexWithColorType(const Color& color)
{
    return tableIndex(kZAMColorInfo_Table, color);
}

int Color::indexWithHighlighterColorType(const Color& color)
{
    // The table look-up ignores alpha, so it is checked here: opaque yellow is no highlighter
    // colour and gives 6.
    if (color.alphaComponent() != 0.5)
        return 6;
    return tableIndex(kZAMHighlighterColorInfo_Table, color);
}

std::string Color::colorNameWithColor(const Color& color)
{
    const int index = indexWithColorType(color);
    // A colour outside the table gives "black" in lower case, while entry 0 gives "Black".
    return index < 6 ? kPenColorNames[index] : "black";
}

std::optional<std::string> Color::highlighterColorNameWithColor(const Color& color)
{
    const int index = indexWithHighlighterColorType(color);
    if (index >= 6)
        return std::nullopt;
    return std::string(kHighlighterColorNames[index]);
}

Color Color::slideshowColorWithIndex(long index)
{
    // Same cast as for the pens, with eight entries: -1 or 8 gives black.
    const std::size_t i = static_cast<unsigned long>(index) > 7 ? 0 : static_cast<std::size_t>(index);
    return fromTable(kZAMSlideshowColor_Table[i], 1.0);
}

int Color::indexWithSlideshowColor(const Color& color)
{
    const Color rgb = color.colorUsingRGB();
    for (int i = 0; i < 8; ++i) {
        const auto& entry = kZAMSlideshowColor_Table[i];
        if (matches(rgb, entry[0], entry[1], entry[2]))
            return i;
    }
    // 8 is the "not found" value here, against 6 for the pen and highlighter tables. Alpha is not
    // compared.
    return 8;
}

// --- Colour texts ----------------------------------------------------------------------------

std::optional<Color> Color::colorWithARGB(std::string_view text)
{
    if (!isARGBFormat(text))
        return std::nullopt;
    // Alpha comes first in the text, right after the leading character. "#80FF643C" is read as
    // alpha 128, red 255, green 100 and blue 60, each divided by 255.
    return colorWithCalibratedRed(
        hexPair(text, 3) / 255.0, hexPair(text, 5) / 255.0, hexPair(text, 7) / 255.0, hexPair(text, 1) / 255.0);
}

std::string Color::convertToARGB() const
{
    const int alpha = convertToA();
    if (isEqual(whiteColor()))
        return hexText({alpha, 255, 255, 255});
    if (isEqual(blackColor()) || isEqual(clearColor()))
        return hexText({alpha, 0, 0, 0});
    const Color rgb = colorUsingRGB();
    // Components are cut off, not rounded: 0.5 becomes 127 and is written as 7F, whereas
    // convertToRGB() writes 80 for it.
    return hexText({alpha, static_cast<int>(rgb.m_c[0] * 255.0), static_cast<int>(rgb.m_c[1] * 255.0),
        static_cast<int>(rgb.m_c[2] * 255.0)});
}

std::optional<Color> Color::colorWithRGBAlpha(std::string_view text, std::optional<std::string_view> alphaText)
{
    if (!isRGBFormat(text))
        return std::nullopt;
    // An alpha text that is missing or not a decimal number means opaque. Values above 1 are
    // clamped on construction, so "2" is opaque as well.
    const double alpha = alphaText && isDecimal(*alphaText) ? leadingNumber(*alphaText) : 1.0;
    return colorWithCalibratedRed(hexPair(text, 1) / 255.0, hexPair(text, 3) / 255.0, hexPair(text, 5) / 255.0, alpha);
}

std::string Color::convertToRGB() const
{
    if (isEqual(whiteColor()))
        return hexText({255, 255, 255});
    if (isEqual(blackColor()))
        return hexText({0, 0, 0});
    const Color rgb = colorUsingRGB();
    // Rounds to the nearest step, so 0.5 * 255 = 127.5 becomes 128. Alpha is not part of this
    // text.
    return hexText({static_cast<int>(std::lround(rgb.m_c[0] * 255.0)),
        static_cast<int>(std::lround(rgb.m_c[1] * 255.0)), static_cast<int>(std::lround(rgb.m_c[2] * 255.0))});
}

namespace {
// The three parts between "(" and ")" of an rgb text, or none when the text is not one.
std::optional<std::vector<std::string_view>> rgbParts(std::string_view text)
{
    // The returned views point into the caller's text and are valid only as long as it is.
    // Checking the order of the brackets keeps the length calculation below from wrapping around.
    if (!text.starts_with("rgb"))
        return std::nullopt;
    const std::size_t open = text.find('(');
    const std::size_t close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    std::string_view inner = text.substr(open + 1, close - open - 1);
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t comma = inner.find(',');
        // Without a further comma the position is npos and the part takes all that is left.
        // "rgb(100%,50%,0%)" yields "100", "50" and "0".
        std::string_view part = inner.substr(0, comma);
        if (part.ends_with('%'))
            part.remove_suffix(1);
        if (!isDecimal(part))
            return std::nullopt;
        parts.push_back(part);
        if (comma == std::string_view::npos)
            break;
        inner.remove_prefix(comma + 1);
    }
    if (parts.size() != 3)
        return std::nullopt;
    return parts;
}
} // namespace

bool Color::isRGBFormatForSVG(std::string_view text)
{
    return rgbParts(text).has_value();
}

std::optional<Color> Color::colorWithRGBFormatAlpha(std::string_view text, std::optional<std::string_view> alphaText)
{
    const auto parts = rgbParts(text);
    if (!parts)
        return std::nullopt;
    // Differs from colorWithRGBAlpha(): a given alpha text without a leading number counts as 0,
    // fully transparent, and only a missing one means opaque.
    const double alpha = alphaText ? leadingNumber(*alphaText) : 1.0;
    // The parts are taken as percentages whether or not they carried a percent sign, so "50" and
    // "50%" both give 0.5; results above 1 are clamped.
    return colorWithCalibratedRed(leadingNumber((*parts)[0]) / 100.0, leadingNumber((*parts)[1]) / 100.0,
        leadingNumber((*parts)[2]) / 100.0, alpha);
}

std::string Color::convertToRGBFormat() const
{
    int r = 0, g = 0, b = 0;
    if (isEqual(whiteColor())) {
        r = g = b = 100;
    } else if (!isEqual(blackColor())) {
        const Color rgb = colorUsingRGB();
        // Truncates to whole percent: the pen red 255, 100, 60 gives 100, 39 and 23, written as
        // "rgb(100%,39%,23%)". Reading such a text back may therefore give slightly darker
        // components.
        r = static_cast<int>(rgb.m_c[0] * 100.0);
        g = static_cast<int>(rgb.m_c[1] * 100.0);
        b = static_cast<int>(rgb.m_c[2] * 100.0);
    }
    return "rgb(" + std::to_string(r) + "%," + std::to_string(g) + "%," + std::to_string(b) + "%)";
}

int Color::convertToA() const
{
    // Truncates like the components in convertToARGB(): an alpha of 0.5 gives 127, and only 1.0
    // gives 255.
    return static_cast<int>(m_alpha * 255.0);
}

// --- Fixed colours ---------------------------------------------------------------------------

Color Color::lightYellowColor()
{
    return colorWithCalibratedRed(0.97, 0.93, 0.65, 1.0);
}
Color Color::toolBarBackgroundColor()
{
    return device(222 / 255.0, 227 / 255.0, 232 / 255.0);
}
Color Color::homeBackgroundColor()
{
    return device(235 / 255.0, 238 / 255.0, 240 / 255.0);
}
Color Color::toolBoxBackgroundLineColor()
{
    return deviceGrey(180);
}
Color Color::notificationBackgroundColor()
{
    return deviceGrey(220);
}
Color Color::notificationBackgroundFrameColor()
{
    return deviceGrey(180);
}
Color Color::penSettingsBackgroundLineColor()
{
    return deviceGrey(200);
}
Color Color::penSettingsBackgroundColor()
{
    return deviceGrey(220);
}
Color Color::zamButtonFrameColor()
{
    return device(0.79, 0.81, 0.83);
}
Color Color::menuBackgroundColor()
{
    return deviceGrey(220);
}
Color Color::menuBackgroundFrameColor()
{
    return deviceGrey(180);
}
Color Color::menuNormalColor()
{
    return deviceGrey(220);
}
Color Color::menuHighlightColor()
{
    return deviceGrey(200);
}
Color Color::menuTextColor()
{
    return deviceGrey(18);
}
Color Color::menuSparatorColor()
{
    return deviceGrey(180);
}
Color Color::cameraBackgroundColor()
{
    return deviceGrey(220);
}
Color Color::thumbnailFrameColor()
{
    return device(1.0, 80 / 255.0, 80 / 255.0);
}
Color Color::colorButtonColor()
{
    return deviceGrey(220);
}
Color Color::colorButtonHighlightColor()
{
    return deviceGrey(180);
}
Color Color::zamPopupButtonFrameColor()
{
    return deviceGrey(180);
}
Color Color::penSettingsSelectedAreaPressColor()
{
    return deviceGrey(100);
}
Color Color::titleBarBackgroundColor()
{
    return deviceGrey(220);
}
Color Color::titleBarFrameColor()
{
    return deviceGrey(180);
}
Color Color::zamPageListWindowFrameColor()
{
    return deviceGrey(180);
}
Color Color::selectBGWindowBackgroundColor()
{
    return deviceGrey(220);
}
Color Color::messageTextColor()
{
    return deviceGrey(18);
}
Color Color::labelColor()
{
    // Black with reduced alpha, so the grey that appears depends on what lies beneath;
    // disabledControlTextColor() works the same way with a lower alpha.
    return colorWithCalibratedWhite(0.0, 0.85);
}
Color Color::disabledControlTextColor()
{
    return colorWithCalibratedWhite(0.0, 0.25);
}

// --- Gradients -------------------------------------------------------------------------------

Gradient Gradient::buttonGradient()
{
    return {{{0.0, device(1.0, 1.0, 1.0)}, {0.5, device(0.92, 0.93, 0.93)}, {1.0, device(0.84, 0.86, 0.87)}}};
}

Gradient Gradient::highlightButtonGradient()
{
    return {{{0.0, device(0.44, 0.76, 0.98)}, {0.5, device(0.29, 0.68, 0.97)}, {1.0, device(0.14, 0.6, 0.97)}}};
}

QLinearGradient Gradient::toQLinearGradient(const QPointF& start, const QPointF& end) const
{
    QLinearGradient gradient(start, end);
    // Stop locations must lie within 0..1, the range Qt accepts. Their order in the list does not
    // matter, since Qt sorts them, but a second stop at the same location replaces the first.
    for (const Stop& stop : stops)
        gradient.setColorAt(stop.location, stop.color.toQColor());
    return gradient;
}

} // namespace platform
