#pragma once

// The vocabulary of the native document folder ("content.xml" beside an "images" folder) and the
// syntaxes of its attribute values, shared by the native writer and reader. Numbers are written
// and read without the process locale.

#include "platform/graphics/Color.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ZAMNativeFormat {

inline constexpr const char* kContentFileName = "content.xml";
inline constexpr const char* kImagesFolderName = "images";
inline constexpr const char* kImageReferencePrefix = "./images/";

// Root attributes.
inline constexpr const char* kVersionSingleScreen = "1.0";
inline constexpr const char* kVersionScreens = "1.1";
inline constexpr const char* kTwoScreens = "2";
// The schema-instance namespace name, the value of "xmlns:zam".
inline constexpr const char* kNamespaceName = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr const char* kFileType = "zam-data";
// The product name with which the "application" attribute must begin.
inline constexpr const char* kApplicationProductName = "Tavorin";
// The application's display name written into "application".
inline constexpr const char* kApplicationDisplayName = "Tavorin Quillan";

// Element names, compared as written (prefix included).
namespace Element {
inline constexpr const char* root = "zam";
inline constexpr const char* page = "zam:page";
inline constexpr const char* group = "zam:g";
inline constexpr const char* polyline = "zam:polyline";
inline constexpr const char* rectangle = "zam:rectangle";
inline constexpr const char* ellipse = "zam:ellipse";
inline constexpr const char* line = "zam:line";
inline constexpr const char* triangle = "zam:triangle";
inline constexpr const char* image = "zam:image";
inline constexpr const char* text = "zam:text";
inline constexpr const char* link = "zam:link";
inline constexpr const char* video = "zam:video";
} // namespace Element

// Limits the reader enforces.
inline constexpr double kMaxCoordinate = 32767.0;
inline constexpr double kMinStrokeWidth = 1.0;
inline constexpr double kMaxStrokeWidth = 1000.0;
// A document keeps at most this many pages.
inline constexpr int kMaxPageCount = 999;

// The "bg-type" name of a pattern type (4 to 18); none for other types.
std::optional<std::string_view> patternNameForType(int type);
// The type of a pattern name; none for other texts.
std::optional<int> typeForPatternName(std::string_view name);
// Whether the writer names the type by "bg-type" instead of writing pictures (4-12, 16-18).
bool isPatternWrittenByName(int type);

// --- Values written ---------------------------------------------------------------------------
// "%f": fixed notation with six fraction digits ("1280.000000", "-12.500000").
std::string numberText(double value);
// numberText appended to `out`.
void appendNumberText(std::string& out, double value);
// "rotate(%f)" of whole degrees.
std::string rotationText(long degrees);
// "#AARRGGBB" with upper-case digits.
std::string colorText(const platform::Color& color);
// "none" for the clear colour, else its colour text.
std::string colorTextOrNone(const platform::Color& color);

// --- Values read ------------------------------------------------------------------------------
// Decimal text: a digit or "-" first, a digit last, digits or "." between; the value of its
// longest leading decimal number ("1.5.2" reads 1.5). None for any other text.
std::optional<double> decimalValue(std::string_view text);
// Decimal text whose value lies in [minimum, maximum].
std::optional<double> decimalValueInRange(std::string_view text, double minimum, double maximum);
// The number at the start of the text after blanks, 0 when there is none.
double leadingNumber(std::string_view text);
// The integer at the start of the text after blanks (optional sign, digits); none without one.
std::optional<std::int64_t> leadingInteger(std::string_view text);
// The rotation of "rotate(...)": the text between the first "(" and the first ")" after it must
// be decimal text; none otherwise. Any such value is a rotation: the object brings it into 0 to
// 360 degrees (setRotate), so "rotate(-15)" turns by 345 degrees.
std::optional<double> rotationValue(std::string_view text);
// Colour text "#AARRGGBB" (either case); none for any other text.
std::optional<platform::Color> colorValue(std::string_view text);

// --- Picture references -----------------------------------------------------------------------
// The file a reference names inside the folder: one leading "./" or ".\" dropped, "\" read as
// "/". None for an empty, absolute or climbing ("..") reference and for one that passes through
// a symbolic link, so a reference never reaches outside the folder.
std::optional<std::filesystem::path> confinedPath(const std::filesystem::path& folder, std::string_view reference);

} // namespace ZAMNativeFormat
