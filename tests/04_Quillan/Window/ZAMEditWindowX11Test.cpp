// The whiteboard on a real X server (the private Xvfb of the test fixture): the full-screen
// whiteboard as the screen shows it, the stacking of its windows, and the whiteboard window.

#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMPage.h"
#include "04_Quillan/GraphicCanvas/GraphicCanvasView.h"
#include "04_Quillan/Window/X11ScreenTestSupport.h"
#include "04_Quillan/Window/ZAMDocumentTitleBarWindowController.h"
#include "04_Quillan/Window/ZAMEditWindowController.h"
#include "04_Quillan/Window/ZAMWBOperationAreaWindowController.h"

#include "platform/graphics/Color.h"

#include "conversion/testkit/ApplicationEnvironment.h"
#include "conversion/testkit/PressCounter.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <utility>

using platform::Point;
using platform::Rect;
using testkit::processEventsUntil;

namespace {

const auto* const kApplication = testkit::addApplicationEnvironment<QApplication>("quillan_editwindow_x11_tests");

// Services without a shell: mode as set, no tool bar, page list, loupe or chooser.
class QuietServices : public ZAMEditWindowServices {
public:
    std::int32_t currentZAMMode() const override { return mode; }
    bool isPresentation() const override { return false; }
    std::unique_ptr<ZAMBackgroundChoosing> makeBackgroundChooser(ZAMEditWindowController&) override { return nullptr; }
    platform::Rect whiteboardWindowRect() const override { return {}; }
    void saveWhiteboardWindowRect(const platform::Rect&) override {}
    std::int32_t mode = 1;
};

class ZAMEditWindowX11Test : public X11ScreenTest {
protected:
    void SetUp() override
    {
        X11ScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        services = std::make_shared<QuietServices>();
        controller = std::make_shared<ZAMEditWindowController>(false, services);
        document = std::make_shared<ZAMDocument>();
        document->setDocType(ZAMDocumentTypeWhiteboard);
        document->addWindowController(controller);
        document->insertPageAtIndex(0);
        document->setPageAtIndex(0);
    }
    void TearDown() override
    {
        if (document && controller)
            document->removeWindowController(controller);
        controller.reset();
        document.reset();
        ZAMWBOperationAreaWindowController::releaseSharedWindowController();
        ZAMDocumentTitleBarWindowController::releaseSharedWindowController();
        X11ScreenTest::TearDown();
    }

    // The screen as X shows it, once the picture shows what `drawn` looks for (the last picture
    // after 5 s).
    QImage screenshotWhen(const std::function<bool(const QImage&)>& drawn)
    {
        QImage shot;
        processEventsUntil([&] {
            shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
            return !shot.isNull() && drawn(shot);
        });
        return shot;
    }
    // A point of screen coordinates in the picture (top-left, y down).
    QColor at(const QImage& shot, Point screenPoint) const
    {
        return shot.pixelColor(static_cast<int>(screenPoint.x), static_cast<int>(target.maxY() - screenPoint.y - 1));
    }

    std::shared_ptr<QuietServices> services;
    std::shared_ptr<ZAMEditWindowController> controller;
    std::shared_ptr<ZAMDocument> document;
};

} // namespace

