// A dialog in the window kit's titled window on a real X server (the private Xvfb of the test
// fixture): X stacks it by its level among our windows, above the camera window's level and below
// the on-screen keyboard's, whatever order they were shown in; typed keys reach the dialog's field.

#include "04_Quillan/Window/X11ScreenTestSupport.h"
#include "04_Quillan/Window/ZAMDialogWindows.h"

#include "conversion/testkit/ApplicationEnvironment.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using platform::Point;
using platform::Rect;
using testkit::processEventsUntil;

namespace {

// The program's application comes from the shields' test (one per program).
class ZAMDialogWindowsX11Test : public X11ScreenTest {};

} // namespace

TEST_F(ZAMDialogWindowsX11Test, TheDialogStacksByItsLevelAndItsFieldTakesTypedKeys)
{
    auto content = std::make_unique<QWidget>();
    auto* field = new QLineEdit(content.get());
    (new QVBoxLayout(content.get()))->addWidget(field);
    ZAMDialogWindows maker;
    const std::unique_ptr<ZAMDialogWindow> dialog = maker.makeDialogWindow(std::move(content), 103);
    dialog->setTitle("Settings");
    dialog->setContentSize(platform::Size(320, 120));
    platform::Window& window = dialog->window();
    window.setFrameOrigin(Point(100, 300));
    window.makeKeyAndOrderFront();
    // Shown after the dialog, each at its own level.
    auto camera =
        system.createWindow(platform::WindowDescription::make({"ZAMResizableWindow"}, Rect(50, 250, 500, 300), 29));
    camera->orderFront();
    auto keyboard =
        system.createWindow(platform::WindowDescription::make({"ZAMWindow"}, Rect(200, 200, 400, 150), 104));
    keyboard->orderFront();
    ASSERT_TRUE(processEventsUntil([&] { return exposed(window) && exposed(*camera) && exposed(*keyboard); }));
    ASSERT_TRUE(processEventsUntil([&] {
        return stackPosition(*camera) >= 0 && stackPosition(*camera) < stackPosition(window) &&
            stackPosition(window) < stackPosition(*keyboard);
    })) << "camera "
        << stackPosition(*camera) << ", dialog " << stackPosition(window) << ", keyboard " << stackPosition(*keyboard);

    window.makeKeyAndOrderFront();
    ASSERT_TRUE(processEventsUntil([&] { return QGuiApplication::focusWindow() == window.widget()->windowHandle(); }));
    field->setFocus();
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const KeyCode key = XKeysymToKeycode(display, XK_a);
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    XCloseDisplay(display);
    EXPECT_TRUE(processEventsUntil([&] { return field->text() == QStringLiteral("a"); }))
        << field->text().toStdString();
    EXPECT_TRUE(window.isKeyWindow());
}
