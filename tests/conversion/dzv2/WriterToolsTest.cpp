/*
 * Checks the text and number conversions of the DZV2 writer tools: colours, rounding, transform
 * matrices, point lists, stroke splitting and the picture size read from a file header. The tests
 * call static functions and share no state, so they can run in any order. Most walk a table of
 * inputs and compare the exact text, because the number format (bare whole numbers, six decimals,
 * trailing spaces) is part of what is checked. Failures are checked by exception type: unreadable
 * text gives invalid_argument and a value out of range gives out_of_range.
 */
#include <cmath>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "DZV2TestSupport.h"
#include "conversion/dzv2/DZV2WriterTools.h"
#include "conversion/framework/OXMNumbers.h"

namespace {

using dzv2test::spiral;
using Tools = DZV2WriterTools;

struct TextCase {
    std::string input;
    std::string expected;
};

TEST(DZV2WriterToolsTest, ColourChannelsBecomePercentagesWithoutAlpha)
{
    // The input is read as hexadecimal and divided by 255, with six significant digits kept: 80 is
    // 128, and 128 / 255 gives 50.1961%. Text with no hex digits counts as zero instead of
    // throwing.
    const std::vector<TextCase> percents = {
        {"FF", "100%"}, {"80", "50.1961%"}, {"00", "0%"}, {"1", "0.392157%"}, {"zz", "0%"}, {"", "0%"}};
    for (const auto& [input, expected] : percents) {
        EXPECT_EQ(Tools::convertPercentValue(input), expected) << input;
    }
    // Alpha comes first in the eight-digit form and is dropped, so #FF0080FF leaves 00, 80 and FF.
    // Shorter text, even a six-digit colour, yields empty channels.
    const std::vector<TextCase> colours = {{"#FF0080FF", "rgb(0%,50.1961%,100%)"}, {"#80FFFFFF", "rgb(100%,100%,100%)"},
        {"#00000000", "rgb(0%,0%,0%)"}, {"#FFFFFF", "rgb(,,)"}, {"none", "rgb(,,)"}};
    for (const auto& [input, expected] : colours) {
        EXPECT_EQ(Tools::convertRGBColorForDZV(input), expected) << input;
    }
    EXPECT_THROW(Tools::convertRGBColorForDZV(""), std::out_of_range);
}

TEST(DZV2WriterToolsTest, WholeNumbersRoundHalfAwayFromZero)
{
    // Trailing text and leading spaces are accepted, as 12px shows. The limits apply after
    // rounding: 2147483647.4 still becomes the largest 32-bit value, while the .5 neighbour in the
    // list further down would round past it.
    const std::vector<TextCase> cases = {{"12.5", "13"}, {"-12.5", "-13"}, {"7.49", "7"}, {"0.5", "1"}, {"-0.5", "-1"},
        {"12px", "12"}, {"  4.4", "4"}, {"2147483647.4", "2147483647"}, {"-2147483648.4", "-2147483648"},
        {"1280.000000", "1280"}};
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(Tools::convertIntFromDouble(input), expected) << input;
    }
    EXPECT_THROW(Tools::convertIntFromDouble(""), std::invalid_argument);
    EXPECT_THROW(Tools::convertIntFromDouble("px12"), std::invalid_argument);
    // Values no 32-bit whole number holds fail instead of wrapping.
    for (const char* input : {"2147483647.5", "-2147483648.5", "1e300", "inf", "-inf", "nan", "1e999"}) {
        EXPECT_THROW(Tools::convertIntFromDouble(input), std::out_of_range) << input;
    }
    // A computed value is rounded as its six-decimal text.
    EXPECT_EQ(Tools::intFromComputed(12.4999996), "13");
    // A NaN has no digits to round and must be reported as a range failure, not as unreadable
    // text.
    EXPECT_THROW(Tools::intFromComputed(std::nan("")), std::out_of_range);
}

