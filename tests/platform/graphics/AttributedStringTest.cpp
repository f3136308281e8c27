/*
 * Checks styled text in two parts: its model and archives without a GUI, and its layout and
 * drawing through a fixture that sets one up. The model keeps runs of equal attributes over ranges
 * counted in UTF-16 units, and joins or splits them as text is added or restyled. Archive tests
 * send objects through roundTrip or decode altered fields, which must be refused when they do not
 * fit.
 */
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/ArchiveRoundTrip.h"
#include "platform/graphics/ContentArchiving.h"
#include "platform/graphics/GuiTestSupport.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

using namespace platform;

namespace {

// Attributes that differ only in size and colour are enough to make runs distinct.
StringAttributes sized(double size, std::optional<Color> color = std::nullopt)
{
    StringAttributes a;
    a.font.pointSize = size;
    a.foregroundColor = color;
    return a;
}

class AttributedStringLayout : public ::testing::Test {
protected:
    // Fonts can be measured only with a GUI application in place, so it is made once before the
    // tests of this fixture.
    static void SetUpTestSuite() { ensureGuiApplication(); }

    // At 72 dots per inch one point is one pixel, so rectangles in points can be compared with
    // pixel positions.
    static QImage canvas(int width, int height) { return whiteCanvasAt72Dpi(width, height); }
};

} // namespace

TEST(AttributedString, NeighbouringRunsWithEqualAttributesAreOneRun)
{
    AttributedString text;
    text.appendString("ab", sized(12));
    text.appendString("cd", sized(12));
    // Adds no characters, so it must leave no run behind even though its attributes differ from
    // its neighbours.
    text.appendString("", sized(30));
    text.appendString("ef", sized(14));
    ASSERT_EQ(text.runs().size(), 2u);
    EXPECT_EQ(text.runs()[0].range, (TextRange {0, 4}));
    EXPECT_EQ(text.runs()[1].range, (TextRange {4, 2}));

    TextRange range;
    // The range reported is that of the whole run, 4 to 5, and not just the part from the index
    // on.
    EXPECT_EQ(text.attributesAtIndex(5, &range).font.pointSize, 14.0);
    EXPECT_EQ(range, (TextRange {4, 2}));
    EXPECT_EQ(text.attributesAtIndex(0, &range).font.pointSize, 12.0);
    EXPECT_EQ(range, (TextRange {0, 4}));

    AttributedString same("abcd", sized(12));
    same.appendString("ef", sized(14));
    EXPECT_EQ(text, same);
    // Gives the last character the attributes it already has; the runs must come out as before and
    // the texts stay equal.
    same.setAttributes(sized(14), {5, 1});
    EXPECT_EQ(text, same);
    same.setAttributes(sized(15), {5, 1});
    EXPECT_NE(text, same);
}

TEST(AttributedString, SettingAttributesSplitsAndJoinsRuns)
{
    AttributedString text("abcdef", sized(12));
    // Cuts one run into three: "ab", "cd" and "ef".
    text.setAttributes(sized(20), {2, 2});
    ASSERT_EQ(text.runs().size(), 3u);
    EXPECT_EQ(text.runs()[1].range, (TextRange {2, 2}));
    text.setAttributes(sized(12), {0, 100}); // clipped to the text
    ASSERT_EQ(text.runs().size(), 1u);
    EXPECT_EQ(text.runs()[0].range, (TextRange {0, 6}));

    // Leaves "a", "bcde" and "f" as runs. The substring from 3 is cut off at the end of the text
    // and takes "de" at size 20 and "f" at size 12, so its second run starts at 2, counted from
    // the new beginning.
    text.setAttributes(sized(20), {1, 4});
    const AttributedString middle = text.attributedSubstringFromRange({3, 10});
    EXPECT_EQ(middle.string(), "def");
    ASSERT_EQ(middle.runs().size(), 2u);
    EXPECT_EQ(middle.runs()[0].attributes.font.pointSize, 20.0);
    EXPECT_EQ(middle.runs()[1].range, (TextRange {2, 1}));
}

