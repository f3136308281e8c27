#pragma once

#include "platform/foundation/Bytes.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform {

// Keyed archives: typed objects stored as bytes that only this system reads back (colours, point
// lists and texts in property dictionaries, undo records and pasteboard data).
//
// An archive is a binary property list {"$archiver": "QuillanKeyedArchiver", "$version": 1,
// "$top": {"root": node}}. A node is an object: a dictionary whose "$class" entry names its
// class, beside the object's fields (property-list values or further nodes). The node of "no
// object" has the class "$null". Keys beginning with "$" are reserved for the archive.
//
// A type becomes archivable by specialising ArchiveCodec in the type's own folder:
//
//     template <> struct platform::ArchiveCodec<Color> {
//         static constexpr const char* className = "Color";
//         static Value::Dictionary encode(const Color& colour);           // the fields
//         static std::optional<Color> decode(const Value::Dictionary& fields, Error* error);
//     };
//
// `decode` sees the node's dictionary ("$class" included), checks the fields' kinds
// (KeyedUnarchiver::requireField helps) and answers none with an Error when they do not fit.
// std::string, std::vector<T> of archivable T and std::optional<T> (none is "no object") are
// archivable here.
template <class T>
struct ArchiveCodec;

// Writes archives.
class KeyedArchiver {
public:
    static constexpr const char* kNoObjectClass = "$null";

    // Failures of archiving and unarchiving are reported in this domain with one of these codes.
    static constexpr const char* kErrorDomain = "KeyedArchive";
    enum ErrorCode : long { CannotArchive = 1, CannotUnarchive = 2 };

    // The node of an object of `className` with `fields`.
    static Value objectNode(std::string_view className, Value::Dictionary fields);
    static Value noObjectNode();

    // The node of `object` through its codec.
    template <class T>
    static Value encode(const T& object);

    // The archive whose root is `root` (a null Value stands for no object). Empty bytes, never a
    // valid archive, with `*error` set when the tree cannot be written (text that is not UTF-8).
    static Bytes archivedDataWithRootNode(const Value& root, Error* error = nullptr);
    template <class T>
    static Bytes archivedDataWithRootObject(const T& object, Error* error = nullptr)
    {
        return archivedDataWithRootNode(encode(object), error);
    }
    // The archive of no object.
    static Bytes archivedDataWithNoObject() { return archivedDataWithRootNode(Value()); }
};

// Reads archives. Nothing here throws: bad bytes, a wrong class or wrongly typed fields give
// none and an Error in KeyedArchiver::kErrorDomain.
class KeyedUnarchiver {
public:
    // The root node of an archive after checking that every object in it is of one of
    // `allowedClasses` (no object is always allowed); the node of no object for the archive of
    // no object.
    static std::optional<Value> unarchivedRootNode(
        std::span<const std::uint8_t> data, const std::vector<std::string>& allowedClasses, Error* error);

    // The object of type T at the root. For T = std::optional<U>, the archive of no object gives
    // an empty optional; for other T it is an error.
    template <class T>
    static std::optional<T> unarchivedObjectOfClass(std::span<const std::uint8_t> data, Error* error);

    // The object of type T that `node` holds, its class checked against T's codec.
    template <class T>
    static std::optional<T> decode(const Value& node, Error* error);

    // The class named by a node; empty when the value is not a node.
    static std::string className(const Value& node);
    static bool isNoObject(const Value& node) { return className(node) == KeyedArchiver::kNoObjectClass; }

    // For codecs: the field `key` when present and of `type`; otherwise null and `*error` set,
    // naming the class and the field.
    static const Value* requireField(
        const Value::Dictionary& fields, std::string_view key, Value::Type type, Error* error);

    static std::nullopt_t fail(Error* error, std::string description);

private:
    static std::optional<Value> rootNode(std::span<const std::uint8_t> data, Error* error);
};

// Built-in codecs.

template <>
struct ArchiveCodec<std::string> {
    static constexpr const char* className = "String";
    static Value::Dictionary encode(const std::string& text) { return {{"string", Value(text)}}; }
    static std::optional<std::string> decode(const Value::Dictionary& fields, Error* error)
    {
        const Value* text = KeyedUnarchiver::requireField(fields, "string", Value::Type::String, error);
        return text ? std::optional<std::string>(*text->asString()) : std::nullopt;
    }
};

template <class T>
struct ArchiveCodec<std::vector<T>> {
    static constexpr const char* className = "Array";
    static Value::Dictionary encode(const std::vector<T>& items)
    {
        Value::Array nodes;
        nodes.reserve(items.size());
        for (const T& item : items)
            nodes.push_back(KeyedArchiver::encode(item));
        return {{"objects", Value(std::move(nodes))}};
    }
    static std::optional<std::vector<T>> decode(const Value::Dictionary& fields, Error* error)
    {
        const Value* nodes = KeyedUnarchiver::requireField(fields, "objects", Value::Type::Array, error);
        if (!nodes)
            return std::nullopt;
        std::vector<T> items;
        items.reserve(nodes->size());
        for (const Value& node : *nodes->asArray()) {
            auto item = KeyedUnarchiver::decode<T>(node, error);
            if (!item)
                return std::nullopt;
            items.push_back(std::move(*item));
        }
        return items;
    }
};

namespace detail {
template <class T>
struct IsOptional : std::false_type {
};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {
};
} // namespace detail

template <class T>
Value KeyedArchiver::encode(const T& object)
{
    if constexpr (detail::IsOptional<T>::value)
        return object ? encode(*object) : noObjectNode();
    else
        return objectNode(ArchiveCodec<T>::className, ArchiveCodec<T>::encode(object));
}

template <class T>
std::optional<T> KeyedUnarchiver::decode(const Value& node, Error* error)
{
    if constexpr (detail::IsOptional<T>::value) {
        if (isNoObject(node))
            return T();
        auto object = decode<typename T::value_type>(node, error);
        return object ? std::optional<T>(T(std::move(*object))) : std::nullopt;
    } else {
        const std::string name = className(node);
        if (name != ArchiveCodec<T>::className)
            return fail(error,
                "found " + (name.empty() ? std::string("no object node") : name) + " where " +
                    ArchiveCodec<T>::className + " was expected");
        try {
            return ArchiveCodec<T>::decode(*node.asDictionary(), error);
        } catch (const std::exception& exception) {
            return fail(error, std::string("cannot decode ") + ArchiveCodec<T>::className + ": " + exception.what());
        } catch (...) {
            return fail(error, std::string("cannot decode ") + ArchiveCodec<T>::className);
        }
    }
}

template <class T>
std::optional<T> KeyedUnarchiver::unarchivedObjectOfClass(std::span<const std::uint8_t> data, Error* error)
{
    auto root = rootNode(data, error);
    if (!root)
        return std::nullopt;
    return decode<T>(*root, error);
}

} // namespace platform
