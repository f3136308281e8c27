#include "04_Quillan/Graphic/ZAMLinePath.h"
#include "GraphicTestSupport.h"
#include "conversion/testkit/CaseNames.h"

using platform::Color;
using platform::Point;
using platform::Rect;

namespace {

std::shared_ptr<ZAMLinePath> lineFrom(Point from, Point to, double width = 4.0)
{
    auto line = std::make_shared<ZAMLinePath>();
    line->setStrokeWidth(width);
    line->setStrokeColor(Color::colorWithCalibratedRed(0, 0, 1, 1));
    line->beginCreating(from);
    line->dragCreating(Point((from.x + to.x) / 2, from.y));
    line->endCreating(to);
    return line;
}

TEST(LineCreation, BoundsSpanTheEndPoints)
{
    auto line = lineFrom({100, 100}, {0, 0});
    EXPECT_EQ(line->fromPoint(), Point(100, 100));
    EXPECT_EQ(line->toPoint(), Point(0, 0));
    EXPECT_EQ(line->bounds(), Rect(0, 0, 100, 100));
    EXPECT_EQ(lineFrom({10, 10}, {110, 10})->bounds(), Rect(10, 10, 100, 0));
}

struct BandCase {
    Point point;
    int part;
};

class LineBand : public ::testing::TestWithParam<BandCase> {};

TEST_P(LineBand, HitsWithinTheBandCutByTheGrownBox)
{
    auto line = lineFrom({10, 10}, {110, 10}, 4); // R = 4/2 + 10 = 12
    EXPECT_EQ(line->hitTestRadius(GetParam().point, 10), GetParam().part);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineBand,
    ::testing::Values(BandCase {{50, 20}, 12}, BandCase {{50, 22}, 12}, BandCase {{50, 23}, 0}, BandCase {{-1, 10}, 12},
        BandCase {{-1, 21.9}, 12}, BandCase {{-3, 10}, 0}, BandCase {{122, 10}, 0}, BandCase {{121.9, 10}, 12}),
    [](const auto& info) { return testkit::caseName(info.index, info.param.point.x, info.param.point.y); });

TEST(LineHitTest, DiagonalBandAndTurnedLine)
{
    auto line = lineFrom({0, 0}, {100, 100}, 2); // R = 1 + r
    EXPECT_EQ(line->hitTestRadius({50, 56}, 3), 0); // 4.24 from the line, R = 4
    EXPECT_EQ(line->hitTestRadius({50, 55}, 3), 12); // 3.54
    line->setRotate(45);
    // Turned about (50, 50) by 45 degrees, the line lies along x = 50.
    EXPECT_EQ(line->hitTestRadius({50, 10}, 1), 12);
    EXPECT_EQ(line->hitTestRadius({10, 10}, 1), 0);
}

TEST(LineErase, RemovedWholeOrUntouched)
{
    auto line = lineFrom({10, 10}, {110, 10}, 4);
    auto erased = line->erasePrePtRadius({60, 15}, {0, 0}, 4);
    ASSERT_TRUE(erased);
    EXPECT_TRUE(erased->empty());
    EXPECT_FALSE(line->erasePrePtRadius({60, 17}, {0, 0}, 4));
}

TEST(LineResize, EndsKeepTheirSidesAndFlatLinesStayFlat)
{
    auto flat = lineFrom({10, 10}, {110, 10});
    flat->beginResizing();
    flat->resize(Rect(0, 0, 200, 50));
    EXPECT_EQ(flat->fromPoint(), Point(0, 0));
    EXPECT_EQ(flat->toPoint(), Point(200, 0));
    EXPECT_EQ(flat->bounds(), Rect(0, 0, 200, 0));
    flat->endResizing();
    Rect saved;
    EXPECT_FALSE(flat->preResizingBounds(saved));

    auto backwards = lineFrom({100, 100}, {0, 0});
    backwards->beginResizing();
    backwards->resize(Rect(0, 0, 50, 50));
    EXPECT_EQ(backwards->fromPoint(), Point(50, 50));
    EXPECT_EQ(backwards->toPoint(), Point(0, 0));
    // Each resize works from the points saved when the resize began.
    backwards->resize(Rect(10, 20, 30, 40));
    EXPECT_EQ(backwards->fromPoint(), Point(40, 60));
    EXPECT_EQ(backwards->toPoint(), Point(10, 20));
    backwards->endResizing();

    EXPECT_TRUE(flat->isResizePossible(Rect(0, 0, 0.5, 40)));
    EXPECT_FALSE(flat->isResizePossible(Rect(0, 0, 0.5, 0.5)));
}

TEST(LineOperation, UndoRecords)
{
    auto line = lineFrom({10, 10}, {110, 60});
    line->prepareOperaion();
    line->moveTo({5, 5});
    auto move = line->endOperation();
    ASSERT_TRUE(move);
    EXPECT_EQ(move->values.size(), 2u);
    EXPECT_TRUE(move->values.count(ZAMLinePath_points));

    line->prepareOperaion();
    line->setRotate(30);
    auto rotation = line->endOperation();
    ASSERT_TRUE(rotation);
    EXPECT_EQ(rotation->values.size(), 1u);
    EXPECT_TRUE(rotation->values.count(ZAMGraphicProperty::rotate));

    line->setUndoProperty(*rotation);
    line->setUndoProperty(*move);
    EXPECT_EQ(line->fromPoint(), Point(10, 10));
    EXPECT_EQ(line->toPoint(), Point(110, 60));
    EXPECT_EQ(line->bounds(), Rect(10, 10, 100, 50));
    EXPECT_EQ(line->rotateDoubleValue(), 0);
}

TEST(LineProperty, PointsAndLineStyleTextsTravel)
{
    auto line = lineFrom({1, 2}, {30, 40});
    line->setStrokeDasharray("5,3");
    line->setStrokeLinecap("round");
    line->setStrokeLineshapeEnd("arrow");
    auto copy = ZAMGraphic::graphicWithClassNameProperty("ZAMLinePath", line->property());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->property(), line->property());
    EXPECT_EQ(copy->strokeLineshapeEnd(), std::optional<std::string>("arrow"));

    auto property = line->property();
    property.erase(ZAMLinePath_points);
    property[ZAMGraphicProperty::rotate] = platform::Value(15.0);
    auto moved = lineFrom({7, 7}, {8, 8});
    moved->setProperty(property);
    EXPECT_EQ(moved->fromPoint(), Point(7, 7));
    EXPECT_EQ(moved->rotateDoubleValue(), 15);
}

TEST(LineDrawing, RoundEndsAndNoDashes)
{
    auto line = lineFrom({20, 50}, {80, 50}, 10);
    line->setStrokeDasharray("2,2");
    auto image = graphic_test::renderGraphics(100, 100, {line});
    for (int x = 20; x <= 80; ++x)
        EXPECT_EQ(image.pixel(x, 50), qRgb(0, 0, 255)) << x;
    EXPECT_NE(image.pixel(16, 50), qRgb(255, 255, 255)) << "round cap";
    EXPECT_EQ(image.pixel(15, 45), qRgb(255, 255, 255)) << "round, not square";
}

} // namespace
