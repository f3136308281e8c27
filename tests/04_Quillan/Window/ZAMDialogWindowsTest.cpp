// The settings dialog in the window kit's titled window: level 103 in the level manager's stacking,
// over a shield of its level shown before it, under the on-screen keyboard; the dialog's own keys,
// its Cancel and the desktop's close; the title strip with the dialog's title.

#include "04_Quillan/Window/WindowKitTestSupport.h"

#include "04_Quillan/App/ZAMSettingsWindowController.h"
#include "04_Quillan/Window/TitlebarView.h"
#include "04_Quillan/Window/ZAMDialogWindows.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace windowkit_test {
namespace {

class SettingsDialogWindowTest : public WindowKitTest {
protected:
    void SetUp() override
    {
        WindowKitTest::SetUp();
        dialogWindows = std::make_shared<ZAMDialogWindows>();
        makeApplication(usage);
        launch();
        // Windows opened by the launch would otherwise turn up in the stacking lists that the
        // tests compare in full.
        for (const auto& window : windowSystem.windows())
            window->orderOut();
        settings = std::make_unique<ZAMSettingsWindowController>(*application, preferences.get());
    }
    void TearDown() override
    {
        // The controller was given a reference to the application, so it has to go before the base
        // fixture takes that down.
        settings.reset();
        WindowKitTest::TearDown();
    }
    std::shared_ptr<platform::Window> levelWindow(const char* name, int level)
    {
        auto description = platform::WindowDescription::make({name}, Rect(0, 0, 300, 300), level);
        // The name doubles as the title because frontToBack() reports windows by title.
        description.title = name;
        auto window = windowSystem.createWindow(description);
        window->orderFront();
        return window;
    }
    std::vector<std::string> frontToBack() const
    {
        std::vector<std::string> titles;
        // The dialog is recognised by its level and its pointer together, since a shield can share
        // level 103 and the dialog's own title is not a fixed word here.
        for (const auto& window : windowSystem.orderedWindows())
            titles.push_back(
                window->level() == ZAMSettingsWindowController::kWindowLevel && window.get() == settings->dialogWindow()
                    ? "settings"
                    : window->title());
        return titles;
    }

    std::unique_ptr<ZAMSettingsWindowController> settings;
};

TEST_F(SettingsDialogWindowTest, TheDialogIsATitledKitWindowAtItsLevelInTheStacking)
{
    auto camera = levelWindow("camera", 29);
    auto shield = levelWindow("shield", ZAMSettingsWindowController::kWindowLevel);
    settings->showWindow(application.get());
    // The keyboard and tool bar come after the dialog, yet the expected order is by level: 104,
    // 103, 103, 29, 27. Only the two at 103 are ordered by when they were shown.
    auto keyboard = levelWindow("keyboard", 104);
    auto toolBar = levelWindow("toolbar", 27);

    platform::Window* host = settings->dialogWindow();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->level(), 103);
    EXPECT_TRUE(host->isKeyWindow());
    EXPECT_TRUE(host->joinsAllSpaces());
    EXPECT_EQ(frontToBack(), (std::vector<std::string> {"keyboard", "settings", "shield", "camera", "toolbar"}));
    // Showing again keeps it above the shield of its level made meanwhile.
    auto laterShield = levelWindow("later shield", ZAMSettingsWindowController::kWindowLevel);
    settings->showWindow(application.get());
    // Place 0 belongs to the keyboard at 104, so place 1 is the front of level 103, ahead of both
    // shields.
    EXPECT_EQ(frontToBack().at(1), "settings");

    // The dialog's widget is the content under the kit's title strip, which shows the title.
    ZAMWindow* kit = ZAMWindow::fromWindow(host);
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->contentWidget(), settings->window());
    EXPECT_TRUE(kit->styleMask() & ZAMWindow::kTitledWindowMask);
    ASSERT_NE(kit->titlebarView(), nullptr);
    const auto* title = kit->titlebarView()->findChild<QLabel*>();
    ASSERT_NE(title, nullptr);
    EXPECT_FALSE(title->text().isEmpty());
    EXPECT_EQ(title->text().toStdString(), host->title());
    // The title strip is added on top of the dialog's height and takes nothing from it.
    EXPECT_EQ(host->frame().height(), settings->window()->height() + ZAMWindow::kTitleStripHeight);
    EXPECT_TRUE(kit->isAcceptKeyDown()) << "the dialog's fields take the keys";
}

TEST_F(SettingsDialogWindowTest, CancelAndTheDesktopsCloseOrderTheWindowOutAndEndTheShield)
{
    // The second round also shows that the dialog can be opened again after Cancel, with its
    // shield counted anew from 0 to 1.
    for (const bool byTheDesktop : {false, true}) {
        settings->showWindow(application.get());
        platform::Window* host = settings->dialogWindow();
        ASSERT_TRUE(host && host->isVisible());
        EXPECT_EQ(shields->pairs, 1);
        if (byTheDesktop)
            host->close();
        else
            settings->selectCancelButton();
        EXPECT_FALSE(host->isVisible()) << byTheDesktop;
        EXPECT_FALSE(settings->isVisible()) << byTheDesktop;
        EXPECT_EQ(shields->pairs, 0) << byTheDesktop;
    }
}

TEST_F(SettingsDialogWindowTest, ReturnInTheDialogPressesOk)
{
    settings->showWindow(application.get());
    // An empty folder name makes OK visible from outside: it raises the alert and the dialog stays
    // open.
    settings->controls().m_annotationFolderPath->setText("");
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(settings->window(), &press);
    EXPECT_EQ(journal.entries().back(), "alert.enterFolderName");
    EXPECT_TRUE(settings->dialogWindow()->isVisible());
}

} // namespace
} // namespace windowkit_test
