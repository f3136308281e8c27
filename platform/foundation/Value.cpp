/*
 * Implements an immutable variant for property-list data. Scalars and dates sit in the payload
 * itself, while strings, data and containers sit behind shared pointers to const, which copies
 * share. The strict accessors test for one kind; the number readers, lookups and equality build on
 * them and on type(). Since type() is the payload's index cast to the enum, the order of the
 * variant's alternatives must match the order of Type.
 */
#include "platform/foundation/Value.h"

#include <bit>
#include <cmath>
#include <limits>

namespace platform {

namespace {

// Comparing bits makes 0.0 and -0.0 different. NaNs need their own test, since their bit patterns
// can vary.
bool sameReal(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// A cast from a double outside the int64 range is undefined behavior, so the limits are tested
// first. In range the cast cuts toward zero: -2.7 becomes -2.
std::int64_t clampToInteger(double value)
{
    if (std::isnan(value))
        return 0;
    // 2^63 is the first double above the int64 range.
    constexpr double limit = 9223372036854775808.0;
    if (value >= limit)
        return std::numeric_limits<std::int64_t>::max();
    // -2^63 is exactly representable and is the int64 minimum itself, so only values below it need
    // clamping.
    if (value < -limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

} // namespace

bool operator==(const Date& a, const Date& b)
{
    return sameReal(a.timeIntervalSinceReferenceDate, b.timeIntervalSinceReferenceDate);
}

// A null pointer gives an empty string, not a null Value.
Value::Value(const char* value) : Value(std::string(value ? value : ""))
{
}
Value::Value(std::string_view value) : Value(std::string(value))
{
}
Value::Value(std::string value) : m_payload(std::make_shared<const std::string>(std::move(value)))
{
}
Value::Value(Bytes value) : m_payload(std::make_shared<const Bytes>(std::move(value)))
{
}
Value::Value(Array value) : m_payload(std::make_shared<const Array>(std::move(value)))
{
}
Value::Value(Dictionary value) : m_payload(std::make_shared<const Dictionary>(std::move(value)))
{
}

Value Value::array(std::initializer_list<Value> items)
{
    return Value(Array(items));
}

// The entries end up sorted by key, whatever order they are listed in, and a key appears only
// once.
Value Value::dictionary(std::initializer_list<Dictionary::value_type> entries)
{
    return Value(Dictionary(entries));
}

std::optional<bool> Value::asBool() const
{
    if (auto p = std::get_if<bool>(&m_payload))
        return *p;
    return std::nullopt;
}

std::optional<std::int64_t> Value::asInteger() const
{
    if (auto p = std::get_if<std::int64_t>(&m_payload))
        return *p;
    return std::nullopt;
}

std::optional<double> Value::asReal() const
{
    if (auto p = std::get_if<double>(&m_payload))
        return *p;
    return std::nullopt;
}

std::optional<Date> Value::asDate() const
{
    if (auto p = std::get_if<Date>(&m_payload))
        return *p;
    return std::nullopt;
}

// The pointer refers to the shared payload: it stays valid while this Value, or a copy sharing the
// payload, still holds it. The same goes for data, arrays and dictionaries.
const std::string* Value::asString() const
{
    auto p = std::get_if<std::shared_ptr<const std::string>>(&m_payload);
    return p ? p->get() : nullptr;
}

const Bytes* Value::asData() const
{
    auto p = std::get_if<std::shared_ptr<const Bytes>>(&m_payload);
    return p ? p->get() : nullptr;
}

const Value::Array* Value::asArray() const
{
    auto p = std::get_if<std::shared_ptr<const Array>>(&m_payload);
    return p ? p->get() : nullptr;
}

const Value::Dictionary* Value::asDictionary() const
{
    auto p = std::get_if<std::shared_ptr<const Dictionary>>(&m_payload);
    return p ? p->get() : nullptr;
}

std::optional<double> Value::numberAsDouble() const
{
    switch (type()) {
    case Type::Bool: return *asBool() ? 1.0 : 0.0;
    // Integers beyond 2^53 in magnitude may be rounded here.
    case Type::Integer: return static_cast<double>(*asInteger());
    case Type::Real: return *asReal();
    default: return std::nullopt;
    }
}

std::optional<bool> Value::numberAsBool() const
{
    switch (type()) {
    case Type::Bool: return *asBool();
    case Type::Integer: return *asInteger() != 0;
    // NaN reads as true because it compares unequal to zero; -0.0 reads as false.
    case Type::Real: return *asReal() != 0.0;
    default: return std::nullopt;
    }
}

std::optional<std::int64_t> Value::numberAsInteger() const
{
    switch (type()) {
    case Type::Bool: return *asBool() ? 1 : 0;
    case Type::Integer: return *asInteger();
    case Type::Real: return clampToInteger(*asReal());
    default: return std::nullopt;
    }
}

const Value* Value::find(std::string_view key) const
{
    const Dictionary* dictionary = asDictionary();
    if (!dictionary)
        return nullptr;
    // The map's default comparison takes only its key type, so the view is copied into a string.
    auto it = dictionary->find(std::string(key));
    return it == dictionary->end() ? nullptr : &it->second;
}

// A miss answers the shared null, which can be indexed in turn, so value["a"]["b"] needs no check
// between the steps. The reference to a found entry lives as long as the dictionary's payload.
const Value& Value::operator[](std::string_view key) const
{
    const Value* found = find(key);
    return found ? *found : nullValue();
}

const Value& Value::operator[](std::size_t index) const
{
    // Negative numbers converted to the unsigned index become huge and fall out of range.
    const Array* array = asArray();
    return array && index < array->size() ? (*array)[index] : nullValue();
}

// Strings count as 0 here, unlike data; use asString() for their length.
std::size_t Value::size() const
{
    if (auto array = asArray())
        return array->size();
    if (auto dictionary = asDictionary())
        return dictionary->size();
    if (auto data = asData())
        return data->size();
    return 0;
}

bool operator==(const Value& a, const Value& b)
{
    // Kinds must match before contents are compared, so true, 1 and 1.0 all differ. It also means
    // that both strict accessors below match their kind.
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case Value::Type::Null: return true;
    case Value::Type::Bool: return *a.asBool() == *b.asBool();
    case Value::Type::Integer: return *a.asInteger() == *b.asInteger();
    case Value::Type::Real: return sameReal(*a.asReal(), *b.asReal());
    case Value::Type::String: return *a.asString() == *b.asString();
    case Value::Type::Data: return *a.asData() == *b.asData();
    case Value::Type::Date: return *a.asDate() == *b.asDate();
    // Containers compare their elements with this same operator, so the exact rules hold at every
    // depth.
    case Value::Type::Array: return *a.asArray() == *b.asArray();
    case Value::Type::Dictionary: return *a.asDictionary() == *b.asDictionary();
    }
    return false;
}

const Value& nullValue()
{
    // A single static object lets the lookups return a reference that outlives the call.
    static const Value null;
    return null;
}

} // namespace platform
