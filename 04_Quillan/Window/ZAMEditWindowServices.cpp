// The edit window controller's default services: the application facade, the settings and the
// alert catalogue.

#include "04_Quillan/App/QuillanApplication.h"
#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/App/QuillanCameraInterfaces.h"
#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"
#include "04_Quillan/Document/ZAMDocumentController.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"
#include "04_Quillan/Window/ZAMAlert.h"
#include "04_Quillan/Window/ZAMEditWindowInterfaces.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include "platform/ui/WindowSystem.h"

#include <QFileDialog>

namespace {

// The alert kinds of the edit window's commands.
constexpr int kConfirmDeletePage = 1;
constexpr int kImageFileReadError = 23;
constexpr int kSlideshowIsRunning = 24;

// Alerts hold their sender weakly: one sender for the life of the program.
const std::shared_ptr<int>& alertSender()
{
    // The static pointer keeps the count above zero, so a weak reference taken by an alert can
    // still be locked when the answer comes. A pointer made for each call would expire as soon as
    // the call returned.
    static const auto sender = std::make_shared<int>(0);
    return sender;
}

// Shows one alert without waiting for its answer here. The caller's handler is wrapped in a
// function that is never empty, so kinds that need no answer can leave out `done` and the wrapper
// does nothing for them.
void showAlertKind(int kind, std::function<void(ZAMAlert&)> done = {})
{
    ZAMAlert::alert()->showKind(kind,
        ZAMAlert::callback(alertSender(), std::function<void(ZAMAlert&)>([done = std::move(done)](ZAMAlert& alert) {
            if (done)
                done(alert);
        })));
}

// The one slot that setLoupeMaker() writes and makeLoupe() reads. As a local static it is built on
// first use, so a maker can be installed even while other globals are still being initialized.
ZAMEditWindowServices::LoupeMaker& installedLoupeMaker()
{
    static ZAMEditWindowServices::LoupeMaker maker;
    return maker;
}

} // namespace

std::unique_ptr<ZAMLoupeWindowControlling> ZAMEditWindowServices::makeLoupe(GraphicCanvasView& canvas)
{
    const LoupeMaker& maker = installedLoupeMaker();
    // An empty slot gives a null pointer, so callers must cope with having no loupe. Otherwise the
    // new loupe belongs to the caller.
    return maker ? maker(canvas) : nullptr;
}

void ZAMEditWindowServices::setLoupeMaker(LoupeMaker maker)
{
    // Replaces the earlier maker; an empty function takes it out again. Loupes already handed out
    // stay with their owners.
    installedLoupeMaker() = std::move(maker);
}

std::int32_t ZAMEditWindowServices::currentZAMMode() const
{
    return QuillanApplicationClass::currentZAMMode();
}

bool ZAMEditWindowServices::isPresentation() const
{
    return QuillanApplicationClass::isPresentation();
}

void ZAMEditWindowServices::allButtonsUp()
{
    QuillanApplicationClass::allButtonsUp();
}

void ZAMEditWindowServices::closeZAMSubPanel()
{
    QuillanApplicationClass::closeZAMSubPanel();
}

void ZAMEditWindowServices::closeGraphicMenu()
{
    QuillanApplicationClass::closeGraphicMenu();
}

void ZAMEditWindowServices::closeQuickToolBars()
{
    // Both the application object and its manager may be null, as during start-up; the request is
    // then dropped.
    if (QuillanApplication* application = QuillanApplication::sharedApplication())
        if (ZAMQuickToolBarManaging* manager = application->quickToolBarManager())
            manager->closeQuickToolBarControl(nullptr);
}

void ZAMEditWindowServices::activateZAM()
{
    QuillanApplicationClass::activateZAM();
}

void ZAMEditWindowServices::activateIgnoringOtherApps()
{
    platform::WindowSystem::shared().activateIgnoringOtherApps();
}

void ZAMEditWindowServices::hideAllWindows()
{
    QuillanApplicationClass::hideAllWindows(nullptr);
}

