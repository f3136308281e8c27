/*
 * Writes native shapes into dzv2 pages and checks the resulting elements, their rounding and
 * transforms, the picture copies and the exceptions for unusable numbers. The first tests go
 * through a whole one-page document, so ids, file names and the background element are covered
 * along with the shapes. The later ones call single writers directly and set the attributes these
 * need by hand, which gives access to group rotation and to the box around a stroked triangle.
 * Most expected matrices follow from one rule: a turn by 90 degrees about (cx, cy) is written with
 * the offsets cx + cy and cy - cx.
 */
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DZV2TestSupport.h"
#include "conversion/dzv2/CDZV2ShapeWriters.h"
#include "conversion/dzv2/DZV2WriterTools.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMNumbers.h"
#include "conversion/testkit/TestFiles.h"

namespace {

using namespace dzv2test;
using testkit::writeFile;

class DZV2ShapeWritersTest : public ::testing::Test {
protected:
    DZV2ShapeWritersTest()
    {
        // Turns logging off before any writer runs, including the runs that are meant to throw.
        OXMSetLoggingEnabled(false);
        // Pictures are looked up below this folder: "./images/graphicimage_1.png" in a shape means
        // "native/images/graphicimage_1.png" in the temporary folder. Tests with pictures must
        // create their files there before writing.
        converter.setWriteSrcPath(folder.path() / "native");
    }

    // The drawing elements of a one-page document (the background left out).
    std::vector<Element> writeOnePage(std::vector<std::shared_ptr<CXMLShape>> items)
    {
        // The shapes are shared pointers, so the same shape can be written in several runs.
        // Exceptions from the writers pass through to the caller, which the failure test depends
        // on.
        auto reader = document({page(std::move(items))});
        WriterRun run(&converter);
        const auto pages = pageElements(*run.write(*reader));
        EXPECT_EQ(pages.size(), 1U);
        // The checked at() calls throw when the page or its first element is missing, so the step
        // past the background below starts inside the list.
        EXPECT_EQ(pages.at(0).at(0)["id"], "background00001");
        return {pages.at(0).begin() + 1, pages.at(0).end()};
    }