TEST(DZV2WriterToolsTest, RotationsBecomeMatrices)
{
    struct Case {
        std::string rotation;
        OXMNumberMap centre;
        double scaleX, scaleY, offsetX, offsetY;
        std::string expected;
    };
    // Turning about a centre (cx, cy) adds the offset cx - (cos * cx - sin * cy) and cy - (sin *
    // cx + cos * cy). For 90 degrees about (10, 20) that is 10 + 20 = 30 and 20 - 10 = 10. An
    // empty rotation at scale 1 ignores the offsets 5, 5, whereas a scale other than 1 keeps them.
    const std::vector<Case> cases = {
        {"", {}, 1, 1, 0, 0, "matrix(1,0,0,1,0,0)"},
        {"", {}, 1, 1, 5, 5, "matrix(1,0,0,1,0,0)"},
        {"rotate(0)", {{"CenterX", 100}, {"CenterY", 50}}, 1, 1, 0, 0, "matrix(1,0,0,1,0,0)"},
        {"rotate(0)", {}, 2, 1, 3, 4, "matrix(2,0,0,1,3,4)"},
        {"rotate(90)", {}, 1, 1, 0, 0, "matrix(0,1,-1,0,0,0)"},
        {"rotate(90)", {{"CenterX", 10}, {"CenterY", 20}}, 1, 1, 0, 0, "matrix(0,1,-1,0,30,10.000000)"},
        {"rotate(30)", {{"CenterX", 100}, {"CenterY", 50}}, 1, 1, 0, 0,
            "matrix(0.866025,0.500000,-0.500000,0.866025,38.397460,-43.301270)"},
        {"30", {{"CenterX", 100}, {"CenterY", 50}}, 1, 1, 0, 0,
            "matrix(0.866025,0.500000,-0.500000,0.866025,38.397460,-43.301270)"},
        {"", {}, 0.5, 0.5, 200, 100, "matrix(0.500000,0,0,0.500000,200,100)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            Tools::convertTransformFromZAM(c.rotation, c.centre, c.scaleX, c.scaleY, c.offsetX, c.offsetY), c.expected)
            << c.rotation;
    }
    EXPECT_THROW(Tools::convertTransformFromZAM("rotate(x)", {}, 1, 1, 0, 0), std::invalid_argument);
    EXPECT_THROW(Tools::convertTransformFromZAM("rotate(inf)", {}, 1, 1, 0, 0), std::out_of_range);
    // A whole-number matrix value beyond 32 bits fails instead of wrapping.
    EXPECT_THROW(Tools::convertTransformFromZAM("", {}, 1, 1e12, 0, 0), std::out_of_range);
    // The centre is checked even when the rotation text is empty.
    EXPECT_THROW(Tools::convertTransformFromZAM("", {{"CenterX", std::nan("")}}, 1, 1, 0, 0), std::out_of_range);
}

TEST(DZV2WriterToolsTest, MatrixAnglesAndValues)
{
    // The angle follows from the first two matrix values, cosine and sine, and is given between 0
    // and 360: 0 and -1 yield 270, not -90. A matrix with too few values counts as unrotated.
    const std::vector<TextCase> angles = {{"matrix(0,1,-1,0,5,5)", "90.000000"}, {"matrix(1,0,0,1,0,0)", "0.000000"},
        {"", "0.000000"}, {"matrix(-1,0,0,-1,0,0)", "180.000000"}, {"matrix(0,-1,1,0,0,0)", "270.000000"},
        {"matrix(0.5)", "0.000000"}};
    for (const auto& [input, expected] : angles) {
        EXPECT_EQ(Tools::rotateFromTransform(input), expected) << input;
    }
    // A rotation is handed back as its single angle, so callers can't rely on six entries. A
    // matrix without its closing bracket falls back to the identity.
    EXPECT_EQ(Tools::matrixFromTransform("rotate(30)"), std::vector<std::string> {"30"});
    EXPECT_EQ(Tools::matrixFromTransform("matrix(1,2"), (std::vector<std::string> {"1", "0", "0", "1", "0", "0"}));
    EXPECT_EQ(
        Tools::matrixFromTransform("matrix(1,2,3,4,5,6)"), (std::vector<std::string> {"1", "2", "3", "4", "5", "6"}));
}

TEST(DZV2WriterToolsTest, PointListsAndPieces)
{
    // Every second comma turns into a space, which pairs the values up. An odd last value stays
    // alone and a trailing comma disappears.
    const std::vector<TextCase> points = {
        {"1,2,3,4,5,6", "1,2 3,4 5,6"}, {"1,2,3", "1,2 3"}, {"1,2,", "1,2"}, {"", ""}, {"1.5,-2", "1.5,-2"}};
    for (const auto& [input, expected] : points) {
        EXPECT_EQ(Tools::convertPointForDZV2(input), expected) << input;
    }
    const std::string list = "1,1 2,2 3,3 4,4";
    EXPECT_EQ(Tools::splitPolylinePoints(list, 1, 2), "2,2 3,3");
    // The start index counts from zero. Asking for two points from index 3 of four runs past the
    // end, which gives the last point and a trailing space instead of an error.
    EXPECT_EQ(Tools::splitPolylinePoints(list, 3, 2), "4,4 ");
    EXPECT_EQ(Tools::splitPolylinePoints(list, 0, 4), list);

    const auto read = Tools::convertPointsStringToDouble("1,2 3 4,5,6  7.5,-8");
    // Only the pieces with exactly two values count, so "3" and "4,5,6" are skipped and the second
    // point read is 7.5,-8.
    ASSERT_EQ(read.size(), 2U);
    EXPECT_DOUBLE_EQ(read[1].at("x"), 7.5);
    EXPECT_DOUBLE_EQ(read[1].at("y"), -8);
    EXPECT_THROW(Tools::convertPointsStringToDouble("1,a"), std::invalid_argument);

    OXMAttrMap centre {{"x", "0"}, {"y", "0"}};
    EXPECT_EQ(Tools::rotatePoints(0, centre, "1,2 3,4"), "1.000000,2.000000 3.000000,4.000000 ");
    // The middle of the points turns about the centre; the points keep their shape.
    OXMAttrMap groupCentre {{"x", "50"}, {"y", "50"}};
    // The middle (50,0) lies 50 above the centre and a quarter turn takes it to (100,50). Both
    // points therefore shift by (50,50).
    EXPECT_EQ(Tools::rotatePoints(90, groupCentre, "0,0 100,0"), "50.000000,50.000000 150.000000,50.000000 ");
    const OXMNumberMap moved =
        Tools::rotateRect(90, groupCentre, {{"x", 0}, {"y", -5}, {"width", 100}, {"height", 10}});
    // The same shift moves the corner from (0,-5) to (50,45). A tolerance is used because sine and
    // cosine leave tiny remainders.
    EXPECT_NEAR(moved.at("x"), 50, 1e-9);
    EXPECT_NEAR(moved.at("y"), 45, 1e-9);
    EXPECT_DOUBLE_EQ(moved.at("width"), 100);
}

TEST(DZV2WriterToolsTest, LongWideStrokesAreCutIntoOverlappingPieces)
{
    std::vector<std::int32_t> starts;
    std::vector<std::int32_t> counts;
    EXPECT_FALSE(Tools::isSplitPolyline("0,0,10,10", "1", starts, counts));
    EXPECT_TRUE(starts.empty() && counts.empty());

    // A straight stroke of 40 points costs 63 + 38 * 12 and stays whole.
    std::string straight;
    for (int i = 0; i < 40; ++i) {
        straight += (i ? "," : "") + std::to_string(i * 10) + ",0";
    }
    EXPECT_FALSE(Tools::isSplitPolyline(straight, "1", starts, counts));
    // A stroke kept whole is still listed as one piece, unlike the two-point stroke above, which
    // leaves both lists empty.
    EXPECT_EQ(starts, std::vector<std::int32_t> {0});
    EXPECT_EQ(counts, std::vector<std::int32_t> {40});

    // A 100-wide stroke turning by 20 degrees at every point costs 57 per point: 80 points give three pieces.
    starts.clear();
    counts.clear();
    EXPECT_TRUE(Tools::isSplitPolyline(spiral(80), "100", starts, counts));
    // Neighbouring pieces share one point so that the drawn line has no gap: the first covers 0 to
    // 33, the second starts again at 33, and the last runs from 66 to 79.
    EXPECT_EQ(starts, (std::vector<std::int32_t> {0, 33, 66}));
    EXPECT_EQ(counts, (std::vector<std::int32_t> {34, 34, 14}));
    EXPECT_THROW(Tools::isSplitPolyline(straight, "wide", starts, counts), std::invalid_argument);
}

TEST(DZV2WriterToolsTest, PictureSizeComesFromThePngHeaderWithoutOverflow)
{
    const boost::filesystem::path folder =
        boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("dzv2tools-%%%%%%%%");
    boost::filesystem::create_directories(folder);
    // Writes just enough of a header: width at bytes 16 to 19 and height at 20 to 23, highest byte
    // first, so 400 is stored as 0, 0, 1, 0x90. The length cuts the file short for the failure
    // case.
    auto header = [&](const std::string& name, std::uint32_t width, std::uint32_t height, std::size_t length) {
        std::string bytes(24, '\0');
        for (int i = 0; i < 4; ++i) {
            bytes[16 + i] = static_cast<char>((width >> (24 - 8 * i)) & 0xFF);
            bytes[20 + i] = static_cast<char>((height >> (24 - 8 * i)) & 0xFF);
        }
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the path is used.
        std::ofstream((folder / name).string(), std::ios::binary) << bytes.substr(0, length);
        return (folder / name).string();
    };
    // Starting from 7 shows that a failed read really sets the width to 0.
    std::uint32_t width = 7;
    std::uint32_t height = 7;
    EXPECT_EQ(Tools::calculateImageSize(header("a.png", 400, 200, 24), width, height), 80000U);
    EXPECT_EQ(width, 400U);
    EXPECT_EQ(height, 200U);
    // The largest sides multiply to just under 2^64, which fits only if the product is formed in
    // 64 bits.
    EXPECT_EQ(Tools::calculateImageSize(header("big.png", 0xFFFFFFFF, 0xFFFFFFFF, 24), width, height),
        std::uint64_t {0xFFFFFFFF} * 0xFFFFFFFF);
    // One byte short of the full height field, so nothing of the header may be used.
    EXPECT_EQ(Tools::calculateImageSize(header("short.png", 400, 200, 23), width, height), 0U);
    EXPECT_EQ(width, 0U);
    EXPECT_EQ(Tools::calculateImageSize((folder / "missing.png").string(), width, height), 0U);
    boost::filesystem::remove_all(folder);
}

} // namespace
