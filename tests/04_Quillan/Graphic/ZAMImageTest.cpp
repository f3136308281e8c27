#include "04_Quillan/Graphic/ZAMImage.h"
#include "04_Quillan/Graphic/ZAMGrouping.h"
#include "GraphicTestSupport.h"
#include "ObjectTestSupport.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/graphics/ContentArchiving.h"

#include <QDir>
#include <QTemporaryDir>

using platform::Color;
using platform::Image;
using platform::Point;
using platform::Rect;
using platform::Size;
using platform::Value;

namespace {

struct PlacementCase {
    const char* name;
    int pixelsWide, pixelsHigh;
    double pointsWide, pointsHigh;
    Rect expected;
};

class DefaultPlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(DefaultPlacement, PicturesOnA1280By800PageGetTheirDefaultSize)
{
    const PlacementCase& c = GetParam();
    ZAMImage image(object_test::picture(c.pixelsWide, c.pixelsHigh, c.pointsWide, c.pointsHigh), Size(1280, 800));
    const Rect bounds = image.bounds();
    EXPECT_NEAR(bounds.minX(), c.expected.minX(), 0.01) << c.name;
    EXPECT_NEAR(bounds.minY(), c.expected.minY(), 0.01) << c.name;
    EXPECT_NEAR(bounds.width(), c.expected.width(), 0.01) << c.name;
    EXPECT_NEAR(bounds.height(), c.expected.height(), 0.01) << c.name;
    EXPECT_EQ(image.rotateDoubleValue(), 0.0);
    // The picture always ends up inside the page.
    EXPECT_GE(bounds.minX(), -1e-9);
    EXPECT_GE(bounds.minY(), -1e-9);
    EXPECT_LE(bounds.maxX(), 1280 + 1e-3);
    EXPECT_LE(bounds.maxY(), 800 + 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Pictures, DefaultPlacement,
    testing::Values(
        // Small: kept at its size, centred.
        PlacementCase {"small", 200, 100, 200, 100, Rect(540, 350, 200, 100)},
        // Pixel aspect wins over the point size, the point width is kept.
        PlacementCase {"wide pixels", 400, 100, 200, 100, Rect(540, 375, 200, 50)},
        // Large photo: fitted to the page height.
        PlacementCase {"large", 4000, 3000, 4000, 3000, Rect(106.6667, 0, 1066.6667, 800)},
        // Wide panorama: fitted to the page width.
        PlacementCase {"wide", 6000, 1000, 6000, 1000, Rect(0, 293.3333, 1280, 213.3333)},
        // Tall strip: fitted to the page height.
        PlacementCase {"tall", 500, 2000, 500, 2000, Rect(540, 0, 200, 800)},
        // Exactly the page: unchanged.
        PlacementCase {"page", 1280, 800, 1280, 800, Rect(0, 0, 1280, 800)},
        // A retina picture: half as many points as pixels, keeps its point height.
        PlacementCase {"retina", 800, 600, 400, 300, Rect(440, 250, 400, 300)}),
    [](const testing::TestParamInfo<PlacementCase>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(ZAMImage, WithoutPictureItHasAnEmptyFrameAndDrawsNothing)
{
    object_test::ensureApplication();
    auto image = std::make_shared<ZAMImage>(std::nullopt, Size(1280, 800));
    EXPECT_EQ(image->bounds(), Rect(0, 0, 0, 0));
    EXPECT_EQ(image->strokeWidth(), 1.0);
    EXPECT_EQ(image->strokeColor(), Color::colorWithCalibratedRed(0, 0, 0, 1));
    EXPECT_EQ(image->fillColor(), Color::colorWithCalibratedRed(0, 0, 0, 1));
    image->setBounds(Rect(10, 10, 50, 50));
    EXPECT_EQ(graphic_test::inkedPixels(graphic_test::renderGraphics(80, 80, {image})), 0);
}

TEST(ZAMImage, DrawsThePictureScaledIntoItsTurnedBounds)
{
    auto image = std::make_shared<ZAMImage>();
    image->setContents(object_test::picture(4, 4, 4, 4));
    image->setBounds(Rect(20, 10, 40, 20));
    QImage page = graphic_test::renderGraphics(100, 100, {image});
    // Upright: the red quarter is at the top left of the bounds, the blue rest elsewhere.
    EXPECT_EQ(page.pixelColor(25, 13), QColor(220, 40, 40));
    EXPECT_EQ(page.pixelColor(55, 27), QColor(30, 120, 200));
    EXPECT_EQ(page.pixelColor(15, 15), QColor(Qt::white));

    image->setRotate(180);
    page = graphic_test::renderGraphics(100, 100, {image});
    EXPECT_EQ(page.pixelColor(55, 27), QColor(220, 40, 40));
    EXPECT_EQ(page.pixelColor(25, 13), QColor(30, 120, 200));
}

TEST(ZAMImage, CopiesCarryThePicture)
{
    ZAMImage image(object_test::picture(8, 6, 16, 12), Size(100, 100));
    auto copy = std::static_pointer_cast<ZAMImage>(image.copyWithZone());
    ASSERT_TRUE(copy->contents());
    EXPECT_EQ(copy->contents()->size(), Size(16, 12));
    EXPECT_EQ(copy->contents()->bitmap(), image.contents()->bitmap());
    EXPECT_EQ(copy->bounds(), image.bounds());
    EXPECT_EQ(copy->className(), "ZAMImage");
}

TEST(ZAMImage, PropertyCarriesThePictureAndBadValuesLeaveNone)
{
    ZAMImage image(object_test::picture(8, 6, 16, 12), Size(100, 100));
    const Value::Dictionary property = image.property();
    ASSERT_TRUE(property.count(ZAMImageProperty::content));

    auto rebuilt = ZAMGraphic::graphicWithClassNameProperty("ZAMImage", property);
    ASSERT_TRUE(rebuilt);
    auto copy = std::static_pointer_cast<ZAMImage>(rebuilt);
    ASSERT_TRUE(copy->contents());
    EXPECT_EQ(copy->contents()->size(), Size(16, 12));
    EXPECT_EQ(copy->property(), property);

    // An object without a picture writes the archive of no object and reads it back as none.
    ZAMImage empty;
    const Value::Dictionary emptyProperty = empty.property();
    auto noPicture =
        std::static_pointer_cast<ZAMImage>(ZAMGraphic::graphicWithClassNameProperty("ZAMImage", emptyProperty));
    EXPECT_FALSE(noPicture->contents());

    // A value that is not a picture's archive leaves no picture; the other keys still apply.
    for (const Value& bad : {Value("text"), Value(platform::Bytes {1, 2, 3}),
             Value(platform::KeyedArchiver::archivedDataWithRootObject(std::string("x")))}) {
        auto target = std::make_shared<ZAMImage>(object_test::picture(2, 2, 2, 2), Size(100, 100));
        Value::Dictionary broken = property;
        broken[ZAMImageProperty::content] = bad;
        broken[ZAMGraphicProperty::bounds] = Value("{{1, 2}, {3, 4}}");
        target->setProperty(broken);
        EXPECT_FALSE(target->contents());
        EXPECT_EQ(target->bounds(), Rect(1, 2, 3, 4));
    }
}

TEST(ZAMImage, SetFilePathReadsTheFileAfterStandardisingThePath)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(object_test::picture(6, 3, 6, 3).bitmap().save(folder.filePath("picture.png")));
    ZAMImage image;
    image.setFilePath(folder.path().toStdString() + "/sub/../picture.png");
    ASSERT_TRUE(image.contents());
    EXPECT_EQ(image.contents()->bitmap().size(), QSize(6, 3));
    image.setFilePath(folder.path().toStdString() + "/missing.png");
    EXPECT_FALSE(image.contents());
}

TEST(ZAMImage, TheEraserLeavesPicturesAlone)
{
    auto image = std::make_shared<ZAMImage>(object_test::picture(10, 10, 10, 10), Size(100, 100));
    EXPECT_TRUE(image->isProtectedFromEraser());
    const Rect before = image->bounds();
    auto partner = std::make_shared<ZAMImage>(object_test::picture(10, 10, 10, 10), Size(100, 100));
    partner->moveTo(Point(30, 0));
    ZAMGrouping group(ZAMGraphicList {image, partner});
    EXPECT_FALSE(group.erasePrePtRadius(Point(50, 50), Point(50, 50), 20));
    EXPECT_EQ(image->bounds(), before);
}

} // namespace
