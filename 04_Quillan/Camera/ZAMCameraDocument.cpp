/*
 * Saves the picture of the camera window, with its annotations, as an image or PDF file, and
 * decides whether the document may close. A save first captures the picture, then writes it
 * straight to the configured folder or runs a modal save panel, depending on a preference. Both
 * roads end in saveCameraImageToURLOfType, which clears the edited state or raises an alert, and
 * then in one answer to the caller's invocation. While the panel runs, its delegate calls back
 * into the document to check names and to renew the proposed one. Closing an edited document asks
 * first and enters the same save road if the user agrees.
 */
#include "04_Quillan/Camera/ZAMCameraDocument.h"

#include "04_Quillan/Document/ZAMDocumentController.h"
#include "04_Quillan/Document/ZAMPDFWriter.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"
#include "04_Quillan/Utility/ZAMSaveFileNames.h"

#include "platform/foundation/Locale.h"

#include <QtGlobal>

#include <array>

namespace fs = std::filesystem;

namespace {

// The name selects the writer and the extension, and the position in the table is both the stored
// setting and the chooser's index. Reordering the entries would therefore change the meaning of
// settings already saved.
struct CameraImageType {
    const char* name;
    const char* extension;
    const char* chooserItem;
};

// By the setting "CameraImageSaveFileType" and the chooser's position.
constexpr std::array<CameraImageType, 4> kCameraImageTypes {{
    {"JPG", "jpg", "STR_SAVEDIALOG_JPG_TYPE_MAC"},
    {"BMP", "bmp", "STR_SAVEDIALOG_MS_BMP_TYPE_MAC"},
    {"PDF", "pdf", "STR_SAVEDIALOG_PDF_TYPE_MAC"},
    {"PNG", "png", "STR_SAVEDIALOG_PNG_TYPE_MAC"},
}};

constexpr int kResultYes = ZAMAlertFirstButton;
// The meaning of the second button depends on whether the alert offers a cancel, so results are
// read together with that flag.
constexpr int kResultSecond = ZAMAlertSecondButton;
constexpr int kResultThird = ZAMAlertThirdButton;

std::string localized(const std::string& key)
{
    return platform::LocalizedStrings::main().localizedString(key);
}

ZAMDocumentRoadServices& roadServices()
{
    return ZAMDocumentRoadServices::shared();
}

// Answers the invocation once; an absent one is not answered.
void answer(ZAMCameraDocument::Invocation& invocation, ZAMCameraDocument& document, bool shouldClose)
{
    // The caller's invocation is emptied before the call, so a callback that comes back here
    // cannot be answered twice. A moved-from std::function has no specified content, hence the
    // explicit null.
    ZAMCameraDocument::Invocation once = std::move(invocation);
    invocation = nullptr;
    if (once)
        once(document, shouldClose);
}

} // namespace

// The document as the delegate of its save panel.
class ZAMCameraDocument::PanelDelegate : public ZAMSavePanelDelegate {
public:
    explicit PanelDelegate(ZAMCameraDocument& document) : m_document(document) {}
    void panelDirectoryDidChange(ZAMSavePanel& panel, const fs::path& folder) override
    {
        m_document.panelDirectoryDidChange(panel, folder);
    }
    void saveFileFormatDidChange(ZAMSavePanel& panel) override { m_document.saveImageFileFormatDidChange(panel); }
    std::string panelUserEnteredFilenameConfirmed(
        ZAMSavePanel& panel, const std::string& filename, bool confirmed) override
    {
        return m_document.panelUserEnteredFilenameConfirmed(panel, filename, confirmed);
    }

private:
    // Only a reference: the delegate lives on the stack of the method that runs the panel, within
    // the document's lifetime.
    ZAMCameraDocument& m_document;
};

ZAMCameraDocument::ZAMCameraDocument()
{
    setDocType(ZAMDocumentTypeCameraAnnotation);
    setDisplayName(localized("STR_TOOLTIP_CAMERA"));
}

// ---- Types and names ---------------------------------------------------------------------------------

std::string ZAMCameraDocument::selectedCameraImageFileType(int position)
{
    // Position 2 gives "PDF"; 0 and positions outside the table, such as -1 or 4, give "JPG".
    return position > 0 && position < static_cast<int>(kCameraImageTypes.size())
        ? kCameraImageTypes[static_cast<std::size_t>(position)].name
        : kCameraImageTypes[0].name;
}