TEST(AttributedString, LengthsCountUTF16UnitsAsThePlatformTextDoes)
{
    // The literal is split because "b" is a hexadecimal digit and would be read as part of the
    // escape before it.
    AttributedString text("a\xf0\x9f\x98\x80"
                          "b",
        sized(12)); // U+1F600 is two units
    // One unit each for "a" and "b" and two for the character between them, although the text
    // takes six bytes in UTF-8.
    EXPECT_EQ(text.length(), 4u);
    EXPECT_EQ(text.string(),
        "a\xf0\x9f\x98\x80"
        "b");
}

TEST(AttributedString, KeyedArchiveKeepsCharactersAndAttributesExactly)
{
    AttributedString text;
    // Numbers such as 13.3 and 0.1 have no exact binary form, so they come back equal only if the
    // archive keeps them at full precision.
    StringAttributes odd = sized(13.3, Color::colorWithDeviceRed(0.3, 0.1, 0.7, 0.5));
    // The family name has to come back as it was set, not as the font that would be used in its
    // place.
    odd.font.family = "Not Installed Family";
    odd.font.italic = true;
    odd.underlineStyle = UnderlineDouble;
    odd.paragraphStyle.alignment = TextAlignment::Right;
    text.appendString("first\n", odd);
    text.appendString("\xe4\xb8\xad\xf0\x9f\x98\x80", sized(40));
    Error error;
    const auto back = roundTrip(text, &error);
    ASSERT_TRUE(back) << error.description;
    EXPECT_EQ(*back, text);

    const auto empty = roundTrip(AttributedString(), &error);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    // A text storage that was never made is archived as no object.
    const auto none = roundTrip(std::optional<AttributedString>(), &error);
    // The outer optional says that the archive could be read, the inner one whether it held an
    // object.
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
}

TEST(AttributedString, ArchivesWhoseRunsDoNotFitTheCharactersAreRefused)
{
    Value::Dictionary fields = ArchiveCodec<AttributedString>::encode(AttributedString("abc", sized(12)));
    Value::Dictionary run = *fields["runs"][std::size_t {0}].asDictionary();
    // The text has three units and a single run, so only the length 3 covers it. The lengths tried
    // are none, too short, too long, negative, and one so large that adding to it could overflow.
    for (std::int64_t length : {std::int64_t {0}, std::int64_t {2}, std::int64_t {4}, std::int64_t {-1},
             std::numeric_limits<std::int64_t>::max()}) {
        run["length"] = Value(length);
        fields["runs"] = Value(Value::Array {Value(run)});
        Error error;
        const auto decoded =
            KeyedUnarchiver::decode<AttributedString>(KeyedArchiver::objectNode("AttributedString", fields), &error);
        EXPECT_FALSE(decoded) << length;
        EXPECT_EQ(error.domain, KeyedArchiver::kErrorDomain);
    }
    // The length is right again, so the refusal can come only from the alignment.
    run["length"] = Value(std::int64_t {3});
    run["alignment"] = Value(std::int64_t {99});
    fields["runs"] = Value(Value::Array {Value(run)});
    Error error;
    EXPECT_FALSE(
        KeyedUnarchiver::decode<AttributedString>(KeyedArchiver::objectNode("AttributedString", fields), &error));
}

TEST(AttributedString, PicturesRectanglesAndSizesComeBackFromTheirArchives)
{
    QImage bitmap(3, 2, QImage::Format_ARGB32);
    bitmap.fill(qRgba(10, 20, 30, 255));
    // A partly transparent pixel shows that alpha is kept. A detour through premultiplied colours
    // could change its red by rounding.
    bitmap.setPixel(2, 1, qRgba(250, 0, 0, 128));
    // The size of 6 by 4 differs from the 3 by 2 pixels, so it must be archived in its own right.
    const Image picture(bitmap, Size(6, 4));
    Error error;
    const auto back = roundTrip(picture, &error);
    ASSERT_TRUE(back) << error.description;
    EXPECT_EQ(back->size(), Size(6, 4));
    EXPECT_EQ(back->bitmap().convertToFormat(QImage::Format_ARGB32), bitmap);

    EXPECT_FALSE(roundTrip(Image(), &error)); // no bitmap: refused, not an empty picture
    const auto noPicture = roundTrip(std::optional<Image>(), &error);
    ASSERT_TRUE(noPicture);
    EXPECT_FALSE(*noPicture);

    const Rect rect(-1.5, 2.25, 300, 0.125);
    // The result is an optional, and an empty one is unequal to the rectangle, so a failed read
    // fails here too.
    EXPECT_EQ(roundTrip(rect, &error), rect);
    EXPECT_EQ(roundTrip(Size(3, 4), &error), Size(3, 4));
    const std::vector<Rect> rects {rect, Rect(0, 0, 1, 1)};
    EXPECT_EQ(roundTrip(rects, &error), rects);
}

