/*
 * Archives values to bytes and reads them back, through codecs defined here for two small types
 * and through the ones for strings, lists and optionals. A codec turns an object into a dictionary
 * of fields under a class name, and on reading the class is checked before the fields are decoded.
 * Some tests build nodes by hand and archive them with archivedDataWithRootNode, which gives
 * contents that no codec here would write. Failures must come back as an Error in the archiver's
 * domain, also when a decoder throws.
 */
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/PropertyList.h"

#include "platform/foundation/ValuePrinter.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace platform;

namespace {

// A type of another folder, archived through a codec of its own.
struct Spot {
    double x = 0;
    double y = 0;
    // Compares both coordinates exactly; the round trips of lists and optionals of Spot rest on
    // it.
    friend bool operator==(const Spot&, const Spot&) = default;
};

// A type whose decoder throws, as a faulty codec might.
struct Fragile {};

} // namespace

// The specialisation must be declared before the first use that archives a Spot. Its className is
// also the name that the allowed classes and error texts below refer to.
template <>
struct platform::ArchiveCodec<Spot> {
    static constexpr const char* className = "Spot";
    static Value::Dictionary encode(const Spot& spot) { return {{"x", spot.x}, {"y", spot.y}}; }
    static std::optional<Spot> decode(const Value::Dictionary& fields, Error* error)
    {
        const Value* x = KeyedUnarchiver::requireField(fields, "x", Value::Type::Real, error);
        // y is looked up only once x is found, so the error of the first failure is kept. A null y
        // therefore stands for either field failing: with x = 1.0 and no "y", x is set, y is null
        // and the result is nullopt.
        const Value* y = x ? KeyedUnarchiver::requireField(fields, "y", Value::Type::Real, error) : nullptr;
        if (!y)
            return std::nullopt;
        // The values are dereferenced unchecked, relying on requireField having been asked for
        // Real.
        return Spot {*x->asReal(), *y->asReal()};
    }
};

template <>
struct platform::ArchiveCodec<Fragile> {
    static constexpr const char* className = "Fragile";
    static Value::Dictionary encode(const Fragile&) { return {}; }
    // The unarchiver has to catch this and carry the text "broken" into its error description.
    static std::optional<Fragile> decode(const Value::Dictionary&, Error*) { throw std::runtime_error("broken"); }
};

TEST(KeyedArchiver, ObjectsRoundTrip)
{
    // Whole numbers such as {3, 4} must still satisfy the decoder's demand for Real fields after
    // the trip.
    const std::vector<Spot> points = {{1.5, -2}, {0, 1e300}, {3, 4}};
    Error error;
    EXPECT_EQ(KeyedUnarchiver::unarchivedObjectOfClass<std::vector<Spot>>(
                  KeyedArchiver::archivedDataWithRootObject(points), &error),
        points)
        << error.description;

    const std::string rectangle = "{{1, 2}, {3, 4}}";
    EXPECT_EQ(KeyedUnarchiver::unarchivedObjectOfClass<std::string>(
                  KeyedArchiver::archivedDataWithRootObject(rectangle), nullptr),
        rectangle);

    // The missing text in the middle must keep its place, so that the third one does not move up.
    const std::vector<std::optional<std::string>> texts = {"a", std::nullopt, "ünïcode"};
    EXPECT_EQ(KeyedUnarchiver::unarchivedObjectOfClass<std::vector<std::optional<std::string>>>(
                  KeyedArchiver::archivedDataWithRootObject(texts), nullptr),
        texts);
    // An empty list is an object with nothing in it, not the archive of no object tested below.
    EXPECT_EQ(KeyedUnarchiver::unarchivedObjectOfClass<std::vector<Spot>>(
                  KeyedArchiver::archivedDataWithRootObject(std::vector<Spot> {}), nullptr),
        std::vector<Spot> {});
}

TEST(KeyedArchiver, ArchiveOfNoObject)
{
    const Bytes nothing = KeyedArchiver::archivedDataWithNoObject();
    // Empty bytes are how a failed archiving shows, so "no object" needs an archive with contents.
    EXPECT_FALSE(nothing.empty());
    EXPECT_EQ(KeyedArchiver::archivedDataWithRootObject(std::optional<Spot>()), nothing);
    EXPECT_EQ(KeyedArchiver::archivedDataWithRootNode(Value()), nothing);

    // Asked for an optional object it is "none"; asked for an object it is an error.
    Error error;
    auto optional = KeyedUnarchiver::unarchivedObjectOfClass<std::optional<Spot>>(nothing, &error);
    // The outer optional tells whether reading worked, the inner one whether there was an object.
    ASSERT_TRUE(optional);
    EXPECT_FALSE(*optional);
    EXPECT_FALSE(KeyedUnarchiver::unarchivedObjectOfClass<Spot>(nothing, &error));
    EXPECT_EQ(error.domain, KeyedArchiver::kErrorDomain);

    auto present = KeyedUnarchiver::unarchivedObjectOfClass<std::optional<Spot>>(
        KeyedArchiver::archivedDataWithRootObject(Spot {1, 2}), nullptr);
    ASSERT_TRUE(present);
    EXPECT_EQ(*present, Spot({1, 2}));

    // No class is allowed here, and the root still passes: "no object" needs no permission.
    auto root = KeyedUnarchiver::unarchivedRootNode(nothing, {}, nullptr);
    ASSERT_TRUE(root);
    EXPECT_TRUE(KeyedUnarchiver::isNoObject(*root));
}

