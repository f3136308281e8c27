/*
 * Builds a document that exercises many kinds of object and background, and compares two documents
 * page by page. sampleDocument puts its pages together from the small sample helpers, which tests
 * can also call for single objects. expectSameContent walks pages and objects by index, so order
 * counts, and hands each pair of dictionaries to expectSameProperty. The comparison is not
 * symmetric: `expected` is the document as built and `actual` the one read back, and the changes a
 * round trip may make are allowed for on the expected side only.
 */
#pragma once

// Sample documents and drawing objects for the native writer and reader tests. Every value is
// one that the native folder carries exactly (whole-degree rotations, coordinates with few
// fraction digits, colours of whole 1/255 steps, a fill colour equal to the stroke colour), so a
// written and read document has objects with equal property dictionaries.

#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Graphic/ZAMBezierPath.h"
#include "04_Quillan/Graphic/ZAMCirclePath.h"
#include "04_Quillan/Graphic/ZAMGraphicArchiving.h"
#include "04_Quillan/Graphic/ZAMGrouping.h"
#include "04_Quillan/Graphic/ZAMImage.h"
#include "04_Quillan/Graphic/ZAMLinePath.h"
#include "04_Quillan/Graphic/ZAMLink.h"
#include "04_Quillan/Graphic/ZAMRectanglePath.h"
#include "04_Quillan/Graphic/ZAMText.h"
#include "04_Quillan/Graphic/ZAMTrianglePath.h"
#include "04_Quillan/Graphic/ZAMVideo.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace document_test {

// Takes channels as 0 to 255 and divides by 255, so a colour stored in bytes comes back as the
// same fraction: 128 becomes 128 / 255, about 0.502, and rounds to 128 again.
inline platform::Color channelColor(int red, int green, int blue, int alpha = 255)
{
    return platform::Color::colorWithCalibratedRed(red / 255.0, green / 255.0, blue / 255.0, alpha / 255.0);
}

// Builds the stroke from a property dictionary instead of setters. Current and original points
// share one archive, and current and original bounds come from the same calcBounds result, so the
// two pairs agree.
inline std::shared_ptr<ZAMBezierPath> sampleStroke(
    std::vector<platform::Point> points, double width, const platform::Color& color, double rotation = 0)
{
    using namespace ZAMGraphicArchiving;
    platform::Value::Dictionary property;
    const auto archived = archivedPoints(points);
    property[ZAMBezierPathProperty::points] = archived;
    property[ZAMBezierPathProperty::originalPoints] = archived;
    const std::string bounds = platform::stringFromRect(ZAMBezierPath::calcBounds(points));
    // The two bounds entries hold the same text in different forms: the original bounds as
    // archived text, the current bounds as a plain string value.
    property[ZAMBezierPathProperty::originalBounds] = archivedText(bounds);
    property[ZAMGraphicProperty::bounds] = platform::Value(bounds);
    property[ZAMGraphicProperty::strokeWidth] = platform::Value(width);
    property[ZAMGraphicProperty::strokeColor] = archivedColor(color);
    property[ZAMGraphicProperty::rotate] = platform::Value(rotation);
    auto stroke = std::make_shared<ZAMBezierPath>();
    stroke->setProperty(property);
    return stroke;
}

// Works for a class that can be made without arguments and has these setters; here rectangles,
// circles and triangles. An unfilled shape gets no setFillColor call and keeps the fill of a new
// object.
template <class Shape>
std::shared_ptr<Shape> sampleShape(const platform::Rect& bounds, const platform::Color& color, bool filled,
    bool fixedAspect = false, double rotation = 0)
{
    auto shape = std::make_shared<Shape>();
    shape->setBounds(bounds);
    shape->setStrokeWidth(3);
    shape->setStrokeColor(color);
    if (filled)
        shape->setFillColor(color);
    shape->setFixedAspect(fixedAspect);
    shape->setRotate(rotation);
    return shape;
}

