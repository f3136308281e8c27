// The converter as a user meets it on a real X server (the private Xvfb of the test fixture): the
// launched application, its open panel (cancelled, then choosing three files), a run through the real
// conversion library with the password dialog, a damaged file and an unwritable save folder, the
// save-folder dialog's refusal, and the result alerts. Nothing already in the save folder is replaced.
// With QUILLAN_SHOTS_DIR set, each state is written there as a screenshot.

#include "ModalResponder.h"
#include "ReturningUserHome.h"

#include "DZVConverter/DZVConverter/Controllers/MainWindowController.h"
#include "DZVConverter/DZVConverter/ConverterAppDelegate.h"
#include "DZVConverter/DZVConverter/Extensions, Utilities/StringExtension.h"
#include "DZVConverter/DZVConverter/Preferences, Settings/Preference.h"
#include "DZVConverter/DZVConverter/Views/ConversionResultAlert.h"

#include "conversion/testkit/ApplicationEnvironment.h"
#include "conversion/testkit/ZipBuilder.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QWindow>

#include <cstdlib>

namespace {

const auto* const kApplication = testkit::addApplicationEnvironment<QApplication>("varnel_x11_tests");

namespace fs = std::filesystem;
using testkit::processEventsUntil;

const std::string kPage = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                          "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" width=\"1280pt\" "
                          "height=\"800pt\"><defs></defs><g><path d=\"M 0 0 L 100 50\" "
                          "style=\"fill:none;stroke:rgb(0%,0%,0%);stroke-opacity:1;stroke-width:2\"/></g></svg>\n";

class VarnelX11Test : public ReturningUserHome {
protected:
    void SetUp() override
    {
        ReturningUserHome::SetUp();
        fs::create_directories(save());
        Preference::shared().setStoredSavePath(save());
        fs::create_directories(sources());
        delegate.emplace();
        delegate->setQuit([this] { ++quits; });
    }
    void TearDown() override
    {
        delegate.reset();
        ReturningUserHome::TearDown();
    }

    fs::path save() const { return home() / "Converted"; }
    fs::path sources() const { return home() / "Boards"; }
    std::vector<std::string> saved() const
    {
        std::vector<std::string> names;
        for (const auto& item : fs::directory_iterator(save()))
            names.push_back(item.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    MainWindowController& window() { return delegate->mainWindowController(); }
    std::vector<std::string> listed()
    {
        std::vector<std::string> names;
        for (const QUrl& file : delegate->targetFilesModel()->targetFiles())
            names.push_back(file.fileName().toStdString());
        return names;
    }

    // The screen once the window shows on it, written as <name>.png when screenshots are asked for.
    static void shoot(QWidget& shown, const char* name)
    {
        ASSERT_TRUE(processEventsUntil([&] { return shown.windowHandle() && shown.windowHandle()->isExposed(); }));
        shown.repaint();
        QApplication::processEvents();
        const char* folder = std::getenv("QUILLAN_SHOTS_DIR");
        if (!folder || !*folder)
            return;
        fs::create_directories(folder);
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        EXPECT_TRUE(shot.save(QString::fromStdString((fs::path(folder) / (std::string(name) + ".png")).string())));
    }
    static QPushButton* buttonTitled(QWidget& window, const QString& title)
    {
        for (QPushButton* button : window.findChildren<QPushButton*>())
            if (button->text() == title)
                return button;
        return nullptr;
    }
    // Answers the password dialog: `typed` and OK.
    static ModalResponder::Answer typePassword(const char* typed, const char* shot)
    {
        return [typed, shot](QWidget& dialog) {
            ASSERT_EQ(dialog.objectName(), "PasswordWindow");
            shoot(dialog, shot);
            QLineEdit* field = nullptr;
            for (QLineEdit* each : dialog.findChildren<QLineEdit*>())
                if (each->echoMode() == QLineEdit::Password)
                    field = each;
            ASSERT_NE(field, nullptr);
            field->setText(QString::fromLatin1(typed));
            buttonTitled(dialog, qLocalized("STR_OK"))->click();
        };
    }
    // Answers the result alert with its one button once it has been looked at.
    static ModalResponder::Answer readAlert(QString* text, QString* details, const char* shot)
    {
        return [text, details, shot](QWidget& window) {
            auto* alert = qobject_cast<QMessageBox*>(&window);
            ASSERT_NE(alert, nullptr);
            shoot(*alert, shot);
            *text = alert->text();
            *details = alert->informativeText();
            alert->button(QMessageBox::Ok)->click();
        };
    }

    std::optional<ConverterAppDelegate> delegate;
    int quits = 0;
};

TEST_F(VarnelX11Test, FilesChosenInThePanelConvertThroughTheWindowAndFailuresAreToldWithoutReplacingAnything)
{
    testkit::ZipBuilder()
        .addFile("page_001.svg", kPage)
        .addFile("page_002.svg", kPage)
        .writeTo((sources() / "plan.dzv").string());
    testkit::ZipBuilder()
        .addFile("page_001.svg", kPage, {true, "Passw0rd"})
        .writeTo((sources() / "locked.dzv").string());
    // A package cut off in the middle, and a file the panel does not offer.
    const std::string whole = fileText(sources() / "plan.dzv");
    writeText(sources() / "broken.dzv", whole.substr(0, whole.size() / 2));
    writeText(sources() / "notes.txt", "not a whiteboard");
    writeText(save() / "plan.dzv2", "an older conversion");

    delegate->applicationDidFinishLaunching();
    QMainWindow& main = window().window();
    ASSERT_TRUE(processEventsUntil([&] { return main.isVisible() && main.windowHandle()->isExposed(); }));
    EXPECT_EQ(window().saveFolderLabel()->text(),
        qLocalized("STR_CONVERTER_SAVEPATH_SAVE_FOLDER") + " " + QString::fromStdString(save().string()));
    shoot(main, "varnel-1-main-window");

    // The panel opens and closes by Cancel: the window is back, nothing chosen.
    ModalResponder responder;
    QString startedIn;
    responder.then([&startedIn](QWidget& panel) {
        ASSERT_NE(qobject_cast<QFileDialog*>(&panel), nullptr);
        startedIn = static_cast<QFileDialog&>(panel).directory().absolutePath();
        shoot(panel, "varnel-2-open-panel");
        static_cast<QDialog&>(panel).reject();
    });
    window().fileChooserButton()->click();
    ASSERT_TRUE(responder.done());
    EXPECT_TRUE(listed().empty());
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(startedIn, QString::fromStdString(home().string()));

    // Chosen in the panel's folder: the three old files; the panel lists only ".dzv" files.
    responder.then([this](QWidget& window) {
        auto& panel = static_cast<QFileDialog&>(window);
        panel.setDirectory(QString::fromStdString(sources().string()));
        auto* names = panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(names, nullptr);
        names->setText(QStringLiteral("\"plan.dzv\" \"locked.dzv\" \"broken.dzv\""));
        shoot(panel, "varnel-3-open-panel-choosing");
        QMetaObject::invokeMethod(&panel, "accept");
    });
    window().fileChooserButton()->click();
    ASSERT_TRUE(responder.done());
    EXPECT_EQ(listed(), (std::vector<std::string> {"plan.dzv", "locked.dzv", "broken.dzv"}));
    ASSERT_TRUE(processEventsUntil([&] { return window().fileListView()->rowCount() == 3; }));
    shoot(main, "varnel-4-three-files");

    // A wrong password, then the right one; the damaged file is told in the result alert.
    QString text;
    QString details;
    responder.then(typePassword("wrong", "varnel-5-password"));
    responder.then(typePassword("Passw0rd", "varnel-6-password-again"));
    responder.then(readAlert(&text, &details, "varnel-7-result-damaged-file"));
    window().conversionButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return responder.done() && !window().isConvertSessionAlive(); }));
    EXPECT_EQ(text, qLocalized("STR_CONVERTER_RESULT_FAILURE"));
    EXPECT_EQ(details, "broken.dzv: " + qLocalized("STR_CONVERTER_REASON_FORMAT"));
    EXPECT_EQ(saved(), (std::vector<std::string> {"locked.dzv2", "plan(1).dzv2", "plan.dzv2"}));
    EXPECT_EQ(fileText(save() / "plan.dzv2"), "an older conversion");
    for (const char* name : {"plan(1).dzv2", "locked.dzv2"})
        EXPECT_FALSE(testkit::zipEntryNames((save() / name).string()).empty()) << name;
    EXPECT_EQ(listed(), std::vector<std::string> {"broken.dzv"});

