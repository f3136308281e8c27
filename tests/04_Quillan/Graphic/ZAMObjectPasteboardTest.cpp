/*
 * Sends image, text, link and video objects through the pasteboard format, the copying functions,
 * the class factory and the undo records, and compares property dictionaries before and after. One
 * builder supplies the same eight objects to the tests that need samples, and it makes new ones on
 * each call, so changes in one test do not reach another. Comparing whole dictionaries means that
 * a newly added property is covered as soon as property() writes it.
 */
#include "04_Quillan/Graphic/ZAMGraphicArchiving.h"
#include "04_Quillan/Graphic/ZAMImage.h"
#include "04_Quillan/Graphic/ZAMLink.h"
#include "04_Quillan/Graphic/ZAMText.h"
#include "04_Quillan/Graphic/ZAMVideo.h"
#include "GraphicTestSupport.h"
#include "ObjectTestSupport.h"

#include "platform/foundation/PropertyList.h"

#include <functional>

using platform::AttributedString;
using platform::Color;
using platform::Point;
using platform::Rect;
using platform::Size;
using platform::Value;

namespace {

// Two runs that differ in font size, weight, colour and underline, with a line break inside the
// second one, so that losing an attribute or a run boundary changes the archived text.
AttributedString richText()
{
    AttributedString text("Rich ", object_test::textAttributes(18));
    platform::StringAttributes bold = object_test::textAttributes(24);
    bold.font.bold = true;
    bold.foregroundColor = Color::colorWithDeviceRed(0.8, 0.1, 0.2, 0.9);
    bold.underlineStyle = platform::UnderlineSingle;
    text.appendString("text\nwith lines", bold);
    return text;
}

// With withText false the contents are never set, which gives the case of a text object without
// contents. The other setters are the ones that text, link and video share.
template <class T>
std::shared_ptr<T> textLike(Rect bounds, bool withText, double rotation)
{
    auto object = std::make_shared<T>();
    object->setBounds(bounds);
    object->setRotate(rotation);
    if (withText)
        object->setContents(richText());
    return object;
}

// Two objects of each of the image, text, link and video classes.
ZAMGraphicList twoOfEachClass()
{
    object_test::ensureApplication();
    ZAMGraphicList graphics;
    graphics.push_back(std::make_shared<ZAMImage>(object_test::picture(40, 30, 40, 30), Size(1280, 800)));
    auto turned =
        std::make_shared<ZAMImage>(object_test::picture(300, 100, 150, 50, QColor(10, 200, 10, 128)), Size(1280, 800));
    turned->setRotate(33.3);
    // Set so that the copying test has something to clear: graphicsFromGraphics has to return this
    // object with the mark off.
    turned->setInfinityDuplicate(true);
    graphics.push_back(turned);

    auto plain = textLike<ZAMText>(Rect(10, 10, 200, 40), false, 0);
    graphics.push_back(plain);
    // This is the object at index 3, which the out-of-range test picks by number to garble its
    // text and colour. Keep its place in the list when adding objects. The negative and fractional
    // origin and the rotation just below a full turn test that numbers survive exactly.
    auto rich = textLike<ZAMText>(Rect(-20, 300.5, 250, 120), true, 359.5);
    rich->setBackgroundColor(Color::colorWithCalibratedWhite(0.9, 1));
    graphics.push_back(rich);

    auto link = textLike<ZAMLink>(Rect(100, 100, 160, 90), true, 0);
    link->setLinkPath("/home/user/Documents/plan.pdf");
    link->setImagePath("/home/user/Pictures/plan.png");
    link->setBackgroundColor(Color::colorWithCalibratedRed(1, 1, 0.8, 1));
    graphics.push_back(link);
    auto imageOnly = textLike<ZAMLink>(Rect(0, 0, 50, 50), false, 90);
    imageOnly->setImagePath("/pictures/only.png");
    graphics.push_back(imageOnly);

    auto video = textLike<ZAMVideo>(Rect(300, 200, 320, 180), false, 0);
    video->setLinkPath("/home/user/Videos/lesson one.mp4");
    graphics.push_back(video);
    auto turnedVideo = textLike<ZAMVideo>(Rect(5, 6, 7, 8), true, 12.75);
    turnedVideo->setLinkPath("relative/clip.mov");
    graphics.push_back(turnedVideo);
    return graphics;
}

TEST(ObjectPasteboard, EveryObjectComesBackWithTheSameDictionary)
{
    const ZAMGraphicList graphics = twoOfEachClass();
    graphic_test::expectSameAfterPasteboard(graphics, 700, 450);

    // Copies through the dictionaries too.
    const ZAMGraphicList copies = ZAMGraphic::graphicsFromGraphics(graphics);
    ASSERT_EQ(copies.size(), graphics.size());
    for (std::size_t i = 0; i < graphics.size(); ++i) {
        EXPECT_TRUE(copies[i]->isSelected());
        EXPECT_FALSE(copies[i]->isInfinityDuplicate());
        EXPECT_EQ(copies[i]->className(), graphics[i]->className());
    }
}

TEST(ObjectPasteboard, TheFactoryKnowsTheNewClassesWithoutFurtherSetUp)
{
    // Nothing is registered here beforehand, so the lookup has to work from linking the classes
    // alone. An empty dictionary must still produce an object.
    for (const char* name : {"ZAMImage", "ZAMText", "ZAMLink", "ZAMVideo"}) {
        EXPECT_TRUE(ZAMGraphicClassRegistry::isRegistered(name)) << name;
        auto graphic = ZAMGraphic::graphicWithClassNameProperty(name, {});
        ASSERT_TRUE(graphic) << name;
        EXPECT_EQ(graphic->className(), name);
    }
}

// Wraps one object the way the pasteboard stores it: a dictionary with a single entry, from the
// class name to the property dictionary.
Value record(std::string_view className, Value::Dictionary property)
{
    return Value::dictionary({{std::string(className), Value(std::move(property))}});
}

// Mixes good and bad records in one array and counts what survives. Eight objects give 8 good and
// 32 bad records, then come 4 flat ones and 1 garbled one, 45 in all. The 8 good ones, the flat
// text, the flat image and the garbled text remain, which makes 11.
TEST(ObjectPasteboard, RecordsWithValuesOutOfRangeAreSkipped)
{
    const ZAMGraphicList graphics = twoOfEachClass();
    using Change = std::function<void(Value::Dictionary&)>;
    const std::pair<const char*, Change> badChanges[] = {
        {"far away", [](Value::Dictionary& p) { p[ZAMGraphicProperty::bounds] = Value("{{40000, 0}, {10, 10}}"); }},
        {"negative size", [](Value::Dictionary& p) { p[ZAMGraphicProperty::bounds] = Value("{{0, 0}, {-10, 10}}"); }},
        {"too large", [](Value::Dictionary& p) { p[ZAMGraphicProperty::bounds] = Value("{{0, 0}, {10, 40000}}"); }},
        {"far above", [](Value::Dictionary& p) { p[ZAMGraphicProperty::bounds] = Value("{{0, -32768}, {10, 10}}"); }},
    };

    Value::Array records;
    for (const auto& graphic : graphics) {
        records.push_back(record(graphic->className(), graphic->property()));
        for (const auto& [name, change] : badChanges) {
            Value::Dictionary property = graphic->property();
            change(property);
            records.push_back(record(graphic->className(), property));
        }
    }
    // Links and videos need a width and a height above 0; texts and images may be flat.
    for (const char* name : {"ZAMLink", "ZAMVideo", "ZAMText", "ZAMImage"}) {
        // Starts from the dictionary of a default object, so that the zero width set next is the
        // only thing that can get the record rejected.
        Value::Dictionary flat = ZAMGraphicClassRegistry::makeGraphic(name)->property();
        flat[ZAMGraphicProperty::bounds] = Value("{{10, 10}, {0, 20}}");
        records.push_back(record(name, flat));
    }
    // Contents that are not archives of their kind are ignored, the object kept.
    Value::Dictionary garbled = graphics[3]->property();
    // One value is a string and the other is two bytes that form no archive. The pasted object
    // starts out fresh, so it ends with no contents and a clear background, not with the values of
    // the object it was derived from.
    garbled[ZAMTextProperty::text] = Value("not an archive");
    garbled[ZAMTextProperty::backgroundColor] = Value(platform::Bytes {0, 1});
    records.push_back(record("ZAMText", garbled));

    auto data =
        platform::PropertyList::dataFromPropertyList(Value(records), platform::PropertyListFormat::Binary, nullptr);
    ASSERT_TRUE(data);
    const ZAMGraphicList pasted = ZAMGraphic::graphicsFromPasteboardData(*data);
    // Stops the test on a wrong count, because the checks below index into the list. Survivors
    // keep the order of their records, so the first eight match the originals one to one.
    ASSERT_EQ(pasted.size(), graphics.size() + 3);
    for (std::size_t i = 0; i < graphics.size(); ++i)
        EXPECT_EQ(pasted[i]->property(), graphics[i]->property()) << i;
    EXPECT_EQ(pasted[graphics.size()]->className(), "ZAMText");
    EXPECT_EQ(pasted[graphics.size() + 1]->className(), "ZAMImage");
    auto kept = std::static_pointer_cast<ZAMText>(pasted.back());
    EXPECT_FALSE(kept->hasContents());
    EXPECT_EQ(kept->backgroundColor(), Color::clearColor());
}

// An operation on an object: what the canvas does between prepareOperaion and endOperation.
struct Operation {
    const char* name;
    std::function<void(ZAMGraphic&)> apply;
};

TEST(ObjectPasteboard, UndoRecordsRestoreTheOldState)
{
    const Operation operations[] = {
        {"move", [](ZAMGraphic& g) { g.moveTo(Point(35, -12.5)); }},
        {"resize",
            [](ZAMGraphic& g) {
                g.beginResizing();
                g.resize(Rect(1, 2, 300, 200));
                g.endResizing();
            }},
        {"rotate", [](ZAMGraphic& g) { g.setRotate(g.rotateDoubleValue() + 47.25); }},
        {"text and background",
            [](ZAMGraphic& g) {
                // Images are not texts and skip this branch. The move after it changes them too,
                // since an operation that alters nothing yields no record and the assertion on the
                // record would fail.
                if (auto* text = dynamic_cast<ZAMText*>(&g)) {
                    text->setContents(AttributedString("replaced", object_test::textAttributes(11)));
                    text->setBackgroundColor(Color::colorWithCalibratedRed(0.2, 0.3, 0.4, 1));
                }
                g.moveTo(Point(1, 1));
            }},
    };
    for (const Operation& operation : operations) {
        // Builds new objects for each operation, so every undo starts from the initial state and
        // not from what an earlier operation left.
        for (const auto& graphic : twoOfEachClass()) {
            const Value::Dictionary before = graphic->property();
            graphic->prepareOperaion();
            operation.apply(*graphic);
            const auto record = graphic->endOperation();
            ASSERT_TRUE(record) << operation.name << " " << graphic->className();
            // Makes sure that the operation really changed the object. Without this, the equality
            // after the undo could hold for an operation that did nothing.
            EXPECT_NE(graphic->property(), before);
            graphic->setUndoProperty(*record);
            EXPECT_EQ(graphic->property(), before) << operation.name << " " << graphic->className();
        }
    }
}

} // namespace