TEST_F(ZAMEditWindowX11Test, TheFullScreenWhiteboardShowsAWhitePageTheTitleStripAndThePageControls)
{
    auto& strip = ZAMDocumentTitleBarWindowController::sharedWindowController();
    auto& area = ZAMWBOperationAreaWindowController::sharedWindowController();
    ASSERT_TRUE(processEventsUntil([&] {
        return exposed(controller->editWindow().window()) && exposed(controller->canvasWindow().window()) &&
            exposed(strip.window()) && exposed(area.window());
    }));
    EXPECT_EQ(controller->canvasWindow().frame(), target);
    const QColor stripColour = platform::Color::toolBarBackgroundColor().toQColor();
    const auto nearly = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 &&
            std::abs(a.blue() - b.blue()) < 8;
    };
    const QImage shot = screenshotWhen([&](const QImage& picture) {
        return at(picture, Point(target.midX(), target.midY())) == QColor(Qt::white) &&
            nearly(at(picture, Point(200, target.maxY() - 13)), stripColour);
    });
    ASSERT_FALSE(shot.isNull());
    // The white page in the middle and along the bottom corners.
    EXPECT_EQ(at(shot, Point(target.midX(), target.midY())), QColor(Qt::white));
    EXPECT_EQ(at(shot, Point(5, 5)), QColor(Qt::white));
    // The title strip over the top 26 points, not at the bottom.
    EXPECT_TRUE(nearly(at(shot, Point(200, target.maxY() - 13)), stripColour));
    EXPECT_FALSE(nearly(at(shot, Point(200, 13)), stripColour));
    EXPECT_EQ(at(shot, Point(200, target.maxY() - 30)), QColor(Qt::white));
    // The page label "1 / 1" and the page controls, dark on the page above its bottom edge.
    const Rect label = area.pageNumberView().convertRectToScreen(area.pageNumberView().bounds());
    int dark = 0;
    for (double x = label.minX(); x < label.maxX(); x += 1)
        for (double y = label.minY(); y < label.maxY(); y += 1)
            dark += at(shot, Point(x, y)).lightness() < 80 ? 1 : 0;
    EXPECT_GT(dark, 20) << "the label's glyphs";
    const Rect next = area.pageNextButton().convertRectToScreen(area.pageNextButton().bounds());
    EXPECT_NE(at(shot, Point(next.midX() + 6, next.midY())), QColor(Qt::white));

    // X stacks the set as the controller does: the edit window, the canvas above it, the title
    // strip and the operation area above the canvas.
    EXPECT_LT(stackPosition(controller->editWindow().window()), stackPosition(controller->canvasWindow().window()));
    EXPECT_LT(stackPosition(controller->canvasWindow().window()), stackPosition(strip.window()));
    EXPECT_LT(stackPosition(controller->canvasWindow().window()), stackPosition(area.window()));
    std::vector<std::uint32_t> expected;
    for (const auto& window : system.orderedWindows())
        expected.insert(expected.begin(), platform::QtWindowSystem::nativeWindowId(*window));
    std::vector<std::uint32_t> onX;
    for (const std::uint32_t id : platform::x11::rootStackingOrder())
        if (std::find(expected.begin(), expected.end(), id) != expected.end())
            onX.push_back(id);
    EXPECT_EQ(onX, expected);
}

TEST_F(ZAMEditWindowX11Test, TheWhiteboardWindowShowsItsPageAboveItsStatusStrip)
{
    services->mode = 2;
    controller->switchWhiteboardWindowMode(nullptr);
    const Rect frame = controller->editWindow().frame();
    // The first window has the window's minimum size.
    ASSERT_EQ(frame.size, controller->minSize());
    ASSERT_TRUE(processEventsUntil(
        [&] { return exposed(controller->editWindow().window()) && exposed(controller->canvasWindow().window()); }));
    EXPECT_FALSE(ZAMDocumentTitleBarWindowController::sharedWindowController().window().isVisible());
    const QColor stripColour = platform::Color::toolBarBackgroundColor().toQColor();
    const Rect canvas = controller->canvasWindow().frame();
    const QImage shot = screenshotWhen(
        [&](const QImage& picture) { return at(picture, Point(canvas.midX(), canvas.midY())) == QColor(Qt::white); });
    // The status strip along the bottom 16 points, the page above it, grey beside the page.
    const QColor status = at(shot, Point(frame.minX() + 5, frame.minY() + 6));
    EXPECT_LT(std::abs(status.red() - stripColour.red()), 8);
    EXPECT_GE(canvas.minY(), frame.minY() + 16);
    EXPECT_EQ(at(shot, Point(canvas.midX(), canvas.midY())), QColor(Qt::white));
    EXPECT_LT(stackPosition(controller->editWindow().window()), stackPosition(controller->canvasWindow().window()));
}

