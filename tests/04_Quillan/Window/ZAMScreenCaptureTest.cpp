// Captures on the scripted capture backend: which of our windows a desktop capture leaves out and
// that they come back, the slices of the target frame, one capture at a time, the page drawings,
// the miniature and the print road's fresh desktop capture per sheet.

#include "EditWindowTestSupport.h"

#include "04_Quillan/Document/ZAMPage.h"
#include "04_Quillan/Document/ZAMPrintingView.h"
#include "04_Quillan/Window/ZAMCaptureServices.h"
#include "04_Quillan/Window/ZAMScreenCapture.h"

#include "platform/graphics/Color.h"
#include "platform/ui/CaptureBackend.h"

#include <QPrinter>
#include <QTemporaryDir>

#include <algorithm>

namespace editwindow_test {
namespace {

// Fixture that puts a scripted backend in place of the real screen. The backend records each grab
// with the windows visible at that moment, and each wait, so the tests can check what was hidden
// and how often a capture ran.
class ScreenCaptureTest : public EditWindowTest {
protected:
    // Must stay declared before backendInstalled, which refers to it: members are built in this
    // order and destroyed in reverse, so the backend is uninstalled before it ends.
    platform::ScriptedCaptureBackend backend {windowSystem};
    platform::ScopedCaptureBackend backendInstalled {backend};

