// The reading direction of ZAMFormatConverter: "content.xml" of a native document folder into the
// pages and drawing objects of a document, in two streamed passes (the first only counts element
// ends for the progress share).

#include "04_Quillan/Document/ZAMFormatConverter.h"

#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMNativeFormat.h"
#include "04_Quillan/Document/ZAMPage.h"
#include "04_Quillan/Graphic/ZAMBezierPath.h"
#include "04_Quillan/Graphic/ZAMCirclePath.h"
#include "04_Quillan/Graphic/ZAMGraphicArchiving.h"
#include "04_Quillan/Graphic/ZAMGrouping.h"
#include "04_Quillan/Graphic/ZAMImage.h"
#include "04_Quillan/Graphic/ZAMLinePath.h"
#include "04_Quillan/Graphic/ZAMLink.h"
#include "04_Quillan/Graphic/ZAMRectanglePath.h"
#include "04_Quillan/Graphic/ZAMText.h"
#include "04_Quillan/Graphic/ZAMTrianglePath.h"
#include "04_Quillan/Graphic/ZAMVideo.h"

#include "platform/graphics/ContentArchiving.h"
#include "platform/graphics/RichText.h"

#include "conversion/engine/OXMWrittenPictures.h"
#include "conversion/framework/OXMXMLCheck.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;
using namespace ZAMNativeFormat;
using platform::Value;

namespace {

// Hands out a pointer into the map, so an absent attribute (null) stays distinct from one that is
// present but empty. The pointer holds only while the attributes are neither changed nor
// destroyed.
const std::string_view* find(const ZAMFormatConverter::Attributes& attributes, std::string_view name)
{
    auto found = attributes.find(name);
    return found == attributes.end() ? nullptr : &found->second;
}

// None stands for three cases at once: no attribute, text that is no decimal, and a number beyond
// kMaxCoordinate on either side. parseToLine refuses the element on any of them.
std::optional<double> coordinate(const std::string_view* text)
{
    return text ? decimalValueInRange(*text, -kMaxCoordinate, kMaxCoordinate) : std::nullopt;
}

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const auto& name : names) {
        if (!text.empty())
            text += ", ";
        text += name;
    }
    return text;
}

Value namesValue(const std::vector<std::string>& names)
{
    Value::Array list;
    list.reserve(names.size());
    for (const auto& name : names)
        list.emplace_back(name);
    return Value(std::move(list));
}

} // namespace

// --- Validators ------------------------------------------------------------------------------------