    testkit::TempFolder folder {"dzv2-writers"};
    QueueConverter converter;
};

TEST_F(DZV2ShapeWritersTest, EveryKindWritesItsAttributesInItsOrder)
{
    // The shapes carry details that the output drops or replaces. Dash patterns vanish, the
    // polyline's "butt" and "miter" both become "round", and the line's white fill gives way to
    // its stroke colour. "Upper" with a capital is not taken as "upper", so that triangle gets its
    // base at the top, y 20, and its apex at 20 + 40 = 60.
    const auto written = writeOnePage({
        shape("zam:rectangle",
            {{"x", "10.5"}, {"y", "20"}, {"width", "99.5"}, {"height", "40"}, {"fill", "#FF00FF00"},
                {"stroke", "#800000FF"}, {"stroke-width", "3"}, {"rectangle-type", "square"},
                {"transform", "rotate(90.000000)"}, {"stroke-dasharray", "5,5"}}),
        shape("zam:ellipse",
            {{"x", "10"}, {"y", "20"}, {"width", "5"}, {"height", "40"}, {"fill", "none"}, {"stroke", "#FFFF0000"},
                {"stroke-width", "2.5"}, {"ellipse-type", "circle"}, {"transform", "rotate(90.000000)"}}),
        shape("zam:line",
            {{"x1", "0"}, {"y1", "0"}, {"x2", "100"}, {"y2", "50"}, {"stroke", "#FF000000"}, {"stroke-width", "1"},
                {"fill", "#FFFFFFFF"}, {"transform", "rotate(90.000000)"}}),
        shape("zam:line",
            {{"x1", "10.5"}, {"y1", "0"}, {"x2", "-3.5"}, {"y2", "0"}, {"stroke", "#FF000000"}, {"stroke-width", "1"},
                {"stroke-linecap", "round"}}),
        shape("zam:triangle",
            {{"x", "10"}, {"y", "20"}, {"width", "30"}, {"height", "40"}, {"fill", "#FF0000FF"},
                {"stroke", "#FF0000FF"}, {"stroke-width", "4"}, {"triangle-type", "upper"}}),
        shape("zam:triangle",
            {{"x", "10.5"}, {"y", "20"}, {"width", "30"}, {"height", "40"}, {"fill", "none"}, {"stroke", "#FF0000FF"},
                {"stroke-width", "4"}, {"triangle-type", "Upper"}}),
        shape("zam:polyline",
            {{"points", "0,0,10,0,10,10"}, {"stroke", "#80FF0000"}, {"stroke-width", "3.5"}, {"stroke-linecap", "butt"},
                {"stroke-linejoin", "miter"}, {"stroke-dasharray", "5,5"}}),
    });
    // Halves are rounded away from zero: 10.5 gives 11, -3.5 gives -4 and the stroke width 2.5
    // gives 3. The ellipse's centre is 10 + 2.5 = 12.5, written as 13, but its matrix uses 12.5:
    // 12.5 + 40 = 52.5 and 40 - 12.5 = 27.5. Triangle points keep their fraction, as in "10.5,20".
    // Alpha 80 is 128 of 255, the opacity 0.501961 of the polyline; the rectangle's stroke has the
    // same alpha but yields no opacity.
    const std::vector<Element> expected = {
        {"rect",
            {{"id", "item00001"}, {"fill", "rgb(0%,100%,0%)"}, {"fill-rule", "nonzero"}, {"stroke", "rgb(0%,0%,100%)"},
                {"stroke-width", "3"}, {"x", "11"}, {"y", "20"}, {"width", "100"}, {"height", "40"},
                // The rotation centre comes from the unrounded box: 10.5 + 49.75 = 60.25.
                {"transform", "matrix(0,1,-1,0,100.250000,-20.250000)"}}},
        {"ellipse",
            {{"id", "item00002"}, {"fill", "none"}, {"stroke", "rgb(100%,0%,0%)"}, {"stroke-width", "3"}, {"cx", "13"},
                {"cy", "40"}, {"rx", "3"}, {"ry", "20"}, {"transform", "matrix(0,1,-1,0,52.500000,27.500000)"}}},
        {"line",
            {{"id", "item00003"}, {"fill", "rgb(0%,0%,0%)"}, {"stroke", "rgb(0%,0%,0%)"}, {"stroke-width", "1"},
                {"x1", "0"}, {"y1", "0"}, {"x2", "100"}, {"y2", "50"}, {"transform", "matrix(0,1,-1,0,75,-25)"}}},
        {"line",
            {{"id", "item00004"}, {"fill", "rgb(0%,0%,0%)"}, {"stroke", "rgb(0%,0%,0%)"}, {"stroke-width", "1"},
                {"stroke-linecap", "round"}, {"x1", "11"}, {"y1", "0"}, {"x2", "-4"}, {"y2", "0"},
                {"transform", "matrix(1,0,0,1,0,0)"}}},
        {"polygon",
            {{"id", "item00005"}, {"fill", "rgb(0%,0%,100%)"}, {"fill-rule", "nonzero"}, {"stroke", "rgb(0%,0%,100%)"},
                {"stroke-width", "4"}, {"stroke-linejoin", "round"},
                {"points", "10,60.000000 40.000000,60.000000 25.000000,20"}, {"transform", "matrix(1,0,0,1,0,0)"}}},
        {"polygon",
            {{"id", "item00006"}, {"fill", "none"}, {"stroke", "rgb(0%,0%,100%)"}, {"stroke-width", "4"},
                {"stroke-linejoin", "round"}, {"points", "10.5,20 40.500000,20 25.500000,60.000000"},
                {"transform", "matrix(1,0,0,1,0,0)"}}},
        {"polyline",
            {{"id", "item00007"}, {"fill", "rgb(100%,0%,0%)"}, {"opacity", "0.501961"}, {"stroke", "rgb(100%,0%,0%)"},
                {"stroke-width", "4"}, {"stroke-linecap", "round"}, {"stroke-linejoin", "round"},
                {"points", "0,0 10,0 10,10"}, {"transform", "matrix(1,0,0,1,0,0)"}}},
    };
    EXPECT_EQ(written, expected);
}

TEST_F(DZV2ShapeWritersTest, PicturesAreWrittenAtTheirPixelSizeAndScaledByTheirTransform)
{
    // The pixel size comes from these files and not from the shapes, so each header's size decides
    // the width and height written below.
    writeFile(folder.path() / "native/images/graphicimage_1.png", pngHeader(400, 200));
    writeFile(folder.path() / "native/images/graphicimage_2.png", pngHeader(401, 100));
    const auto written = writeOnePage({
        shape("zam:image",
            {{"x", "100"}, {"y", "50"}, {"width", "200"}, {"height", "100"}, {"image", "./images/graphicimage_1.png"}}),
        shape("zam:image",
            {{"x", "10.5"}, {"y", "20"}, {"width", "400"}, {"height", "200"}, {"image", "./images/graphicimage_1.png"},
                {"transform", "rotate(90.000000)"}}),
        shape("zam:image",
            {{"x", "0"}, {"y", "0"}, {"width", "100"}, {"height", "100"}, {"image", "./images/graphicimage_2.png"}}),
    });
    // Stops before the indexing below if an element is missing.
    ASSERT_EQ(written.size(), 3U);
    // A picture shown at another size is placed around the origin, from -400 / 2 = -200 and -200 /
    // 2 = -100, then scaled by 200 / 400 = 0.5 and moved to the centre of its native box, (100 +
    // 100, 50 + 50).
    EXPECT_EQ(written[0],
        (Element {"image",
            {{"id", "item00001"}, {"x", "-200"}, {"y", "-100"}, {"width", "400"}, {"height", "200"},
                {"xlink:href", "graphicimage_1.png"}, {"transform", "matrix(0.500000,0,0,0.500000,200,100)"}}}));
    // Shown at its pixel size: the native position, turned about its own centre; the second use of one
    // picture file is copied under a new name.
    EXPECT_EQ(written[1],
        (Element {"image",
            {{"id", "item00002"}, {"x", "11"}, {"y", "20"}, {"width", "400"}, {"height", "200"},
                {"xlink:href", "graphicimage_2.png"}, {"transform", "matrix(0,1,-1,0,330.500000,-90.500000)"}}}));
    // Half of 401 is 200.5, and the result is -200, so this half is cut towards zero, unlike the
    // shape coordinates, where -3.5 becomes -4.
    EXPECT_EQ(written[2]["x"], "-200");
    // The source file is called graphicimage_2.png, but the second use of the first picture
    // already has that name, so the next number is taken.
    EXPECT_EQ(written[2]["xlink:href"], "graphicimage_3.png");
    EXPECT_EQ(converter.copies(),
        (std::vector<std::pair<std::string, std::string>> {{"images/graphicimage_1.png", "graphicimage_1.png"},
            {"images/graphicimage_1.png", "graphicimage_2.png"}, {"images/graphicimage_2.png", "graphicimage_3.png"}}));
}

TEST_F(DZV2ShapeWritersTest, NumbersThatCannotBeWrittenFailTheElement)
{
    // The first three entries are used again by index below, so their order matters. In turn the
    // list has a missing stroke width, an infinite x, an angle that is no number, 1e999, which is
    // too large for a double, 3e9, which a double holds but a 32-bit integer does not, a corner
    // that is no number, and an empty stroke colour.
    const std::vector<std::shared_ptr<CXMLShape>> failing = {
        shape("zam:ellipse",
            {{"x", "0"}, {"y", "0"}, {"width", "5"}, {"height", "5"}, {"fill", "none"}, {"stroke", "#FF000000"}}),
        shape("zam:rectangle",
            {{"x", "inf"}, {"y", "0"}, {"width", "5"}, {"height", "5"}, {"fill", "none"}, {"stroke", "#FF000000"},
                {"stroke-width", "1"}}),
        shape("zam:rectangle",
            {{"x", "0"}, {"y", "0"}, {"width", "5"}, {"height", "5"}, {"fill", "none"}, {"stroke", "#FF000000"},
                {"stroke-width", "1"}, {"transform", "rotate(nan)"}}),
        shape("zam:ellipse",
            {{"x", "1e999"}, {"y", "0"}, {"width", "5"}, {"height", "5"}, {"fill", "none"}, {"stroke", "#FF000000"},
                {"stroke-width", "1"}}),
        shape("zam:line",
            {{"x1", "3e9"}, {"y1", "0"}, {"x2", "5"}, {"y2", "5"}, {"stroke", "#FF000000"}, {"stroke-width", "1"}}),
        shape("zam:triangle",
            {{"x", "nan"}, {"y", "0"}, {"width", "5"}, {"height", "5"}, {"fill", "none"}, {"stroke", "#FF000000"},
                {"stroke-width", "1"}, {"triangle-type", "upper"}}),
        shape("zam:polyline", {{"points", "0,0,10,10"}, {"stroke", ""}, {"stroke-width", "1"}}),
    };
    for (const auto& item : failing) {
        // Each shape gets a document of its own, so one failure can't hide another. The kind of
        // exception is left open here and pinned down only for the three shapes below.
        EXPECT_ANY_THROW(writeOnePage({item})) << item->m_elementName;
    }
    // A missing number is an invalid argument, while a number that is present but not finite is
    // out of range.
    EXPECT_THROW(writeOnePage({failing[0]}), std::invalid_argument);
    EXPECT_THROW(writeOnePage({failing[1]}), std::out_of_range);
    EXPECT_THROW(writeOnePage({failing[2]}), std::out_of_range);
}

// A circle writer as the group flattening finds it after its conversion.
std::unique_ptr<CDZV2CircleWriter> circleWith(double ownAngle)
{
    // The attributes are set directly and no conversion runs. The centre handed to the transform
    // tool must equal cx and cy, or the circle would be turned about some other point.
    auto writer = std::make_unique<CDZV2CircleWriter>();
    writer->m_attrMap = {{"cx", "13"}, {"cy", "40"}, {"rx", "3"}, {"ry", "20"},
        {"transform",
            DZV2WriterTools::convertTransformFromZAM(
                "rotate(" + OXMDecimalText(ownAngle) + ")", {{"CenterX", 13}, {"CenterY", 40}}, 1, 1, 0, 0)}};
    return writer;
}

TEST_F(DZV2ShapeWritersTest, GroupRotationAddsToTheOwnAngle)
{
    struct Case {
        double own, group, total;
    };
    // Totals may leave the range from 0 to 360: 350 + 20 is expected as 10, 340 + 20 as 360, which
    // equals 0, and 10 - 30 as -20, which equals 340.
    for (const auto& [own, group, total] : std::vector<Case> {{350, 20, 10}, {340, 20, 360}, {10, -30, -20}}) {
        auto writer = circleWith(own);
        // The group's centre is the circle's own centre, so the circle must not move, which the
        // checks of cx and ry rely on.
        OXMAttrMap centre {{"x", "13"}, {"y", "40"}};
        ASSERT_TRUE(writer->updateTransform("rotate(" + OXMDecimalText(group) + ")", centre));
        // The own angle comes back from a six-decimal matrix, so the total is met to a few millionths.
        const double angle = OXMReadNumberStrict(DZV2WriterTools::rotateFromTransform(writer->m_attrMap["transform"]));
        // The remainder brings the difference to the nearest multiple of 360, so 359.99999 and 0
        // count as close. A plain subtraction would fail at the wrap-around.
        EXPECT_NEAR(std::remainder(angle - total, 360.0), 0.0, 1e-4) << own << " + " << group;
        EXPECT_EQ(writer->m_attrMap["cx"], "13");
        EXPECT_EQ(writer->m_attrMap["ry"], "20");
    }
    // The box comes from centre and radii: 13 - 3 = 10, 40 - 20 = 20, and twice the radii as its
    // size. Its transform entry is the bare angle, without "rotate(...)" around it.
    const OXMAttrMap rect = circleWith(0)->getShapeRect();
    EXPECT_EQ(rect,
        (OXMAttrMap {{"x", "10.000000"}, {"y", "20.000000"}, {"width", "6.000000"}, {"height", "40.000000"},
            {"transform", "0.000000"}}));

    // The base body: the box's centre (5, 5) turns by 90 degrees about (20, 25) to (40, 10).
    CDZV2RectWriter box;
    box.m_attrMap = {{"x", "0"}, {"y", "0"}, {"width", "10"}, {"height", "10"}, {"transform", "matrix(1,0,0,1,0,0)"}};
    OXMAttrMap centre {{"x", "20"}, {"y", "25"}};
    ASSERT_TRUE(box.updateTransform("rotate(90)", centre));
    // The box keeps its size, so its corner is (40 - 5, 10 - 5). The new matrix turns about the
    // moved centre: 40 + 10 = 50 and 10 - 40 = -30.
    EXPECT_EQ(box.m_attrMap,
        (OXMAttrMap {
            {"x", "35"}, {"y", "5"}, {"width", "10"}, {"height", "10"}, {"transform", "matrix(0,1,-1,0,50,-30)"}}));
}

TEST_F(DZV2ShapeWritersTest, TriangleBoxHoldsTheStrokeAroundItsCorners)
{
    // The expected box includes the stroke and is kept as text with six decimals, since the writer
    // gives it that way.
    struct Case {
        std::string type, width, height, strokeWidth;
        OXMAttrMap circumscribed;
    };
    // The upper triangle has its base at y 60 and its apex at 20. Its outer box ends at 0.759994 +
    // 64.240006 = 65, so it reaches 5 past the base but 19.24 past the sharp apex. The lower one
    // mirrors this, starting at 20 - 5 = 15. Sideways both reach 12.215 past each corner.
    const std::vector<Case> cases = {
        {"upper", "30", "40", "4",
            {{"x", "-2.215002"}, {"y", "0.759994"}, {"width", "54.430005"}, {"height", "64.240006"}}},
        {"lower", "30", "40", "4",
            {{"x", "-2.215002"}, {"y", "15.000000"}, {"width", "54.430005"}, {"height", "64.240006"}}},
        // A flat triangle reaches the limit of ten stroke widths sideways.
        {"lower", "100", "1", "2", {{"x", "-95.000000"}, {"y", "15.000000"}, {"width", "310.000000"}}},
    };
    for (const auto& c : cases) {
        CDZV2PolygonWriter writer;
        const bool flat = c.height == "1";
        writer.m_attrMap["points"] =
            writer.convertTriangleToPoints(flat ? "0" : "10", flat ? "0" : "20", c.width, c.height, c.type);
        // The stroke width has to be set before getShapeRect, which works out the outer box from
        // it and from the points.
        writer.m_attrMap["stroke-width"] = c.strokeWidth;
        const OXMAttrMap rect = writer.getShapeRect();
        // The flat triangle starts at 0 instead of 10 and is checked against its own numbers. Its
        // outer box reaches 105 past each end of the base: 0 - 105 = -105 and 100 + 2 * 105 = 310.
        if (flat) {
            EXPECT_EQ(writer.circumscribedRect["x"], "-105.000000");
            EXPECT_EQ(writer.circumscribedRect["width"], "310.000000");
            continue;
        }
        // The plain keys describe the triangle without its stroke; the box with the stroke comes
        // in the same map under the "circumscribed" keys.
        EXPECT_EQ(rect.at("x"), "10.000000");
        EXPECT_EQ(rect.at("height"), "40.000000");
        EXPECT_EQ(rect.at("circumscribedX"), c.circumscribed.at("x")) << c.type;
        EXPECT_EQ(rect.at("circumscribedY"), c.circumscribed.at("y")) << c.type;
        EXPECT_EQ(rect.at("circumscribedWidth"), c.circumscribed.at("width")) << c.type;
        EXPECT_EQ(rect.at("circumscribedHeight"), c.circumscribed.at("height")) << c.type;
    }
}

} // namespace
