/*
 * Pins down the behaviour of Value: which kind a constructor picks, when two values are equal, and
 * how contents are read. Strict accessors answer only for their own kind, while the numberAs
 * functions convert between bools, integers and reals. Lookups that find nothing give a null
 * value, so they can be chained without checks.
 */
#include "platform/foundation/Value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using platform::Bytes;
using platform::Date;
using platform::Value;

TEST(Value, ConstructionGivesTheExpectedKind)
{
    EXPECT_EQ(Value().type(), Value::Type::Null);
    // A null pointer has to give Null and not be taken for a text.
    EXPECT_EQ(Value(nullptr).type(), Value::Type::Null);
    EXPECT_EQ(Value(true).type(), Value::Type::Bool);
    EXPECT_EQ(Value(7).type(), Value::Type::Integer);
    // Signed and unsigned numbers of different widths all end up as the one Integer kind, as float
    // and double both become Real.
    EXPECT_EQ(Value(7u).type(), Value::Type::Integer);
    EXPECT_EQ(Value(std::int64_t(-7)).type(), Value::Type::Integer);
    EXPECT_EQ(Value(7.0).type(), Value::Type::Real);
    EXPECT_EQ(Value(7.0f).type(), Value::Type::Real);
    EXPECT_EQ(Value("text").type(), Value::Type::String);
    EXPECT_EQ(Value(std::string("text")).type(), Value::Type::String);
    EXPECT_EQ(Value(Bytes {1, 2}).type(), Value::Type::Data);
    EXPECT_EQ(Value(Date {1.5}).type(), Value::Type::Date);
    EXPECT_EQ(Value::array({1, "two"}).type(), Value::Type::Array);
    EXPECT_EQ(Value::dictionary({{"k", 1}}).type(), Value::Type::Dictionary);
}

TEST(Value, EqualityIsExact)
{
    EXPECT_NE(Value(3), Value(3.0)) << "integer and real are different kinds";
    EXPECT_NE(Value(1), Value(true));
    // Differs from the == of double, by which the two zeros are equal and a NaN is unequal even to
    // itself.
    EXPECT_NE(Value(0.0), Value(-0.0));
    EXPECT_EQ(Value(std::nan("")), Value(std::nan("")));
    EXPECT_EQ(Value(0.1 + 0.2), Value(0.1 + 0.2));
    // The sum is 0.30000000000000004 in double arithmetic; no tolerance is applied.
    EXPECT_NE(Value(0.1 + 0.2), Value(0.3));
    EXPECT_NE(Value(""), Value());
    // No bytes, no characters and no value are three different things.
    EXPECT_NE(Value(Bytes {}), Value(""));
    EXPECT_EQ(Value::dictionary({{"a", Value::array({1, 2.5, "x"})}}),
        Value::dictionary({{"a", Value::array({1, 2.5, "x"})}}));
    EXPECT_NE(
        Value::dictionary({{"a", Value::array({1, 2.5})}}), Value::dictionary({{"a", Value::array({1, 2.5, "x"})}}));
    EXPECT_NE(Value::dictionary({{"a", 1}}), Value::dictionary({{"b", 1}}));
}

TEST(Value, StrictAccessorsAnswerOnlyTheirKind)
{
    const Value integer(42);
    EXPECT_EQ(integer.asInteger(), 42);
    // For another kind, the scalar accessors give an empty optional and those for text and arrays
    // a null pointer.
    EXPECT_FALSE(integer.asReal());
    EXPECT_FALSE(integer.asBool());
    EXPECT_EQ(integer.asString(), nullptr);
    EXPECT_EQ(integer.asArray(), nullptr);

    const Value text("héllo");
    // Must stop the test on failure, since the pointer is dereferenced next.
    ASSERT_NE(text.asString(), nullptr);
    EXPECT_EQ(*text.asString(), "héllo");
    EXPECT_FALSE(text.numberAsDouble());
    // The argument is the fallback, returned because a text is not a number here.
    EXPECT_EQ(text.doubleValue(-1), -1);
}

TEST(Value, LenientNumbersReadLikePropertyListConsumers)
{
    struct Case {
        Value value;
        std::optional<double> asDouble;
        std::optional<bool> asBool;
        std::optional<std::int64_t> asInteger;
    };
    const double huge = 1e30;
    // Integers are cut towards zero, so -2.7 gives -2, and 0.25 gives 0 although it reads as true.
    // The values of 1e30 and -1e30 do not fit 64 bits and stop at the limits. The text "1" is not
    // parsed and gives no number in any form.
    const Case cases[] = {
        {Value(true), 1.0, true, 1},
        {Value(false), 0.0, false, 0},
        {Value(5), 5.0, true, 5},
        {Value(0), 0.0, false, 0},
        {Value(-2.7), -2.7, true, -2},
        {Value(0.0), 0.0, false, 0},
        {Value(0.25), 0.25, true, 0},
        {Value(huge), huge, true, std::numeric_limits<std::int64_t>::max()},
        {Value(-huge), -huge, true, std::numeric_limits<std::int64_t>::min()},
        {Value("1"), std::nullopt, std::nullopt, std::nullopt},
        {Value(), std::nullopt, std::nullopt, std::nullopt},
        {Value(Date {3}), std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.numberAsDouble(), c.asDouble);
        EXPECT_EQ(c.value.numberAsBool(), c.asBool);
        EXPECT_EQ(c.value.numberAsInteger(), c.asInteger);
    }
    // Converting a NaN to an integer is undefined in C++, so it needs a case of its own.
    EXPECT_EQ(Value(std::nan("")).numberAsInteger(), 0);
}

TEST(Value, LookupsAnswerNullWhenNothingIsThere)
{
    const Value dictionary = Value::dictionary({{"list", Value::array({10, 20})}, {"flag", true}});
    EXPECT_EQ(dictionary["flag"], Value(true));
    EXPECT_EQ(dictionary["list"][1], Value(20));
    EXPECT_TRUE(dictionary["list"][2].isNull());
    // The missing key gives a null value, which again accepts a key and then an index, and answers
    // null both times.
    EXPECT_TRUE(dictionary["missing"]["deeper"][0].isNull());
    // A null pointer tells a missing key from one that is present with a null value; the brackets
    // answer null for both.
    EXPECT_EQ(dictionary.find("missing"), nullptr);
    EXPECT_TRUE(Value(5)["key"].isNull());
    EXPECT_EQ(dictionary.size(), 2u);
    EXPECT_EQ(dictionary["list"].size(), 2u);
    EXPECT_EQ(Value(Bytes(3)).size(), 3u);
}

TEST(Value, CopiesShareTheirContents)
{
    // One mebibyte of data, large enough for a needless copy to matter.
    const Value original(Bytes(1 << 20, 7));
    const Value copy = original; // NOLINT(performance-unnecessary-copy-initialization)
    // Compares where the bytes lie, not what they are: a copy must refer to the same storage.
    EXPECT_EQ(copy.asData(), original.asData());
    Value moved = copy;
    Value target = std::move(moved);
    EXPECT_EQ(target.asData(), original.asData());
}
