// What a user does: two chosen ".dzv" files, one of them protected, converted by the real library into
// the save folder through the main window.

#include "ModalResponder.h"
#include "SessionTestSupport.h"

#include "DZVConverter/DZVConverter/Controllers/MainWindowController.h"
#include "DZVConverter/DZVConverter/ConverterApplication.h"
#include "DZVConverter/DZVConverter/Views/ConversionResultAlert.h"

#include "conversion/testkit/ApplicationEnvironment.h"
#include "conversion/testkit/ZipBuilder.h"

#include <QApplication>
#include <QLineEdit>

namespace {

namespace fs = std::filesystem;

class NoApplication : public ConverterApplication {
public:
    std::vector<QUrl> openPanelAndChooseFile() override { return {}; }
    void terminate() override {}
    void replyToApplicationShouldTerminate(bool) override {}
};

class EndToEndTest : public SessionFixture {};

TEST_F(EndToEndTest, ChosenFilesBecomeNewFormatFilesInTheSaveFolder)
{
    const std::string page = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                             "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" width=\"1280pt\" "
                             "height=\"800pt\"><defs></defs><g><path d=\"M 0 0 L 100 50\" "
                             "style=\"fill:none;stroke:rgb(0%,0%,0%);stroke-opacity:1;stroke-width:2\"/></g></svg>\n";
    testkit::ZipBuilder()
        .addFile("page_001.svg", page)
        .addFile("page_002.svg", page)
        .writeTo((sources() / "plan.dzv").string());
    // The protected archive is the one that brings up the password dialog, twice here: for "wrong"
    // and then for the right password.
    testkit::ZipBuilder()
        .addFile("page_001.svg", page, {true, "Passw0rd"})
        .writeTo((sources() / "locked.dzv").string());
    NoApplication application;
    auto controller = MainWindowController::create(application, ConvertSession::create(url(construction())));
    controller->setTargetFilesModel(model);
    model->setDelegate(controller);
    std::vector<QMessageBox::Icon> alerts;
    // Records the icon and shows nothing, as a real modal box would wait for someone to close it.
    controller->setAlertPresenter([&](ConversionResultAlert& alert) { alerts.push_back(alert.icon()); });
    controller->window();
    model->add(url(sources() / "plan.dzv"));
    model->add(url(sources() / "locked.dzv"));
    std::ofstream(save() / "plan.dzv2") << "an older conversion";

    ModalResponder responder;
    // The typed text is captured by value because the answers run after this loop has ended.
    for (const char* typed : {"wrong", "Passw0rd"})
        responder.then([&controller, typed](QWidget&) {
            QLineEdit* field = controller->passwordWindowController().passwordField();
            field->setText(typed);
            // setText() does not emit returnPressed, so the signal is raised by name to stand for
            // the Enter key.
            QMetaObject::invokeMethod(field, "returnPressed");
        });
    // Lets pending events run first; click() does nothing on a disabled button.
    QApplication::processEvents();
    controller->conversionButton()->click();
    ASSERT_TRUE(testkit::processEventsUntil([&] { return !alerts.empty(); }));
    EXPECT_EQ(alerts, std::vector<QMessageBox::Icon> {QMessageBox::Information});
    EXPECT_TRUE(responder.done());
    EXPECT_EQ(saved(), (std::vector<std::string> {"locked.dzv2", "plan(1).dzv2", "plan.dzv2"}));
    EXPECT_EQ(fileText(save() / "plan.dzv2"), "an older conversion");
    for (const char* name : {"plan(1).dzv2", "locked.dzv2"}) {
        const auto entries = testkit::zipEntryNames((save() / name).string());
        // The length check comes first, because for a shorter name size() - 4 would wrap round and
        // substr() would throw.
        EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const std::string& entry) {
            return entry.size() > 4 && entry.substr(entry.size() - 4) == ".svg";
        })) << name;
    }
    EXPECT_EQ(model->count(), 0);
    // Dropped while the list of alerts that its presenter refers to still exists.
    controller.reset();
}

} // namespace