inline std::shared_ptr<ZAMLinePath> sampleLine(platform::Point from, platform::Point to, const platform::Color& color)
{
    auto line = std::make_shared<ZAMLinePath>();
    line->setFromPoint(from);
    line->setToPoint(to);
    // The bounds are derived from the end points, so they must be worked out again if a test moves
    // either point.
    line->setBounds(ZAMLinePath::calcBoundsToPoint(from, to));
    line->setStrokeWidth(4.5);
    line->setStrokeColor(color);
    line->setStrokeDasharray("4,2");
    line->setStrokeLinecap("round");
    // The two ends get different shapes, so a reader or writer that swaps start and end is
    // noticed.
    line->setStrokeLineshapeStart("none");
    line->setStrokeLineshapeEnd("arrow");
    return line;
}

inline std::shared_ptr<ZAMTrianglePath> sampleTriangle(const platform::Rect& bounds, bool upper, bool filled)
{
    auto triangle = sampleShape<ZAMTrianglePath>(bounds, channelColor(0, 128, 0), filled);
    // The triangle's two flags are passed as properties after the common set-up. The direction is
    // fixed in both variants; only `upper` varies.
    triangle->setProperty({{ZAMTriangleProperty::isUpper, platform::Value(upper)},
        {ZAMTriangleProperty::isFixDirection, platform::Value(true)}});
    return triangle;
}

// A picture with a few distinct pixels, at 72 dpi (one pixel per point), as pictures read from the
// native folder are.
inline platform::Image samplePicture(int width, int height, QColor color)
{
    QImage bitmap(width, height, QImage::Format_ARGB32);
    // 72 dots per inch is 72 / 0.0254 = 2834.6 dots per metre, rounded to 2835 because QImage
    // takes whole numbers.
    bitmap.setDotsPerMeterX(2835);
    bitmap.setDotsPerMeterY(2835);
    bitmap.fill(color);
    QPainter painter(&bitmap);
    // Only the top left quarter is blue, 100 x 50 of a 200 x 100 picture, so a flipped or turned
    // copy does not compare equal.
    painter.fillRect(0, 0, width / 2, height / 2, Qt::blue);
    painter.end();
    return platform::Image(bitmap);
}

// Rich text of two runs: a coloured, bold title and a plain line, centred.
inline platform::AttributedString sampleRichText()
{
    platform::StringAttributes title;
    title.font.family = "DejaVu Serif";
    title.font.pointSize = 24;
    title.font.bold = true;
    title.foregroundColor = channelColor(200, 0, 0);
    title.paragraphStyle.alignment = platform::TextAlignment::Center;
    platform::StringAttributes body;
    body.font.pointSize = 14;
    body.underlineStyle = platform::UnderlineSingle;
    body.paragraphStyle.alignment = platform::TextAlignment::Center;
    // The line break belongs to the title run, so each run covers one whole line. The body sets no
    // font family, and its fraction signs lie outside ASCII, which tests the text encoding too.
    platform::AttributedString text("Lesson 3\n", title);
    text.appendString("Fractions \u00bd and \u00bc", body);
    return text;
}

// Serves ZAMText and its use as ZAMLink. With `withText` false, setContents is not called and the
// object keeps the contents of a new one.
template <class Text>
std::shared_ptr<Text> sampleText(const platform::Rect& bounds, const platform::Color& background, bool withText = true)
{
    auto text = std::make_shared<Text>();
    text->setBounds(bounds);
    if (withText)
        text->setContents(sampleRichText());
    text->setBackgroundColor(background);
    return text;
}