TEST_F(ZAMEditWindowX11Test, TheMinimisedWhiteboardWindowsIconIsItsMiniatureAndTheProgramsIconOnceBack)
{
    const QIcon before = QApplication::windowIcon();
    QPixmap programPicture(32, 32);
    programPicture.fill(Qt::blue);
    QApplication::setWindowIcon(QIcon(programPicture));
    services->mode = 2;
    controller->switchWhiteboardWindowMode(nullptr);
    platform::Window& window = controller->editWindow().window();
    ASSERT_TRUE(processEventsUntil([&] { return exposed(window) && exposed(controller->canvasWindow().window()); }));
    // The largest picture of the window's icon and the colour at its centre.
    const auto icon = [&] {
        const QIcon shown = window.widget()->windowIcon();
        QSize largest;
        for (const QSize size : shown.availableSizes())
            largest = size.width() > largest.width() ? size : largest;
        const QImage picture = shown.pixmap(largest).toImage();
        return std::pair {largest, picture.pixelColor(picture.width() / 2, picture.height() / 2)};
    };

    window.miniaturize();
    ASSERT_TRUE(window.miniwindowImage());
    EXPECT_EQ(window.miniwindowImage()->bitmap().size(), QSize(512, 512));
    if (const char* shot = std::getenv("QUILLAN_MINIATURE_SHOT"))
        window.miniwindowImage()->bitmap().save(QString::fromLocal8Bit(shot));
    // The 800 x 500 window fitted into 512 x 512: the white page at the centre.
    EXPECT_EQ(icon(), std::pair(QSize(512, 512), QColor(Qt::white)));
    window.deminiaturize();
    EXPECT_EQ(icon(), std::pair(QSize(32, 32), QColor(Qt::blue)));
    QApplication::setWindowIcon(before);
}

TEST_F(ZAMEditWindowX11Test, WithoutACompositingManagerTheAnnotationLayerShowsOnlyItsDrawing)
{
    registerBuiltInGraphicClasses();
    services->mode = 0;
    controller->switchAnnotationMode(nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return exposed(controller->canvasWindow().window()); }));
    platform::DrawnWindowShape* layer = controller->canvasWindowShape();
    platform::DrawnWindowShape* edit = controller->editWindowShape();
    ASSERT_TRUE(layer && edit);
    // The fixture's Xvfb runs no compositing manager: over the desktop, nothing drawn, nothing shown.
    ASSERT_TRUE(layer->isShaping());
    EXPECT_TRUE(processEventsUntil([&] { return layer->shape().isEmpty() && edit->shape().isEmpty(); }))
        << layer->shape().boundingRect().width() << "x" << layer->shape().boundingRect().height() << " "
        << edit->shape().boundingRect().width() << "x" << edit->shape().boundingRect().height() << "+"
        << edit->shape().boundingRect().x() << "+" << edit->shape().boundingRect().y();
    EXPECT_TRUE(processEventsUntil([&] { return layer->isHoldingPointer(); })) << "presses beside the drawing draw";
    // A diagonal stroke shows, and nothing beside it.
    GraphicCanvasView& canvas = *controller->graphicCanvasView();
    auto stroke = ZAMGraphicClassRegistry::makeGraphic("ZAMBezierPath");
    stroke->setStrokeWidth(6.0);
    stroke->setStrokeColor(platform::Color::colorWithDeviceRed(0, 0, 0, 1));
    stroke->beginCreating(Point(100, 100));
    for (int step = 1; step <= 30; ++step)
        stroke->dragCreating(Point(100 + step * 10, 100 + step * 10));
    stroke->endCreating(Point(400, 400));
    controller->currentPage()->graphics().push_back(stroke);
    canvas.setNeedsDisplayInRect(stroke->operationBounds());
    EXPECT_TRUE(processEventsUntil([&] { return layer->shape().contains(QPoint(250, 250)); }))
        << layer->shape().boundingRect().x() << "," << layer->shape().boundingRect().y() << " "
        << layer->shape().boundingRect().width() << "x" << layer->shape().boundingRect().height();
    EXPECT_FALSE(layer->shape().contains(QPoint(300, 200)));
    EXPECT_FALSE(layer->shape().contains(QPoint(200, 300)));
    // Taken away, it leaves nothing.
    controller->currentPage()->graphics().pop_back();
    canvas.setNeedsDisplayInRect(stroke->operationBounds());
    EXPECT_TRUE(processEventsUntil([&] { return layer->shape().isEmpty(); }));
    // Mouse mode lets the pointer go; a compositing manager arriving unshapes the layer.
    controller->setIgnoreMouseEvents(true);
    EXPECT_FALSE(layer->isHoldingPointer());
    system.setCompositingOverride(true);
    EXPECT_FALSE(layer->isShaping());
    EXPECT_FALSE(edit->isShaping());
    system.setCompositingOverride(std::nullopt);
    EXPECT_TRUE(layer->isShaping());
    controller->setIgnoreMouseEvents(false);
}
