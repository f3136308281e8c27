// Desktop captures on a real X server (the private Xvfb of the test fixture): our windows of each
// kind and another program's window, told apart by their colours in the grabbed picture, and the
// target frame cut into two screen-wide slices.

#include "04_Quillan/Window/X11ScreenTestSupport.h"
#include "04_Quillan/Window/ZAMScreenCapture.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include "platform/ui/CaptureBackend.h"
#include "platform/ui/QtScreenProvider.h"
#include "platform/ui/QtWindowSystem.h"
#include "platform/ui/X11Support.h"

#include "conversion/testkit/ApplicationEnvironment.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <X11/Xlib.h>

#include <cstdlib>

using platform::Point;
using platform::Rect;
using testkit::processEventsUntil;

namespace {

// Another program's window: a window of its own X connection, placed by itself.
class ForeignWindow {
public:
    // XOpenDisplay with a null name takes the display from the DISPLAY variable. Having a
    // connection of its own keeps this window out of Qt's list of windows. If the connection
    // fails, the constructor leaves m_window at 0 and the test asks isOpen() before going on.
    ForeignWindow(const Rect& global, unsigned long pixel) : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display)
            return;
        XSetWindowAttributes attributes {};
        // With override_redirect no window manager moves or frames the window, so it stands at
        // exactly the pixels given.
        attributes.override_redirect = True;
        attributes.background_pixel = pixel;
        m_window = XCreateWindow(m_display, DefaultRootWindow(m_display), static_cast<int>(global.minX()),
            static_cast<int>(global.minY()), static_cast<unsigned>(global.width()),
            static_cast<unsigned>(global.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
            CWOverrideRedirect | CWBackPixel, &attributes);
        // Raised while mapping, so that no window shown earlier covers it.
        XMapRaised(m_display, m_window);
        // Xlib buffers requests and nothing reads events on this connection, so without the flush
        // the window might not appear before the grab.
        XFlush(m_display);
    }
    ~ForeignWindow()
    {
        if (!m_display)
            return;
        XDestroyWindow(m_display, m_window);
        XCloseDisplay(m_display);
    }
    // A copy would destroy the same window and close the same connection a second time.
    ForeignWindow(const ForeignWindow&) = delete;
    ForeignWindow& operator=(const ForeignWindow&) = delete;
    bool isOpen() const { return m_display != nullptr; }

private:
    Display* m_display;
    ::Window m_window = 0;
};

// Gives the widget one flat colour to be recognised by. The palette entry shows only because
// autoFillBackground makes Qt fill the widget with it first. A null widget is skipped.
void paint(QWidget* widget, const QColor& colour)
{
    if (!widget)
        return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
    widget->update();
}

class ZAMScreenCaptureX11Test : public X11ScreenTest {
protected:
    // A screen point's colour in a picture of the rectangle (top left, y down).
    static QColor at(const platform::Image& picture, const Rect& rect, Point screenPoint)
    {
        // The picture's rows run down while screen points run up, and the 1 makes the topmost
        // point row 0. In a rectangle 800 high from y 0, the canvas middle (140, 660) is read at
        // column 140, row 800 - 660 - 1 = 139.
        return picture.bitmap().pixelColor(
            static_cast<int>(screenPoint.x - rect.minX()), static_cast<int>(rect.maxY() - screenPoint.y - 1));
    }
    // Each channel may differ by up to 15, which allows for small colour changes in the grab while
    // the pure test colours stay far apart.
    static bool near(const QColor& a, const QColor& b)
    {
        return std::abs(a.red() - b.red()) < 16 && std::abs(a.green() - b.green()) < 16 &&
            std::abs(a.blue() - b.blue()) < 16;
    }
};

} // namespace

