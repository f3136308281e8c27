/*
 * Wraps a tree of nodes in a marked, versioned binary property list and unwraps it again. Reading
 * first checks the marker and version, then picks out the root. After that either the whole tree
 * is checked against a list of allowed classes, or the templates in the header check each node's
 * class as they decode it. Failures on the reading side go through one helper, which gives them
 * the same domain and code.
 */
#include "platform/foundation/KeyedArchiver.h"

#include "platform/foundation/PropertyList.h"

#include <algorithm>

namespace platform {

namespace {

constexpr const char* kArchiverName = "QuillanKeyedArchiver";
constexpr std::int64_t kArchiveVersion = 1;

const char* typeName(Value::Type type)
{
    switch (type) {
    case Value::Type::Null: return "null";
    case Value::Type::Bool: return "bool";
    case Value::Type::Integer: return "integer";
    case Value::Type::Real: return "real";
    case Value::Type::String: return "string";
    case Value::Type::Data: return "data";
    case Value::Type::Date: return "date";
    case Value::Type::Array: return "array";
    case Value::Type::Dictionary: return "dictionary";
    }
    return "value";
}

// Checks the class of every node in the tree.
bool checkClasses(const Value& value, const std::vector<std::string>& allowed, Error* error)
{
    if (const Value::Array* items = value.asArray()) {
        // Stops at the first item that fails, so the error describes that one.
        return std::all_of(
            items->begin(), items->end(), [&](const Value& item) { return checkClasses(item, allowed, error); });
    }
    const Value::Dictionary* entries = value.asDictionary();
    if (!entries)
        return true;
    // A dictionary without "$class" is plain data and passes, but its entries are still checked
    // below, since nodes may sit inside it.
    if (const Value* name = value.find("$class")) {
        const std::string* text = name->asString();
        if (!text) {
            KeyedUnarchiver::fail(error, "object with a class that is not a name");
            return false;
        }
        // The class of "no object" passes whatever the list holds.
        if (*text != KeyedArchiver::kNoObjectClass &&
            std::find(allowed.begin(), allowed.end(), *text) == allowed.end()) {
            KeyedUnarchiver::fail(error, "object of class " + *text + " is not allowed here");
            return false;
        }
    }
    return std::all_of(entries->begin(), entries->end(),
        [&](const auto& entry) { return checkClasses(entry.second, allowed, error); });
}

} // namespace

Value KeyedArchiver::objectNode(std::string_view className, Value::Dictionary fields)
{
    // Overwrites a "$class" already among the fields, so `className` always decides the node's
    // class.
    fields.insert_or_assign("$class", Value(className));
    return Value(std::move(fields));
}

Value KeyedArchiver::noObjectNode()
{
    static const Value node = objectNode(kNoObjectClass, {});
    return node;
}

Bytes KeyedArchiver::archivedDataWithRootNode(const Value& root, Error* error)
{
    const Value archive = Value::dictionary({
        {"$archiver", kArchiverName},
        {"$version", kArchiveVersion},
        {"$top", Value::dictionary({{"root", root.isNull() ? noObjectNode() : root}})},
    });
    // A local error keeps the writer's description at hand for the message, even when the caller
    // passed no `error`.
    Error writeError;
    auto data = PropertyList::dataFromPropertyList(archive, PropertyListFormat::Binary, &writeError);
    if (!data) {
        setError(error, makeError(kErrorDomain, CannotArchive, "cannot archive: " + writeError.description));
        return Bytes();
    }
    return std::move(*data);
}

std::optional<Value> KeyedUnarchiver::rootNode(std::span<const std::uint8_t> data, Error* error)
{
    Error readError;
    auto archive = PropertyList::propertyListFromData(data, &readError);
    if (!archive)
        return fail(error, "not an archive: " + readError.description);
    // The marker is checked before the version, so a foreign property list is reported as such and
    // not as an unknown version.
    const std::string* archiver = (*archive)["$archiver"].asString();
    if (!archiver || *archiver != kArchiverName)
        return fail(error, "not an archive of this system");
    if ((*archive)["$version"].asInteger() != kArchiveVersion)
        return fail(error, "archive of an unknown version");
    const Value* root = (*archive)["$top"].find("root");
    if (!root)
        return fail(error, "archive without a root object");
    // Returns a copy, because `archive`, which holds the node, ends with this call.
    return *root;
}

std::optional<Value> KeyedUnarchiver::unarchivedRootNode(
    std::span<const std::uint8_t> data, const std::vector<std::string>& allowedClasses, Error* error)
{
    auto root = rootNode(data, error);
    if (!root)
        return std::nullopt;
    // checkClasses accepts values without a class, so a plain array or text at the root has to be
    // refused here. The node of no object passes, as its class is "$null".
    if (className(*root).empty())
        return fail(error, "archive root is not an object");
    if (!checkClasses(*root, allowedClasses, error))
        return std::nullopt;
    return root;
}

std::string KeyedUnarchiver::className(const Value& node)
{
    const std::string* name = node["$class"].asString();
    return name ? *name : std::string();
}

const Value* KeyedUnarchiver::requireField(
    const Value::Dictionary& fields, std::string_view key, Value::Type type, Error* error)
{
    const auto it = fields.find(std::string(key));
    // The kind must match exactly: an Integer where a Real is asked for is refused, not converted.
    // The pointer leads into `fields` and is good only while that entry lives.
    if (it != fields.end() && it->second.type() == type)
        return &it->second;
    // The node's own class opens the message, as in: String field "string" is missing. Fields
    // without a usable class are called "object".
    const auto name = fields.find("$class");
    const std::string owner =
        name != fields.end() && name->second.isString() ? *name->second.asString() : std::string("object");
    fail(error,
        owner + " field \"" + std::string(key) + "\" " +
            (it == fields.end() ? std::string("is missing") : std::string("is not of kind ") + typeName(type)));
    return nullptr;
}

// std::nullopt_t converts to an empty optional of any type, so functions with different results
// can all end with `return fail(...)`. A null `error` is allowed.
std::nullopt_t KeyedUnarchiver::fail(Error* error, std::string description)
{
    setError(error, makeError(KeyedArchiver::kErrorDomain, KeyedArchiver::CannotUnarchive, std::move(description)));
    return std::nullopt;
}

} // namespace platform
