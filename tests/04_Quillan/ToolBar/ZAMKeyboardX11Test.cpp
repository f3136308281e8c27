// The on-screen keyboard on a real X server (the private Xvfb of the test fixture): keys clicked
// with the system mouse on the panel reach the focused line edit of another window through XTest,
// with a latched Shift, and the panel never takes the keyboard focus. The caps come from the
// server's keymap.

#include "04_Quillan/ToolBar/ZAMKeyboardButtonCell.h"
#include "04_Quillan/ToolBar/ZAMKeyboardWindow.h"
#include "04_Quillan/ToolBar/ZAMKeyboardWindowController.h"
#include "04_Quillan/Window/ZAMButton.h"

#include "platform/input/XTestInputInjector.h"
#include "platform/input/XkbKeyCapTranslator.h"
#include "platform/ui/QtScreenProvider.h"
#include "platform/ui/QtWindowSystem.h"
#include "platform/ui/X11Support.h"

#include "conversion/testkit/ApplicationEnvironment.h"

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QWindow>

using platform::Rect;
using testkit::processEventsUntil;

namespace {

// Initialised at namespace scope, so the environment that provides the QApplication is registered
// before the tests run. Widgets cannot be created without one.
const auto* const kApplication = testkit::addApplicationEnvironment<QApplication>("quillan_keyboard_x11_tests");

// The program as the keyboard needs it here: the primary screen, the shipped layout, the server's
// caps, and no canvas window.
class X11KeyboardServices : public ZAMKeyboardServices {
public:
    Rect targetScreenFrame() const override
    {
        // Only the size is taken from Qt; the frame always starts at the origin, in the
        // coordinates of the panel, where y grows upwards.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        return Rect(0, 0, screen.width(), screen.height());
    }
    void countKeyboardUsage() override {}
    void closeGraphicMenu() override {}
    bool isCanvasKeyWindowWithoutTextEdit() const override { return false; }
};

class ZAMKeyboardX11Test : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test goes on without X11.
    void SetUp() override { ASSERT_TRUE(platform::x11::isAvailable()) << "the test needs Qt on X11"; }

    // The order of these members matters: the window system is built from the screens and the
    // centre, each scoped installer follows its object, and destruction runs backwards, so
    // everything is uninstalled before it goes.
    platform::QtScreenProvider screens;
    platform::ScopedScreenProvider screensInstalled {screens};
    platform::NotificationCenter center;
    platform::QtWindowSystem system {screens, center};
    platform::ScopedWindowSystem installed {system};
    platform::XTestInputInjector injector;
    platform::ScopedInputInjector injectorInstalled {injector};
};

TEST_F(ZAMKeyboardX11Test, ClickedKeysTypeIntoTheFocusedLineEditOfAnotherWindowWhichKeepsTheFocus)
{
    QLineEdit edit;
    edit.setGeometry(100, 100, 300, 40);
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    // Activation comes from the X server some time after the request, so the test waits for it.
    // Otherwise the first key could arrive before the edit has the focus.
    ASSERT_TRUE(processEventsUntil([&] { return edit.isActiveWindow() && edit.hasFocus(); }));

    ZAMKeyboardWindowController keyboard(std::make_shared<X11KeyboardServices>());
    ZAMKeyboardWindow* panel = keyboard.keyboardPanel();
    ASSERT_TRUE(panel);
    keyboard.show(nullptr);
    QWidget* panelWidget = panel->window().widget();
    ASSERT_TRUE(panelWidget);
    // A click sent before the panel is exposed could land on whatever lies beneath it.
    ASSERT_TRUE(
        processEventsUntil([&] { return panelWidget->windowHandle() && panelWidget->windowHandle()->isExposed(); }));

    const double screenHeight = QGuiApplication::primaryScreen()->geometry().height();
    const auto click = [&](int keyCode) {
        ZAMButton* key = panel->buttonWithKeyCode(keyCode);
        ASSERT_TRUE(key);
        const Rect frame = key->convertRectToScreen(key->bounds());
        // XTest counts y from the top and the panel's frames from the bottom: on a screen 1080
        // high, a key centre at 30 is clicked at 1050.
        const double x = frame.midX(), y = screenHeight - frame.midY();
        // The pointer moves first, so that it is over the key when the button goes down.
        ASSERT_TRUE(injector.postMouseEvent(platform::MouseEventType::Moved, x, y));
        ASSERT_TRUE(injector.postMouseEvent(platform::MouseEventType::LeftDown, x, y));
        ASSERT_TRUE(injector.postMouseEvent(platform::MouseEventType::LeftUp, x, y));
    };
    click(0);
    ASSERT_TRUE(processEventsUntil([&] { return edit.text() == "a"; })) << edit.text().toStdString();
    click(56);
    // Waiting for the latch shows that Shift has been handled before B is clicked.
    ASSERT_TRUE(processEventsUntil(
        [&] { return static_cast<ZAMKeyboardButtonCell&>(panel->buttonWithKeyCode(56)->cell()).isSelected(); }));
    click(11);
    // The whole text is compared, so a stray character from the Shift click would show as well.
    ASSERT_TRUE(processEventsUntil([&] { return edit.text() == "aB"; })) << edit.text().toStdString();
    // The focus is checked from both sides after three clicks: the edit still has it, and the
    // panel took it neither in Qt's view nor in the shell's.
    EXPECT_TRUE(edit.hasFocus());
    EXPECT_TRUE(edit.isActiveWindow());
    EXPECT_FALSE(panelWidget->isActiveWindow());
    EXPECT_FALSE(panel->window().isKeyWindow());
}

TEST_F(ZAMKeyboardX11Test, TheCapsComeFromTheServersKeymap)
{
    // The translator is read without any panel or services, so a failure here points to the keymap
    // and not to the drawing of the caps.
    const auto caps = platform::XkbKeyCapTranslator::fromXServer();
    ASSERT_TRUE(caps);
    EXPECT_EQ(caps->textForKeyCode(0, 0), "a");
    EXPECT_EQ(caps->textForKeyCode(0, platform::KeyCapModifier::Shift), "A");
}

} // namespace
