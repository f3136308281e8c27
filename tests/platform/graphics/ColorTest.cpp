/*
 * Pins how colours compare, clamp, convert between grey, RGB and QColor, map to and from palette
 * indices, and read or write text forms. Equality takes in the colour space as well as the
 * components, so an expected value has to be built in the right space; a small helper does this
 * for calibrated RGB. The text forms do not share one rounding rule or one fallback for bad input,
 * and the tables of cases keep those differences apart.
 */
#include "platform/graphics/Color.h"

#include <QLinearGradient>

using namespace platform;

namespace {

Color rgb255(int r, int g, int b, double a = 1.0)
{
    return Color::colorWithCalibratedRed(r / 255.0, g / 255.0, b / 255.0, a);
}

TEST(ColorBasics, EqualityNeedsSameSpaceAndComponents)
{
    EXPECT_TRUE(Color::whiteColor().isEqual(Color::colorWithCalibratedWhite(1, 1)));
    EXPECT_FALSE(Color::whiteColor().isEqual(Color::colorWithDeviceWhite(1, 1)));
    // Both are opaque white, yet one is grey and the other RGB, and equality does not convert
    // between them.
    EXPECT_FALSE(Color::whiteColor().isEqual(Color::colorWithCalibratedRed(1, 1, 1, 1)));
    EXPECT_FALSE(Color::blackColor().isEqual(Color::clearColor()));
    EXPECT_EQ(Color::clearColor().alphaComponent(), 0.0);
    EXPECT_EQ(Color::clearColor().whiteComponent(), 0.0);
    EXPECT_EQ(Color(), Color::blackColor());
}

TEST(ColorBasics, ComponentsAreClampedAndConvertToRGB)
{
    // Each value outside 0 to 1 is pulled to the nearer end: 1.5 to 1, -0.2 to 0 and alpha 2 to 1.
    const Color c = Color::colorWithDeviceRed(1.5, -0.2, 0.25, 2.0);
    EXPECT_EQ(c.redComponent(), 1.0);
    EXPECT_EQ(c.greenComponent(), 0.0);
    EXPECT_EQ(c.blueComponent(), 0.25);
    EXPECT_EQ(c.alphaComponent(), 1.0);
    // The one grey level is copied to the colour channels and alpha is kept. A device colour stays
    // a device colour, just as calibrated white becomes calibrated RGB below.
    const Color grey = Color::colorWithDeviceWhite(0.5, 0.25).colorUsingRGB();
    EXPECT_EQ(grey.colorSpace(), Color::ColorSpace::DeviceRGB);
    EXPECT_EQ(grey.redComponent(), 0.5);
    EXPECT_EQ(grey.blueComponent(), 0.5);
    EXPECT_EQ(grey.alphaComponent(), 0.25);
    EXPECT_EQ(Color::whiteColor().colorUsingRGB().colorSpace(), Color::ColorSpace::CalibratedRGB);
}

TEST(ColorBasics, QColorTrip)
{
    const QColor q = rgb255(10, 20, 30, 0.5).toQColor();
    EXPECT_EQ(q.red(), 10);
    EXPECT_EQ(q.green(), 20);
    EXPECT_EQ(q.blue(), 30);
    // 0.5 * 255 = 127.5 rounds up here, whereas the ARGB text form cuts it to 7F.
    EXPECT_EQ(q.alpha(), 128);
    const Color back = Color::fromQColor(QColor(255, 0, 128, 255));
    EXPECT_EQ(back.colorSpace(), Color::ColorSpace::CalibratedRGB);
    EXPECT_EQ(back.convertToARGB(), "#FFFF0080");
    EXPECT_EQ(Color::whiteColor().toQColor(), QColor(Qt::white));
}

TEST(ColorPalettes, PenAndHighlighterTables)
{
    struct Case {
        long index;
        int r, g, b;
        const char* name;
    };
    const Case pens[] = {{0, 60, 60, 60, "Black"}, {1, 255, 100, 60, "Red"}, {2, 0, 120, 255, "Blue"},
        {3, 18, 180, 137, "Green"}, {4, 255, 255, 0, "Yellow"}, {5, 245, 245, 245, "White"}};
    for (const auto& c : pens) {
        // Each pen must survive the trip from index to colour and back, so no two pens may share a
        // colour.
        const Color color = Color::colorWithColorType(c.index);
        EXPECT_EQ(color, rgb255(c.r, c.g, c.b)) << c.index;
        EXPECT_EQ(Color::indexWithColorType(color), c.index);
        EXPECT_EQ(Color::colorNameWithColor(color), c.name);
    }
    // Out-of-range indices fall back to black, negative ones too (compared unsigned).
    EXPECT_EQ(Color::colorWithColorType(7), rgb255(60, 60, 60));
    EXPECT_EQ(Color::colorWithColorType(-1), rgb255(60, 60, 60));
    EXPECT_EQ(Color::localizedStringKeyWithColorType(2), "STR_TOOLTIP_COLOR_BLUE");
    // The key lookup has no fallback: an index outside the table gives no value, where the colour
    // lookup gives the first pen.
    EXPECT_FALSE(Color::localizedStringKeyWithColorType(7).has_value());
    EXPECT_FALSE(Color::localizedStringKeyWithColorType(-1).has_value());
    // Pure blue is not a pen colour.
    EXPECT_EQ(Color::colorNameWithColor(rgb255(0, 0, 255)), "black");
    // 6, one past the last pen index, means not found, although the name lookup falls back to a
    // lower-case black.
    EXPECT_EQ(Color::indexWithColorType(rgb255(0, 0, 255)), 6);

    const Color aqua = Color::highlighterColorWithColorType(2);
    EXPECT_EQ(aqua, rgb255(152, 187, 227, 0.5));
    EXPECT_EQ(Color::indexWithHighlighterColorType(aqua), 2);
    // Alpha takes part in the match, so the same RGB at full opacity is not found.
    EXPECT_EQ(Color::indexWithHighlighterColorType(aqua.colorWithAlphaComponent(1.0)), 6);
    EXPECT_EQ(Color::highlighterColorNameWithColor(aqua), "Aqua");
    EXPECT_FALSE(Color::highlighterColorNameWithColor(Color::colorWithColorType(1)).has_value());
    // Tables other than 0 and 1 use highlighter colours at full opacity.
    EXPECT_EQ(Color::colorWithColorTypeTable(3, 2), rgb255(255, 153, 200));
}

TEST(ColorPalettes, SlideshowTable)
{
    EXPECT_EQ(Color::slideshowColorWithIndex(-1), rgb255(0, 0, 0));
    // Valid indices run from 0 to 7. Outside them the result is pure black, not the 60, 60, 60 of
    // the pen table.
    EXPECT_EQ(Color::slideshowColorWithIndex(8), rgb255(0, 0, 0));
    EXPECT_EQ(Color::slideshowColorWithIndex(6), rgb255(255, 0, 255));
    for (long i = 0; i < 8; ++i)
        EXPECT_EQ(Color::indexWithSlideshowColor(Color::slideshowColorWithIndex(i)), i);
    // 8, one past the last index, means not found.
    EXPECT_EQ(Color::indexWithSlideshowColor(rgb255(128, 128, 128)), 8);
    // This white is grey, so it does not equal an RGB white, but the lookup still finds it at
    // entry 1.
    EXPECT_EQ(Color::indexWithSlideshowColor(Color::whiteColor()), 1);
}

TEST(ColorTexts, ARGBParseAndWrite)
{
    const auto red = Color::colorWithARGB("#80FF0000");
    ASSERT_TRUE(red.has_value());
    EXPECT_EQ(*red, rgb255(255, 0, 0, 128 / 255.0));
    // Refused in turn for a missing alpha pair, a character that is not a hexadecimal digit, and
    // nine characters without the leading #.
    EXPECT_FALSE(Color::colorWithARGB("#FF0000").has_value());
    EXPECT_FALSE(Color::colorWithARGB("#FF00FF0G").has_value());
    EXPECT_FALSE(Color::colorWithARGB("FF00FF00F").has_value());
    EXPECT_EQ(Color::colorWithARGB("#ff00ff00")->convertToARGB(), "#FF00FF00");

    struct Case {
        Color color;
        const char* argb;
        const char* rgb;
    };
    // convertToARGB cuts each channel down and convertToRGB rounds it, so 0.5 * 255 = 127.5
    // becomes 7F in one and 80 in the other. The RGB text also drops alpha, so clear and black
    // read the same there.
    const Case cases[] = {
        {Color::clearColor(), "#00000000", "#000000"},
        {Color::whiteColor(), "#FFFFFFFF", "#FFFFFF"},
        {Color::blackColor(), "#FF000000", "#000000"},
        {Color::colorWithCalibratedRed(0.5, 0, 0, 1), "#FF7F0000", "#800000"}, // truncate vs round
        {Color::colorWithCalibratedRed(0.2, 0.4, 0.6, 0.5), "#7F336699", "#336699"},
        {Color::colorWithDeviceWhite(0.5, 1), "#FF7F7F7F", "#808080"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.color.convertToARGB(), c.argb);
        EXPECT_EQ(c.color.convertToRGB(), c.rgb);
    }
}

TEST(ColorTexts, ARGBRoundTripKeepsEveryByte)
{
    for (int v = 0; v < 256; ++v) {
        char text[10];
        // 7 is odd, so v * 7 modulo 256 takes each byte value once and all four channels go
        // through the full range. Writing truncates, so a parsed channel that came back even
        // slightly under its byte would lose one. The text fills the buffer exactly: #, eight
        // digits and the terminating null.
        std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", v, 255 - v, v, (v * 7) % 256);
        const auto color = Color::colorWithARGB(text);
        ASSERT_TRUE(color.has_value());
        EXPECT_EQ(color->convertToARGB(), text);
    }
}

TEST(ColorTexts, RGBWithAlphaText)
{
    struct Case {
        const char* text;
        std::optional<std::string_view> alpha;
        std::optional<double> expectedAlpha; // none: no colour
    };
    // Alpha text that is not decimal still gives a colour, at full opacity, while a malformed
    // colour gives none. Decimal alpha is clamped, so 007 ends as 1 and -1 as 0.
    const Case cases[] = {
        {"#00FF00", "abc", 1.0},
        {"#00FF00", "0.25", 0.25},
        {"#00FF00", std::nullopt, 1.0},
        {"#00FF00", "5.", 1.0}, // not decimal
        {"#00ff00", "007", 1.0}, // decimal, clamped to 1
        {"#00FF00", "-1", 0.0}, // decimal, clamped to 0
        {"#00FF0", "1", std::nullopt},
        {"#00FF00F", "1", std::nullopt},
        {"00FF00", "1", std::nullopt},
        {"#00FG00", "1", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto color = Color::colorWithRGBAlpha(c.text, c.alpha);
        ASSERT_EQ(color.has_value(), c.expectedAlpha.has_value()) << c.text;
        if (!color)
            continue;
        EXPECT_EQ(color->colorSpace(), Color::ColorSpace::CalibratedRGB);
        EXPECT_EQ(color->greenComponent(), 1.0);
        EXPECT_EQ(color->redComponent(), 0.0);
        EXPECT_DOUBLE_EQ(color->alphaComponent(), *c.expectedAlpha) << c.text;
    }
}

TEST(ColorTexts, SvgRgbForm)
{
    struct Case {
        const char* text;
        bool valid;
    };
    // Only the shape is judged: three numbers split by commas, each with at most one percent sign,
    // inside a lower-case rgb( ) and with no space after a comma. Percentages and plain numbers
    // may be mixed, and a negative number passes.
    const Case cases[] = {
        {"rgb(10%,20%,30%)", true},
        {"rgb(10,20,30)", true},
        {"rgb(1.5%,2,3)", true},
        {"rgba(1,2,3,4)", false},
        {"rgb(1,2)", false},
        {"rgb(1,2,)", false},
        {"rgb(10%, 20%, 30%)", false},
        {"RGB(1,2,3)", false},
        {"rgb)1,2,3(", false},
        {"rgb(1%%,2,3)", false},
        {"", false},
        {"rgb(-1,2,3)", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Color::isRGBFormatForSVG(c.text), c.valid) << c.text;

    const auto color = Color::colorWithRGBFormatAlpha("rgb(10%,20%,30%)", std::nullopt);
    ASSERT_TRUE(color.has_value());
    EXPECT_DOUBLE_EQ(color->redComponent(), 0.1);
    EXPECT_DOUBLE_EQ(color->blueComponent(), 0.3);
    EXPECT_EQ(color->alphaComponent(), 1.0);
    // Alpha text that is not a number gives 0 here, while colorWithRGBAlpha gives 1 for the same
    // abc. A missing alpha gives 1 in both.
    EXPECT_EQ(Color::colorWithRGBFormatAlpha("rgb(1,2,3)", "abc")->alphaComponent(), 0.0);
    EXPECT_EQ(Color::colorWithRGBFormatAlpha("rgb(1,2,3)", "0.5")->alphaComponent(), 0.5);
    EXPECT_FALSE(Color::colorWithRGBFormatAlpha("rgb(1,2)", "1").has_value());

    // Percentages are cut, not rounded: 25.5 gives 25 and 99.9 gives 99. convertToA cuts in the
    // same way, from 127.5 to 127.
    EXPECT_EQ(Color::colorWithCalibratedRed(0.255, 0.5, 0.999, 1).convertToRGBFormat(), "rgb(25%,50%,99%)");
    EXPECT_EQ(Color::whiteColor().convertToRGBFormat(), "rgb(100%,100%,100%)");
    EXPECT_EQ(Color::blackColor().convertToRGBFormat(), "rgb(0%,0%,0%)");
    EXPECT_EQ(Color::colorWithCalibratedRed(0, 0, 0, 0.5).convertToA(), 127);
}

TEST(ColorThemes, FixedColoursAndGradients)
{
    const Color tip = Color::lightYellowColor();
    EXPECT_EQ(tip.colorSpace(), Color::ColorSpace::CalibratedRGB);
    EXPECT_EQ(tip, Color::colorWithCalibratedRed(0.97, 0.93, 0.65, 1));
    // A device colour, unlike the calibrated light yellow above; an expected value in the other
    // space would not compare equal.
    EXPECT_EQ(Color::toolBarBackgroundColor(), Color::colorWithDeviceRed(222 / 255.0, 227 / 255.0, 232 / 255.0, 1));
    EXPECT_EQ(Color::thumbnailFrameColor(), Color::colorWithDeviceRed(1.0, 80 / 255.0, 80 / 255.0, 1));
    EXPECT_EQ(Color::menuTextColor().convertToRGB(), "#121212");
    EXPECT_EQ(Color::penSettingsSelectedAreaPressColor().convertToRGB(), "#646464");

    const Gradient g = Gradient::highlightButtonGradient();
    // Has to stop the test on failure, because stops[1] and stops[2] are read next.
    ASSERT_EQ(g.stops.size(), 3u);
    EXPECT_EQ(g.stops[1].location, 0.5);
    EXPECT_EQ(g.stops[2].color, Color::colorWithDeviceRed(0.14, 0.6, 0.97, 1));
    const QLinearGradient q = Gradient::buttonGradient().toQLinearGradient({0, 0}, {0, 10});
    ASSERT_EQ(q.stops().size(), 3);
    EXPECT_EQ(q.stops().front().second, QColor(Qt::white));
}

} // namespace
