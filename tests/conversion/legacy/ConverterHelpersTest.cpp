// The attribute conversions of the converter base and the SVG geometry of the old-format converter, in the
// "C" locale and in a comma-decimal one.

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <gtest/gtest.h>

#include "conversion/dzv/CDZVConverter.h"
#include "conversion/framework/CBaseConverter.h"
#include "conversion/testkit/ScopedLocale.h"

namespace {

// Runs each test once per locale name. The expected texts are the same for all locales, so a
// conversion that picked up the decimal comma would fail in the second run.
class HelpersInLocale : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // A locale that is missing on the machine skips the test instead of failing it; skipping
        // in SetUp keeps the test body from running.
        m_locale = std::make_unique<testkit::ScopedLocale>(GetParam());
        if (!m_locale->active()) {
            GTEST_SKIP() << GetParam() << " is not installed";
        }
        // The condition is real: the C library writes a comma in the comma-decimal locale.
        if (std::string(GetParam()) != "C") {
            // Without this check a locale that was set but still wrote a point would let the tests
            // pass without proving anything.
            char written[16];
            std::snprintf(written, sizeof written, "%.1f", 0.5);
            ASSERT_STREQ(written, "0,5");
        }
    }

    // Held by pointer because the locale is chosen only in SetUp; it is released together with the
    // fixture.
    std::unique_ptr<testkit::ScopedLocale> m_locale;
    CBaseConverter m_base;
    CDZVConverter m_dzv;
};

TEST_P(HelpersInLocale, ColoursBetweenTheIwbAndTheNativeForm)
{
    struct Case {
        const char* color;
        const char* opacity;
        const char* native;
    };
    // The opacity times 255 is rounded and put in front as lower-case hex: 0.5 gives 127.5, so 128
    // or 80, and 0.2 gives 51 or 33. The colour digits keep their case. Opacity is not limited to
    // 1, so 2 gives 510, which takes three digits, 1fe.
    for (const Case& c :
        {Case {"#FF0000", "0.5", "#80FF0000"}, Case {"#00ff00", "1", "#ff00ff00"}, Case {"#123456", "0", "#00123456"},
            Case {"", "1", "#ff"}, Case {"#FF0000", "0.2", "#33FF0000"}, Case {"#FF0000", "2", "#1feFF0000"}}) {
        EXPECT_EQ(m_base.convertARGBColor(c.color, c.opacity), c.native) << c.color << " " << c.opacity;
    }
    // An empty opacity is no number, while 1e999 is one that no double can hold; the two fail with
    // different exceptions.
    EXPECT_THROW(m_base.convertARGBColor("#FF0000", ""), std::invalid_argument);
    EXPECT_THROW(m_base.convertARGBColor("#FF0000", "1e999"), std::out_of_range);

    // The two characters after the # are removed without a look at the length. A colour with alpha
    // keeps its six digits, but #FF0000 is cut to #0000, and #8 loses the one character it has. An
    // empty text has nothing after a # and throws.
    EXPECT_EQ(m_base.convertRGBColor("#80FF0000"), "#FF0000");
    EXPECT_EQ(m_base.convertRGBColor("#FF0000"), "#0000");
    EXPECT_EQ(m_base.convertRGBColor("#8"), "#");
    EXPECT_THROW(m_base.convertRGBColor(""), std::out_of_range);

    // The two digits after the # are read as hex and divided by 255: 80 is 128, giving 0.501961,
    // and 7f is 127, giving 0.498039. Digits that are not hex count as 0, and nothing has to
    // follow the alpha.
    EXPECT_EQ(m_base.convertAlphaColor("#80FF0000"), "0.501961");
    EXPECT_EQ(m_base.convertAlphaColor("#FF000000"), "1.000000");
    EXPECT_EQ(m_base.convertAlphaColor("#00FFFFFF"), "0.000000");
    EXPECT_EQ(m_base.convertAlphaColor("#ZZ000000"), "0.000000");
    EXPECT_EQ(m_base.convertAlphaColor("#7f"), "0.498039");
    EXPECT_THROW(m_base.convertAlphaColor(""), std::out_of_range);
}

