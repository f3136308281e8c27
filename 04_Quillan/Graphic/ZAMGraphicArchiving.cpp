/*
 * Turns colours, point lists and texts into keyed archives held as data values, and reads them
 * back along with plain numbers, booleans and strings from property dictionaries. Writers and
 * readers share one template each, so a value must be read with the type it was written with. The
 * dictionary readers all look up through entry and pass on "none" instead of failing, which lets
 * callers leave a field as it is.
 */
#include "04_Quillan/Graphic/ZAMGraphicArchiving.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/graphics/GraphicsArchiving.h"

using platform::Value;

namespace ZAMGraphicArchiving {

namespace {

template <class T>
Value archived(const T& object)
{
    return Value(platform::KeyedArchiver::archivedDataWithRootObject(object));
}

// T may itself be optional. For a colour the outer optional then tells whether the archive could
// be read and the inner one whether it holds a colour, so callers must test both.
template <class T>
std::optional<T> unarchived(const Value& value)
{
    const platform::Bytes* data = value.asData();
    if (!data)
        return std::nullopt;
    return platform::KeyedUnarchiver::unarchivedObjectOfClass<T>(*data, nullptr);
}

} // namespace

Value archivedColor(const std::optional<platform::Color>& colour)
{
    return archived(colour);
}

std::optional<std::optional<platform::Color>> unarchivedColor(const Value& value)
{
    return unarchived<std::optional<platform::Color>>(value);
}

Value archivedPoints(const std::vector<platform::Point>& points)
{
    return archived(points);
}

Value archivedOptionalPoints(const std::optional<std::vector<platform::Point>>& points)
{
    return archived(points);
}

std::optional<std::optional<std::vector<platform::Point>>> unarchivedOptionalPoints(const Value& value)
{
    return unarchived<std::optional<std::vector<platform::Point>>>(value);
}

std::optional<std::vector<platform::Point>> unarchivedPoints(const Value& value)
{
    return unarchived<std::vector<platform::Point>>(value);
}

Value archivedText(const std::string& text)
{
    return archived(text);
}

std::optional<std::string> unarchivedText(const Value& value)
{
    return unarchived<std::string>(value);
}

// The pointer leads into the dictionary itself, so it holds only while the dictionary lives and
// keeps that entry; stringEntry hands on such a pointer too.
const Value* entry(const Value::Dictionary& dictionary, const char* key)
{
    auto found = dictionary.find(key);
    return found == dictionary.end() ? nullptr : &found->second;
}

std::optional<double> numberEntry(const Value::Dictionary& dictionary, const char* key)
{
    const Value* value = entry(dictionary, key);
    return value ? value->numberAsDouble() : std::nullopt;
}

std::optional<bool> boolEntry(const Value::Dictionary& dictionary, const char* key)
{
    const Value* value = entry(dictionary, key);
    return value ? value->numberAsBool() : std::nullopt;
}

const std::string* stringEntry(const Value::Dictionary& dictionary, const char* key)
{
    const Value* value = entry(dictionary, key);
    return value ? value->asString() : nullptr;
}

} // namespace ZAMGraphicArchiving
