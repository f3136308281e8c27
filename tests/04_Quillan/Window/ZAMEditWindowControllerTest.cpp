// The edit window controller: page fitting, the window layout of each mode, stacking, the first
// whiteboard window and display changes, page changes during an operation, and the canvas seen
// through its window.

#include "EditWindowTestSupport.h"

#include "04_Quillan/Document/ZAMPage.h"
#include "04_Quillan/GraphicCanvas/GraphicCanvasView.h"
#include "04_Quillan/Window/TitlebarView.h"
#include "04_Quillan/Window/ZAMCanvasBackgroundWidget.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <QtGlobal>

#include <cmath>

namespace editwindow_test {
namespace {

TEST_F(EditWindowTest, APageIsFittedInProportionAndCentredAlongTheFreeAxis)
{
    ZAMEditWindowController& edit = open();
    struct Case {
        Size page;
        Rect expected;
        double scale;
    };
    const Case cases[] = {
        {Size(1920, 1080), Rect(0, 34.75, 1000, 562.5), 1000.0 / 1920.0},
        {Size(600, 1200), Rect(350, 16, 300, 600), 0.5},
        {Size(1000, 600), Rect(0, 16, 1000, 600), 1.0},
    };
    for (const Case& c : cases) {
        whiteboard->setPageSizePageType(0, c.page);
        const Rect fitted = edit.calcFrameByScreenScale(Rect(0, 16, 1000, 600));
        EXPECT_EQ(fitted, c.expected) << c.page.width << "x" << c.page.height;
        EXPECT_DOUBLE_EQ(edit.drawScale(), c.scale) << c.page.width << "x" << c.page.height;
    }
}

TEST_F(EditWindowTest, EachModeHasItsLevelsStripBackgroundAndTitleBarWindow)
{
    ZAMEditWindowController& edit = open();
    struct Case {
        const char* name;
        std::int32_t mode;
        void (ZAMEditWindowController::*switchMode)(ZAMActionSender*);
        int level;
        bool resizable;
        bool statusShown;
        bool transparent;
        bool titlebarShown;
        bool areaShown;
    };
    const Case cases[] = {
        {"whiteboard window", 2, &ZAMEditWindowController::switchWhiteboardWindowMode, 0, true, true, false, false,
            true},
        {"annotation", 0, &ZAMEditWindowController::switchAnnotationMode, 26, false, false, true, false, false},
        {"full-screen whiteboard", 1, &ZAMEditWindowController::switchWhiteboardMode, 26, false, false, false, true,
            true},
    };
    for (const Case& c : cases) {
        services->mode = c.mode;
        (edit.*c.switchMode)(nullptr);
        EXPECT_EQ(edit.editWindow().window().level(), c.level) << c.name;
        EXPECT_EQ(edit.isResizable(), c.resizable) << c.name;
        EXPECT_EQ(!edit.statusView().isHidden(), c.statusShown) << c.name;
        EXPECT_EQ(edit.isBackgroundTransparent(), c.transparent) << c.name;
        EXPECT_EQ(edit.backgroundView().isTransparent(), c.transparent) << c.name;
        EXPECT_EQ(strip().window().isVisible(), c.titlebarShown) << c.name;
        EXPECT_EQ(area().window().isVisible(), c.areaShown) << c.name;
        EXPECT_EQ(edit.isFullscreen(), c.mode != 2) << c.name;
        // Full screen the content is the screen, the window's top its top: no title strip above it
        // that a window manager keeping the tops of windows on the screen would move into view.
        for (int button = ZAMWindow::kCloseButton; button <= ZAMWindow::kZoomButton; ++button)
            EXPECT_EQ(edit.editWindow().standardWindowButton(button)->isHidden(), c.mode != 2) << c.name;
        if (c.mode != 2) {
            EXPECT_EQ(edit.editWindow().contentView().convertRectToScreen(edit.editWindow().contentView().bounds()),
                Rect(0, 0, 1920, 1080))
                << c.name;
            EXPECT_EQ(edit.editWindow().frame(), Rect(0, 0, 1920 + ZAMWindow::kOffScreenMargin, 1080)) << c.name;
        } else {
            EXPECT_EQ(edit.editWindow().contentView().frame().height() + ZAMWindow::kTitleStripHeight,
                edit.editWindow().frame().height());
        }
    }
    // Full screen: the page area is the target frame.
    EXPECT_EQ(edit.contentsView().frame().size, Size(1920, 1080));
    EXPECT_EQ(edit.canvasWindow().frame(), Rect(0, 0, 1920, 1080));
}

TEST_F(EditWindowTest, OnlyTheWhiteboardWindowsZoomButtonTakesTheMouseAndLeavesForFullScreen)
{
    ZAMEditWindowController& edit = open();
    ZAMTitlebarButton& zoom = *edit.editWindow().standardWindowButton(ZAMWindow::kZoomButton);
    const auto click = [&zoom] {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const QPointF at(7, 7);
            QMouseEvent event(type, at, at, at, Qt::LeftButton,
                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&zoom, &event);
        }
    };
    struct Case {
        const char* name;
        std::int32_t mode;
        void (ZAMEditWindowController::*switchMode)(ZAMActionSender*);
        bool zooms;
    };
    // The window mode again last: the bit comes back after the full-screen modes took it away.
    const Case cases[] = {
        {"whiteboard window", 2, &ZAMEditWindowController::switchWhiteboardWindowMode, true},
        {"full-screen whiteboard", 1, &ZAMEditWindowController::switchWhiteboardMode, false},
        {"annotation", 0, &ZAMEditWindowController::switchAnnotationMode, false},
        {"whiteboard window again", 2, &ZAMEditWindowController::switchWhiteboardWindowMode, true},
    };
    for (const Case& c : cases) {
        services->mode = c.mode;
        (edit.*c.switchMode)(nullptr);
        EXPECT_EQ(zoom.isEnabled(), c.zooms) << c.name;
        journal.clear();
        click();
        EXPECT_EQ(journal.contains("edit.toolbar.whiteboardFullscreen"), c.zooms) << c.name;
    }
}

TEST_F(EditWindowTest, ReStackingPutsTheWindowsAboveTheEditWindowInTheirOrder)
{
    ZAMEditWindowController& edit = open();
    services->toolbar = makeWindow({"ZAMToolBarWindow"}, Rect(0, 0, 300, 60));
    edit.showPageList(nullptr);
    services->mode = 2;
    edit.switchWhiteboardWindowMode(nullptr);
    const int handedOver = windowSystem.appliedStackings();
    edit.resetWindowLayer();
    // The windows are taken apart and put together again; the desktop hears the result once.
    EXPECT_EQ(windowSystem.appliedStackings(), handedOver + 1);

    platform::Window& editWindow = edit.editWindow().window();
    const auto name = [&editWindow](const platform::Window& window) {
        return &window == &editWindow ? std::string("EditWindow")
            : window.title().empty()  ? window.className()
                                      : window.title();
    };
    std::vector<std::string> above;
    for (const auto& child : editWindow.childWindows())
        above.push_back(name(*child));
    const std::vector<std::string> expected {
        "CanvasWindow", "WBOperationAreaWindow", "ZAMPageListWindow", "ZAMToolBarWindow"};
    EXPECT_EQ(above, expected);
    EXPECT_EQ(editWindow.level(), 0);
    EXPECT_TRUE(editWindow.isKeyWindow());

    // Front to back on the screen: the edit window below its children, which stack in the order
    // they were added within their levels (the operation area's 26 above the others' 0).
    std::vector<std::string> stack;
    for (const auto& window : windowSystem.orderedWindows())
        if (window->parentWindow() == &editWindow || window.get() == &editWindow)
            stack.push_back(name(*window));
    const std::vector<std::string> frontToBack {
        "WBOperationAreaWindow", "ZAMToolBarWindow", "ZAMPageListWindow", "CanvasWindow", "EditWindow"};
    EXPECT_EQ(stack, frontToBack);
}

TEST_F(EditWindowTest, TheWindowIsTitledByTheDocumentItShows)
{
    // The shared controller goes from document to document as files are opened, boards are switched and
    // new whiteboards are made: its window's title is always the display name of the one it shows now.
    ZAMEditWindowController& edit = open();
    const platform::Window& window = edit.editWindow().window();
    EXPECT_EQ(window.title(), whiteboard->displayName());
    EXPECT_EQ(window.title(), "Untitled");

    ZAMDocumentController& documents = *application->documentController();
    const auto annotation = documents.openAnnotationDocument();
    annotation->setDisplayName("notes");
    // A file read into a document of its own, which then takes the controller (as opening does).
    auto opened = std::make_shared<ZAMDocument>();
    opened->setDocType(ZAMDocumentTypeWhiteboard);
    opened->setDisplayName("benchmark.iwb");
    struct Step {
        const char* name;
        std::function<void()> action;
        std::string title;
    };
    const Step steps[] = {
        {"annotation", [&] { documents.changeCurrentDocument(annotation.get()); }, "notes"},
        {"whiteboard again", [&] { documents.changeCurrentDocument(whiteboard.get()); }, "Untitled"},
        {"opened", [&] { opened->makeWindowControllers(); }, "benchmark"},
        {"annotation after the opened one", [&] { documents.changeCurrentDocument(annotation.get()); }, "notes"},
    };
    for (const Step& step : steps) {
        step.action();
        EXPECT_EQ(window.title(), step.title) << step.name;
    }
    opened->removeWindowController(ZAMDocument::sharedDocumentWindowController());
}

TEST_F(EditWindowTest, ThePageStaysWhileADrawingOperationRunsAndTheRefusalIsLogged)
{
    ZAMEditWindowController& edit = open();
    pages(2, 0);
    ZAMPage* first = edit.currentPage();

    static std::vector<std::string> warnings;
    warnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
            warnings.push_back(message.toStdString());
        });
    edit.graphicCanvasView()->beginOperation();
    whiteboard->setPageAtIndex(1);
    edit.setZAMPage(whiteboard->pageAtIndex(1));
    edit.graphicCanvasView()->endOperation();
    qInstallMessageHandler(previous);

    EXPECT_EQ(edit.currentPage(), first);
    EXPECT_EQ(whiteboard->currentPageIndex(), 0u);
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), "can't change page error."), warnings.end());
    whiteboard->setPageAtIndex(1);
    EXPECT_EQ(edit.currentPage(), whiteboard->pageAtIndex(1).get());
}