// Three pages: strokes and every shape on a music-paper page; a turned nested group, an image
// and a rotated text on a picture page; a link, a video and more strokes on a page of its own
// colour.
inline std::shared_ptr<ZAMDocument> sampleDocument()
{
    auto document = std::make_shared<ZAMDocument>();
    document->setDocType(ZAMDocumentTypeWhiteboard);
    document->setPageSizePageType(0, platform::Size(1280, 800));

    // Pages are given a plain pointer to the document. It stays valid after the return because the
    // caller receives the same shared object.
    auto first = std::make_shared<ZAMPage>(document.get());
    auto styled = sampleStroke({{10, 10}, {20.5, 30.25}, {40, 12}}, 2.5, channelColor(255, 0, 0));
    styled->setStrokeDasharray("6,3");
    styled->setStrokeLinecap("butt");
    // The list mixes ordinary and extreme values: the second stroke reaches 32767 and -32767, far
    // off the 1280 x 800 page, and is half transparent and turned by 45 degrees. Rectangles,
    // circles and triangles each appear filled and unfilled, and the fixed aspect is set on the
    // two square shapes.
    first->graphics() = {
        styled,
        sampleStroke({{-100, 32767}, {-32767, 5}}, 10, channelColor(18, 52, 86, 128), 45),
        sampleShape<ZAMRectanglePath>(platform::Rect(100, 100, 200, 120), channelColor(0, 0, 255), true),
        sampleShape<ZAMRectanglePath>(platform::Rect(400, 100, 80, 80), channelColor(0, 0, 0), false, true, 90),
        sampleShape<ZAMCirclePath>(platform::Rect(100, 300, 150, 90), channelColor(200, 100, 50), false),
        sampleShape<ZAMCirclePath>(platform::Rect(300, 300, 60, 60), channelColor(1, 2, 3), true, true, 359),
        sampleLine({50, 700}, {640.125, 420}, channelColor(90, 90, 90)),
        sampleTriangle(platform::Rect(700, 100, 120, 100), true, true),
        sampleTriangle(platform::Rect(900, 100, 120, 100), false, false),
    };
    // Type 7 goes without pictures; being below 19, it is compared by type alone.
    first->setBackgroundImages(7, std::nullopt);
    document->addPage(first);

    auto second = std::make_shared<ZAMPage>(document.get());
    auto inner = std::make_shared<ZAMGrouping>(ZAMGraphicList {
        sampleStroke({{200, 200}, {260, 240}}, 2, channelColor(10, 20, 30)),
        sampleStroke({{210, 260}, {280, 220}, {300, 300}}, 6, channelColor(40, 50, 60)),
    });
    auto outer = std::make_shared<ZAMGrouping>(ZAMGraphicList {
        inner,
        sampleShape<ZAMRectanglePath>(platform::Rect(320, 200, 40, 50), channelColor(70, 80, 90), false),
    });
    // Only the outer group gets a setRotate call, after its children are in place, so the nested
    // group is tested inside a turned one.
    outer->setRotate(30);
    auto image = std::make_shared<ZAMImage>(samplePicture(200, 100, Qt::darkCyan), document->pageSize());
    image->setRotate(12);
    auto text = sampleText<ZAMText>(platform::Rect(60, 500, 300, 120), platform::Color::clearColor());
    text->setRotate(350);
    second->graphics() = {outer, sampleStroke({{0, 0}, {1280, 800}}, 1, channelColor(255, 255, 255)), image, text,
        sampleText<ZAMText>(platform::Rect(400, 500, 200, 80), channelColor(255, 255, 200))};
    // Type 20 carries its own picture, which expectSameContent compares pixel by pixel. At 64 x 40
    // it has the page's aspect ratio of 1.6.
    second->setBackgroundImages(20, std::vector<platform::Image> {samplePicture(64, 40, Qt::yellow)});
    document->addPage(second);

    auto third = std::make_shared<ZAMPage>(document.get());
    third->setBackgroundColor(channelColor(250, 240, 200));
    auto link = sampleText<ZAMLink>(platform::Rect(100, 100, 160, 120), channelColor(230, 230, 255));
    link->setLinkPath("/home/teacher/Documents/worksheet.pdf");
    link->setImagePath("/home/teacher/Pictures/worksheet.png");
    auto bareLink = sampleText<ZAMLink>(platform::Rect(300, 100, 160, 120), platform::Color::clearColor(), false);
    // This link has neither text nor image path, and its relative path contains spaces, & and
    // angle brackets, characters that markup has to escape.
    bareLink->setLinkPath("notes & <plans>.txt");
    auto video = std::make_shared<ZAMVideo>();
    video->setBounds(platform::Rect(500, 100, 320, 180));
    video->setLinkPath("/home/teacher/Movies/experiment.mov");
    video->setRotate(90);
    // The first stroke pairs a width of 1000 with a length of about one unit and a fully
    // transparent colour, so neither value may be clamped or dropped.
    third->graphics() = {sampleStroke({{5, 5}, {6, 6}}, 1000, channelColor(0, 0, 0, 0)), link, bareLink, video};
    document->addPage(third);
    return document;
}

