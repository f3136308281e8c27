#pragma once

#include "platform/foundation/Bytes.h"

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

// A point in time as property lists keep it: seconds relative to 2001-01-01 00:00:00 UTC.
struct Date {
    double timeIntervalSinceReferenceDate = 0.0;

    // Same instant, bit for bit (two NaNs count as equal).
    friend bool operator==(const Date& a, const Date& b);
};

// One property-list value: null, bool, integer (int64), real (double), string (UTF-8), data, date,
// array or dictionary (ordered by key). Values are immutable; strings, data and containers are
// shared between copies, so copying is cheap at any size. Integers and reals are distinct kinds:
// 3 and 3.0 are different values, and equality is exact (reals compare bit for bit, two NaNs are
// equal). Null is not a property-list value: it stands for "nothing" (a missing entry, the archive
// of no object) and cannot be written to a property list.
class Value {
public:
    enum class Type { Null, Bool, Integer, Real, String, Data, Date, Array, Dictionary };
    using Array = std::vector<Value>;
    using Dictionary = std::map<std::string, Value>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool value) : m_payload(value) {}
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) Value(T value)
        : m_payload(static_cast<std::int64_t>(value))
    {
    }
    Value(double value) : m_payload(value) {}
    Value(float value) : m_payload(static_cast<double>(value)) {}
    Value(const char* value);
    Value(std::string_view value);
    Value(std::string value);
    Value(Bytes value);
    Value(Date value) : m_payload(value) {}
    Value(Array value);
    Value(Dictionary value);

    // Value::array({1, "two", 3.0}) and Value::dictionary({{"key", 1}, {"other", true}}).
    static Value array(std::initializer_list<Value> items);
    static Value dictionary(std::initializer_list<Dictionary::value_type> entries);

    Type type() const { return static_cast<Type>(m_payload.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isReal() const { return type() == Type::Real; }
    // Bool, integer or real: the kinds that property-list consumers read as numbers.
    bool isNumber() const { return isBool() || isInteger() || isReal(); }
    bool isString() const { return type() == Type::String; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }

    // Strict accessors: the value when it is of exactly that kind, otherwise none.
    std::optional<bool> asBool() const;
    std::optional<std::int64_t> asInteger() const;
    std::optional<double> asReal() const;
    std::optional<Date> asDate() const;
    const std::string* asString() const;
    const Bytes* asData() const;
    const Array* asArray() const;
    const Dictionary* asDictionary() const;

    // Lenient number readers, as property-list consumers read numbers: a bool, an integer or a
    // real, converted. Bools read as 0/1; a number reads as bool "not zero"; a real reads as an
    // integer cut toward zero (clamped to the int64 range, NaN as 0). Any other kind gives none.
    std::optional<double> numberAsDouble() const;
    std::optional<bool> numberAsBool() const;
    std::optional<std::int64_t> numberAsInteger() const;
    // The same with a fallback for the other kinds.
    double doubleValue(double fallback = 0.0) const { return numberAsDouble().value_or(fallback); }
    bool boolValue(bool fallback = false) const { return numberAsBool().value_or(fallback); }
    std::int64_t integerValue(std::int64_t fallback = 0) const { return numberAsInteger().value_or(fallback); }

    // Dictionary entry under `key`; null when this is not a dictionary or has no such entry.
    const Value* find(std::string_view key) const;
    const Value& operator[](std::string_view key) const;
    // Array element; null when this is not an array or the index is out of range.
    const Value& operator[](std::size_t index) const;
    // Number of elements of an array or entries of a dictionary, bytes of data; 0 otherwise.
    std::size_t size() const;

    friend bool operator==(const Value& a, const Value& b);

private:
    using Payload = std::variant<std::monostate, bool, std::int64_t, double, std::shared_ptr<const std::string>,
        std::shared_ptr<const Bytes>, Date, std::shared_ptr<const Array>, std::shared_ptr<const Dictionary>>;
    Payload m_payload;
};

// The null value returned by lookups that find nothing.
const Value& nullValue();

} // namespace platform
