/*
 * Tests the text object: its fixed style, the cached frames of its visible lines, hit testing and
 * erasing based on those frames, drawing, copying, property dictionaries, undo and natural size.
 * The frames tie much of this together, because a text with a clear background reacts only where
 * its characters are. A text whose contents were never set is kept apart from one with contents,
 * and several tests check that this difference survives a round trip.
 */
#include "04_Quillan/Graphic/ZAMText.h"
#include "04_Quillan/Graphic/ZAMGraphicArchiving.h"
#include "GraphicTestSupport.h"
#include "ObjectTestSupport.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/graphics/ContentArchiving.h"

using platform::AttributedString;
using platform::Color;
using platform::Point;
using platform::Rect;
using platform::Size;
using platform::Value;

namespace {

// The one colour that a text object reports for stroke and fill, whatever is set on it.
const Color kBlack = Color::colorWithCalibratedRed(0, 0, 0, 1);

Point centre(const Rect& rect)
{
    return Point(rect.midX(), rect.midY());
}

// The setters and the property dictionary accept other style values without taking them over, so
// code that styles a whole selection may call them on texts as well. Even an unset fill colour
// leaves the fill black and drawing on.
TEST(ZAMText, StyleIsAlwaysBlackWithWidthOne)
{
    auto text = object_test::textObject(Rect(0, 0, 100, 40), nullptr);
    EXPECT_EQ(text->strokeColor(), kBlack);
    EXPECT_EQ(text->fillColor(), kBlack);
    EXPECT_EQ(text->strokeWidth(), 1.0);
    text->setStrokeWidth(10);
    text->setStrokeColor(Color::colorWithCalibratedRed(1, 0, 0, 1));
    text->setFillColor(std::nullopt);
    EXPECT_EQ(text->strokeWidth(), 1.0);
    EXPECT_EQ(text->strokeColor(), kBlack);
    EXPECT_EQ(text->fillColor(), kBlack);
    EXPECT_TRUE(text->isDrawingFill());
    EXPECT_EQ(text->backgroundColor(), Color::clearColor());

    // Through a property dictionary too.
    Value::Dictionary property = text->property();
    property[ZAMGraphicProperty::strokeWidth] = Value(25.0);
    property[ZAMGraphicProperty::strokeColor] = ZAMGraphicArchiving::archivedColor(Color::whiteColor());
    text->setProperty(property);
    EXPECT_EQ(text->strokeWidth(), 1.0);
    EXPECT_EQ(text->strokeColor(), kBlack);
}

// charFrames holds one rectangle per visible line, in the same coordinates as the bounds and not
// relative to the box.
TEST(ZAMText, CharacterFramesAreTheVisibleLinesWithoutBlanks)
{
    auto text = object_test::textObject(Rect(100, 50, 400, 200), "Ab  cd\nEF");
    const std::vector<Rect>& frames = text->charFrames();
    ASSERT_EQ(frames.size(), 2u);
    // Each frame lies in the box, the second line below the first.
    for (const Rect& frame : frames) {
        EXPECT_GE(frame.minX(), 100.0);
        EXPECT_GT(frame.width(), 5.0);
        EXPECT_GT(frame.height(), 5.0);
        EXPECT_TRUE(Rect(100, 50, 400, 200).containsRect(frame));
    }
    EXPECT_GT(frames[1].minY(), frames[0].maxY() - 5.0);
    // The blanks in the middle are inside the union of the line's glyphs; nothing to the right.
    const double lineWidth = AttributedString("Ab  cd", object_test::textAttributes()).boundingSizeForWidth(400).width;
    EXPECT_NEAR(frames[0].maxX(), 100 + lineWidth, 3.0);

    // Lines that do not fit the box show nothing and have no frame.
    text->setBounds(Rect(100, 50, 400, 30));
    // Recomputes the cached frames for the box that is now 30 high. Only the first of the two
    // lines still fits.
    text->cacheCharFrames();
    EXPECT_EQ(text->charFrames().size(), 1u);
}

TEST(ZAMText, EmptyAndBlankTextsHaveTheirFixedFrames)
{
    auto empty = object_test::textObject(Rect(10, 20, 100, 40), nullptr);
    // A text without contents has an empty rectangle first and then its whole box. Blanks alone
    // give just the empty rectangle, so the number of frames tells the two apart.
    EXPECT_EQ(empty->charFrames(), (std::vector<Rect> {Rect(), Rect(10, 20, 100, 40)}));
    auto blank = object_test::textObject(Rect(10, 20, 100, 40), "   \t ");
    EXPECT_EQ(blank->charFrames(), std::vector<Rect> {Rect()});
}

// Runs each point against the same text twice, once with a clear and once with a coloured
// background. The radius is 5 throughout, and yet a point in the empty part of the box hits only
// when the background is coloured.
TEST(ZAMText, ClearTextsAreHitOnTheirCharactersColouredOnesAnywhere)
{
    auto text = object_test::textObject(Rect(100, 100, 300, 100), "Hello");
    const Rect frame = text->charFrames().at(0);
    struct Case {
        const char* name;
        Point point;
        // Expected hitTestRadius result with a clear background; the next field is the one for a
        // coloured background.
        int clear;
        int coloured;
    };
    const Case cases[] = {
        {"on the characters", centre(frame), 12, 12},
        {"half a point beside the characters", Point(frame.maxX() + 0.4, frame.midY()), 12, 12},
        {"in the box away from the characters", Point(350, 180), 0, 12},
        {"outside the box", Point(50, 50), 0, 0},
    };
    for (const Case& c : cases) {
        // Has to be set again on each pass, because the previous pass ended with the coloured
        // background.
        text->setBackgroundColor(Color::clearColor());
        EXPECT_EQ(text->hitTestRadius(c.point, 5.0), c.clear) << c.name;
        text->setBackgroundColor(Color::colorWithCalibratedRed(1, 1, 0.5, 1));
        EXPECT_EQ(text->hitTestRadius(c.point, 5.0), c.coloured) << c.name;
    }

    // A blank text with a clear background cannot be hit inside its box.
    auto blank = object_test::textObject(Rect(100, 100, 300, 100), "     ");
    EXPECT_EQ(blank->hitTestRadius(Point(150, 120), 5.0), 0);

    // A turned text is hit where its characters are drawn.
    text->setBackgroundColor(Color::clearColor());
    text->setRotate(90);
    // The frames stay in unturned coordinates, so transform() is needed to find where the
    // characters appear on the page. Their unturned place must miss after the rotation.
    const Point drawn = text->transform().transformPoint(centre(frame));
    EXPECT_EQ(text->hitTestRadius(drawn, 5.0), 12);
    EXPECT_EQ(text->hitTestRadius(centre(frame), 5.0), 0);
}

TEST(ZAMText, TheEraserRemovesATextWholeOrNotAtAll)
{
    auto text = object_test::textObject(Rect(100, 100, 300, 100), "Hello");
    const Rect frame = text->charFrames().at(0);
    // An empty list means that the text is removed and no pieces replace it. No value means that
    // the eraser did not touch it.
    auto onText = text->erasePrePtRadius(centre(frame), centre(frame), 4);
    ASSERT_TRUE(onText);
    EXPECT_TRUE(onText->empty());
    // This point is inside the box but away from the characters, and the background is clear, so
    // the text stays. The next one is outside the box altogether.
    EXPECT_FALSE(text->erasePrePtRadius(Point(350, 180), Point(350, 180), 4));
    EXPECT_FALSE(text->erasePrePtRadius(Point(10, 10), Point(10, 10), 4));
    // The eraser's radius reaches the characters from beside them.
    EXPECT_TRUE(text->erasePrePtRadius(Point(frame.maxX() + 6, frame.midY()), Point(0, 0), 8));
}

TEST(ZAMText, DrawsBackgroundAndTextClippedToItsBox)
{
    auto text = object_test::textObject(Rect(20, 20, 120, 30), "Hello world, more words\nsecond line");
    text->setBackgroundColor(Color::colorWithCalibratedRed(1, 1, 0, 1));
    QImage page = graphic_test::renderGraphics(200, 120, {text});
    EXPECT_EQ(page.pixelColor(135, 45), QColor(255, 255, 0));
    EXPECT_EQ(page.pixelColor(100, 60), QColor(Qt::white)); // below the box: clipped
    int ink = 0;
    // Looks at red as well as blue, since the yellow background also has a blue value of 0. Only
    // pixels dark in both are counted as characters.
    for (int y = 20; y < 50; ++y)
        for (int x = 20; x < 140; ++x)
            ink += page.pixelColor(x, y).blue() < 100 && page.pixelColor(x, y).red() < 100;
    EXPECT_GT(ink, 30);

    // While creating: a tinted box; while editing: nothing.
    auto creating = object_test::textObject(Rect(0, 0, 1, 1), "Hello");
    creating->beginCreating(Point(20, 20));
    creating->dragCreating(Point(120, 70));
    EXPECT_TRUE(creating->isCreating());
    page = graphic_test::renderGraphics(200, 120, {creating});
    // The centre of the dragged box, which covers x 20 to 120 and y 20 to 70. Full blue with
    // reduced red tells the tint from the white page.
    const QColor tint = page.pixelColor(70, 45);
    EXPECT_LT(tint.red(), 255);
    EXPECT_EQ(tint.blue(), 255);
    creating->endCreating(Point(120, 70));
    EXPECT_FALSE(creating->isCreating());
    EXPECT_EQ(creating->bounds(), Rect(20, 20, 100, 50));
}

TEST(ZAMText, CopiesCarryTextBackgroundAndMarks)
{
    auto text = object_test::textObject(Rect(10, 10, 100, 50), "copy me");
    text->setBackgroundColor(Color::colorWithDeviceWhite(0.5, 0.5));
    // Leaves the object in the creating state on purpose, so that the copy has a mark to carry
    // over.
    text->beginCreating(Point(10, 10));
    auto copy = std::static_pointer_cast<ZAMText>(text->copyWithZone());
    EXPECT_EQ(copy->className(), "ZAMText");
    EXPECT_EQ(copy->contents(), text->contents());
    EXPECT_EQ(copy->backgroundColor(), text->backgroundColor());
    EXPECT_TRUE(copy->isCreating());
    // The copy's text is its own.
    copy->contents().appendString(" more", object_test::textAttributes());
    EXPECT_EQ(text->contents().string(), "copy me");
}

TEST(ZAMText, PropertyDictionaryKeepsANeverMadeTextApart)
{
    auto never = object_test::textObject(Rect(1, 2, 3, 4), nullptr);
    // Both keys are written even though there is no text, so the archived value itself has to say
    // that contents were never set.
    const Value::Dictionary property = never->property();
    ASSERT_TRUE(property.count(ZAMTextProperty::text));
    ASSERT_TRUE(property.count(ZAMTextProperty::backgroundColor));
    auto rebuilt = std::static_pointer_cast<ZAMText>(ZAMGraphic::graphicWithClassNameProperty("ZAMText", property));
    ASSERT_TRUE(rebuilt);
    EXPECT_FALSE(rebuilt->hasContents());
    EXPECT_EQ(rebuilt->property(), property);

    // Values that are not archives of a text or colour are ignored.
    auto text = object_test::textObject(Rect(1, 2, 3, 4), "kept");
    text->setBackgroundColor(Color::whiteColor());
    // Here the object already has a text and a colour, so ignoring the bad values must keep these
    // and not reset them to defaults.
    text->setProperty({{ZAMTextProperty::text, Value("plain")}, {ZAMTextProperty::backgroundColor, Value(3)}});
    EXPECT_EQ(text->contents().string(), "kept");
    EXPECT_EQ(text->backgroundColor(), Color::whiteColor());
}

// prepareOperaion notes the state, endOperation compares and returns a record with the old values,
// or nothing when there was no change, and setUndoProperty puts them back. Text and background are
// recorded as a pair, while bounds appear only if they changed.
TEST(ZAMText, UndoRecordsCarryTheOldTextAndBackgroundTogether)
{
    auto text = object_test::textObject(Rect(10, 10, 200, 60), "before");
    const Value::Dictionary original = text->property();

    text->prepareOperaion();
    EXPECT_FALSE(text->endOperation());

    // Only the background changes: both keys are recorded.
    text->prepareOperaion();
    text->setBackgroundColor(Color::colorWithCalibratedRed(0, 1, 0, 1));
    auto record = text->endOperation();
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->values.count(ZAMTextProperty::text));
    EXPECT_TRUE(record->values.count(ZAMTextProperty::backgroundColor));
    EXPECT_FALSE(record->values.count(ZAMGraphicProperty::bounds));
    text->setUndoProperty(*record);
    EXPECT_EQ(text->property(), original);

