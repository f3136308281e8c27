#include "platform/ui/DrawnWindowShape.h"
#include "platform/ui/QtScreenProvider.h"
#include "platform/ui/QtWindowSystem.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <vector>

using platform::Rect;

namespace {

// Draws its lines (black, 6 pixels wide, antialiased) on nothing.
class LinesView : public QWidget {
public:
    using QWidget::QWidget;
    std::vector<QLine> lines;
    std::vector<QRect> boxes;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, 6, Qt::SolidLine, Qt::RoundCap));
        for (const QLine& line : lines)
            painter.drawLine(line);
        for (const QRect& box : boxes)
            painter.fillRect(box, Qt::white);
    }
};

// A clear window of Qt's offscreen desktop with a view drawing lines, and its shape, on a desktop
// without a compositing manager.
class DrawnWindowShapeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        system.setCompositingOverride(false);
        auto description = platform::WindowDescription::make({"ZAMCanvasWindow"}, Rect(0, 0, 400, 300), 0);
        description.clear = true;
        window = system.createWindow(description);
        view = new LinesView(window->widget());
        view->setGeometry(0, 0, 400, 300);
        shape = platform::DrawnWindowShape::follow(*window);
        window->orderFront();
        settle();
    }
    void TearDown() override
    {
        shape.reset();
        window->orderOut();
    }
    // Paints what is pending and lets the shape read it back at the next turn.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            window->widget()->repaint();
            QApplication::processEvents();
        }
        shape->updateNow();
    }
    void draw(QLine line)
    {
        view->lines.push_back(line);
        view->update(QRect(line.p1(), line.p2()).normalized().adjusted(-5, -5, 5, 5));
        settle();
    }

    platform::NotificationCenter center;
    platform::QtScreenProvider screens;
    platform::QtWindowSystem system {screens, center};
    std::shared_ptr<platform::Window> window;
    LinesView* view = nullptr;
    std::unique_ptr<platform::DrawnWindowShape> shape;
};

} // namespace

TEST_F(DrawnWindowShapeTest, TheShapeHoldsTheDrawnPixelsAndNothingBesideThem)
{
    ASSERT_TRUE(shape->isShaping());
    EXPECT_TRUE(shape->shape().isEmpty()) << "nothing drawn, nothing shown";
    // A diagonal stroke: the pixels along it are inside, those a little beside it outside, and so
    // is the rest of its bounding box.
    draw(QLine(50, 50, 250, 250));
    const QRegion& drawn = shape->shape();
    for (const QPoint on : {QPoint(50, 50), QPoint(150, 150), QPoint(250, 250), QPoint(101, 100)})
        EXPECT_TRUE(drawn.contains(on)) << on.x() << "," << on.y();
    for (const QPoint beside : {QPoint(160, 140), QPoint(140, 160), QPoint(240, 60), QPoint(60, 240), QPoint(300, 50)})
        EXPECT_FALSE(drawn.contains(beside)) << beside.x() << "," << beside.y();
    EXPECT_LT(drawn.boundingRect().width(), 215);
}

TEST_F(DrawnWindowShapeTest, TheShapeFollowsStrokesAddedMovedAndTakenAway)
{
    draw(QLine(20, 20, 120, 20));
    draw(QLine(20, 200, 120, 200));
    EXPECT_TRUE(shape->shape().contains(QPoint(70, 20)));
    EXPECT_TRUE(shape->shape().contains(QPoint(70, 200)));
    // Moved down: the old place leaves the shape, the new one joins it.
    view->update(QRect(10, 10, 130, 20));
    view->lines.front().translate(0, 80);
    view->update(QRect(10, 90, 130, 20));
    settle();
    EXPECT_FALSE(shape->shape().contains(QPoint(70, 20)));
    EXPECT_TRUE(shape->shape().contains(QPoint(70, 100)));
    EXPECT_TRUE(shape->shape().contains(QPoint(70, 200))) << "the other stroke stays";
    // Taken away (erased, undone): nothing of them remains.
    view->lines.clear();
    view->update();
    settle();
    EXPECT_TRUE(shape->shape().isEmpty());
}

TEST_F(DrawnWindowShapeTest, ACompositingManagerArrivingUnshapesTheWindowAndLeavingShapesItAgain)
{
    draw(QLine(20, 20, 120, 20));
    system.setCompositingOverride(true);
    EXPECT_FALSE(shape->isShaping());
    EXPECT_TRUE(shape->shape().isEmpty()) << "a compositing manager shows the window's alpha";
    // Drawn meanwhile, then the compositing manager leaves: the shape comes from what the window holds.
    draw(QLine(20, 150, 120, 150));
    system.setCompositingOverride(false);
    EXPECT_TRUE(shape->isShaping());
    EXPECT_TRUE(shape->shape().contains(QPoint(70, 20)));
    EXPECT_TRUE(shape->shape().contains(QPoint(70, 150)));
    EXPECT_FALSE(shape->shape().contains(QPoint(70, 80)));
}

TEST_F(DrawnWindowShapeTest, ASolidAreaIsOneRectangle)
{
    view->boxes.push_back(QRect(100, 40, 200, 120));
    view->update();
    settle();
    EXPECT_EQ(shape->shape(), QRegion(100, 40, 200, 120));
    EXPECT_EQ(shape->shape().rectCount(), 1);
}