TEST(KeyedArchiver, WrongContentsGiveAnErrorNeverAThrow)
{
    const Bytes spot = KeyedArchiver::archivedDataWithRootObject(Spot {1, 2});
    // Built by hand, since Spot's own encode writes both fields as reals.
    const Bytes wrongField =
        KeyedArchiver::archivedDataWithRootNode(KeyedArchiver::objectNode("Spot", {{"x", 1.0}, {"y", "two"}}));
    const Bytes missingField = KeyedArchiver::archivedDataWithRootNode(KeyedArchiver::objectNode("Spot", {{"x", 1.0}}));
    const Bytes notAnArchive =
        *PropertyList::dataFromPropertyList(Value::dictionary({{"x", 1}}), PropertyListFormat::Binary, nullptr);
    const Bytes plainRoot = KeyedArchiver::archivedDataWithRootNode(Value(5));
    Bytes truncated = spot;
    truncated.resize(truncated.size() / 2);

    struct Case {
        const char* what;
        // A reference, so the named bytes above must outlive the table. The Bytes {} of the last
        // row lives as long as the table because brace initialisation of an aggregate extends it;
        // a constructor in Case would end that.
        const Bytes& data;
        const char* mentions;
    };
    const Case cases[] = {
        {"wrong class", spot, "Spot"},
        {"field of the wrong kind", wrongField, "\"y\""},
        {"missing field", missingField, "\"y\""},
        {"not an archive", notAnArchive, "archive"},
        {"root that is not an object", plainRoot, "no object node"},
        {"truncated bytes", truncated, "archive"},
        {"empty bytes", Bytes {}, "archive"},
    };
    for (const Case& c : cases) {
        Error error;
        auto asList = KeyedUnarchiver::unarchivedObjectOfClass<std::vector<Spot>>(c.data, &error);
        // The valid Spot archive would be read without error, so that row is tried as a list only.
        // In the other rows this second reading runs last and its error is the one checked: for
        // the wrong field the list reading fails on the class, and only the Spot reading can name
        // "y".
        auto asSpot = c.data == spot ? std::nullopt : KeyedUnarchiver::unarchivedObjectOfClass<Spot>(c.data, &error);
        EXPECT_FALSE(asList) << c.what;
        EXPECT_FALSE(asSpot) << c.what;
        EXPECT_EQ(error.domain, KeyedArchiver::kErrorDomain) << c.what;
        EXPECT_EQ(error.code, KeyedArchiver::CannotUnarchive) << c.what;
        EXPECT_NE(error.description.find(c.mentions), std::string::npos) << c.what << ": " << error.description;
    }

    Error error;
    EXPECT_FALSE(KeyedUnarchiver::unarchivedObjectOfClass<Fragile>(
        KeyedArchiver::archivedDataWithRootObject(Fragile {}), &error));
    EXPECT_NE(error.description.find("broken"), std::string::npos);
}

TEST(KeyedArchiver, RootNodeChecksEveryClassAgainstTheAllowedOnes)
{
    const Bytes data =
        KeyedArchiver::archivedDataWithRootObject(std::vector<std::optional<Spot>> {Spot {1, 2}, std::nullopt});
    Error error;
    // The container and its elements each need their class allowed; the missing element needs
    // none.
    auto root = KeyedUnarchiver::unarchivedRootNode(data, {"Array", "Spot"}, &error);
    ASSERT_TRUE(root) << error.description;
    EXPECT_EQ(KeyedUnarchiver::className(*root), "Array");
    EXPECT_EQ(KeyedUnarchiver::className((*root)["objects"][0]), "Spot");
    EXPECT_TRUE(KeyedUnarchiver::isNoObject((*root)["objects"][1]));

    EXPECT_FALSE(KeyedUnarchiver::unarchivedRootNode(data, {"Array"}, &error));
    EXPECT_NE(error.description.find("Spot"), std::string::npos);
    // Allowing the class of an element does not let in the "Array" around it.
    EXPECT_FALSE(KeyedUnarchiver::unarchivedRootNode(data, {"Spot"}, &error));
}

TEST(KeyedArchiver, UnwritableTextGivesEmptyBytesAndAnError)
{
    Error error;
    // The byte 0xFF never occurs in UTF-8, so this text cannot be stored.
    EXPECT_TRUE(KeyedArchiver::archivedDataWithRootObject(std::string("\xFF\xFE"), &error).empty());
    EXPECT_EQ(error.domain, KeyedArchiver::kErrorDomain);
    EXPECT_EQ(error.code, KeyedArchiver::CannotArchive);
}