namespace {

// Each setting read from its attribute text: the value (or its default) and whether the text was valid.
std::pair<double, bool> strokeWidthSetting(const std::string_view* text)
{
    // A number outside the range is still used, clamped to the nearer limit, but counts as
    // invalid; absent or unreadable text gives the minimum width. So the graphic gets a usable
    // width in every case, and the flag only decides whether the element is named among the
    // invalid settings.
    if (text) {
        if (auto value = decimalValue(*text))
            return {std::clamp(*value, kMinStrokeWidth, kMaxStrokeWidth),
                *value >= kMinStrokeWidth && *value <= kMaxStrokeWidth};
    }
    return {kMinStrokeWidth, false};
}

std::pair<platform::Color, bool> strokeColorSetting(const std::string_view* text)
{
    const auto color = text ? colorValue(*text) : std::nullopt;
    return {color.value_or(platform::Color::colorWithCalibratedRed(0, 0, 0, 1)), color.has_value()};
}

std::pair<double, bool> rotationSetting(const std::string_view* text)
{
    const auto rotation = text ? rotationValue(*text) : std::nullopt;
    return {rotation.value_or(0.0), rotation.has_value()};
}

std::pair<bool, bool> infinitySetting(const std::string_view* text)
{
    const auto flag = text ? leadingInteger(*text) : std::nullopt;
    // Only 0 and 1 are taken: "1" gives {true, true}, "0" gives {false, true}, while "2" or absent
    // text gives {false, false}. The callers here drop the second value, so a bad flag just means
    // false and is not noted against the element.
    const bool valid = flag && (*flag == 0 || *flag == 1);
    return {valid && *flag == 1, valid};
}

// Keeps "not given" apart from an empty text, so applyLineStyle can pass the absence on to the
// stroke, just as parseLineStyle leaves the key out of its property map.
std::optional<std::string> optionalText(const std::string_view* text)
{
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

} // namespace

// Like its siblings for colour, fill, rotation and infinity, this writes its key even when the
// text is invalid, with the default in it. The result only says whether the element should be
// noted as having an invalid setting; it does not mean that the property is missing.
bool ZAMFormatConverter::validateAndSetPropertyStrokeWidth(Text text, Value::Dictionary& property)
{
    const auto [width, valid] = strokeWidthSetting(text);
    property[ZAMGraphicProperty::strokeWidth] = Value(width);
    return valid;
}

bool ZAMFormatConverter::validateAndSetPropertyStrokeColor(Text text, Value::Dictionary& property)
{
    const auto [color, valid] = strokeColorSetting(text);
    property[ZAMGraphicProperty::strokeColor] = ZAMGraphicArchiving::archivedColor(color);
    return valid;
}

bool ZAMFormatConverter::validateAndSetPropertyFillColor(Text text, Value::Dictionary& property)
{
    // No colour has two meanings here: "none" is a valid request for an unfilled shape, while
    // absent or unreadable text also leaves the shape unfilled but is reported as invalid. The
    // archived value is the same for both, so the difference lives only in the result.
    std::optional<platform::Color> color;
    bool valid = false;
    if (text) {
        if (*text == "none") {
            valid = true;
        } else {
            color = colorValue(*text);
            valid = color.has_value();
        }
    }
    property[ZAMGraphicProperty::fillColor] = ZAMGraphicArchiving::archivedColor(color);
    return valid;
}

bool ZAMFormatConverter::validateAndSetPropertyRotate(Text text, Value::Dictionary& property)
{
    const auto [rotation, valid] = rotationSetting(text);
    property[ZAMGraphicProperty::rotate] = Value(rotation);
    return valid;
}

bool ZAMFormatConverter::validateAndSetPropertyInfinity(Text text, Value::Dictionary& property)
{
    const auto [flag, valid] = infinitySetting(text);
    property[ZAMGraphicProperty::infinity] = Value(flag);
    return valid;
}

bool ZAMFormatConverter::validateAndSetPropertyStrokeDasharrayStrokeLinecap(
    Text dasharray, Text linecap, Value::Dictionary& property)
{
    // Absent attributes leave their keys out of the property map instead of storing a default, and
    // the texts are not checked here. That is why the result is true throughout and parseLineStyle
    // ignores it.
    if (dasharray)
        property[ZAMGraphicProperty::strokeDasharray] = Value(*dasharray);
    if (linecap)
        property[ZAMGraphicProperty::strokeLinecap] = Value(*linecap);
    return true;
}

bool ZAMFormatConverter::validateAndSetPropertyStrokeLineshapeStartStrokeLineshapeEnd(
    Text start, Text end, Value::Dictionary& property)
{
    if (start)
        property[ZAMGraphicProperty::strokeLineshapeStart] = Value(*start);
    if (end)
        property[ZAMGraphicProperty::strokeLineshapeEnd] = Value(*end);
    return true;
}

int ZAMFormatConverter::convertBGTypeBgType(Text bgColor, Text bgType)
{
    // A pattern name takes precedence over the colour: once bg-type is given, bg-color is not
    // looked at here, and an unknown name gives 0. 0 means "no pattern", which
    // parserForElementLevel2 then resolves with the plain colour if there is one.
    if (bgType)
        return typeForPatternName(*bgType).value_or(0);
    if (!bgColor)
        return 0;
    const auto color = colorValue(*bgColor);
    if (!color)
        return 0;
    const double red = color->redComponent(), green = color->greenComponent(), blue = color->blueComponent();
    // Without a pattern name, three exact colours stand for pattern types: white gives 1, black
    // gives 2, and red 5, green 48, blue 0 (of 255) gives 3. The comparison has no tolerance, so
    // another green beside red 5 and blue 0 gives 0 and the page keeps it as a plain colour.
    if (red == 1.0 && green == 1.0 && blue == 1.0)
        return 1;
    if (red == 0.0 && green == 0.0 && blue == 0.0)
        return 2;
    if (red == 5.0 / 255.0 && green == 48.0 / 255.0 && blue == 0.0)
        return 3;
    return 0;
}

// --- Element readers -----------------------------------------------------------------------------

std::optional<std::string> ZAMFormatConverter::boundsText(const Attributes& attributes, bool positiveSize)
{
    // Each of the four values in its range, or the element has no usable bounds.
    auto read = [&attributes](const char* name, double minimum, double& value) {
        // Writes 0 into the value on failure, but callers must go by the result: a real 0 and a
        // failed read look the same in the value.
        const std::string_view* text = find(attributes, name);
        const auto number = text ? decimalValueInRange(*text, minimum, kMaxCoordinate) : std::nullopt;
        value = number.value_or(0.0);
        return number.has_value();
    };
    double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
    // x and y may be negative down to -kMaxCoordinate, while width and height start at 0. The
    // first value that fails ends the check, and the whole bounds are refused instead of being
    // repaired with a default, since a drawing element cannot be placed without them.
    if (!read("x", -kMaxCoordinate, x) || !read("y", -kMaxCoordinate, y) || !read("width", 0.0, width) ||
        !read("height", 0.0, height))
        return std::nullopt;
    // A width or height of 0 passes for shapes, pictures and texts, but not for links and videos,
    // which ask for a positive size through parseLinkedBox.
    if (positiveSize && (width <= 0.0 || height <= 0.0))
        return std::nullopt;
    return platform::stringFromRect(platform::Rect(x, y, width, height));
}

// For an element that stays in the document with a default in place of a bad value. The name is
// added once per call, so two such elements of one kind appear twice in the list. A list that is
// not empty makes didEndDocument end with PartlyReadError.
void ZAMFormatConverter::addInvalidSetting(std::string_view elementName)
{
    m_invalidSettingValue.emplace_back(elementName);
}

void ZAMFormatConverter::addConvertedInvalidSettings(const std::vector<std::string>& elementNames)
{
    m_invalidSettingValue.insert(m_invalidSettingValue.end(), elementNames.begin(), elementNames.end());
}

// The counterpart of addInvalidSetting for an element that is dropped altogether. A parse method
// that returns null for a known element has noted it here first, itself or through the helper that
// read its box, so callers need not note it again.
void ZAMFormatConverter::addIllegalItem(std::string_view elementName)
{
    m_illegalGraphicItem.emplace_back(elementName);
}

std::shared_ptr<ZAMGraphic> ZAMFormatConverter::parseToGrouping(
    const Attributes& attributes, std::string_view elementName)
{
    // This group stays empty and serves as a placeholder while its members are read. At its end
    // tag closedGroup takes only the rotation from it and builds the final object from the members
    // collected meanwhile.
    auto group = std::make_shared<ZAMGrouping>();
    Value::Dictionary property;
    if (!validateAndSetPropertyRotate(find(attributes, "transform"), property))
        addInvalidSetting(elementName);
    group->setProperty(property);
    return group;
}

void ZAMFormatConverter::parseLineStyle(
    const Attributes& attributes, std::string_view elementName, Value::Dictionary& property)
{
    // Dash, cap, line shape and infinity settings are applied but do not count towards validity;
    // only width, colour and rotation can get the element noted, and at most once however many of
    // them are bad.
    bool valid = validateAndSetPropertyStrokeWidth(find(attributes, "stroke-width"), property);
    // The call stands before "&& valid" on purpose: the other way round, a bad width would
    // short-circuit the expression and the colour would not be written into the property map. The
    // same order is kept wherever results are combined this way.
    valid = validateAndSetPropertyStrokeColor(find(attributes, "stroke"), property) && valid;
    validateAndSetPropertyStrokeDasharrayStrokeLinecap(
        find(attributes, "stroke-dasharray"), find(attributes, "stroke-linecap"), property);
    validateAndSetPropertyStrokeLineshapeStartStrokeLineshapeEnd(
        find(attributes, "stroke-lineshape-start"), find(attributes, "stroke-lineshape-end"), property);
    valid = validateAndSetPropertyRotate(find(attributes, "transform"), property) && valid;
    validateAndSetPropertyInfinity(find(attributes, "infinity"), property);
    if (!valid)
        addInvalidSetting(elementName);
}

// The same rules as parseLineStyle, but through the setters of the graphic instead of a property
// map. A style attribute added or changed in one has to be added or changed in the other, or
// polylines and lines would read the same attributes differently.
void ZAMFormatConverter::applyLineStyle(const Attributes& attributes, std::string_view elementName, ZAMGraphic& graphic)
{
    const auto [width, widthValid] = strokeWidthSetting(find(attributes, "stroke-width"));
    const auto [color, colorValid] = strokeColorSetting(find(attributes, "stroke"));
    const auto [rotation, rotationValid] = rotationSetting(find(attributes, "transform"));
    graphic.setRotate(rotation);
    graphic.setStrokeColor(color);
    graphic.setStrokeWidth(width);
    graphic.setStrokeDasharray(optionalText(find(attributes, "stroke-dasharray")));
    graphic.setStrokeLinecap(optionalText(find(attributes, "stroke-linecap")));
    graphic.setStrokeLineshapeStart(optionalText(find(attributes, "stroke-lineshape-start")));
    graphic.setStrokeLineshapeEnd(optionalText(find(attributes, "stroke-lineshape-end")));
    graphic.setInfinityDuplicate(infinitySetting(find(attributes, "infinity")).first);
    if (!widthValid || !colorValid || !rotationValid)
        addInvalidSetting(elementName);
}

std::shared_ptr<ZAMGraphic> ZAMFormatConverter::parseToBezier(
    const Attributes& attributes, std::string_view elementName)
{
    ZAMBezierPath::PointList points;
    bool legal = false;
    // The list is all or nothing: a single number that does not read or is out of range makes the
    // stroke illegal, and it is dropped instead of being drawn with points missing. Without a
    // "points" attribute legal stays false and the outcome is the same.
    if (const std::string_view* text = find(attributes, "points")) {
        // "x,y,x,y,...": the numbers go straight into points, each x waiting for its y.
        points.reserve(static_cast<std::size_t>(std::count(text->begin(), text->end(), ',') + 1) / 2);
        // Numbers alternate between x and y, with xPending telling which is due. "1,2,3,4" has
        // three commas, hence four numbers and room reserved for two points: 1 waits, 2 completes
        // (1,2), 3 waits, 4 completes (3,4).
        double pendingX = 0.0;
        bool xPending = false;
        legal = true;
        std::string_view rest = *text;
        while (legal) {
            const auto comma = rest.find(',');
            const auto number = decimalValueInRange(rest.substr(0, comma), -kMaxCoordinate, kMaxCoordinate);
            if (!number) {
                legal = false;
            } else if (!xPending) {
                pendingX = *number;
                xPending = true;
            } else {
                points.emplace_back(pendingX, *number);
                xPending = false;
            }
            // The end is tested after the number is handled, because the last number has no comma
            // behind it; substr(0, npos) above has then already taken the whole rest.
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
        // An odd count of numbers is refused here: "1,2,3" yields (1,2) and leaves 3 waiting for a
        // y. A text too short for one full point is refused by the same line.
        legal = legal && !points.empty() && !xPending;
    }
    if (!legal) {
        addIllegalItem(elementName);
        return nullptr;
    }
    // The style goes straight into the stroke: the same values its property map would give.
    auto stroke = std::make_shared<ZAMBezierPath>();
    applyLineStyle(attributes, elementName, *stroke);
    // Only neighbours are compared: (1,1),(1,1),(2,2) repeats a point, (1,1),(2,2),(1,1) does not.
    // This has to be worked out before the points are moved into the stroke below.
    const bool repeatsAPoint = std::adjacent_find(points.begin(), points.end()) != points.end();
    // The points go straight into the stroke, as a finished creation without curve points where they can be one:
    // what the archived point lists would give, without archiving them.
    if (points.size() >= 2 && !repeatsAPoint)
        stroke->setCreatedPoints(std::move(points));
    else
        stroke->setReadPoints(std::move(points));
    return stroke;
}

std::optional<Value::Dictionary> ZAMFormatConverter::parseBoxedShape(
    const Attributes& attributes, std::string_view elementName, bool& valid)
{
    // When the bounds fail, the element is noted as illegal here, so callers just return null, and
    // valid is left as the caller set it. With usable bounds valid is overwritten, not combined
    // with what it held before.
    const auto bounds = boundsText(attributes, false);
    if (!bounds) {
        addIllegalItem(elementName);
        return std::nullopt;
    }
    Value::Dictionary property;
    property[ZAMGraphicProperty::bounds] = Value(*bounds);
    valid = validateAndSetPropertyStrokeWidth(find(attributes, "stroke-width"), property);
    valid = validateAndSetPropertyStrokeColor(find(attributes, "stroke"), property) && valid;
    valid = validateAndSetPropertyFillColor(find(attributes, "fill"), property) && valid;
    valid = validateAndSetPropertyRotate(find(attributes, "transform"), property) && valid;
    validateAndSetPropertyInfinity(find(attributes, "infinity"), property);
    return property;
}

// Shared by rectangles and ellipses, which differ only in the class created and in the name of the
// type attribute. An absent type still gives a shape with free proportions, but the element is
// noted as having an invalid setting.
template <class Shape>
std::shared_ptr<ZAMGraphic> ZAMFormatConverter::parseKeepAspectShape(
    const Attributes& attributes, std::string_view elementName, const char* typeAttribute)
{
    bool valid = true;
    auto property = parseBoxedShape(attributes, elementName, valid);
    if (!property)
        return nullptr;
    const std::string_view* type = find(attributes, typeAttribute);
    const bool fixedAspect = type && (*type == "square" || *type == "circle");
    (*property)[ZAMGraphicProperty::fixedAspect] = Value(fixedAspect);
    // With a fixed aspect the width decides and the height given in the file is replaced: a
    // "square" of 40 by 30 becomes 40 by 40 with the same origin. The bounds are held as text in
    // the property map, so they are parsed, changed and written back.
    if (fixedAspect) {
        platform::Rect bounds = platform::rectFromString(*(*property)[ZAMGraphicProperty::bounds].asString());
        bounds.size.height = bounds.size.width;
        (*property)[ZAMGraphicProperty::bounds] = Value(platform::stringFromRect(bounds));
    }
    if (!valid || !type)
        addInvalidSetting(elementName);
    auto shape = std::make_shared<Shape>();
    shape->setProperty(*property);
    return shape;
}

std::shared_ptr<ZAMGraphic> ZAMFormatConverter::parseToRectangle(
    const Attributes& attributes, std::string_view elementName)
{
    return parseKeepAspectShape<ZAMRectanglePath>(attributes, elementName, "rectangle-type");
}

std::shared_ptr<ZAMGraphic> ZAMFormatConverter::parseToCircle(
    const Attributes& attributes, std::string_view elementName)
{
    return parseKeepAspectShape<ZAMCirclePath>(attributes, elementName, "ellipse-type");
}

std::shared_ptr<ZAMGraphic> ZAMFormatConverter::parseToLine(const Attributes& attributes, std::string_view elementName)
{
    // All four ends are needed, since no default would give a meaningful line; one bad coordinate
    // drops the element.
    const auto x1 = coordinate(find(attributes, "x1"));
    const auto y1 = coordinate(find(attributes, "y1"));
    const auto x2 = coordinate(find(attributes, "x2"));
    const auto y2 = coordinate(find(attributes, "y2"));
    if (!x1 || !y1 || !x2 || !y2) {
        addIllegalItem(elementName);
        return nullptr;
    }
    const platform::Point from(*x1, *y1), to(*x2, *y2);
    Value::Dictionary property;
    // A line has no bounds in the file. They are derived from the same two points that are stored
    // here, so the points and the bounds in the property map agree.
    property[ZAMLinePath_points] = ZAMGraphicArchiving::archivedPoints({from, to});
    property[ZAMGraphicProperty::bounds] = Value(platform::stringFromRect(ZAMLinePath::calcBoundsToPoint(from, to)));
    parseLineStyle(attributes, elementName, property);
    auto line = std::make_shared<ZAMLinePath>();
    line->setProperty(property);
    return line;
}

std::shared_ptr<ZAMGraphic> ZAMFormatConverter::parseToTriangle(
    const Attributes& attributes, std::string_view elementName)
{
    bool valid = true;
    auto property = parseBoxedShape(attributes, elementName, valid);
    if (!property)
        return nullptr;
    // Only the exact word "lower" turns the triangle over; otherwise it is an upper one. A missing
    // type takes that default too, but is noted as an invalid setting.
    const std::string_view* type = find(attributes, "triangle-type");
    (*property)[ZAMTriangleProperty::isUpper] = Value(!(type && *type == "lower"));
    (*property)[ZAMTriangleProperty::isFixDirection] = Value(true);
    if (!valid || !type)
        addInvalidSetting(elementName);
    auto triangle = std::make_shared<ZAMTrianglePath>();
    triangle->setProperty(*property);
    return triangle;
}

bool ZAMFormatConverter::validateAndSetPropertyBackgroundColor(Text text, Value::Dictionary& property)
{
    // "none" is a valid, clear background. An absent or unreadable colour also ends as clear, but
    // leaves the optional empty until the fallback below, which is how the result can still report
    // it as invalid.
    std::optional<platform::Color> color;
    if (text)
        color = *text == "none" ? platform::Color::clearColor() : colorValue(*text);
    property[ZAMTextProperty::backgroundColor] =
        ZAMGraphicArchiving::archivedColor(color.value_or(platform::Color::clearColor()));
    return color.has_value();
}

std::shared_ptr<ZAMGraphic> ZAMFormatConverter::parseToImage(const Attributes& attributes, std::string_view elementName)
{
    const auto bounds = boundsText(attributes, false);
    const std::string_view* reference = find(attributes, "image");
    // The picture is only loaded once the bounds are known to be usable. Bad bounds, a missing
    // reference and a picture that does not load all end in the same way: the element is dropped
    // and noted as illegal.
    const auto picture = bounds && reference ? bgImageFromPath(*reference) : std::nullopt;
    if (!picture) {
        addIllegalItem(elementName);
        return nullptr;
    }
    // The page size comes from the document, where parserForElementLevel1 has put it, so the
    // root's start tag must have been read before any picture is.
    auto image = std::make_shared<ZAMImage>(std::nullopt, m_document->pageSize());
    image->setContents(picture);
    Value::Dictionary property;
    property[ZAMGraphicProperty::bounds] = Value(*bounds);
    if (!validateAndSetPropertyRotate(find(attributes, "transform"), property))
        addInvalidSetting(elementName);
    validateAndSetPropertyInfinity(find(attributes, "infinity"), property);
    image->setProperty(property);
    return image;
}

namespace {

// The rich text that a Base64 RTF attribute holds; none when it does not decode to RTF that loads. RTF longer
// than the reader reads is refused before it is decoded. The text goes to its object as it is, never through
// an archive: a long text is then held once, in the form the object keeps.
std::optional<platform::AttributedString> richText(const std::string_view* base64)
{
    // Base64 turns every started group of three bytes into four characters, and the integer
    // division rounds up to whole groups: a limit of 10 bytes would give (10 + 2) / 3 * 4 = 16
    // characters. Checking the length of the text is enough to refuse too long a content without
    // decoding it.
    if (!base64 || base64->size() > (platform::kMaximumRTFSize + 2) / 3 * 4)
        return std::nullopt;
    return platform::attributedStringWithBase64RTF(*base64);
}

} // namespace

std::shared_ptr<ZAMGraphic> ZAMFormatConverter::parseToText(const Attributes& attributes, std::string_view elementName)
{
    const auto bounds = boundsText(attributes, false);
    // Here the rich text is the element: without usable bounds it is not decoded at all, and if it
    // does not load the element is dropped. parseToLink is more lenient and keeps a link whose
    // text fails.
    auto text = bounds ? richText(find(attributes, "text")) : std::nullopt;
    if (!text) {
        addIllegalItem(elementName);
        return nullptr;
    }
    Value::Dictionary property;
    property[ZAMGraphicProperty::bounds] = Value(*bounds);
    auto object = contentObject<ZAMText>(attributes, elementName, std::move(property), "bg-color");
    // The cast holds because contentObject<ZAMText> creates exactly that type and returns it as a
    // ZAMGraphic. The text is moved in, so it must not be used after this line.
    static_cast<ZAMText&>(*object).setContents(std::move(*text));
    return object;
}

std::optional<Value::Dictionary> ZAMFormatConverter::parseLinkedBox(
    const Attributes& attributes, std::string_view elementName)
{
    // Links and videos share this step: a box with a size above 0 in both directions and a link
    // attribute, or the element is noted as illegal and dropped. The link is only stored as text;
    // nothing is opened here.
    const auto bounds = boundsText(attributes, true);
    const std::string_view* linkPath = find(attributes, "link");
    if (!bounds || !linkPath) {
        addIllegalItem(elementName);
        return std::nullopt;
    }
    Value::Dictionary property;
    property[ZAMGraphicProperty::bounds] = Value(*bounds);
    property[ZAMLinkProperty::linkPath] = Value(*linkPath);
    return property;
}

// The common end of texts, links and videos: background, rotation and infinity are added to the
// bounds and other values the caller has collected, then all go into a new object in a single
// setProperty. An absent transform or background attribute counts as invalid, so the element is
// named once, yet the object is still made with the defaults.
template <class Content>
std::shared_ptr<ZAMGraphic> ZAMFormatConverter::contentObject(const Attributes& attributes,
    std::string_view elementName, Value::Dictionary property, const char* backgroundAttribute)
{
    bool valid = true;
    // Videos pass null because they have no background attribute; the property is then not written
    // and its absence is not held against the element.
    if (backgroundAttribute)
        valid = validateAndSetPropertyBackgroundColor(find(attributes, backgroundAttribute), property);
    valid = validateAndSetPropertyRotate(find(attributes, "transform"), property) && valid;
    validateAndSetPropertyInfinity(find(attributes, "infinity"), property);
    if (!valid)
        addInvalidSetting(elementName);
    auto object = std::make_shared<Content>();
    object->setProperty(property);
    return object;
}

std::shared_ptr<ZAMGraphic> ZAMFormatConverter::parseToLink(const Attributes& attributes, std::string_view elementName)
{
    auto property = parseLinkedBox(attributes, elementName);
    if (!property)
        return nullptr;
    // Only the path is stored with the link; unlike in parseToImage, the picture is not loaded and
    // a missing attribute is not noted.
    if (const std::string_view* imagePath = find(attributes, "image"))
        (*property)[ZAMLinkProperty::imagePath] = Value(*imagePath);
    auto link = contentObject<ZAMLink>(attributes, elementName, std::move(*property), "fill");
    // A text that does not load is left out; the link stays.
    if (auto text = richText(find(attributes, "text")))
        static_cast<ZAMLink&>(*link).setContents(std::move(*text));
    return link;
}

std::shared_ptr<ZAMGraphic> ZAMFormatConverter::parseToVideo(const Attributes& attributes, std::string_view elementName)
{
    auto property = parseLinkedBox(attributes, elementName);
    if (!property)
        return nullptr;
    return contentObject<ZAMVideo>(attributes, elementName, std::move(*property), nullptr);
}

// --- The parse ------------------------------------------------------------------------------------

void ZAMFormatConverter::putError(long code, std::string description)
{
    // A text given by the caller is used as it stands; otherwise one is made from the code. In
    // both cases an earlier error is replaced, so the last error put is the one that
    // convertFromZAMFormat hands back.
    if (!description.empty()) {
        m_error = platform::makeError(kConvertFromZAMFormatErrorDomain, code, std::move(description));
        return;
    }
    switch (code) {
    case UnsupportedVersionError: description = "unsupported version of the native content"; break;
    case NoContentFileError: description = "the native folder has no readable content.xml"; break;
    case SyntaxError: description = "content.xml is not well-formed XML"; break;
    case InvalidFileError: description = "content.xml is not native content of this application"; break;
    // The text is assembled from the lists as they are at this moment, so this code must be put
    // only after the whole content has been read, as didEndDocument does.
    case PartlyReadError: {
        description = "some elements were dropped or had invalid settings";
        if (!m_illegalGraphicItem.empty())
            description += "; IllegalGraphicItem: " + joined(m_illegalGraphicItem);
        if (!m_invalidSettingValue.empty())
            description += "; InvalidSettingValue: " + joined(m_invalidSettingValue);
        if (m_skippedPageCount > 0)
            description += "; pages not opened beyond the " + std::to_string(kMaxPageCount) +
                " a document holds: " + std::to_string(m_skippedPageCount);
        break;
    }
    default: break;
    }
    m_error = platform::makeError(kConvertFromZAMFormatErrorDomain, code, std::move(description));
}

Value::Dictionary ZAMFormatConverter::errorUserInfo() const
{
    // A key is present only when there is something to tell, so the absence of all three means
    // that nothing was dropped, defaulted or skipped.
    Value::Dictionary info;
    if (!m_illegalGraphicItem.empty())
        info[kIllegalGraphicItemKey] = namesValue(m_illegalGraphicItem);
    if (!m_invalidSettingValue.empty())
        info[kInvalidSettingValueKey] = namesValue(m_invalidSettingValue);
    if (m_skippedPageCount > 0)
        info[kSkippedPageCountKey] = Value(m_skippedPageCount);
    return info;
}

void ZAMFormatConverter::setConvertError(platform::Error* error)
{
    // The slot is kept for the whole conversion and written at its end, so it has to outlive the
    // call. An error that already has a domain is taken over as the current one, and the reading
    // then stops on it instead of starting afresh.
    m_errorSlot = error;
    if (error && !error->domain.empty())
        m_error = *error;
    else
        m_error.reset();
}

// Tries three ways in turn: pages side by side, a reading pass with the count running beside it,
// and last the count and the reading one after the other. An empty optional from one of the first
// two means "not possible this way" and leads on to the next; a value, true or false, is final.
bool ZAMFormatConverter::convertFromZAMFormat(ZAMDocument& document, platform::Error* error)
{
    m_document = &document;
    setConvertError(error);
    // Below any real share, so that the first one told gets through reportShare, even a share of
    // 0.
    m_reportedShare = -1.0;
    const fs::path file = m_zamNativeDirectory / kContentFileName;
    bool result = false;
    std::error_code existsError;
    if (!fs::exists(file, existsError)) {
        putError(NoContentFileError);
    } else if (auto read = readPagesSideBySide(file)) {
        result = *read;
    } else if (auto read = readWithCountBeside(file)) {
        result = *read;
    } else {
        m_isPretreatment = true;
        // The result of the counting pass is not looked at: an error it met stays in m_error, and
        // the second parse then stops after its first event and returns false.
        parse(file);
        m_isPretreatment = false;
        // didStartDocument does not reset the page count, so each start of a reading pass has to
        // do it. Otherwise the cap on pages would be reached too early.
        m_pageCount = 0;
        result = parse(file);
    }
    // The pages read go to the document, also those read before an error stopped the reading.
    for (auto& page : m_readPages)
        m_document->addPage(std::move(page));
    m_readPages.clear();
    if (m_errorSlot && m_error)
        *m_errorSlot = *m_error;
    return result;
}

// The counting pass over a text: only element ends, no attributes.
class ZAMFormatConverter::BesideCount : public OXMXMLListener {
public:
    bool hearsAttributes() const override { return false; }
    void startElement(std::string_view, const Attributes&) override {}
    void endElement(std::string_view) override { ++m_count; }
    void comment(std::string_view) override {}

    // Counts the ends of the file's elements; a syntax error marks the count failed, anything else raised is
    // kept to be raised again.
    void countFile(const fs::path& file)
    {
        try {
            std::ifstream content(file, std::ios::binary);
            OXMParseWellFormedXML(content, *this);
            // Published only once the whole text is through, so the reading pass sees either -1 or
            // the final total, not a count still growing. The release here pairs with the acquire
            // where the total is loaded.
            total.store(m_count, std::memory_order_release);
        } catch (const std::runtime_error&) {
            // A runtime_error is what a failed parse raises, so it only sets the flag. Nothing may
            // leave this method as an exception, since one that escapes a thread's function ends
            // the program.
            failed = true;
        } catch (...) {
            error = std::current_exception();
        }
    }

    // The element ends of the whole text once it was counted without an error, else -1.
    std::atomic<std::int32_t> total {-1};
    // Not atomic, and neither is the kept exception: both belong to the counting thread until it
    // has been joined and must not be read before.
    bool failed = false;
    std::exception_ptr error;

private:
    std::int32_t m_count = 0;
};

std::optional<bool> ZAMFormatConverter::readWithCountBeside(const fs::path& file)
{
    // An error given at the call, a file beyond the cap and one that cannot be opened take the two passes in
    // turn, which stop on them at once.
    std::error_code sizeError;
    const auto size = fs::file_size(file, sizeError);
    if (hasError() || sizeError || size >= kOXMMaximumXMLFileSize || !std::ifstream(file, std::ios::binary))
        return std::nullopt;
    // Declared outside the block that holds the thread, because the thread writes into it. On
    // every way out the jthread is joined first, and only then is the count destroyed.
    BesideCount count;
    {
        std::jthread counting;
        try {
            counting = std::jthread([&count, &file] { count.countFile(file); });
        } catch (const std::system_error&) {
            return std::nullopt;
        }
        // The lengths of both lists before reading, so that a restart can cut them back to what
        // was there, without losing names noted before this call.
        const std::size_t illegalItems = m_illegalGraphicItem.size();
        const std::size_t invalidSettings = m_invalidSettingValue.size();
        m_progressHeldBack = false;
        m_totalRow = 0;
        m_pageCount = 0;
        bool result = false;
        {
            // The reading pass looks at the count only while it runs.
            m_besideCount = &count;
            // Clears the pointer also when something other than the handled errors leaves parse as
            // an exception; m_besideCount would otherwise point at a local object that is gone.
            struct Release {
                BesideCount*& slot;
                ~Release() { slot = nullptr; }
            } release {m_besideCount};
            result = parse(file);
        }
        // From here on the counting thread has ended, and its flag, its kept exception and the
        // total can all be read. The exception is raised again on this thread, as if the count had
        // run here.
        counting.join();
        if (count.error)
            std::rethrow_exception(count.error);
        if (!count.failed) {
            m_totalRow = count.total.load(std::memory_order_acquire);
            // The share that was held back while the count was not yet known.
            if (m_progressHeldBack && m_totalRow > 0)
                reportShare(static_cast<double>(m_processedRow) / static_cast<double>(m_totalRow));
            return result;
        }
        // A syntax error stops the counting pass before any reading: what was read is dropped and the reading
        // starts again with the error, stopping at the root.
        m_readPages.clear();
        m_illegalGraphicItem.resize(illegalItems);
        m_invalidSettingValue.resize(invalidSettings);
        // Replaces whatever error the reading pass had found, because in two passes the count
        // comes first and its syntax error would be the one reported.
        putError(SyntaxError);
        m_pageCount = 0;
    }
    return parse(file);
}

// Hands the parser's events to the reader: element ends only while counting, everything in the second
// pass. An error the reader put in its slot stops the parse after the event.
class ZAMFormatConverter::ContentReading : public OXMXMLListener {
public:
    // A type of its own, not derived from any standard exception, so that parse can tell "the
    // reader has put its error already" from a runtime_error, which it turns into SyntaxError.
    struct Stopped {};

    // The counter is given when pages are read side by side: all the readers add to the same one,
    // which feeds the progress share. Without it only the converter's own row count moves.
    explicit ContentReading(ZAMFormatConverter& converter, std::atomic<std::int64_t>* endsHeard = nullptr)
        : m_converter(converter), m_endsHeard(endsHeard)
    {
    }

    // The counting pass needs no attributes.
    bool hearsAttributes() const override { return !m_converter.m_isPretreatment; }
    void startElement(std::string_view name, const OXMXMLListener::Attributes& attributes) override
    {
        if (m_converter.m_isPretreatment)
            return;
        // One map is reused for all elements to spare allocations. Its entries are views, so
        // whatever a parse method wants to keep beyond the event has to be copied out.
        m_attributes.clear();
        for (const auto& [attributeName, value] : attributes)
            m_attributes.emplace(attributeName, value);
        m_converter.didStartElement(name, m_attributes);
        stopOnError();
    }
    void endElement(std::string_view name) override
    {
        if (m_converter.m_isPretreatment)
            ++m_converter.m_totalRow;
        else
            m_converter.didEndElement(name);
        // Relaxed order is enough, as the number guards no other data. It has to count ends inside
        // skipped pages and ignored elements too, because readPagesSideBySide compares the sum
        // with the number of ends in the file.
        if (m_endsHeard)
            m_endsHeard->fetch_add(1, std::memory_order_relaxed);
        // Start events return early while counting, so an error given at the call stops the
        // counting pass at its first element end.
        stopOnError();
    }
    void comment(std::string_view) override {}

private:
    void stopOnError() const
    {
        // The first error stops the parse.
        if (m_converter.hasError())
            throw Stopped {};
    }

    ZAMFormatConverter& m_converter;
    std::atomic<std::int64_t>* m_endsHeard;
    ZAMFormatConverter::Attributes m_attributes;
};

// Reads the text of a single page without its root. The caller must have set m_status to 1 and
// m_pageCount to the number of pages before it; didStartDocument is not called, since it would set
// the status back to 0 and the page would not be recognised.
bool ZAMFormatConverter::readPageText(std::istream& text, std::atomic<std::int64_t>& endsHeard)
{
    ContentReading reading(*this, &endsHeard);
    try {
        OXMParseWellFormedXML(text, reading);
    } catch (const ContentReading::Stopped&) {
        return false;
    } catch (const std::runtime_error&) {
        return false;
    }
    // The text must leave the reader where it began: back at the root's level with no drawing
    // element open. No error text is needed on failure, because the caller discards this reader
    // and the file is read again in another way.
    return !hasError() && m_status == 1 && m_openElements.empty();
}

bool ZAMFormatConverter::parse(const fs::path& file)
{
    // A file beyond the cap of the conversion core is no document; the text is streamed from the file
    // through the conversion core's checking parser (UTF-8, no entity declarations), in its own bytes.
    std::error_code sizeError;
    const auto size = fs::file_size(file, sizeError);
    // If the size cannot be told, this check is passed over and the opening below decides whether
    // the file can be read.
    if (!sizeError && size >= kOXMMaximumXMLFileSize) {
        putError(SyntaxError, "content.xml is larger than any document");
        return false;
    }
    std::ifstream content(file, std::ios::binary);
    if (!content) {
        putError(NoContentFileError);
        return false;
    }
    didStartDocument();
    ContentReading reading(*this);
    try {
        OXMParseWellFormedXML(content, reading);
    } catch (const ContentReading::Stopped&) {
        return false;
    } catch (const std::runtime_error&) {
        putError(SyntaxError);
        return false;
    }
    // The counting pass ends before didEndDocument: it does not move m_status, so a status still
    // at 0 would be taken for a file without native content.
    if (m_isPretreatment)
        return true;
    didEndDocument();
    // Only the partly-read error leaves the reading successful.
    return !hasError() || m_error->code == PartlyReadError;
}

// Resets what belongs to one run over the text: the total for the counting pass, the state of the
// reader for the reading pass. The page count, the pages read and the two lists of names are left
// alone, so a caller that starts again has to clear those itself.
void ZAMFormatConverter::didStartDocument()
{
    if (m_isPretreatment) {
        m_totalRow = 0;
    } else {
        m_processedRow = 0;
        m_status = 0;
        m_skippedPageCount = 0;
        m_openElements.clear();
        m_grouping.reset();
        m_opeChildGraphics.clear();
        m_opeGroupingIndex.clear();
        m_pageGraphics = nullptr;
    }
}

void ZAMFormatConverter::didEndDocument()
{
    // A file whose root was never recognised holds no native content.
    if (!hasError() && m_status == 0)
        putError(InvalidFileError);
    // Dropped elements, defaulted settings and skipped pages become an error only here, at the
    // very end. Put any earlier, it would stop the parse at the first bad element instead of
    // letting the rest of the file be read.
    if (!hasError()) {
        m_status = 4;
        if (!m_illegalGraphicItem.empty() || !m_invalidSettingValue.empty() || m_skippedPageCount > 0)
            putError(PartlyReadError);
    } else {
        m_status = 5;
    }
}

// m_status tells where the reader stands: 0 before the root, 1 in the root, 2 in a page, 3 inside
// a drawing element, 4 and 5 after the end without or with an error. The start methods move it
// inwards and the end methods back out, so each event goes to the method for its level.
void ZAMFormatConverter::didStartElement(std::string_view name, const Attributes& attributes)
{
    switch (m_status) {
    case 0: parserForElementLevel1(name, attributes); break;
    case 1: parserForElementLevel2(name, attributes); break;
    case 2:
    case 3:
        // Only groups hold elements: anything inside another drawing element is dropped whole.
        if (!m_openElements.empty() && m_openElements.back() != OpenElement::Group) {
            // Only the outermost dropped element is named: for a line holding a group that holds a
            // text, the group is noted and the text is not, because it lies in an Ignored element.
            if (m_openElements.back() == OpenElement::Graphic)
                addIllegalItem(name);
            // Dropped elements are still put on the stack, so that their end tags take off their
            // own entry and not that of the element around them.
            m_openElements.push_back(OpenElement::Ignored);
            break;
        }
        parserForElementLevel3(name, attributes);
        break;
    default: break;
    }
}

void ZAMFormatConverter::didEndElement(std::string_view name)
{
    switch (m_status) {
    case 3: {
        // The stack cannot be empty here: status 3 is set together with a push and left only when
        // the outermost drawing element closes.
        const OpenElement element = m_openElements.back();
        m_openElements.pop_back();
        if (element != OpenElement::Ignored)
            didEndForElementLevel3(name, element);
        break;
    }
    case 2: didEndForElementLevel2(name); break;
    case 1: didEndForElementLevel1(name); break;
    default: break;
    }
    // Counts every element end, also of elements that were dropped or unknown, because the total
    // it is divided by counts them all as well.
    ++m_processedRow;
    if (!m_delegate)
        return;
    // A total of 0 means not yet known. The count's -1 is raised to 0, so the total stays 0 until
    // the count is complete and later ends ask again; once it is known, this branch is no longer
    // taken. The flag lets readWithCountBeside tell the share it missed.
    if (m_besideCount && m_totalRow == 0) {
        // The count beside this pass is not yet known: the share waits for it.
        m_totalRow = std::max(m_besideCount->total.load(std::memory_order_acquire), 0);
        m_progressHeldBack = m_progressHeldBack || m_totalRow == 0;
    }
    if (m_totalRow > 0)
        reportShare(static_cast<double>(m_processedRow) / static_cast<double>(m_totalRow));
}

void ZAMFormatConverter::reportShare(double share)
{
    // A reading that starts again after pages were read side by side does not take the window back.
    if (!m_delegate || share <= m_reportedShare)
        return;
    m_reportedShare = share;
    m_delegate->updateZAMFormatProgressRate(share);
}

void ZAMFormatConverter::parserForElementLevel1(std::string_view name, const Attributes& attributes)
{
    // Another root leaves m_status at 0, which didEndDocument turns into InvalidFileError.
    if (name != Element::root)
        return;
    const std::string_view* version = find(attributes, "version");
    const std::string_view* namespaceName = find(attributes, "xmlns:zam");
    const std::string_view* application = find(attributes, "application");
    const std::string_view* fileType = find(attributes, "file-type");
    const std::string_view* widthText = find(attributes, "width");
    const std::string_view* heightText = find(attributes, "height");
    const std::string_view* screenText = find(attributes, "screen");
    // An absent size becomes 0, which fails the lower limit of 1 below, so it needs no check of
    // its own.
    const double width = widthText ? leadingNumber(*widthText) : 0.0;
    const double height = heightText ? leadingNumber(*heightText) : 0.0;

    // The version decides where the screen number comes from: fixed at 1 for the single-screen
    // version, read from "screen" for the other, which must have that attribute. -1 marks the
    // missing attribute, so that the next step does not report it as an unsupported version, which
    // is what 0 stands for.
    if (version && *version == kVersionSingleScreen) {
        m_screen = 1;
    } else if (version && *version == kVersionScreens) {
        if (screenText) {
            const std::int64_t screen = leadingInteger(*screenText).value_or(0);
            m_screen = static_cast<std::int32_t>(std::clamp<std::int64_t>(
                screen, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
        } else {
            putError(InvalidFileError);
            m_screen = -1;
        }
    } else {
        m_screen = 0;
    }

    // 0 comes from a version that is missing or unknown, and also from a screen text that reads as
    // 0 or not as a number. Any other value goes on to the checks of namespace, application, file
    // type and size.
    if (m_screen == 0) {
        putError(UnsupportedVersionError);
    } else {
        const bool sized = width >= 1.0 && width <= kMaxCoordinate && height >= 1.0 && height <= kMaxCoordinate;
        if (!namespaceName || *namespaceName != kNamespaceName || !application ||
            !application->starts_with(kApplicationProductName) || !fileType || *fileType != kFileType || !sized)
            putError(InvalidFileError);
    }
    m_document->setPageSizePageType(m_screen == 2 ? 1 : 0, platform::Size(width, height));
    // Set even when an error was put above. It is the error, not the status, that stops the
    // reading: stopOnError ends the parse after this event, and readPagesSideBySide asks for it
    // itself.
    m_status = 1;
}

void ZAMFormatConverter::didEndForElementLevel1(std::string_view)
{
    // A page read beside others ends here only after pages before it.
    if (m_document->countPages() == 0 && m_readPages.empty() && m_pageCount == 0)
        putError(InvalidFileError);
}

std::optional<platform::Image> ZAMFormatConverter::bgImageFromPath(std::string_view reference) const
{
    // Serves both page backgrounds and image elements. A reference for which confinedPath gives no
    // path yields no picture, and the lookup among the written pictures goes by the resolved path,
    // not by the text in the file. Only a picture not found there is read from disk.
    const auto path = confinedPath(m_zamNativeDirectory, reference);
    if (!path)
        return std::nullopt;
    if (m_writtenPictures)
        if (std::optional<QImage> written = m_writtenPictures->pictureOf(*path))
            return platform::Image(std::move(*written));
    return platform::Image::imageWithContentsOfFile(*path);
}

void ZAMFormatConverter::parserForElementLevel2(std::string_view name, const Attributes& attributes)
{
    if (name != Element::page)
        return;
    // The count is the number of pages before this one. A reader working on a single page is given
    // its index as the count, so it skips the same pages as a reading of the whole file would.
    if (m_pageCount >= kMaxPageCount) {
        // The pages read stay; the open reports the rest as not read.
        ++m_skippedPageCount;
        // The status stays at 1, so the drawing elements of this page arrive at this method again
        // and are passed over by the name check.
        return;
    }
    auto page = std::make_shared<ZAMPage>(m_document);
    const std::string_view* bgColor = find(attributes, "bg-color");
    const std::string_view* bgType = find(attributes, "bg-type");
    const std::string_view* bgImage = find(attributes, "bg-image");
    const std::string_view* bgImage2 = find(attributes, "bg-image2");

    // Type 1 is the fallback, 20 stands for a background made of pictures, and 0 for a page
    // painted in its own colour. A picture takes precedence: with bg-image given, neither bg-type
    // nor bg-color is consulted, even if the picture does not load and the page falls back to type
    // 1.
    int type = 1;
    std::optional<std::vector<platform::Image>> images;
    if (bgImage) {
        if (auto first = bgImageFromPath(*bgImage)) {
            type = 20;
            images.emplace().push_back(std::move(*first));
            if (bgImage2)
                if (auto second = bgImageFromPath(*bgImage2))
                    images->push_back(std::move(*second));
        } else {
            addInvalidSetting(name);
        }
    } else {
        type = convertBGTypeBgType(bgColor, bgType);
        // No pattern was found. With a colour the type stays 0 and the page takes that colour;
        // without one, as when both attributes are missing, the page gets type 1 and is noted as
        // having an invalid setting.
        if (type == 0) {
            if (bgColor) {
                page->setBackgroundColor(colorValue(*bgColor));
            } else {
                addInvalidSetting(name);
                type = 1;
            }
        }
    }
    page->bgPainter().setBackgroundImages(type, images);
    noteDocumentChange();
    m_readPages.push_back(page);
    ++m_pageCount;
    m_status = 2;
    // Points into the page, which m_readPages keeps alive. The pages are held by shared pointers,
    // so the address stays good when that vector grows.
    m_pageGraphics = &page->graphics();
}

void ZAMFormatConverter::noteDocumentChange()
{
    // A reader of a single page runs on a worker thread beside others with the same document, so
    // it only counts the change. readPagesSideBySide passes the held changes on, from the calling
    // thread, once the workers have ended.
    if (m_readsOnePage)
        ++m_heldDocumentChanges;
    else
        m_document->updateChangeCount(platform::DocumentChangeType::Done);
}

void ZAMFormatConverter::didEndForElementLevel2(std::string_view)
{
    m_status = 1;
}

void ZAMFormatConverter::parserForElementLevel3(std::string_view name, const Attributes& attributes)
{
    // Stays null for an element that could not be used and for a name that is not known. An
    // unknown name is not noted, but it is still pushed below, so its end finds its entry and its
    // content is dropped.
    std::shared_ptr<ZAMGraphic> graphic;
    if (name == Element::group)
        graphic = parseToGrouping(attributes, name);
    else if (name == Element::polyline)
        graphic = parseToBezier(attributes, name);
    else if (name == Element::rectangle)
        graphic = parseToRectangle(attributes, name);
    else if (name == Element::ellipse)
        graphic = parseToCircle(attributes, name);
    else if (name == Element::line)
        graphic = parseToLine(attributes, name);
    else if (name == Element::triangle)
        graphic = parseToTriangle(attributes, name);
    else if (name == Element::image)
        graphic = parseToImage(attributes, name);
    else if (name == Element::text)
        graphic = parseToText(attributes, name);
    else if (name == Element::video)
        graphic = parseToVideo(attributes, name);
    else if (name == Element::link)
        graphic = parseToLink(attributes, name);

    const bool isGroup = graphic && dynamic_cast<ZAMGrouping*>(graphic.get()) != nullptr;
    if (graphic) {
        // All members at any depth go into one flat list while m_grouping holds the outermost
        // group. For a group with A and an inner group of B and C, the list reads A, inner, B, C,
        // and m_opeGroupingIndex holds 1, the place of the inner group.
        if (m_grouping) {
            m_opeChildGraphics.push_back(graphic);
            if (isGroup)
                m_opeGroupingIndex.push_back(m_opeChildGraphics.size() - 1);
        } else if (isGroup) {
            m_grouping = graphic;
            m_opeChildGraphics.clear();
            m_opeGroupingIndex.clear();
        } else {
            m_pageGraphics->push_back(graphic);
        }
    }
    m_openElements.push_back(isGroup ? OpenElement::Group : OpenElement::Graphic);
    m_status = 3;
}

std::shared_ptr<ZAMGraphic> ZAMFormatConverter::closedGroup(const ZAMGraphic& group, ZAMGraphicList members) const
{
    // A group whose members were all dropped disappears as well; the caller then removes its
    // placeholder or adds nothing to the page.
    if (members.empty())
        return nullptr;
    const double rotation = group.rotateDoubleValue();
    // A group of one is replaced by its member. With a rotation, a temporary group is turned and
    // dissolved around it; the member is shared with that holder, so what the dissolving changes
    // in it remains after the holder is gone.
    if (members.size() == 1) {
        std::shared_ptr<ZAMGraphic> member = members.front();
        if (group.rotate() != 0) {
            // Dissolve the group as ungrouping does, so the member keeps the turn it was seen with.
            ZAMGrouping holder(ZAMGraphicList {member});
            holder.setRotate(rotation);
            holder.prepareOperaion();
            holder.ungrouping();
            holder.endOperation();
        }
        return member;
    }
    auto closed = std::make_shared<ZAMGrouping>(std::move(members));
    closed->setRotate(rotation);
    return closed;
}

void ZAMFormatConverter::didEndForElementLevel3(std::string_view, OpenElement element)
{
    if (element == OpenElement::Group) {
        // An open inner group closes before the outer one, so the last index belongs to the group
        // ending now; without an index it is the outermost group that ends.
        if (!m_opeGroupingIndex.empty()) {
            const std::size_t position = m_opeGroupingIndex.back();
            m_opeGroupingIndex.pop_back();
            // Everything behind the placeholder belongs to this group, since groups within it have
            // already shrunk to one entry each. With A, inner, B, C and position 1, B and C are
            // moved out and A, inner remain.
            const auto first = m_opeChildGraphics.begin() + static_cast<std::ptrdiff_t>(position);
            ZAMGraphicList members(
                std::make_move_iterator(first + 1), std::make_move_iterator(m_opeChildGraphics.end()));
            m_opeChildGraphics.erase(first + 1, m_opeChildGraphics.end());
            // The placeholder is still in its slot at this point and lends its rotation. It is
            // also the last entry after the erase, which is why removing an emptied group can
            // simply drop the end of the list.
            auto closed = closedGroup(*m_opeChildGraphics[position], std::move(members));
            if (closed)
                m_opeChildGraphics[position] = std::move(closed);
            else
                m_opeChildGraphics.pop_back();
        } else {
            if (auto closed = closedGroup(*m_grouping, std::move(m_opeChildGraphics)))
                m_pageGraphics->push_back(std::move(closed));
            m_grouping.reset();
            // The list was moved from just above, so its content is unspecified until it is
            // cleared; the next group must start with an empty one.
            m_opeChildGraphics.clear();
            m_opeGroupingIndex.clear();
        }
    }
    // Within a group the status stays at 3 after each member, so that the next end tag is still
    // matched with the stack. Only when no group is open does the reader return to the page's
    // level.
    if (!m_grouping)
        m_status = 2;
}