void ZAMEditWindowServices::showAllWindows()
{
    QuillanApplicationClass::showAllWindows();
}

void ZAMEditWindowServices::showMenuBarAndDock(bool show)
{
    QuillanApplicationClass::showMenuBarAndDock(show);
}

void ZAMEditWindowServices::showMultiUserDisableAlert()
{
    QuillanApplicationClass::showMultiUserDisableAlert();
}

void ZAMEditWindowServices::setLastOperationUserToSystemCursor()
{
    QuillanApplicationClass::setLastOperationUser(QuillanApplicationClass::virtualMouseOfSystemCursor());
}

void ZAMEditWindowServices::updatePenCursors()
{
    // The list holds interface pointers, but the cursor update belongs to the concrete class. The
    // cast skips entries of other classes, and null ones too.
    for (ZAMVirtualHIDMouseInterface* pen : QuillanApplicationClass::kyrnoPens())
        if (auto* mouse = dynamic_cast<ZAMVirtualHIDMouse*>(pen))
            mouse->updateCursorShapeAndHideTooltip();
}

std::shared_ptr<platform::Window> ZAMEditWindowServices::toolBarWindow() const
{
    ZAMToolBarWindowControlling* toolbar = QuillanApplicationClass::toolbarWindowController();
    return toolbar ? toolbar->window() : nullptr;
}

bool ZAMEditWindowServices::toolBarPageUpOrDown(bool up, ZAMActionSender* sender)
{
    ZAMToolBarWindowControlling* toolbar = QuillanApplicationClass::toolbarWindowController();
    // NO has two meanings here: there is no tool bar, or the tool bar did not take the page
    // change. The caller cannot tell them apart.
    return toolbar && toolbar->pageUpOrDownButton(up, sender);
}

// Unlike toolBarPageUpOrDown(), YES only says that a tool bar was there to receive the call;
// nothing is reported about whether the mode changed. toolBarWhiteboardFullscreen() answers in the
// same way.
bool ZAMEditWindowServices::toolBarSwitchWhiteboardWindowMode(ZAMActionSender* sender)
{
    ZAMToolBarWindowControlling* toolbar = QuillanApplicationClass::toolbarWindowController();
    if (!toolbar)
        return false;
    toolbar->switchWhiteboardMode(sender);
    return true;
}

bool ZAMEditWindowServices::toolBarWhiteboardFullscreen(ZAMActionSender* sender)
{
    ZAMToolBarWindowControlling* toolbar = QuillanApplicationClass::toolbarWindowController();
    if (!toolbar)
        return false;
    toolbar->whiteboardFullscreen(sender);
    return true;
}

void ZAMEditWindowServices::toolBarWhiteboardWindowDidResize()
{
    if (ZAMToolBarWindowControlling* toolbar = QuillanApplicationClass::toolbarWindowController())
        toolbar->whiteboardWindowDidResize();
}

bool ZAMEditWindowServices::toolBarSuppressMultiUserDisableAlert() const
{
    ZAMToolBarWindowControlling* toolbar = QuillanApplicationClass::toolbarWindowController();
    // A missing tool bar answers YES here, while the other tool bar questions answer NO: without a
    // tool bar the notice is held back.
    return !toolbar || toolbar->suppressMultiUserDisableAlert();
}

void ZAMEditWindowServices::updateCaptureButton()
{
    if (ZAMToolBarWindowControlling* toolbar = QuillanApplicationClass::toolbarWindowController())
        toolbar->updateCaptureButton();
}

void ZAMEditWindowServices::updatePenSettingsButton()
{
    if (ZAMToolBarWindowControlling* toolbar = QuillanApplicationClass::toolbarWindowController())
        toolbar->updatePenSettingsButton();
}

