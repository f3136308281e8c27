#pragma once

#include <QColor>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QLinearGradient;
class QPointF;

namespace platform {

// A colour in one of four colour spaces (calibrated or device RGB, calibrated or device white)
// with components in 0..1; values outside are clamped when the colour is made, as the
// platform's colour type does. Two colours are equal when they have the same space and the
// same components, so calibrated white 1.0 is not equal to calibrated RGB (1, 1, 1).
//
// Besides the basic colour, this type carries the program's shared colour vocabulary: the pen,
// highlighter and slide-show palettes, the colour texts ("#AARRGGBB", "#RRGGBB",
// "rgb(r%,g%,b%)") and the fixed colours of the program's windows and controls.
class Color {
public:
    enum class ColorSpace { CalibratedRGB, DeviceRGB, CalibratedWhite, DeviceWhite };

    // Opaque black in calibrated white (the same as blackColor()).
    Color() = default;

    static Color colorWithCalibratedRed(double red, double green, double blue, double alpha);
    static Color colorWithDeviceRed(double red, double green, double blue, double alpha);
    static Color colorWithCalibratedWhite(double white, double alpha);
    static Color colorWithDeviceWhite(double white, double alpha);
    // Calibrated white 1 / 0, alpha 1; clear is calibrated white 0 with alpha 0.
    static Color whiteColor();
    static Color blackColor();
    static Color clearColor();

    ColorSpace colorSpace() const { return m_space; }
    bool isRGB() const { return m_space == ColorSpace::CalibratedRGB || m_space == ColorSpace::DeviceRGB; }
    // For a white colour the red, green and blue components are its white value.
    double redComponent() const { return m_c[0]; }
    double greenComponent() const { return m_c[1]; }
    double blueComponent() const { return m_c[2]; }
    // For an RGB colour, its luma (0.299 R + 0.587 G + 0.114 B).
    double whiteComponent() const;
    double alphaComponent() const { return m_alpha; }

    // The same colour in the RGB space of the same kind (calibrated or device).
    Color colorUsingRGB() const;
    Color colorWithAlphaComponent(double alpha) const;

    bool isEqual(const Color& other) const;
    friend bool operator==(const Color& a, const Color& b) { return a.isEqual(b); }

    // QColor keeps 16 bits per channel, so the trip through it is close but not exact.
    QColor toQColor() const;
    // A calibrated RGB colour.
    static Color fromQColor(const QColor& color);

    // --- Pen, highlighter and slide-show palettes -------------------------------------------
    // Pen colours 0 black, 1 red, 2 blue, 3 green, 4 yellow, 5 white; an index outside 0..5
    // gives 0. Highlighter colours 0 yellow, 1 green, 2 aqua, 3 pink, 4 red, 5 blue, alpha 0.5.
    static Color colorWithColorType(long index);
    static Color highlighterColorWithColorType(long index);
    // Table 0 is the pen table, any other the highlighter table; alpha 0.5 only for table 1.
    static Color colorWithColorTypeTable(long index, long table);
    // The key of the pen colour's localized name, none outside 0..5.
    static std::optional<std::string> localizedStringKeyWithColorType(long index);
    // The first pen index whose components equal the colour's times 255 (truncated); 6 if none.
    static int indexWithColorType(const Color& color);
    // As above over the highlighter table, the alpha must also be 0.5; 6 if none.
    static int indexWithHighlighterColorType(const Color& color);
    // "Black", "Red", "Blue", "Green", "Yellow", "White"; any other colour gives "black".
    static std::string colorNameWithColor(const Color& color);
    // "Yellow", "Green", "Aqua", "Pink", "Red", "Blue"; none for any other colour.
    static std::optional<std::string> highlighterColorNameWithColor(const Color& color);
    // 0 black, 1 white, 2 red, 3 green, 4 blue, 5 cyan, 6 magenta, 7 yellow; outside 0..7 gives 0.
    static Color slideshowColorWithIndex(long index);
    // The first slide-show index matching the colour (components times 255 truncated); 8 if none.
    static int indexWithSlideshowColor(const Color& color);

    // --- Colour texts -----------------------------------------------------------------------
    // "#AARRGGBB" (hexadecimal, either case) to calibrated RGB; none for any other text.
    static std::optional<Color> colorWithARGB(std::string_view text);
    // "#AARRGGBB", each component times 255 truncated; white gives FFFFFF, black and clear 000000.
    std::string convertToARGB() const;
    // "#RRGGBB" with the opacity from alphaText when that is a decimal number, else 1.0.
    static std::optional<Color> colorWithRGBAlpha(std::string_view text, std::optional<std::string_view> alphaText);
    // "#RRGGBB", each component times 255 rounded (0.5 gives 80); white FFFFFF, black 000000.
    std::string convertToRGB() const;
    // "rgb(" ... ")" holding exactly three decimal numbers, each with an optional trailing "%".
    static bool isRGBFormatForSVG(std::string_view text);
    // Percentages divided by 100; alpha is alphaText's number (1.0 when there is no alpha text).
    static std::optional<Color> colorWithRGBFormatAlpha(
        std::string_view text, std::optional<std::string_view> alphaText);
    // "rgb(R%,G%,B%)" with each component times 100 truncated.
    std::string convertToRGBFormat() const;
    // Alpha times 255, truncated.
    int convertToA() const;

    // --- Fixed colours of the program's windows and controls (device RGB unless noted) ----
    static Color lightYellowColor(); // calibrated
    static Color toolBarBackgroundColor();
    static Color homeBackgroundColor();
    static Color toolBoxBackgroundLineColor();
    static Color notificationBackgroundColor();
    static Color notificationBackgroundFrameColor();
    static Color penSettingsBackgroundLineColor();
    static Color penSettingsBackgroundColor();
    static Color zamButtonFrameColor();
    static Color menuBackgroundColor();
    static Color menuBackgroundFrameColor();
    static Color menuNormalColor();
    static Color menuHighlightColor();
    static Color menuTextColor();
    static Color menuSparatorColor();
    static Color cameraBackgroundColor();
    static Color thumbnailFrameColor();
    static Color colorButtonColor();
    static Color colorButtonHighlightColor();
    static Color zamPopupButtonFrameColor();
    static Color penSettingsSelectedAreaPressColor();
    static Color titleBarBackgroundColor();
    static Color titleBarFrameColor();
    static Color zamPageListWindowFrameColor();
    static Color selectBGWindowBackgroundColor();
    static Color messageTextColor();
    // The platform's text colours of labels: enabled, and of disabled controls.
    static Color labelColor();
    static Color disabledControlTextColor();

private:
    Color(ColorSpace space, double c0, double c1, double c2, double alpha);

    ColorSpace m_space = ColorSpace::CalibratedWhite;
    double m_c[3] = {0.0, 0.0, 0.0};
    double m_alpha = 1.0;
};

// A colour gradient of stops at locations 0..1, for the button bezels.
struct Gradient {
    struct Stop {
        double location = 0.0;
        Color color;
    };
    std::vector<Stop> stops;

    // The bezel gradient (white to light grey) and the pressed-bezel gradient (blues).
    static Gradient buttonGradient();
    static Gradient highlightButtonGradient();

    QLinearGradient toQLinearGradient(const QPointF& start, const QPointF& end) const;
};

} // namespace platform