TEST_P(HelpersInLocale, TransformsCirclesAndFontSizes)
{
    const OXMNumberMap box {{"x", 10}, {"y", 20}, {"width", 100}, {"height", 50}};
    EXPECT_EQ(m_base.convertTransformToZAM("rotate(30)"), "rotate(0.000000)");
    // The angle is carried over as text, so 45 gets no decimals, whereas the middle of the box is
    // calculated: 10 + 100/2 = 60 and 20 + 50/2 = 45. An empty box puts the middle at 0,0.
    EXPECT_EQ(m_base.convertTransformFromZAM("rotate(45)", box), "translate(0,0) rotate(45,60.000000,45.000000)");
    EXPECT_EQ(m_base.convertTransformFromZAM("rotate(-12.5)", box), "translate(0,0) rotate(-12.5,60.000000,45.000000)");
    EXPECT_EQ(m_base.convertTransformFromZAM("rotate(90)", {}), "translate(0,0) rotate(90,0.000000,0.000000)");
    EXPECT_EQ(m_base.convertTransformFromZAM("", box), "translate(0,0) rotate(,60.000000,45.000000)");

    // The arguments are x, y, width and height. The radii are half the sides, 50 and 25, and the
    // centre is the corner plus the radii, 60,45.
    const OXMAttrMap circle = m_base.convertEllipseRectToCffCircle("10", "20", "100", "50");
    EXPECT_EQ(
        circle, (OXMAttrMap {{"cx", "60.000000"}, {"cy", "45.000000"}, {"rx", "50.000000"}, {"ry", "25.000000"}}));
    EXPECT_THROW(m_base.convertEllipseRectToCffCircle("a", "20", "100", "50"), std::invalid_argument);

    // Sizes snap to the nearest one of a fixed list, and a tie goes to the smaller: 13 lies
    // halfway between 12 and 14 and becomes 12, but 13.1 becomes 14. In the same way 60, halfway
    // between 48 and 72, becomes 48. Larger sizes end at 72, and small ones or text that is no
    // number give 8.
    for (const auto& [size, snapped] : std::map<std::string, std::string> {{"not a size", "8.000000"},
             {"100", "72.000000"}, {"13", "12.000000"}, {"13.1", "14.000000"}, {"32", "28.000000"}, {"42", "36.000000"},
             {"60", "48.000000"}, {"10.5", "10.000000"}, {"3", "8.000000"}}) {
        EXPECT_EQ(m_base.convertFontSizeToZAM(size), snapped) << size;
    }
}

TEST_P(HelpersInLocale, SvgMatricesBecomeNativeGeometryAndRotation)
{
    std::string rotation;
    // The expected angles fit atan2 of the second and first matrix numbers, brought into the range
    // from 0 up to 360: for 1 and -0.5 that is -26.565051, written as 333.434949.
    m_dzv.rotateFromTransform("matrix(0,1,-1,0,0,0)", rotation);
    EXPECT_EQ(rotation, "rotate(90.000000)");
    m_dzv.rotateFromTransform("matrix(1,-0.5,0.5,1,0,0)", rotation);
    EXPECT_EQ(rotation, "rotate(333.434949)");
    m_dzv.rotateFromTransform("matrix(-1,0,0,-1,0,0)", rotation);
    EXPECT_EQ(rotation, "rotate(180.000000)");

    struct Case {
        const char* transform;
        std::vector<std::string> points;
        std::vector<std::string> moved;
    };
    OXMAttrMap center {{"x", "5"}, {"y", "5"}};
    // The turn is not left in the points, since rotateFromTransform reports it separately. In the
    // first case 0,0 and 10,10 map to 0,0 and -10,10; turned back by 90 degrees about their middle
    // -5,5 they become -10,0 and 0,10. The other cases have no turn and show a plain shift, a
    // scaling and an empty transform, which only reformats the numbers.
    for (const Case& c :
        {Case {"matrix(0,1,-1,0,0,0)", {"0", "0", "10", "10"}, {"-10.000000", "0.000000", "0.000000", "10.000000"}},
            Case {
                "matrix(1,0,0,1,10,20)", {"0", "0", "10", "10"}, {"10.000000", "20.000000", "20.000000", "30.000000"}},
            Case {"matrix(2,0,0,2,0,0)", {"1", "2"}, {"2.000000", "4.000000"}},
            Case {"", {"10", "20"}, {"10.000000", "20.000000"}}}) {
        std::vector<std::string> moved;
        m_dzv.transformPoints(c.transform, center, c.points, moved);
        EXPECT_EQ(moved, c.moved) << c.transform;
    }

    std::string x = "1";
    std::string y = "2";
    std::string width = "3";
    std::string height = "4";
    // The four texts are both input and output. Scaling by 2 doubles the corner as well as the
    // size.
    m_dzv.transformRect("matrix(2,0,0,2,0,0)", center, x, y, width, height);
    EXPECT_EQ(std::vector<std::string>({x, y, width, height}),
        std::vector<std::string>({"2.000000", "4.000000", "6.000000", "8.000000"}));

    // The list holds x and y in turn, here the points 3,4 and 1,8 and 2,6. The box runs from the
    // smallest to the largest of each: x from 1 to 3 and y from 4 to 8.
    EXPECT_EQ(m_dzv.convertRectFromPoints({"3", "4", "1", "8", "2", "6"}),
        (OXMAttrMap {{"x", "1.000000"}, {"y", "4.000000"}, {"width", "2.000000"}, {"height", "4.000000"}}));
    OXMAttrMap rect {{"x", "10"}, {"y", "20"}, {"width", "5"}, {"height", "7"}};
    OXMAttrMap middle;
    // The middle is 10 + 5/2 = 12.5 and 20 + 7/2 = 23.5, written into the second argument.
    m_dzv.centerPointFromRect(rect, middle);
    EXPECT_EQ(middle, (OXMAttrMap {{"x", "12.500000"}, {"y", "23.500000"}}));
}

INSTANTIATE_TEST_SUITE_P(Locales, HelpersInLocale, ::testing::Values("C", "de_DE.UTF-8"));

