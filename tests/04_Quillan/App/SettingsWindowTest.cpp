// The settings dialog, offscreen: real widgets over a settings file in a scratch home.

#include "ShellTestSupport.h"

#include "04_Quillan/App/ZAMSettingsWindowController.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

using namespace shell_test;

namespace {

// Builds the real dialog over a launched shell. The tests compare three places that can differ:
// the widgets, `preferences` in memory, and the file as fromFile() reads it.
class SettingsWindowTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        launch();
        // OK checks that the folders exist, so real ones are needed here; a test that wants a
        // folder alert then breaks one on purpose.
        for (const char* name : {"annotation", "whiteboard", "recording", "camera"})
            std::filesystem::create_directories(home() / "folders" / name);
        preferences->setAnnotationFolderPath((home() / "folders" / "annotation").string());
        preferences->setWhiteboardFolderPath((home() / "folders" / "whiteboard").string());
        preferences->setRecordingFolderPath((home() / "folders" / "recording").string());
        preferences->setCameraImageFolderPath((home() / "folders" / "camera").string());
        preferences->save();
        settings = std::make_unique<ZAMSettingsWindowController>(*application, preferences.get());
    }
    void TearDown() override
    {
        // The dialog was given the application and the preferences, so it must go before the base
        // class takes the application down.
        settings.reset();
        ShellTest::TearDown();
    }

    const ZAMSettingsWindowController::Controls& controls() const { return settings->controls(); }
    // The settings as the file holds them now.
    std::unique_ptr<ZAMPreferenceManager> fromFile()
    {
        // A fresh store reads the file again, so values changed just in memory do not show. The
        // member keeps the store alive for the manager built on it; the next call replaces it, so
        // a manager from an earlier call must not be used after that.
        m_fileStore = std::make_unique<ZAMUserDefaults>(ZAMUserDefaults::settingsPathInHome(home()));
        return std::make_unique<ZAMPreferenceManager>(*m_fileStore);
    }
    // Delivers the key straight to the dialog's window and returns when it has been handled, so
    // neither focus nor an event loop is needed.
    void pressReturn()
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(settings->window(), &press);
    }

    std::unique_ptr<ZAMSettingsWindowController> settings;

private:
    std::unique_ptr<ZAMUserDefaults> m_fileStore;
};

} // namespace

TEST_F(SettingsWindowTest, FileNamesAreCleanedAsTheyAreTyped)
{
    settings->showWindow(application.get());
    struct Case {
        QString typed;
        QString shown;
    };
    // Leading dots go, characters such as / and : are dropped rather than replaced, and the length
    // is cut at 32: forty x become thirty-two. A lone dot leaves an empty name, while a space
    // inside a name stays.
    const Case cases[] = {
        {"..abc", "abc"},
        {".", ""},
        {"a/b:c", "abc"},
        {QString(40, 'x'), QString(32, 'x')},
        {QString::fromUtf8("\u00A5a\\b*c?d\"e<f>g|h"), "abcdefgh"},
        {"plain name", "plain name"},
    };
    for (QLineEdit* field : {controls().m_annotationFileName, controls().m_cameraImageFileName})
        for (const Case& c : cases) {
            field->setText(c.typed);
            EXPECT_EQ(field->text(), c.shown) << c.typed.toStdString();
        }
}

TEST_F(SettingsWindowTest, TheRightClickMenuMapsSettingsAndIndexesThroughItsTable)
{
    // Value and menu index are swapped at the end of the table: value 3 is shown at index 4, and
    // index 3 is saved as value 4. Using one as the other would store the wrong behaviour.
    preferences->setRightClickBehavior(3);
    preferences->save();
    settings->showWindow(application.get());
    EXPECT_EQ(controls().m_rightClickBehavior->currentIndex(), 4);
    controls().m_rightClickBehavior->setCurrentIndex(3);
    settings->selectOkButton();
    EXPECT_EQ(fromFile()->rightClickBehavior(), 4);
    for (int value = 0; value <= 4; ++value)
        EXPECT_EQ(ZAMSettingsWindowController::valueFromRightClickBehaviorMenuIndex(
                      ZAMSettingsWindowController::menuIndexFromRightClickBehaviorValue(value)),
            value);
    // A value outside the table falls back to the first entry.
    EXPECT_EQ(ZAMSettingsWindowController::menuIndexFromRightClickBehaviorValue(7), 0);
}

TEST_F(SettingsWindowTest, AnEmptyFolderIsReportedBeforeAMissingOneAndReturnPressesOkAgainAfterTheAlert)
{
    settings->showWindow(application.get());
    // Two faults at once, an empty folder and a missing one, so the alert that comes up shows
    // which check runs first.
    controls().m_annotationFolderPath->setText("");
    controls().m_whiteboardFolderPath->setText((home() / "nowhere").string().c_str());
    pressReturn();
    EXPECT_EQ(journal.entries().back(), "alert.enterFolderName");
    EXPECT_FALSE(settings->hasKeyEquivalents());
    // While the alert is up Return does not reach OK.
    pressReturn();
    const auto entries = journal.entries();
    EXPECT_EQ(std::count(entries.begin(), entries.end(), std::string("alert.enterFolderName")), 1);
    // Takes the callback out before calling it, which leaves the slot empty for the next alert.
    std::exchange(alerts->endFolderAlert, nullptr)();
    EXPECT_TRUE(settings->hasKeyEquivalents());

    // With the empty field filled, the second fault is reached and brings the other alert.
    controls().m_annotationFolderPath->setText((home() / "folders" / "annotation").string().c_str());
    pressReturn();
    EXPECT_EQ(journal.entries().back(), "alert.locationError");
    std::exchange(alerts->endFolderAlert, nullptr)();
    // A refused OK leaves the dialog open and the stored folder untouched.
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(fromFile()->whiteboardFolderPath(), (home() / "folders" / "whiteboard").string());
}