    // A move with a text change.
    text->prepareOperaion();
    text->moveTo(Point(100, 40));
    text->setContents(AttributedString("after, much longer", object_test::textAttributes()));
    record = text->endOperation();
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->values.count(ZAMGraphicProperty::bounds));
    text->setUndoProperty(*record);
    EXPECT_EQ(text->property(), original);
    // The character frames follow the restored text and place.
    EXPECT_EQ(text->hitTestRadius(centre(text->charFrames().at(0)), 5), 12);
    EXPECT_TRUE(Rect(10, 10, 200, 60).containsRect(text->charFrames().at(0)));

    // Text typed into a text that was never made can be undone too.
    auto fresh = object_test::textObject(Rect(0, 0, 100, 40), nullptr);
    const Value::Dictionary freshOriginal = fresh->property();
    fresh->prepareOperaion();
    // Edits through the reference that contents() returns, without calling setContents, and the
    // operation still has to notice it. Undoing must lead back to a text without contents, not to
    // an empty one.
    fresh->contents().appendString("typed", object_test::textAttributes());
    record = fresh->endOperation();
    ASSERT_TRUE(record);
    fresh->setUndoProperty(*record);
    EXPECT_EQ(fresh->property(), freshOriginal);
}

// The width of the box limits the layout but its height does not: a box 10 high still reports more
// than 40 for the wrapped words. makeNaturalSize keeps the origin and takes over that size, and a
// text without contents has a natural size of zero.
TEST(ZAMText, NaturalSizeIsTheTextLaidOutAtTheBoxWidth)
{
    auto text = object_test::textObject(Rect(5, 5, 80, 10), "several words that wrap in a narrow box");
    const Size natural = text->naturalSize();
    EXPECT_LE(natural.width, 80.0);
    EXPECT_GT(natural.height, 40.0);
    text->makeNaturalSize();
    EXPECT_EQ(text->bounds(), Rect(Point(5, 5), natural));
    EXPECT_EQ(object_test::textObject(Rect(0, 0, 80, 10), nullptr)->naturalSize(), Size());
}

} // namespace