std::string ZAMCameraDocument::anySaveCameraImageFileTypeName() const
{
    return selectedCameraImageFileType(preferenceManager().cameraImageFileType());
}

// The match is exact and case-sensitive. Callers in this document dereference the result without a
// test, which holds because their names come from the same table.
std::optional<std::string> ZAMCameraDocument::saveCameraAnnotationFileExtensionFromTypeName(std::string_view typeName)
{
    for (const CameraImageType& type : kCameraImageTypes)
        if (typeName == type.name)
            return std::string(type.extension);
    return std::nullopt;
}

std::vector<std::string> ZAMCameraDocument::cameraImageAccessoryItemKeys()
{
    std::vector<std::string> keys;
    for (const CameraImageType& type : kCameraImageTypes)
        keys.emplace_back(type.chooserItem);
    return keys;
}

std::string ZAMCameraDocument::saveFileNameWithPrefixExtensionFolderPath(
    const std::string& prefix, const std::string& extension, const fs::path& folder) const
{
    // If no file name can be made for the folder, the bare prefix is used.
    return createSaveFileNameWithPrefixExtensionFolderPath(prefix, extension, folder).value_or(prefix);
}

std::string ZAMCameraDocument::extensionForChooser() const
{
    // Without an open panel the first type counts, so the extension is "jpg".
    const int position = m_cameraImageSavePanel ? m_cameraImageSavePanel->selectedAccessoryIndex() : 0;
    return *saveCameraAnnotationFileExtensionFromTypeName(selectedCameraImageFileType(position));
}

// ---- Taking the picture and choosing the road --------------------------------------------------------

void ZAMCameraDocument::takeCameraImage(bool withCamera)
{
    // The previous picture is dropped first, so that a failed capture or an absent window cannot
    // lead to an old picture being saved.
    m_cameraImage.reset();
    if (m_cameraWindow)
        m_cameraImage = m_cameraWindow->captureImageWithCameraImage(withCamera);
}

void ZAMCameraDocument::saveCameraImage(Invocation invocation)
{
    takeCameraImage(true);
    saveWithOrWithoutPanel(std::move(invocation));
}

void ZAMCameraDocument::savingCameraAnnotationWithContextInfo(Invocation invocation)
{
    // Unlike saveCameraImage, this asks for the camera's image only while a video device is
    // selected.
    takeCameraImage(m_cameraWindow && m_cameraWindow->hasSelectedVideoDevice());
    saveWithOrWithoutPanel(std::move(invocation));
}

void ZAMCameraDocument::saveWithOrWithoutPanel(Invocation invocation)
{
    // Any value other than 0 skips the panel and saves with the configured name, folder and type.
    if (preferenceManager().checkWhenRecording() != 0)
        saveCameraImageNoSavePanel(std::move(invocation));
    else
        showCameraImageSavePanelWithContextInfo(std::move(invocation));
}

// Turns a write outcome into the answer to whether the document may close: a failure keeps it open
// unless the closing is unconditional.
bool ZAMCameraDocument::answerAfterWrite(int outcome) const
{
    if (outcome == 0)
        return true;
    // A closing that cannot be refused goes on; the failure stays in the log.
    if (isUnconditionalClosing()) {
        qWarning("the camera image could not be saved (outcome %d); the camera annotation closes", outcome);
        return true;
    }
    return false;
}

void ZAMCameraDocument::saveCameraImageNoSavePanel(Invocation invocation)
{
    const std::string typeName = anySaveCameraImageFileTypeName();
    const std::string extension = *saveCameraAnnotationFileExtensionFromTypeName(typeName);
    const fs::path folder = preferenceManager().cameraImageFolderPath();
    const std::string name =
        saveFileNameWithPrefixExtensionFolderPath(preferenceManager().cameraImageFileName(), extension, folder);
    // With the name "Lesson" and the type "PNG" the file is Lesson.png in the configured folder.
    const int outcome = saveCameraImageToURLOfType(folder / (name + "." + extension), typeName);
    answer(invocation, *this, answerAfterWrite(outcome));
}

// ---- The save panel ----------------------------------------------------------------------------------