TEST_F(ZAMScreenCaptureX11Test, CapturesKeepOtherProgramsAndDropOurMarkedWindowsByType)
{
    // The frames below reach x 900 and y 760, so a smaller target would cut them off.
    ASSERT_GE(target.width(), 1000);
    ASSERT_GE(target.height(), 800);
    // Screen coordinates (y up) of each window; the foreign one in X's (y down).
    const Rect canvasFrame(40, 560, 200, 200), markedFrame(300, 560, 200, 200), cursorFrame(40, 300, 200, 200),
        keyboardFrame(300, 300, 200, 200), dialogFrame(40, 40, 200, 200), foreignFrame(700, 300, 200, 200);
    ZAMCanvasWindow canvas(canvasFrame, 0, 0, false);
    paint(canvas.contentWidget(), Qt::red);
    ZAMBorderlessWindow marked(markedFrame, 0, 0, false);
    // Three windows carry a different mark each: this one the flag, the cursor window its "NoCap:"
    // title, the keyboard window its class name. Both capture types have to leave out all three.
    marked.setIsNoCapture(true);
    paint(marked.contentWidget(), Qt::green);
    ZAMBorderlessWindow cursor(cursorFrame, 0, 0, false);
    cursor.window().setTitle("NoCap:cursor");
    paint(cursor.contentWidget(), Qt::yellow);
    const auto keyboard = system.createWindow(platform::WindowDescription::make({"ZAMKeyboardWindow"}, keyboardFrame));
    paint(keyboard->widget(), Qt::cyan);
    for (platform::Window* window : {&canvas.window(), &marked.window(), &cursor.window(), keyboard.get()})
        window->orderFront();
    QDialog dialog;
    // Without a frame or a window manager the dialog's geometry is exactly its coloured area.
    dialog.setWindowFlags(Qt::Dialog | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
    const Rect dialogGlobal = screens.displaySpace().globalRectFromScreen(dialogFrame);
    dialog.setGeometry(static_cast<int>(dialogGlobal.minX()), static_cast<int>(dialogGlobal.minY()), 200, 200);
    paint(&dialog, Qt::magenta);
    dialog.show();
    // The pixel value is blue, compared with Qt::blue below. The frame is converted first because
    // X counts y down from the top.
    ForeignWindow foreign(screens.displaySpace().globalRectFromScreen(foreignFrame), 0x0000FF);
    ASSERT_TRUE(foreign.isOpen());

    const auto middle = [](const Rect& rect) { return Point(rect.midX(), rect.midY()); };
    // Everything is on screen before the captures.
    ASSERT_TRUE(processEventsUntil([&] {
        const auto shot = platform::QtCaptureBackend().grabRect(target);
        if (!shot)
            return false;
        const platform::Image picture(*shot);
        return near(at(picture, target, middle(canvasFrame)), Qt::red) &&
            near(at(picture, target, middle(markedFrame)), Qt::green) &&
            near(at(picture, target, middle(keyboardFrame)), Qt::cyan) &&
            near(at(picture, target, middle(dialogFrame)), Qt::magenta) &&
            near(at(picture, target, middle(foreignFrame)), Qt::blue);
    }));

    // The canvas and the dialog share one expectation: the plain desktop capture shows both, the
    // one without the canvas drops both.
    struct Case {
        int type;
        bool canvasAndDialogShown;
    };
    for (const Case c : {Case {ZAMCaptureDesktop, true}, Case {ZAMCaptureDesktopWithoutCanvas, false}}) {
        const std::optional<platform::Image> picture = ScreenCapture(nullptr, c.type);
        ASSERT_TRUE(picture) << c.type;
        EXPECT_TRUE(near(at(*picture, target, middle(foreignFrame)), Qt::blue)) << c.type;
        EXPECT_FALSE(near(at(*picture, target, middle(markedFrame)), Qt::green)) << c.type;
        EXPECT_FALSE(near(at(*picture, target, middle(cursorFrame)), Qt::yellow)) << c.type;
        EXPECT_FALSE(near(at(*picture, target, middle(keyboardFrame)), Qt::cyan)) << c.type;
        // Comparing with the expected flag checks both directions, presence for the first type and
        // absence for the second.
        EXPECT_EQ(near(at(*picture, target, middle(canvasFrame)), Qt::red), c.canvasAndDialogShown) << c.type;
        EXPECT_EQ(near(at(*picture, target, middle(dialogFrame)), Qt::magenta), c.canvasAndDialogShown) << c.type;
        // Every window is back.
        for (platform::Window* window : {&canvas.window(), &marked.window(), &cursor.window(), keyboard.get()})
            EXPECT_TRUE(window->isVisible()) << c.type;
        // The dialog is no platform::Window of the list above, so it is checked by itself.
        EXPECT_TRUE(dialog.isVisible()) << c.type;
    }

    // Two screens side by side: one slice each, left to right.
    platform::ScriptedScreenProvider halves({platform::ScriptedScreenProvider::screen(
                                                 Rect(0, 0, target.width() / 2, target.height()), 1),
        platform::ScriptedScreenProvider::screen(Rect(target.width() / 2, 0, target.width() / 2, target.height()), 2)});
    // The provider stays installed until the end of the test. It is declared after halves, so it
    // is removed before halves is destroyed.
    platform::ScopedScreenProvider halvesInstalled {halves};
    const std::vector<platform::Image> slices = ScreenCaptures(ZAMCaptureDesktop);
    // Stops here on a wrong count, since the slices are indexed below.
    ASSERT_EQ(slices.size(), 2u);
    const Rect left(0, 0, target.width() / 2, target.height());
    // Each slice is read with its own rectangle, because at() subtracts that rectangle's origin.
    // With a target 1280 wide this one starts at 640, so the foreign middle at x 800 is column
    // 160. That point lies in the right half only for targets up to 1600 wide.
    const Rect right(target.width() / 2, 0, target.width() / 2, target.height());
    EXPECT_EQ(slices[0].size(), left.size);
    EXPECT_TRUE(near(at(slices[0], left, middle(canvasFrame)), Qt::red));
    EXPECT_TRUE(near(at(slices[1], right, middle(foreignFrame)), Qt::blue));
    dialog.hide();
}
