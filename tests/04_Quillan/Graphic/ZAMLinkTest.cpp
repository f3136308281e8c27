/*
 * Checks link and video objects through copying, property dictionaries, drawing and the eraser. A
 * link builds on the text object and adds two optional paths, so its dictionary holds the text
 * keys as well, while its drawing shows a placeholder instead of the text. Each test makes its own
 * objects, and the copying and drawing tests call ensureApplication before they touch them.
 */
#include "04_Quillan/Graphic/ZAMLink.h"
#include "04_Quillan/Graphic/ZAMVideo.h"
#include "GraphicTestSupport.h"
#include "ObjectTestSupport.h"

using platform::Point;
using platform::Rect;
using platform::Value;

namespace {

TEST(ZAMLink, CopiesKeepBothPaths)
{
    object_test::ensureApplication();
    ZAMLink link;
    link.setBounds(Rect(10, 10, 120, 90));
    link.setLinkPath("/home/user/Documents/plan.pdf");
    link.setImagePath("/home/user/Pictures/plan.png");
    // The static cast verifies nothing by itself. The className comparison that follows is what
    // shows the copy to be a link and not an object of a base class.
    auto copy = std::static_pointer_cast<ZAMLink>(link.copyWithZone());
    EXPECT_EQ(copy->className(), "ZAMLink");
    EXPECT_EQ(copy->linkPath(), link.linkPath());
    EXPECT_EQ(copy->imagePath(), link.imagePath());

    ZAMVideo video;
    video.setLinkPath("/home/user/Videos/lesson.mp4");
    auto videoCopy = std::static_pointer_cast<ZAMVideo>(video.copyWithZone());
    EXPECT_EQ(videoCopy->className(), "ZAMVideo");
    EXPECT_EQ(videoCopy->linkPath(), video.linkPath());
}

TEST(ZAMLink, PathsAreWrittenOnlyWhenSet)
{
    ZAMLink link;
    EXPECT_FALSE(link.property().count(ZAMLinkProperty::linkPath));
    EXPECT_FALSE(link.property().count(ZAMLinkProperty::imagePath));
    link.setImagePath("/pictures/shown.png");
    const Value::Dictionary property = link.property();
    EXPECT_FALSE(property.count(ZAMLinkProperty::linkPath));
    EXPECT_EQ(property.at(ZAMLinkProperty::imagePath), Value("/pictures/shown.png"));
    // Links carry the text keys of their base too.
    EXPECT_TRUE(property.count(ZAMTextProperty::text));
    EXPECT_TRUE(property.count(ZAMTextProperty::backgroundColor));

    // Goes through the class factory with only one path in the dictionary, so the absent key has
    // to come back as an unset optional.
    auto rebuilt = std::static_pointer_cast<ZAMLink>(ZAMGraphic::graphicWithClassNameProperty("ZAMLink", property));
    ASSERT_TRUE(rebuilt);
    EXPECT_FALSE(rebuilt->linkPath());
    EXPECT_EQ(rebuilt->imagePath(), "/pictures/shown.png");
    // A path of another kind is ignored.
    rebuilt->setProperty({{ZAMLinkProperty::linkPath, Value(5)}});
    EXPECT_FALSE(rebuilt->linkPath());
}

TEST(ZAMLink, DrawsAWhitePlaceholderWithThePictureOverItsText)
{
    object_test::ensureApplication();
    ASSERT_FALSE(ZAMLink::placeholderImage().isNull());
    auto link = std::make_shared<ZAMVideo>();
    link->setBounds(Rect(20, 20, 160, 80));
    // Blue background and text are set only to prove that they stay hidden: any blue pixel found
    // by the scan below makes the test fail.
    link->setBackgroundColor(platform::Color::colorWithCalibratedRed(0, 0, 1, 1));
    link->setContents(platform::AttributedString("hidden text", object_test::textAttributes()));
    const QImage page = graphic_test::renderGraphics(200, 120, {link});
    // The frame is light grey, the box white, the picture (red sign) centred in the box.
    const QColor frame = page.pixelColor(100, 20);
    EXPECT_GT(frame.red(), 150);
    EXPECT_LT(frame.red(), 240);
    EXPECT_EQ(frame.red(), frame.blue());
    EXPECT_EQ(page.pixelColor(30, 60), QColor(Qt::white));
    int red = 0, blue = 0;
    for (int y = 20; y <= 100; ++y)
        for (int x = 20; x <= 180; ++x) {
            const QColor c = page.pixelColor(x, y);
            red += c.red() > 180 && c.green() < 90;
            blue += c.blue() > 200 && c.red() < 50;
            // The box is 160 wide and 80 high around x = 100, so a picture at most 80 wide spans
            // 60 to 140. The limits 55 and 145 leave 5 points of slack on either side.
            if (c.red() > 180 && c.green() < 90) {
                // The picture keeps its aspect: it is only as wide as the box is high.
                EXPECT_GT(x, 55);
                EXPECT_LT(x, 145);
            }
        }
    EXPECT_GT(red, 100);
    EXPECT_EQ(blue, 0);
}

TEST(ZAMLink, LinksAndVideosAreProtectedFromTheEraserTextsAreNot)
{
    EXPECT_TRUE(ZAMLink().isProtectedFromEraser());
    EXPECT_TRUE(ZAMVideo().isProtectedFromEraser());
    EXPECT_FALSE(ZAMText().isProtectedFromEraser());
}

} // namespace