TEST_F(EditWindowTest, TheFirstWhiteboardWindowIsCentredOnTheFirstScreenWithTheToolBarInItsCorner)
{
    ZAMEditWindowController& edit = open();
    services->toolbar = makeWindow({"ZAMToolBarWindow"}, Rect(10, 10, 300, 60));
    services->mode = 2;
    edit.switchWhiteboardWindowMode(nullptr);

    // 800 x 500 grown to the window's minimum size, which a resize by any edge keeps.
    const Rect frame = edit.editWindow().frame();
    const double height = ZAMWindow::kTitleStripHeight + 516;
    EXPECT_EQ(frame.size, Size(800, height));
    EXPECT_EQ(frame.minX(), std::floor((1920 - 800) / 2.0));
    EXPECT_EQ(frame.minY(), std::floor((1080 - height) / 2 * 5 / 4.0));
    EXPECT_EQ(services->toolbar->frame().origin, Point(frame.maxX() - 300, frame.minY() + 16));
    EXPECT_EQ(edit.minSize(), Size(800, ZAMWindow::kTitleStripHeight + 516));
    // The strip along the bottom, the page above it.
    EXPECT_FALSE(edit.statusView().isHidden());
    EXPECT_EQ(edit.contentsView().frame().minY(), 16);

    // Back and forth: the window returns to the frame it had.
    edit.editWindow().setFrame(Rect(100, 200, 900, 600));
    services->mode = 1;
    edit.switchWhiteboardMode(nullptr);
    services->mode = 2;
    edit.switchWhiteboardWindowMode(nullptr);
    EXPECT_EQ(edit.editWindow().frame(), Rect(100, 200, 900, 600));

    // A display change in annotation mode places the window afresh, from the stored rectangle.
    services->mode = 0;
    edit.switchAnnotationMode(nullptr);
    edit.screenDidChange();
    services->storedRect = Rect(300, 150, 1000, 700);
    services->mode = 2;
    edit.switchWhiteboardWindowMode(nullptr);
    EXPECT_EQ(edit.editWindow().frame(), Rect(300, 150, 1000, 700));
}