    // Our windows of every kind a capture tells apart, shown.
    struct Windows {
        // These pointers own the windows. The caller keeps the returned struct for as long as the
        // windows have to exist.
        std::unique_ptr<ZAMBorderlessWindow> plain, marked, cursor;
        std::unique_ptr<ZAMCanvasWindow> canvas;
        std::shared_ptr<platform::Window> keyboard, panel;
    };
    // Makes one window for each rule and orders them to the front one after another, so the panel
    // ends up frontmost.
    Windows showWindows()
    {
        Windows made;
        made.plain = std::make_unique<ZAMBorderlessWindow>(Rect(0, 0, 100, 100), 0);
        made.marked = std::make_unique<ZAMBorderlessWindow>(Rect(0, 0, 100, 100), 0);
        made.marked->setIsNoCapture(true);
        made.cursor = std::make_unique<ZAMBorderlessWindow>(Rect(0, 0, 100, 100), 0);
        // This window differs from the plain one only in its title, so the title alone must keep
        // it out of a capture.
        made.cursor->window().setTitle("NoCap:cursor");
        made.canvas = std::make_unique<ZAMCanvasWindow>(Rect(0, 0, 100, 100), 0);
        // The keyboard and the panel are bare platform windows, told apart by their class names.
        made.keyboard = windowSystem.createWindow(platform::WindowDescription::make({"ZAMKeyboardWindow"}));
        made.panel = windowSystem.createWindow(platform::WindowDescription::make({platform::kPanelClassName}));
        for (platform::Window* window : {&made.plain->window(), &made.marked->window(), &made.cursor->window(),
                 &made.canvas->window(), made.keyboard.get(), made.panel.get()})
            window->orderFront();
        return made;
    }
    static bool contains(const std::vector<std::uint64_t>& numbers, const platform::Window& window)
    {
        // The backend records window numbers rather than pointers, so windows are compared by
        // number.
        return std::find(numbers.begin(), numbers.end(), window.windowNumber()) != numbers.end();
    }
    // Keeps the stacking order. Comparing two of these lists therefore finds a window that came
    // back in the wrong place as well as one that did not come back.
    std::vector<std::uint64_t> visibleNumbers() const
    {
        std::vector<std::uint64_t> numbers;
        for (const auto& window : windowSystem.orderedWindows())
            numbers.push_back(window->windowNumber());
        return numbers;
    }
};

TEST_F(ScreenCaptureTest, DesktopCapturesLeaveOutOurToolWindowsAndBringThemBackInOrder)
{
    Windows windows = showWindows();
    backend.foreignWindows = {0x400001};
    // Taken once before both rounds, so the second comparison also finds a change left behind by
    // the first capture.
    const std::vector<std::uint64_t> before = visibleNumbers();
    struct Case {
        int type;
        bool canvasAndPanelShown;
    };
    for (const Case c : {Case {ZAMCaptureDesktop, true}, Case {ZAMCaptureDesktopWithoutCanvas, false}}) {
        // The records add up over captures; without clearing them, the count of one grab would
        // fail in the second round.
        backend.grabs.clear();
        backend.waits.clear();
        // Desktop captures need no edit window controller, so null is passed; the page drawings
        // give nothing without one.
        const std::optional<platform::Image> picture = ScreenCapture(nullptr, c.type);
        ASSERT_TRUE(picture) << c.type;
        EXPECT_EQ(picture->size(), Size(1920, 1080));
        ASSERT_EQ(backend.grabs.size(), 1u);
        EXPECT_EQ(backend.grabs[0].rect, Rect(0, 0, 1920, 1080));
        EXPECT_EQ(backend.waits, std::vector<std::chrono::milliseconds> {kScreenCaptureWait});
        // The window numbers as they stood during the grab. By the time ScreenCapture returns, the
        // hidden windows are back, so looking at the window system now would prove nothing.
        const auto& seen = backend.grabs[0].visibleWindows;
        EXPECT_TRUE(contains(seen, windows.plain->window())) << c.type;
        EXPECT_FALSE(contains(seen, windows.marked->window())) << c.type;
        EXPECT_FALSE(contains(seen, windows.cursor->window())) << c.type;
        EXPECT_FALSE(contains(seen, *windows.keyboard)) << c.type;
        // The canvas window and the panel are the two whose treatment depends on the type; the
        // plain window is in both pictures and the other three are in neither.
        EXPECT_EQ(contains(seen, windows.canvas->window()), c.canvasAndPanelShown) << c.type;
        EXPECT_EQ(contains(seen, *windows.panel), c.canvasAndPanelShown) << c.type;
        EXPECT_EQ(visibleNumbers(), before) << c.type;
    }
}

TEST_F(ScreenCaptureTest, OtherTypesAFailedListAndASecondCaptureGiveNothing)
{
    // Neither number is a kind of capture, and both are turned down before any wait or grab, as
    // the two empty records show.
    for (const int type : {5, -1})
        EXPECT_FALSE(ScreenCapture(nullptr, type)) << type;
    EXPECT_TRUE(backend.grabs.empty());
    EXPECT_TRUE(backend.waits.empty());

    // When the window list cannot be read, the capture gives up before it waits.
    backend.listFails = true;
    EXPECT_FALSE(ScreenCaptureAnnotation(false, Rect()));
    EXPECT_TRUE(backend.waits.empty());
    backend.listFails = false;

    // During the wait of a capture another one is refused.
    std::optional<platform::Image> nested = platform::Image();
    // Called from inside the outer capture's wait. The result starts out holding an empty picture,
    // so finding it without one afterwards proves that the inner call ran and was refused.
    backend.duringWait = [&] { nested = ScreenCapture(nullptr, ZAMCaptureDesktop); };
    EXPECT_TRUE(ScreenCapture(nullptr, ZAMCaptureDesktop));
    EXPECT_FALSE(nested);
    // The one grab is the outer capture's; the refused one did not reach the screen.
    EXPECT_EQ(backend.grabs.size(), 1u);
    // The callback holds a reference to a local of this test, and the capture below would call it
    // again.
    backend.duringWait = nullptr;

    // A failed grab has still waited.
    backend.picture = [](const Rect&) { return std::optional<QImage>(); };
    // This capture gets as far as its grab, so the earlier one no longer blocks it.
    EXPECT_FALSE(ScreenCapture(nullptr, ZAMCaptureDesktop));
    // One wait for the outer capture and one for the failed grab. The refused capture did not
    // wait.
    EXPECT_EQ(backend.waits.size(), 2u);
}

TEST_F(ScreenCaptureTest, TheTargetFrameIsCapturedInMainScreenWideSlicesFromTheLeft)
{
    // Two screens side by side, the first being the main one, whose 1920 points set the width of a
    // slice.
    screens.setScreens({platform::ScriptedScreenProvider::screen(Rect(0, 0, 1920, 1080), 1),
        platform::ScriptedScreenProvider::screen(Rect(1920, 0, 1920, 1080), 2)});
    // 3840 / 1920 gives two slices, starting at x 0 and x 1920.
    ZAMScreenManager::sharedManager().setFrame(Rect(0, 0, 3840, 1080));
    const std::vector<platform::Image> slices = ScreenCaptures(ZAMCaptureDesktopWithoutCanvas);
    ASSERT_EQ(slices.size(), 2u);
    ASSERT_EQ(backend.grabs.size(), 2u);
    EXPECT_EQ(backend.grabs[0].rect, Rect(0, 0, 1920, 1080));
    EXPECT_EQ(backend.grabs[1].rect, Rect(1920, 0, 1920, 1080));
    // Each slice is a capture of its own, with its own wait.
    EXPECT_EQ(backend.waits.size(), 2u);

    // Narrower than the main screen: no slice; another argument captures nothing.
    ZAMScreenManager::sharedManager().setFrame(Rect(0, 0, 1000, 1080));
    // Only whole slices count: 1000 / 1920 leaves none, and the remainder is not captured.
    EXPECT_TRUE(ScreenCaptures(ZAMCaptureDesktop).empty());
    // The wide frame is put back first, so that the empty result below comes from the argument and
    // not from the frame.
    ZAMScreenManager::sharedManager().setFrame(Rect(0, 0, 3840, 1080));
    EXPECT_TRUE(ScreenCaptures(2).empty());
    EXPECT_EQ(backend.grabs.size(), 2u);
}

TEST_F(ScreenCaptureTest, ScreenPicturesComeToPointsOnlyForAWholeScreen)
{
    // The helper takes only a frame and a number, so a lambda called on the spot sets the scale
    // factor on the finished screen.
    screens.setScreens({[] {
        platform::ScreenInfo retina = platform::ScriptedScreenProvider::screen(Rect(0, 0, 960, 540), 1);
        retina.backingScaleFactor = 2.0;
        return retina;
    }()});
    // The picture's pixels are left unset, as only sizes are compared.
    const platform::Image pixels(QImage(1920, 1080, QImage::Format_ARGB32_Premultiplied));
    // The rectangle is exactly the screen's, so the pixels are divided by its scale of 2: 1920 x
    // 1080 becomes 960 x 540. The wider and the empty rectangle match no screen and leave the size
    // alone.
    EXPECT_EQ(ScaleScreenSize(pixels, Rect(0, 0, 960, 540))->size(), Size(960, 540));
    EXPECT_EQ(ScaleScreenSize(pixels, Rect(0, 0, 1920, 540))->size(), Size(1920, 1080));
    EXPECT_EQ(ScaleScreenSize(pixels, Rect())->size(), Size(1920, 1080));
    // A missing picture is passed on as missing, so a failed capture can be handed straight to the
    // scaling.
    EXPECT_FALSE(ScaleImage(std::nullopt, 2.0));
}

TEST_F(ScreenCaptureTest, PageDrawingsFillTheCanvasSizeWithThePage)
{
    ZAMEditWindowController& edit = open();
    ZAMPage& page = *edit.currentPage();
    // Red background and blue picture: the colour of a pixel tells which layer was drawn there.
    page.setBackgroundColor(platform::Color::fromQColor(QColor(255, 0, 0)));
    whiteboard->updateBackground();
    QImage blue(400, 400, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels until it is filled.
    blue.fill(Qt::blue);
    page.insertImage(platform::Image(blue));
    const Size canvas = edit.canvasViewSize();

    // White, background: the page stretched over the whole picture.
    const std::optional<platform::Image> board = ScreenCapture(&edit, ZAMCaptureWhiteBoard);
    ASSERT_TRUE(board);
    EXPECT_EQ(board->size(), canvas);
    const QImage& pixels = board->bitmap();
    // One pixel in from two opposite corners. Red at both shows that the page reaches the far
    // edges and leaves no white margin there.
    EXPECT_EQ(QColor(pixels.pixel(1, 1)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(pixels.pixel(pixels.width() - 2, pixels.height() - 2)), QColor(255, 0, 0));
    // The objects over the background: the picture placed in the page's middle.
    EXPECT_EQ(QColor(pixels.pixel(pixels.width() / 2, pixels.height() / 2)), QColor(0, 0, 255));
    ASSERT_TRUE(ScreenCapture(&edit, ZAMCaptureWhiteBoardForPrint));

    // The camera annotation: objects only, on clear.
    const std::optional<platform::Image> annotation = ScreenCapture(&edit, ZAMCaptureCameraAnnotation);
    ASSERT_TRUE(annotation);
    // The same corner that was red on the board is clear here, so the background was left out and
    // not merely painted over.
    EXPECT_EQ(qAlpha(annotation->bitmap().pixel(1, 1)), 0);
    const QImage& objects = annotation->bitmap();
    EXPECT_EQ(QColor(objects.pixel(objects.width() / 2, objects.height() / 2)), QColor(0, 0, 255));
    // Page drawings never read the screen.
    EXPECT_TRUE(backend.grabs.empty());
    EXPECT_FALSE(ScreenCapture(nullptr, ZAMCaptureWhiteBoard));
}

TEST_F(ScreenCaptureTest, MiniaturesFitTheCaptureIntoA512Square)
{
    struct Case {
        Size capture;
        QPoint inside, outside;
    };
    // 1000 x 500 becomes 512 x 256 at y 128; 500 x 1000 256 x 512 at x 128.
    for (const Case c : {Case {Size(1000, 500), QPoint(5, 130), QPoint(5, 120)},
             Case {Size(500, 1000), QPoint(130, 5), QPoint(120, 5)}}) {
        // The scale is 512 over the longer side: 512 / 1000 turns 500 into 256, and (512 - 256) /
        // 2 = 128 centres it. The test points lie 2 pixels inside and 8 outside that edge.
        QImage red(static_cast<int>(c.capture.width), static_cast<int>(c.capture.height), QImage::Format_ARGB32);
        red.fill(Qt::red);
        const std::optional<platform::Image> miniature = MiniatureOfCapture(platform::Image(red));
        ASSERT_TRUE(miniature);
        EXPECT_EQ(miniature->size(), Size(512, 512));
        EXPECT_EQ(qAlpha(miniature->bitmap().pixel(c.inside)), 255);
        // The bands beside the picture stay transparent instead of being filled with a colour.
        EXPECT_EQ(qAlpha(miniature->bitmap().pixel(c.outside)), 0);
    }
    EXPECT_FALSE(MiniatureOfCapture(std::nullopt));
    // An empty picture has no longer side to work out a scale from, so it gives nothing, just like
    // a missing one.
    EXPECT_FALSE(MiniatureOfCapture(platform::Image()));
}

TEST_F(ScreenCaptureTest, EverySheetOfAnAnnotationDocumentTakesAFreshDesktopCapture)
{
    ZAMCapturePrintServices capture(nullptr);
    // Registers a pointer to a local object, so the last line of the test must clear it. Keep to
    // EXPECT in between: a failed ASSERT would return early and leave the pointer dangling.
    ZAMPrintServices::setShared(&capture);
    auto annotation = std::make_shared<ZAMDocument>();
    annotation->setDocType(ZAMDocumentTypeAnnotation);
    annotation->setPageSizePageType(0, Size(1920, 1080));
    for (int index = 0; index < 3; ++index)
        annotation->insertPageAtIndex(static_cast<std::uint64_t>(index));
    // Declared before the printer so that it is destroyed after it: the PDF is closed before the
    // folder and its contents are deleted.
    QTemporaryDir folder;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.filePath("sheets.pdf"));
    ZAMPrintingView view(Rect(), *annotation);
    EXPECT_TRUE(view.print(printer));
    // Three sheets, three grabs and three waits; a picture reused between sheets would give fewer.
    EXPECT_EQ(backend.grabs.size(), 3u);
    EXPECT_EQ(backend.waits.size(), 3u);
    ZAMPrintServices::setShared(nullptr);
}

TEST_F(ScreenCaptureTest, ThePrintServicesTellTheDocumentWindowsFullScreen)
{
    ZAMEditWindowController& edit = open();
    // Built with null, yet its answer follows the open edit window. The same object is asked
    // before and after the change, so a remembered answer would fail.
    ZAMCapturePrintServices capture(nullptr);
    edit.setFullscreen(true);
    EXPECT_TRUE(capture.isFullscreen());
    edit.setFullscreen(false);
    EXPECT_FALSE(capture.isFullscreen());
    // A default window description has no shadow to measure, which gives zero.
    EXPECT_EQ(capture.windowUppderShadowHeight(ZAMPrintWindow()), 0.0);
    // Windows without a widget give no picture.
    EXPECT_FALSE(capture.windowCapture(
        ZAMPrintWindow {static_cast<std::intptr_t>(edit.editWindow().window().windowNumber()), Rect(), true}));
}

} // namespace
} // namespace editwindow_test