TEST(ConverterGeometry, ATransformThatIsNotSixNumbersCountsAsNone)
{
    CDZVConverter converter;
    OXMAttrMap center {{"x", "5"}, {"y", "5"}};
    // Only the word matrix with exactly six comma-separated numbers counts. The cases cover other
    // functions, blanks as separators, empty fields, letters and a seventh number. Each behaves
    // like no transform: the points are only reformatted, the angle is 0 and a single point stays
    // put.
    for (const char* transform : {"translate(10,20)", "rotate(30)", "matrix(1 0 0 1 5 5)", "matrix(1,0,0,1,,)",
             "matrix(1,0,0,1,a,b)", "matrix(1,0,0,1,5,5,7)"}) {
        std::vector<std::string> moved;
        converter.transformPoints(transform, center, {"1", "2"}, moved);
        EXPECT_EQ(moved, std::vector<std::string>({"1.000000", "2.000000"})) << transform;
        std::string rotation;
        converter.rotateFromTransform(transform, rotation);
        EXPECT_EQ(rotation, "rotate(0.000000)") << transform;
        double x = 3;
        double y = 4;
        converter.affineTransformPoint(transform, x, y);
        EXPECT_EQ(x, 3);
        EXPECT_EQ(y, 4);
    }
    // The list itself keeps whatever the parentheses hold.
    EXPECT_EQ(converter.matrixFromTransform("translate(10,20)"), std::vector<std::string>({"10", "20"}));
    EXPECT_THROW(converter.convertRectFromPoints({"1", ""}), std::invalid_argument);
    std::vector<std::string> three {"1", "2", "3"};
    // Coordinates are taken in pairs, so the third value, which has no partner, is dropped from
    // the list.
    converter.rotatePoints(0, 1, three);
    EXPECT_EQ(three.size(), 2U);
}

TEST(ConverterGeometry, NativeElementsAndGroupsAreRewrittenInPlace)
{
    CDZVConverter converter;
    OXMAttrMap center {{"x", "0"}, {"y", "0"}};
    boost::property_tree::ptree group;
    group.put("<xmlattr>.id", "g1");
    group.put("zam:line.<xmlattr>.x1", "0");
    group.put("zam:line.<xmlattr>.y1", "0");
    group.put("zam:line.<xmlattr>.x2", "10");
    group.put("zam:line.<xmlattr>.y2", "10");
    group.add("zam:text.<xmlattr>.x", "1");
    group.add("zam:rectangle.<xmlattr>.x", "1");
    group.add_child("zam:polyline", boost::property_tree::ptree()); // no attributes: kept as it was
    // The matrix is a plain shift by 10,20, so each expected coordinate below is the old one plus
    // that shift.
    converter.transformGroup("matrix(1,0,0,1,10,20)", center, group);

    std::vector<std::string> names;
    // The attributes of the group itself and the text element are gone after the call; the other
    // children keep their order.
    for (const auto& [name, child] : group) {
        names.push_back(name);
    }
    EXPECT_EQ(names, std::vector<std::string>({"zam:line", "zam:rectangle", "zam:polyline"}));
    EXPECT_EQ(group.get<std::string>("zam:line.<xmlattr>.x2"), "20.000000");
    EXPECT_EQ(group.get<std::string>("zam:line.<xmlattr>.y1"), "20.000000");
    EXPECT_EQ(group.get<std::string>("zam:rectangle.<xmlattr>.x"), "11.000000");
    // The rectangle was given only an x. Its missing width is taken as 0 and written out, so the
    // rewritten element has more attributes than before.
    EXPECT_EQ(group.get<std::string>("zam:rectangle.<xmlattr>.width"), "0.000000");
    EXPECT_TRUE(group.get_child("zam:polyline").empty());
}

TEST(FindAndReplaceString, ReplacesEveryOccurrenceInANewBuffer)
{
    struct Case {
        const char* source;
        const char* pattern;
        const char* replacement;
        const char* result;
    };
    // The replaced text is not searched again, or - replaced by -- would never end. Matches do not
    // overlap, so aaaa holds aa twice and gives bb. An empty replacement deletes the match.
    for (const Case& c : {Case {"a-b-c", "-", "--", "a--b--c"}, Case {"aaaa", "aa", "b", "bb"},
             Case {"abcabc", "abc", "", ""}, Case {"x.y", ".", "<dot>", "x<dot>y"}}) {
        const char* result = FindAndReplaceString(c.source, c.pattern, c.replacement);
        // This has to be a fatal assertion: if the source itself came back, the free below would
        // be called on a string literal.
        ASSERT_NE(result, c.source) << c.source;
        EXPECT_STREQ(result, c.result) << c.source;
        // After a replacement the caller owns the buffer and releases it with free; the cast is
        // needed because the function returns a pointer to const.
        std::free(const_cast<char*>(result));
    }
    const char* source = "abc";
    // Pointers are compared here, not texts. With no match or an empty pattern the source itself
    // is returned and nothing is allocated, so a caller must compare the result with the source
    // before freeing it.
    EXPECT_EQ(FindAndReplaceString(source, "x", "y"), source);
    EXPECT_EQ(FindAndReplaceString(source, "", "y"), source);
}

} // namespace