void ZAMCameraDocument::showCameraImageSavePanelWithContextInfo(Invocation invocation)
{
    ZAMDocumentRoadServices& services = roadServices();
    // The program's own windows leave the screen and the shield goes up before the panel is made;
    // after the modal run the steps below undo this.
    if (m_cameraWindow)
        m_cameraWindow->orderOutForSavePanel();
    services.hideAllWindows();
    services.showMenuBarAndDock(true);
    services.showShieldWindow();

    std::unique_ptr<ZAMSavePanel> panel = makeSavePanel();
    std::vector<std::string> items;
    for (const std::string& key : cameraImageAccessoryItemKeys())
        items.push_back(localized(key));
    const std::int32_t configured = preferenceManager().cameraImageFileType();
    // A setting outside the table selects position 0, the same fallback as
    // selectedCameraImageFileType, so the chooser agrees with the extension of the proposed name.
    panel->setAccessory(localized("STR_SAVEDIALOG_FILE_TYPE"), items,
        configured >= 0 && configured < static_cast<int>(kCameraImageTypes.size()) ? configured : 0);
    // Set before the modal run because extensionForChooser reads the picked type through it during
    // the panel's callbacks.
    m_cameraImageSavePanel = panel.get();
    // The keyboard stands clear of the panel, placed first.
    showKeyboardWindowForSavePanel(services, *panel);

    const std::string folderSetting = preferenceManager().cameraImageFolderPath();
    const std::string extension = *saveCameraAnnotationFileExtensionFromTypeName(anySaveCameraImageFileTypeName());
    // The proposal is remembered so that renumberProposal can tell an untouched name field from
    // one the user has edited.
    m_cameraImageDefaultSaveName =
        saveFileNameWithPrefixExtensionFolderPath(preferenceManager().cameraImageFileName(), extension, folderSetting);
    if (!folderSetting.empty())
        panel->setDirectory(folderSetting);
    panel->setNameFieldStringValue(*m_cameraImageDefaultSaveName);
    m_cameraSaveFileName.reset();

    PanelDelegate delegate(*this);
    // Blocks until the panel ends; meanwhile the delegate may replace the proposal and the
    // recorded file name.
    const std::optional<fs::path> chosen = panel->runModal(delegate);

    // A chosen name is written in the type picked beside it; a cancel while the document must close drops its
    // changes.
    bool shouldClose = false;
    if (chosen) {
        // The type is read from the chooser after the run, not from the setting, as the user may
        // have changed it. Position 1 with the name "Lesson" writes Lesson.bmp as "BMP".
        const int position = panel->selectedAccessoryIndex();
        const std::string typeName = selectedCameraImageFileType(position);
        const std::string chosenExtension = *saveCameraAnnotationFileExtensionFromTypeName(typeName);
        const int outcome = saveCameraImageToURLOfType(chosen->string() + "." + chosenExtension, typeName);
        shouldClose = answerAfterWrite(outcome);
    } else if (isUnconditionalClosing()) {
        updateChangeCount(platform::DocumentChangeType::Cleared);
        shouldClose = true;
    }
    // The borrowed pointer is cleared before the panel it points to is destroyed.
    m_cameraImageSavePanel = nullptr;
    panel.reset();
    services.releaseShieldWindow();
    services.showAllWindows();
    // The menu bar and dock, shown for the panel, are hidden again only in mode 1.
    if (services.currentZAMMode() == 1)
        services.showMenuBarAndDock(false);
    services.closeKeyboardWindow();
    m_cameraImageDefaultSaveName.reset();
    // Answered last, when the windows are back and the panel's state is cleared, since the
    // invocation may go on to close the document.
    answer(invocation, *this, shouldClose);
}

std::string ZAMCameraDocument::panelUserEnteredFilenameConfirmed(
    ZAMSavePanel& panel, const std::string& filename, bool confirmed)
{
    std::string result = filename;
    // Only a confirmed name is checked against the proposal, the picked extension and the current
    // folder; otherwise the text is returned unchanged. Either way the result is recorded.
    if (confirmed) {
        const std::string extension = extensionForChooser();
        result = ZAMSaveFileNames::checkedEnteredName(filename, m_cameraImageDefaultSaveName.value_or(std::string()),
            extension, panel.directory(), exactNameRule(extension));
    }
    m_cameraSaveFileName = result;
    return result;
}