TEST_F(EditWindowTest, AStrokeOfAPenAppearsOnThePageThroughTheScaledCanvas)
{
    ZAMEditWindowController& edit = open();
    // A page twice the screen: the canvas works in page units, the window shows half of them.
    whiteboard->setPageSizePageType(0, Size(3840, 2160));
    edit.noteDocumentDidChange();
    ASSERT_DOUBLE_EQ(edit.drawScale(), 0.5);
    ZAMVirtualHIDMouse& drawing = pen(0x1000);
    drawing.setPenClass("ZAMBezierPath", false);
    drawing.setPenSize(10.0, false);
    for (const auto& window : windowSystem.windows())
        if (window->className() == "ZAMToolBarWindow")
            window->orderOut();

    press(drawing, Point(400, 800));
    drag(drawing, Point(500, 800));
    drag(drawing, Point(600, 800));
    release(drawing, Point(600, 800));

    ASSERT_EQ(edit.currentPage()->graphics().size(), 1u);
    const Rect bounds = edit.currentPage()->graphics().front()->bounds();
    // Screen (400, 800) is page (800, 560) at scale 0.5 with y down.
    EXPECT_NEAR(bounds.minX(), 800, 4);
    EXPECT_NEAR(bounds.maxX(), 1200, 4);
    EXPECT_NEAR(bounds.midY(), 560, 4);

    // The canvas window shows the canvas's own widget, scaled to the window, over the page's paper.
    QWidget* canvasWidget = edit.graphicCanvasView()->canvasWidget();
    QWidget* content = edit.canvasWindow().contentWidget();
    ASSERT_EQ(canvasWidget->parentWidget(), content);
    EXPECT_EQ(canvasWidget->geometry(), content->rect());
    EXPECT_EQ(edit.canvasBackground().geometry(), content->rect());
    EXPECT_TRUE(canvasWidget->isVisibleTo(content));
    EXPECT_TRUE(edit.canvasBackground().isVisibleTo(content));
    // The in-memory window system does not show the windows' widgets: the test shows them.
    content->window()->show();
    const QImage picture = content->grab().toImage();
    EXPECT_EQ(picture.pixelColor(100, 100), QColor(Qt::white));
    EXPECT_LT(picture.pixelColor(500, 1080 - 800).lightness(), 100);
    // A stroke's repaint reaches the widget's pixels at the draw scale: page (1200, 560) is (600, 280).
    EXPECT_LT(picture.pixelColor(590, 1080 - 800).lightness(), 100);
    EXPECT_EQ(picture.pixelColor(700, 1080 - 800), QColor(Qt::white));

    // A transparent whiteboard shows no paper under the objects.
    edit.setBackgroundTransparent(true);
    const QImage clear = content->grab().toImage();
    EXPECT_NE(clear.pixelColor(100, 100), QColor(Qt::white));
    EXPECT_LT(clear.pixelColor(500, 1080 - 800).lightness(), 100);
}

} // namespace
} // namespace editwindow_test