    // The save-folder dialog refuses a folder in which files cannot be made, and says so.
    QString refusal;
    responder.then([&refusal](QWidget& dialog) {
        ASSERT_EQ(dialog.objectName(), "PathModifyWindow");
        dialog.findChild<QLineEdit*>()->setText(QStringLiteral("/proc/sys"));
        buttonTitled(dialog, qLocalized("STR_OK"))->click();
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (label->isVisibleTo(&dialog) && label->text() == qLocalized("STR_CONVERTER_SAVEPATH_NOT_WRITABLE"))
                refusal = label->text();
        shoot(dialog, "varnel-8-save-folder-refused");
        buttonTitled(dialog, qLocalized("STR_CANCEL"))->click();
    });
    window().pathModifyButton()->click();
    ASSERT_TRUE(responder.done());
    EXPECT_EQ(refusal, qLocalized("STR_CONVERTER_SAVEPATH_NOT_WRITABLE"));
    EXPECT_EQ(Preference::shared().storedSavePath(), save());

    // A save folder that cannot take the files (stored before it became so): the file stays listed and
    // the alert says why.
    Preference::shared().setStoredSavePath(fs::path("/proc/sys"));
    delegate->targetFilesModel()->removeAll();
    delegate->targetFilesModel()->add(QUrl::fromLocalFile(QString::fromStdString((sources() / "plan.dzv").string())));
    ASSERT_TRUE(processEventsUntil([&] { return window().conversionButton()->isEnabled(); }));
    responder.then(readAlert(&text, &details, "varnel-9-result-unwritable-folder"));
    window().conversionButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return responder.done() && !window().isConvertSessionAlive(); }));
    EXPECT_EQ(text, qLocalized("STR_CONVERTER_RESULT_FAILURE"));
    EXPECT_EQ(details, "plan.dzv: " + qLocalized("STR_CONVERTER_REASON_ACCESS"));
    EXPECT_EQ(window().saveFolderLabel()->text(), qLocalized("STR_CONVERTER_SAVEPATH_SAVE_FOLDER") + " /proc/sys");
    EXPECT_EQ(listed(), std::vector<std::string> {"plan.dzv"});
    EXPECT_EQ(saved(), (std::vector<std::string> {"locked.dzv2", "plan(1).dzv2", "plan.dzv2"}));
    EXPECT_EQ(quits, 0);
}

} // namespace