void ZAMCameraDocument::renumberProposal(ZAMSavePanel& panel, const fs::path& folder)
{
    // A name the user has typed is left alone. Only a field that still shows the last proposal
    // gets a new one for the changed folder or type.
    if (!m_cameraImageDefaultSaveName || panel.nameFieldStringValue() != *m_cameraImageDefaultSaveName)
        return;
    // The new proposal replaces the remembered one, so the next change of folder or type still
    // recognises the field as untouched.
    m_cameraImageDefaultSaveName = saveFileNameWithPrefixExtensionFolderPath(
        preferenceManager().cameraImageFileName(), extensionForChooser(), folder);
    panel.setNameFieldStringValue(*m_cameraImageDefaultSaveName);
}

void ZAMCameraDocument::panelDirectoryDidChange(ZAMSavePanel& panel, const fs::path& folder)
{
    renumberProposal(panel, folder);
}

void ZAMCameraDocument::saveImageFileFormatDidChange(ZAMSavePanel& panel)
{
    renumberProposal(panel, panel.directory());
}

// ---- Writing ---------------------------------------------------------------------------------------

int ZAMCameraDocument::writeCameraImage(const fs::path& url, const std::string& typeName)
{
    if (typeName == "PNG")
        return m_cameraImage->saveAsPNGFile(url);
    if (typeName == "JPG")
        return m_cameraImage->saveAsJPEGFile(url, 1.0f);
    if (typeName == "BMP")
        return m_cameraImage->saveAsBMPFile(url);
    if (typeName == "PDF") {
        ZAMPDFWriter writer(this);
        platform::Error error;
        // The PDF is made from a list holding this one picture, and a failure is reported by the
        // error's code.
        return writer.writeToURLImageList(url, {*m_cameraImage}, &error) ? 0 : static_cast<int>(error.code);
    }
    // A type this document cannot write is a failure, never a silent success.
    return kOutcomeFailed;
}

// Narrows the writers' codes to three results: 0, kOutcomeNoSpace and kOutcomeFailed. Only success
// clears the edited state, so a failed save leaves the document marked as changed.
int ZAMCameraDocument::saveCameraImageToURLOfType(const fs::path& url, const std::string& typeName)
{
    // An empty path or a missing or invalid picture fails before any writer is called, and still
    // raises the general alert.
    const int outcome =
        url.empty() || !m_cameraImage || !m_cameraImage->isValid() ? kOutcomeFailed : writeCameraImage(url, typeName);
    if (outcome == 0) {
        updateChangeCount(platform::DocumentChangeType::Cleared);
        return 0;
    }
    if (outcome == platform::Image::kOutOfSpaceError) {
        if (m_alerts)
            m_alerts->alertSaveFileNoSpace();
        return kOutcomeNoSpace;
    }
    if (m_alerts)
        m_alerts->alertSaveFileError();
    return kOutcomeFailed;
}

// ---- Closing -----------------------------------------------------------------------------------------

void ZAMCameraDocument::canCloseDocumentWithDelegate(ZAMDocumentCompletion completion)
{
    const bool shown = m_cameraWindow && m_cameraWindow->isShownWithVideoInput();
    // Nothing is asked when the window is not shown with video input, when there are no changes,
    // or when there is no way to show an alert; closing is then allowed at once.
    if (!shown || !isDocumentEdited() || !m_alerts) {
        answer(completion, *this, true);
        return;
    }
    ZAMDocumentRoadServices& services = roadServices();
    // The exit flag is raised before the alert is requested and lowered as soon as that call
    // returns.
    services.setExit(true);
    const bool withCancel = !isUnconditionalClosing();
    m_alerts->alertConfirmSaveCameraAnnotation(withCancel,
        [document = std::static_pointer_cast<ZAMCameraDocument>(shared_from_this()), withCancel,
            completion = std::move(completion)](int result) mutable {
            if (result == kResultYes)
                document->savingCameraAnnotationWithContextInfo(std::move(completion));
            else if (withCancel && result == kResultSecond)
                answer(completion, *document, false);
            else
                answer(completion, *document, !withCancel || result == kResultThird);
        });
    services.setExit(false);
}

void ZAMCameraDocument::close()
{
    // Works on a copy of the list, because removing a controller changes the original, and goes
    // from the last controller to the first.
    const std::vector<std::shared_ptr<ZAMEditWindowControlling>> controllers = windowControllers();
    for (auto controller = controllers.rbegin(); controller != controllers.rend(); ++controller)
        removeWindowController(*controller);
    // Leaving the document controller is the last step; nothing of this document is used after it.
    if (ZAMDocumentController* documents = ZAMDocumentController::sharedDocumentController())
        documents->removeDocument(*this);
}