// Names the keys whose values differ.
inline void expectSameProperty(
    const platform::Value::Dictionary& expected, const platform::Value::Dictionary& actual, const std::string& where)
{
    // This pass finds missing and differing keys, the second finds extra ones. EXPECT lets both
    // run to the end, so one failure report names all the keys concerned.
    for (const auto& [key, value] : expected) {
        auto found = actual.find(key);
        EXPECT_TRUE(found != actual.end()) << where << ": missing " << key;
        if (found != actual.end()) {
            EXPECT_TRUE(found->second == value) << where << ": differs in " << key;
        }
    }
    for (const auto& [key, value] : actual)
        EXPECT_TRUE(expected.count(key)) << where << ": extra " << key;
}

// Two documents hold pages with the same backgrounds and objects of the same classes with equal
// property dictionaries.
inline void expectSameContent(const ZAMDocument& expected, const ZAMDocument& actual)
{
    EXPECT_EQ(actual.pageSize(), expected.pageSize());
    EXPECT_EQ(actual.pageType(), expected.pageType());
    // The loop indexes both page lists, so a different count must stop the comparison here.
    ASSERT_EQ(actual.countPages(), expected.countPages());
    for (std::size_t index = 0; index < expected.countPages(); ++index) {
        const auto& want = *expected.pages()[index];
        const auto& got = *actual.pages()[index];
        // The expected type steers the checks below. For types 13 to 15 the page read back has
        // type 20, but its pictures are not compared, since the expected type is below 19.
        const int type = want.backgroundType();
        // Vertical-line pages come back as picture pages.
        EXPECT_EQ(got.backgroundType(), type >= 13 && type <= 15 ? 20 : type) << "page " << index;
        if (type == 0) {
            EXPECT_EQ(got.bgPainter().backgroundColor(), want.bgPainter().backgroundColor()) << "page " << index;
        }
        if (type >= 19) {
            const auto wantImages = want.backgroundImages();
            const auto gotImages = got.backgroundImages();
            ASSERT_TRUE(gotImages) << "page " << index;
            // Page type 1 keeps up to two pictures, other page types one. With three expected
            // pictures the result must hold two or one; with a single picture it is one in both
            // cases.
            ASSERT_EQ(gotImages->size(), std::min<std::size_t>(wantImages->size(), expected.pageType() == 1 ? 2 : 1));
            // QImage's equality also looks at the pixel format, so both sides are converted to
            // ARGB32 and only size and pixels decide.
            for (std::size_t i = 0; i < gotImages->size(); ++i)
                EXPECT_EQ((*gotImages)[i].bitmap().convertToFormat(QImage::Format_ARGB32),
                    (*wantImages)[i].bitmap().convertToFormat(QImage::Format_ARGB32));
        }
        // Guards the index below. A failure ends the whole comparison, so later pages go
        // unchecked.
        ASSERT_EQ(got.graphics().size(), want.graphics().size()) << "page " << index;
        for (std::size_t g = 0; g < want.graphics().size(); ++g) {
            EXPECT_EQ(got.graphics()[g]->className(), want.graphics()[g]->className())
                << "page " << index << " object " << g;
            expectSameProperty(want.graphics()[g]->property(), got.graphics()[g]->property(),
                "page " + std::to_string(index) + " object " + std::to_string(g));
        }
    }
}

} // namespace document_test