// Puts off the notice and then closes the camera window. The order matters: the flags and the
// document status are set before closeCameraWindow(), so that code run by the closing already
// finds them.
void ZAMEditWindowServices::cameraWindowModeWillChange()
{
    // The cast gives null both when there is no camera controller and when it lacks the shell
    // interface, so one test covers both.
    auto* camera = dynamic_cast<ZAMCameraShellControlling*>(ZAMCameraWindowControlling::sharedWindowController());
    // Either the normal or the full-screen window counts as shown. With neither, no flag is
    // touched, because there would be no closing to go with it.
    if (!camera || !(camera->isShowWindow() || camera->isShowFullScreenWindow()))
        return;
    if (ZAMToolBarWindowControlling* toolbar = QuillanApplicationClass::toolbarWindowController())
        toolbar->setSuppressMultiUserDisableAlert(true);
    if (ZAMDocumentController* documents = ZAMDocumentController::sharedDocumentController()) {
        // Two separate flags: the first records that the notice is still owed, the second keeps
        // alerts quiet in the meantime.
        documents->setNeedsShowMultiUserDisableAlert(true);
        documents->setSuppressAlert(true);
    }
    camera->setCameraDocumentStatus(3);
    camera->closeCameraWindow();
}

platform::Rect ZAMEditWindowServices::whiteboardWindowRect() const
{
    return ZAMPreferenceManager::sharedManager().whiteboardWindowRect();
}

void ZAMEditWindowServices::saveWhiteboardWindowRect(const platform::Rect& rect)
{
    ZAMPreferenceManager::sharedManager().saveWhiteboardWindowRect(rect);
}

void ZAMEditWindowServices::saveWhiteboardMode(std::int32_t mode)
{
    ZAMPreferenceManager::sharedManager().saveWhiteboardMode(mode);
}

std::int32_t ZAMEditWindowServices::pageListPosition() const
{
    return ZAMPreferenceManager::sharedManager().pageListPosition();
}

std::filesystem::path ZAMEditWindowServices::navLastPath() const
{
    return ZAMPreferenceManager::navLastPath(false);
}

// Returns at once; the answer comes later through `done`, which is called unchecked and so must
// hold a function. The folder is only a starting place.
void ZAMEditWindowServices::runImagePanel(
    ZAMBorderlessWindow* sheetHost, const std::filesystem::path& folder, ImagePanelCompletion done)
{
    QWidget* parent = sheetHost ? sheetHost->window().widget() : nullptr;
    auto* dialog = new QFileDialog(parent); // deletes itself when closed (WA_DeleteOnClose)
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // This mode allows a single existing file, so the first entry of the selection is the whole
    // choice.
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("Images (*.jpeg *.jpg *.bmp *.png)"));
    // With an empty path the dialog keeps the starting directory that Qt picks.
    if (!folder.empty())
        dialog->setDirectory(QString::fromStdString(folder.string()));
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // The dialog is also the context object, so the connection ends with it. The lambda owns
    // `done`, which therefore outlives this call.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
        const QStringList files = dialog->selectedFiles();
        // Both tests are needed: a cancelled dialog can still have a file marked, and only an
        // accepted one with a file counts as a choice.
        if (result == QDialog::Accepted && !files.isEmpty())
            done(1, std::filesystem::path(files.front().toStdString()));
        else
            done(0, std::nullopt);
    });
    // open() does not block as exec() would, so the event loop of the caller goes on and the
    // handler above must be connected before this line.
    dialog->open();
}

void ZAMEditWindowServices::alertConfirmDeletePage(std::function<void(std::int32_t)> done)
{
    // The alert's result code is passed on unchanged; the caller decides which value means delete.
    showAlertKind(kConfirmDeletePage, [done = std::move(done)](ZAMAlert& alert) {
        if (done)
            done(alert.result());
    });
}

void ZAMEditWindowServices::alertSlideshowIsRunning()
{
    showAlertKind(kSlideshowIsRunning);
}

void ZAMEditWindowServices::alertImageFileReadError()
{
    showAlertKind(kImageFileReadError);
}