TEST_F(SettingsWindowTest, RestoringDefaultsWritesConsentAtOnceAndCancelRestoresTheRest)
{
    preferences->setResearchUsageSituation(0);
    preferences->setToolPanelSize(1);
    preferences->save();
    settings->showWindow(application.get());
    controls().m_researchUsageSituationCheckBox->setChecked(true);
    // Consent goes from 0 to 1 in the file at once. The panel size in the file is still 1, since
    // the other defaults wait for OK.
    settings->selectResetButton();
    EXPECT_EQ(fromFile()->researchUsageSituation(), 1);
    EXPECT_EQ(fromFile()->toolPanelSize(), 1);
    EXPECT_EQ(controls().m_annotationFolderPath->text().toStdString(), preferences->annotationFolderPath());

    // Cancel brings back the size and the folder in memory but leaves the consent at 1, because
    // that was already written.
    settings->selectCancelButton();
    EXPECT_FALSE(settings->isVisible());
    EXPECT_EQ(preferences->toolPanelSize(), 1);
    EXPECT_EQ(preferences->annotationFolderPath(), (home() / "folders" / "annotation").string());
    EXPECT_EQ(preferences->researchUsageSituation(), 1);
    EXPECT_EQ(shields->pairs, 0);
}

TEST_F(SettingsWindowTest, ASecondOpeningNeitherReloadsNorAddsAShield)
{
    settings->showWindow(application.get());
    EXPECT_EQ(shields->pairs, 1);
    // The choice in the widget (1) and the stored value (0) now differ, so a second opening that
    // reloaded would show 0.
    controls().m_toolbarSize->button(1)->setChecked(true);
    preferences->setToolPanelSize(0);
    preferences->save();
    settings->showWindow(application.get());
    EXPECT_EQ(shields->pairs, 1);
    EXPECT_EQ(controls().m_toolbarSize->checkedId(), 1);
}

TEST_F(SettingsWindowTest, OkSavesEverythingThenRunsTheSettingsChangeInOrder)
{
    settings->showWindow(application.get());
    controls().m_toolbarDirection->button(1)->setChecked(true);
    // The box and the setting run in opposite directions: an unchecked box is saved as 1.
    controls().m_checkWhenSaving->setChecked(false);
    // 5 is the file type stored with the item, not its position, hence the lookup.
    controls().m_whiteboardFileType->setCurrentIndex(controls().m_whiteboardFileType->findData(5));
    journal.clear();
    settings->selectOkButton();
    EXPECT_FALSE(settings->isVisible());
    EXPECT_EQ(shields->pairs, 0);
    const auto saved = fromFile();
    EXPECT_EQ(saved->toolbarDirection(), 1);
    EXPECT_EQ(saved->checkWhenSaving(), 1);
    EXPECT_EQ(saved->whiteboardFileType(), 5);
    // The tool bar is shown again and resized between the two dontChangePenMode calls, so that
    // showing it does not change the pen mode.
    EXPECT_EQ(journal.entries(),
        (std::vector<std::string> {"keyboard.close", "toolbar.dontChangePenMode:YES", "toolbar.showWindow",
            "toolbar.updateSubPanelSize", "toolbar.dontChangePenMode:NO", "vc.setDefaultPenColorForAllPen"}));
}

TEST_F(SettingsWindowTest, AnEmptyAudioMenuKeepsTheStoredInputAndAFullOneSelectsIt)
{
    preferences->setAudioDeviceUniqueID("usb-mic-2");
    preferences->save();
    // The fake has no audio inputs yet, so the menu is empty; OK must then keep the stored input
    // rather than overwrite it with nothing.
    settings->showWindow(application.get());
    // A camera comes or goes while the dialog is open; the system has no audio input.
    platform::NotificationCenter::defaultCenter().postNotificationName("ZAMCameraWasDisconnectedNotification");
    EXPECT_EQ(controls().m_audioDeviceMenu->count(), 0);
    settings->selectOkButton();
    EXPECT_EQ(fromFile()->audioDeviceUniqueID(), "usb-mic-2");

    cameraDevices->audioInputs = {{"Built-in", "builtin-1"}, {"USB", "usb-mic-2"}};
    settings->showWindow(application.get());
    // Index 1 because the stored identifier belongs to the second input; the first would be chosen
    // if the stored value had been lost.
    EXPECT_EQ(controls().m_audioDeviceMenu->currentIndex(), 1);
    controls().m_audioSetting->setChecked(true);
    EXPECT_FALSE(controls().m_audioAuto->isEnabled());
    EXPECT_FALSE(controls().m_audioDeviceMenu->isEnabled());
}
