// The application's own menu actions: help, the batch converter, the about panel and bringing the
// document window to the front; and which actions the application object takes.

#include "04_Quillan/App/QuillanApplication.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Locale.h"
#include "platform/ui/ProgramsAskedFor.h"
#include "platform/ui/WindowSystem.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

#include <array>

namespace {

// Maps action names to the application's methods: isApplicationAction answers from this table and
// performAction compares the name step by step, so both have to list the same names. The batch
// converter goes out through m_launcher, while launchProgram and launchProgramAskedFor share one
// helper that checks the file before starting it. Help ends silently when its text entry or file
// is missing. The about panel comes from the services when they have one, otherwise from a message
// box made on first use and kept.
constexpr std::array<std::string_view, 7> kApplicationActions {"showSettingsWindow:", "showKeyboardWindow:",
    "showHelp:", "orderFrontStandardAboutPanel:", "arrangeInFront:", "openDZVConverter:", "hide:"};

} // namespace

bool QuillanApplication::isApplicationAction(std::string_view action)
{
    return std::find(kApplicationActions.begin(), kApplicationActions.end(), action) != kApplicationActions.end();
}

bool QuillanApplication::performAction(std::string_view action, ZAMActionSender* sender)
{
    // A name added here but not to kApplicationActions would be performed yet denied by
    // isApplicationAction; the other way round it would be claimed and then end in the false at
    // the bottom.
    if (action == "showSettingsWindow:")
        showSettingsWindow(sender);
    else if (action == "showKeyboardWindow:")
        showKeyboardWindow(sender);
    else if (action == "showHelp:")
        showHelp(sender);
    else if (action == "orderFrontStandardAboutPanel:")
        orderFrontStandardAboutPanel(sender);
    else if (action == "arrangeInFront:")
        arrangeInFront(sender);
    else if (action == "openDZVConverter:")
        openDZVConverter(sender);
    else if (action == "hide:")
        hide(sender);
    else
        return false;
    return true;
}

namespace {

// Returns false both when the path is not a regular file and when the start itself fails, with a
// different warning for each. A folder counts as no program, and a link is followed to its target.
bool startProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments, bool askedFor)
{
    // With an error code the lookup reports a failure as false instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(program, error)) {
        qWarning("Cannot start %s: no such program", program.c_str());
        return false;
    }
    bool started = false;
    if (askedFor) {
        // The path and arguments go over unchanged; only the other branch needs them converted to
        // Qt strings, which reads them as UTF-8.
        started = platform::startProgramAskedFor(program, arguments);
    } else {
        QStringList list;
        for (const std::string& argument : arguments)
            list << QString::fromStdString(argument);
        // An argument list, no shell: nothing in the arguments is interpreted.
        started = QProcess::startDetached(QString::fromStdString(program.string()), list);
    }
    if (!started)
        qWarning("Cannot start %s", program.c_str());
    return started;
}

} // namespace

bool QuillanApplication::launchProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments)
{
    return startProgram(program, arguments, false);
}

bool QuillanApplication::launchProgramAskedFor(
    const std::filesystem::path& program, const std::vector<std::string>& arguments)
{
    return startProgram(program, arguments, true);
}

std::filesystem::path QuillanApplication::programFolder() const
{
    // A folder set in m_programFolder wins over the bundle's own.
    return m_programFolder ? *m_programFolder : platform::mainBundleFolder();
}

void QuillanApplication::openDZVConverter(ZAMActionSender*)
{
    // What is stored in m_launcher decides how the program starts, and its result is not looked at
    // here.
    m_launcher(programFolder() / kBatchConverterProgram, {kBatchConverterArgument});
}

void QuillanApplication::hide(ZAMActionSender*)
{
    platform::WindowSystem::shared().hide();
}

void QuillanApplication::showHelp(ZAMActionSender*)
{
    const std::string key = "STR_ZAM_HELP_FILE_PATH";
    const std::string relative = platform::LocalizedStrings::main().localizedString(key);
    const std::filesystem::path resources = platform::mainBundleResourcesFolder();
    // A text equal to its key is treated as having no entry, the same as an empty one. Without
    // this test the key itself would be taken for a file name.
    if (relative.empty() || relative == key || resources.empty())
        return;
    // The entry has to be a relative path: joining an absolute one would drop the resources
    // folder.
    const std::filesystem::path file = resources / relative;
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        return;
    platform::openUrlAskedFor(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

void QuillanApplication::arrangeInFront(ZAMActionSender*)
{
    // Without a current document window, or with a controller that has no window yet, nothing
    // happens.
    ZAMEditWindowShellControlling* controller = currentDocumentWindowController();
    const std::shared_ptr<platform::Window> window = controller ? controller->window() : nullptr;
    if (!window)
        return;
    // A miniaturized window is restored first, so that there is an open window to bring forward.
    if (window->isMiniaturized())
        window->deminiaturize();
    window->orderFrontRegardless();
}

void QuillanApplication::orderFrontStandardAboutPanel(ZAMActionSender* sender)
{
    // While the services offer a panel, the message box below is never made.
    if (m_services.aboutPanel) {
        m_services.aboutPanel->showInfoPanel(sender);
        return;
    }
    const auto text = [](const char* key) {
        return QString::fromStdString(platform::LocalizedStrings::main().localizedString(key));
    };
    // The texts are read once, when the box is made; a later change of language does not reach a
    // box that exists.
    if (!m_aboutPanel) {
        m_aboutPanel = std::make_unique<QMessageBox>(QMessageBox::Information, text("STR_ZAM_APP_NAME"),
            text("STR_ZAM_APP_NAME") + "\n" + QCoreApplication::applicationVersion(), QMessageBox::Ok);
        // Changing a window flag hides a widget in Qt, so this has to come before show().
        m_aboutPanel->setWindowFlag(Qt::WindowStaysOnTopHint);
        // Not modal, so show() returns at once and the rest of the program stays usable.
        m_aboutPanel->setModal(false);
    }
    m_aboutPanel->show();
    // show() does nothing for a box that is already visible, so raise() brings it forward on a
    // repeated request.
    m_aboutPanel->raise();
}

void QuillanApplication::closeZAMInfoPanel()
{
    // Both are closed, whichever was shown. The box is kept after closing and is shown again next
    // time.
    if (m_services.aboutPanel)
        m_services.aboutPanel->close();
    if (m_aboutPanel)
        m_aboutPanel->close();
}