TEST_F(AttributedStringLayout, TextWrapsAtTheGivenWidthAndMeasuresInPoints)
{
    const AttributedString text("one two three four five six seven eight nine ten", sized(20));
    const Size wide = text.boundingSizeForWidth(2000);
    const Size narrow = text.boundingSizeForWidth(120);
    EXPECT_GT(wide.height, 20.0);
    EXPECT_LT(wide.height, 30.0); // one line of a 20 point font, measured at 72 dpi
    // At least four lines, given that the wide layout takes one.
    EXPECT_GT(narrow.height, 3 * wide.height);
    EXPECT_LE(narrow.width, 120.0);
    EXPECT_GT(wide.width, narrow.width);
    EXPECT_EQ(AttributedString().boundingSizeForWidth(100), Size());
}

TEST_F(AttributedStringLayout, CharacterBoxesFollowLinesAndBaselines)
{
    AttributedString text("ab\n", sized(20));
    text.appendString("c", sized(40));
    const auto boxes = text.characterBoxesForWidth(500);
    ASSERT_EQ(boxes.size(), 3u); // the paragraph break has no box
    EXPECT_EQ(boxes[0].index, 0u);
    // Both characters report the box of their whole line, while the glyph boxes differ.
    EXPECT_EQ(boxes[0].lineRect, boxes[1].lineRect);
    EXPECT_GT(boxes[1].glyphRect.minX(), boxes[0].glyphRect.minX());
    // The index counts characters of the text, so the paragraph break at 2 leaves a gap.
    EXPECT_EQ(boxes[2].index, 3u);
    // The second line begins where the first ends or lower, as y grows downwards; 0.01 allows for
    // rounding.
    EXPECT_GE(boxes[2].lineRect.minY(), boxes[0].lineRect.maxY() - 0.01);
    EXPECT_GT(boxes[2].glyphRect.height(), boxes[0].glyphRect.height());
}

TEST_F(AttributedStringLayout, DrawsColouredTextInsideItsRectangleOnly)
{
    AttributedString text("XXXX XXXX XXXX XXXX", sized(30, Color::colorWithCalibratedRed(1, 0, 0, 1)));
    text.appendString("XXXX", sized(30));
    QImage image = canvas(300, 200);
    {
        // The block ends the painter before the pixels are read.
        QPainter painter(&image);
        // Too small for the whole text at 30 points, so the part that does not fit has to be cut
        // off.
        text.drawInRect(painter, Rect(50, 40, 150, 60));
    }
    int red = 0, black = 0, outside = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (p == qRgb(255, 255, 255))
                continue;
            // The rectangle covers x from 50 to 199 and y from 40 to 99; a coloured pixel beyond
            // that means the clipping failed.
            if (x < 50 || x >= 200 || y < 40 || y >= 100)
                ++outside;
            // Smoothed edges blend with the white ground, so only pixels close to the full colour
            // are counted.
            if (qRed(p) > 200 && qGreen(p) < 60)
                ++red;
            if (qRed(p) < 60 && qGreen(p) < 60)
                ++black;
        }
    }
    EXPECT_GT(red, 100);
    EXPECT_EQ(black, 0); // the black word wraps below the clipped rectangle
    EXPECT_EQ(outside, 0);
}
