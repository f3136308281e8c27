// The save road: the save decision, free file names, the save panel with its file-type chooser, the
// write on a worker thread behind the progress window, the alert of a failed read or write, and the
// save question when an edited document closes.

#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMProgressLoop.h"

#include "04_Quillan/Utility/ZAMPreferenceManager.h"
#include "04_Quillan/Utility/ZAMSaveFileNames.h"

#include "conversion/engine/COXMEngine.h"

#include <QString>

#include <array>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kSaveFileErrorDomain = "Tavorin save file";
// Both codes are raised in asyncWriteFromURL before anything is written.
// alertMessageIDForErrorCode lists the same numbers, 2001 and 2002, as literals, so a change here
// has to be made there too.
constexpr long kFolderMissingError = 2001;
constexpr long kNotWritableError = 2002;
constexpr int kEventExported = 11;
constexpr int kEventWhiteboardSaved = 12;
// The background type of a page whose background is a picture file.
constexpr int kPictureFileBackground = 20;

// These types go through the native document folder and the conversion engine. PDF and the picture
// types are written by the document itself, page by page.
bool isEngineType(const std::string& typeName)
{
    return typeName == "ZAM" || typeName == "IWB" || typeName == "DZV2";
}

// An unknown type name gives an empty extension instead of a missing one, so callers can join it
// into a path without a test.
std::string extensionOf(const std::string& typeName)
{
    return ZAMDocument::saveFileExtensionFromTypeName(typeName).value_or(std::string());
}

} // namespace

// The save panel under way, with the adapter through which the panel reaches the document.
struct ZAMDocument::ZAMSavePanelSession : ZAMSavePanelDelegate {
    // Neither pointer is owned. The session is a local of savePanelWillOpen and may be used only
    // until that method clears m_savePanelSession.
    ZAMDocument* document = nullptr;
    ZAMSavePanel* panel = nullptr;

    void panelDirectoryDidChange(ZAMSavePanel& savePanel, const fs::path& folder) override
    {
        document->panelDirectoryDidChange(savePanel, folder);
    }
    void saveFileFormatDidChange(ZAMSavePanel& savePanel) override { document->saveFileFormatDidChange(savePanel); }
    std::string panelUserEnteredFilenameConfirmed(
        ZAMSavePanel& savePanel, const std::string& filename, bool confirmed) override
    {
        return document->panelUserEnteredFilenameConfirmed(savePanel, filename, confirmed);
    }
};

namespace {
std::function<std::unique_ptr<ZAMSavePanel>()>& savePanelFactory()
{
    // A static inside the function is built on first use, so installing a factory does not depend
    // on the order in which globals are set up. The reference lets the setter assign to it; an
    // empty function means nothing is installed.
    static std::function<std::unique_ptr<ZAMSavePanel>()> factory;
    return factory;
}

std::function<std::shared_ptr<ZAMProgressLoop>()>& progressWindowFactory()
{
    static std::function<std::shared_ptr<ZAMProgressLoop>()> factory;
    return factory;
}

// The save panel of documents without a window library: it keeps what it is told and is cancelled
// at once.
class ZAMCancelledSavePanel : public ZAMSavePanel {
public:
    void setAccessory(const std::string&, const std::vector<std::string>&, int selected) override
    {
        m_selected = selected;
    }
    int selectedAccessoryIndex() const override { return m_selected; }
    void setDirectory(const fs::path& folder) override { m_folder = folder; }
    fs::path directory() const override { return m_folder; }
    void setNameFieldStringValue(const std::string& name) override { m_name = name; }
    std::string nameFieldStringValue() const override { return m_name; }
    // No path is what savePanelWillOpen takes for a cancel: nothing is written and the completion
    // gets false.
    std::optional<fs::path> runModal(ZAMSavePanelDelegate&) override { return std::nullopt; }

private:
    int m_selected = 0;
    fs::path m_folder;
    std::string m_name;
};

ZAMDocumentRoadServices& roadServices()
{
    return ZAMDocumentRoadServices::shared();
}
} // namespace

// --- Installed services -------------------------------------------------------------------------------

namespace {
// Holds a plain pointer that is not owned: whoever installs services must keep them alive until
// others, or null, are installed.
ZAMDocumentRoadServices*& installedRoadServices()
{
    static ZAMDocumentRoadServices* services = nullptr;
    return services;
}
ZAMDocumentControllerServices*& installedControllerServices()
{
    static ZAMDocumentControllerServices* services = nullptr;
    return services;
}
} // namespace

ZAMDocumentRoadServices& ZAMDocumentRoadServices::shared()
{
    // The built-in object answers while nothing is installed, so callers get a usable reference
    // without a null test. Passing null to setShared brings it back.
    static ZAMDocumentRoadServices defaults;
    return installedRoadServices() ? *installedRoadServices() : defaults;
}

void ZAMDocumentRoadServices::setShared(ZAMDocumentRoadServices* services)
{
    installedRoadServices() = services;
}

ZAMDocumentControllerServices& ZAMDocumentControllerServices::shared()
{
    static ZAMDocumentControllerServices defaults;
    return installedControllerServices() ? *installedControllerServices() : defaults;
}

void ZAMDocumentControllerServices::setShared(ZAMDocumentControllerServices* services)
{
    installedControllerServices() = services;
}

void ZAMDocument::setSavePanelFactory(std::function<std::unique_ptr<ZAMSavePanel>()> factory)
{
    savePanelFactory() = std::move(factory);
}

void ZAMDocument::setProgressWindowFactory(std::function<std::shared_ptr<ZAMProgressLoop>()> factory)
{
    progressWindowFactory() = std::move(factory);
}

std::unique_ptr<ZAMSavePanel> ZAMDocument::makeSavePanel()
{
    // The first pair of parentheses fetches the stored factory, the second runs it, so each save
    // gets a panel of its own.
    return savePanelFactory() ? savePanelFactory()() : std::make_unique<ZAMCancelledSavePanel>();
}

std::shared_ptr<ZAMProgressLoop> ZAMDocument::makeProgressWindow()
{
    return progressWindowFactory() ? progressWindowFactory()() : std::make_shared<ZAMProgressLoop>();
}

// --- Entry points and the save decision ----------------------------------------------------------------

void ZAMDocument::saveDocument(ZAMDocumentCompletion completion)
{
    // A request that comes while a file is being read, a panel is open or a write is running is
    // dropped, and its completion is not called.
    if (!m_processing)
        saveDocumentWithDelegate(std::move(completion));
}

void ZAMDocument::saveDocumentAs(ZAMDocumentCompletion completion)
{
    if (!m_processing)
        runModalSavePanelForSaveOperation(ZAMSaveAsOperation, std::move(completion));
}

void ZAMDocument::saveDocumentTo(ZAMDocumentCompletion completion)
{
    if (!m_processing)
        runModalSavePanelForSaveOperation(ZAMSaveToOperation, std::move(completion));
}

void ZAMDocument::saveDocumentWithDelegate(ZAMDocumentCompletion completion)
{
    if (m_processing)
        return;
    const std::int64_t saved = m_savedFileTypeIndex;
    // The setting chooses between two roads: 1 saves under the configured name and type without a
    // panel, 0 asks through the panel.
    const bool withoutQuestion = preferenceManager().checkWhenSaving() == 1;
    if (m_docType == ZAMDocumentTypeWhiteboard) {
        const bool terminating = roadServices().isTerminating();
        const bool keepsTypeWhileTerminating = saved == ZAMFileTypeZAM || saved == ZAMFileTypeIWB;
        // Decides whether a whiteboard is written again to its own file. With the question
        // switched off, the saved type must also equal the configured one. Take PNG for both: a
        // normal save goes straight, but while the program terminates PNG is not among the types
        // kept, so the save falls through to Save As. ZAM and IWB go straight in both cases.
        const bool straight = withoutQuestion
            ? saved == preferenceManager().whiteboardFileType() && saved != ZAMFileTypeNone &&
                (!terminating || keepsTypeWhileTerminating)
            : saved >= ZAMFileTypeJPG && saved <= ZAMFileTypeIWB && (!terminating || keepsTypeWhileTerminating);
        std::error_code error;
        // If the folder of the saved file is gone, for example with a removed drive, the save is
        // not tried there and falls through to Save As below.
        if (straight && m_savedFileURL && fs::is_directory(m_savedFileURL->parent_path(), error)) {
            // The captures must exist before the write, which reads the camera pictures from them,
            // and they are dropped only after the completion has run.
            createImagesForPrint();
            const std::string typeName = fileTypeNameFromTypeIndex(saved);
            // The extension is appended here, so m_savedFileURL has to be held without one;
            // otherwise the name would end in two.
            const fs::path target = m_savedFileURL->string() + "." + extensionOf(typeName);
            const bool succeeded = saveToURLOfTypeForSaveOperation(target, typeName, ZAMSaveOperation, nullptr);
            if (completion)
                completion(*this, succeeded);
            if (succeeded)
                measureWhiteboardSaved();
            deleteImagesForPrint();
            return;
        }
    }
    // Without a known file type there is nothing to save again, so this becomes a Save As, which
    // looks at the setting once more. A known type with the question switched on opens the panel
    // directly.
    if (withoutQuestion || saved == ZAMFileTypeNone)
        runModalSavePanelForSaveOperation(ZAMSaveAsOperation, std::move(completion));
    else
        savePanelWillOpen(ZAMSaveAsOperation, std::move(completion));
}

void ZAMDocument::runModalSavePanelForSaveOperation(std::uint64_t operation, ZAMDocumentCompletion completion)
{
    // An export opens the panel whatever the setting says, because its place and type are for the
    // user to choose.
    if (operation == ZAMSaveToOperation || preferenceManager().checkWhenSaving() == 0) {
        savePanelWillOpen(operation, std::move(completion));
        return;
    }
    createImagesForPrint();
    didSaveDocumentWithoutCheck(operation, std::move(completion));
    deleteImagesForPrint();
}

void ZAMDocument::didSaveDocumentWithoutCheck(std::uint64_t operation, ZAMDocumentCompletion completion)
{
    // Must be set before anySaveFileURL, since the configured name and folder are picked by the
    // operation type.
    m_saveOperationType = operation;
    // anySaveFileURL binds the document to the new target before a byte is written, so the old
    // binding has to be remembered first.
    const std::optional<fs::path> previousURL = m_savedFileURL;
    const fs::path target = anySaveFileURL(std::nullopt);
    const bool succeeded = saveToURLOfTypeForSaveOperation(target, anySaveFileTypeName(), operation, nullptr);
    // A save that failed leaves the document bound to the file it had.
    if (!succeeded)
        m_savedFileURL = previousURL;
    if (completion)
        completion(*this, succeeded);
    if (succeeded)
        measureWhiteboardSaved();
}

void ZAMDocument::measureWhiteboardSaved()
{
    if (m_docType != ZAMDocumentTypeWhiteboard)
        return;
    // The event carries the page count as text: a document of 12 pages sends "12".
    roadServices().measureSingleEventAction(std::to_string(countPages()), kEventWhiteboardSaved);
    roadServices().requestGALogSendProcessAsync({kEventWhiteboardSaved});
}

bool ZAMDocument::saveToURLOfTypeForSaveOperation(
    const fs::path& url, const std::string& typeName, std::uint64_t operation, platform::Error* error)
{
    // Set before the write because postWriteResult reads it to decide whether the document takes
    // over the new type and name.
    m_saveOperationType = operation;
    const bool succeeded = writeToURLOfType(url, typeName, error);
    // An export is only a copy: the document stays bound to its own file and its changes still
    // count as unsaved.
    if (succeeded && operation != ZAMSaveToOperation) {
        setFileType(typeName);
        setFileURL(url);
        updateChangeCount(platform::DocumentChangeType::Cleared);
    }
    return succeeded;
}

// --- Configured values and free names ------------------------------------------------------------------

std::string ZAMDocument::anySaveFileTypeName() const
{
    if (m_docType == ZAMDocumentTypeAnnotation)
        return fileTypeNameFromTypeIndex(preferenceManager().annotationFileType());
    if (m_docType == ZAMDocumentTypeWhiteboard)
        return fileTypeNameFromTypeIndex(preferenceManager().whiteboardFileType());
    // Document types without a setting of their own are saved as JPG.
    return fileTypeNameFromTypeIndex(ZAMFileTypeJPG);
}

std::optional<std::string> ZAMDocument::anySaveFileName() const
{
    // An empty name differs from a missing one. An export starts numbering from an empty prefix,
    // while a missing name makes createSaveFileNameWithPrefixExtensionFolderPath give up and
    // return nothing.
    if (m_saveOperationType == ZAMSaveToOperation)
        return std::string();
    if (m_saveOperationType == ZAMSaveAsOperation) {
        if (m_docType == ZAMDocumentTypeAnnotation)
            return preferenceManager().annotationFileName();
        if (m_docType == ZAMDocumentTypeWhiteboard)
            return preferenceManager().whiteboardFileName();
    }
    return std::nullopt;
}

std::optional<fs::path> ZAMDocument::anySaveFileFolderPath() const
{
    // Exports start in the general default folder; Save As uses the folder configured for the kind
    // of document. Any other combination has no configured folder.
    if (m_saveOperationType == ZAMSaveToOperation)
        return fs::path(ZAMPreferenceManager::defaultSaveFolderPath());
    if (m_saveOperationType == ZAMSaveAsOperation) {
        if (m_docType == ZAMDocumentTypeAnnotation)
            return fs::path(preferenceManager().annotationFolderPath());
        if (m_docType == ZAMDocumentTypeWhiteboard)
            return fs::path(preferenceManager().whiteboardFolderPath());
    }
    return std::nullopt;
}

std::optional<std::string> ZAMDocument::createSaveFileNameWithPrefixExtensionFolderPath(
    const std::optional<std::string>& prefix, const std::string& extension, const std::optional<fs::path>& folder) const
{
    // A missing prefix or folder is filled from the settings for the current operation, so
    // m_saveOperationType must already be right when either is left out.
    const std::optional<std::string> stemPrefix = prefix ? prefix : anySaveFileName();
    const std::optional<fs::path> saveFolder = folder ? folder : anySaveFileFolderPath();
    if (!stemPrefix || !saveFolder)
        return std::nullopt;
    return ZAMSaveFileNames::numberedName(*stemPrefix, extension, *saveFolder, exactNameRule(extension));
}

bool ZAMDocument::isExistWithFileNameExtensionFolderPath(
    const std::string& stem, const std::string& extension, const fs::path& folder) const
{
    return ZAMSaveFileNames::isTaken(stem, extension, folder, exactNameRule(extension));
}

// Annotations and single-file types collide by their exact name; picture series and ".dzv2" by any
// file of the type that begins with the stem.
bool ZAMDocument::exactNameRule(const std::string& extension) const
{
    // A whiteboard saved as pictures shows why the exact name is not enough: "Lesson.jpg" is
    // written as "Lesson-001.jpg", "Lesson-002.jpg" and so on, so a test for "Lesson.jpg" alone
    // would miss the series and let it be overwritten.
    return m_docType == ZAMDocumentTypeAnnotation || m_docType == ZAMDocumentTypeCameraAnnotation ||
        extension == "pdf" || extension == "zam" || extension == "iwb";
}

fs::path ZAMDocument::anySaveFileURL(const std::optional<fs::path>& url)
{
    std::optional<fs::path> folder;
    std::optional<std::string> name;
    std::string extension;
    // Splits a given path into the parts used for numbering: "/a/Plan.pdf" gives folder "/a", name
    // "Plan" and extension "pdf". The dot is cut off because it is put back when the target is
    // joined.
    if (url) {
        folder = url->parent_path();
        name = url->stem().string();
        extension = url->extension().string();
        if (!extension.empty())
            extension.erase(0, 1);
    } else {
        folder = anySaveFileFolderPath();
        name = anySaveFileName();
        extension = extensionOf(anySaveFileTypeName());
    }
    const std::string stem = createSaveFileNameWithPrefixExtensionFolderPath(
        name.value_or(std::string()), extension, folder.value_or(fs::path()))
                                 .value_or(std::string());
    const fs::path target = folder.value_or(fs::path()) / (stem + "." + extension);
    // The document is bound to the target already here, before the write. A caller whose save
    // fails has to restore the earlier path itself, as didSaveDocumentWithoutCheck does.
    setInternalFileURL(target);
    return target;
}

// --- The save panel --------------------------------------------------------------------------------------

std::vector<std::string> ZAMDocument::accessoryItemKeys(std::uint64_t operation)
{
    // The order of both lists is a contract with fileTypeFromMenuIndex, and that of the second
    // also with fileMenuIndexFromTypeIndex. An item moved or added here without changing those
    // would save under the wrong type.
    if (operation == ZAMSaveToOperation)
        return {"STR_SAVEDIALOG_ZAM_TYPE_MAC", "STR_SAVEDIALOG_PDF_TYPE_MAC", "STR_SAVEDIALOG_IWB_TYPE_MAC",
            "STR_EXPORTDIALOG_DZV2_TYPE"};
    return {"STR_SAVEDIALOG_ZAM_TYPE_MAC", "STR_SAVEDIALOG_JPG_TYPE_MAC", "STR_SAVEDIALOG_MS_BMP_TYPE_MAC",
        "STR_SAVEDIALOG_PNG_TYPE_MAC", "STR_SAVEDIALOG_PDF_TYPE_MAC", "STR_SAVEDIALOG_IWB_TYPE_MAC"};
}

int ZAMDocument::fileMenuIndexFromTypeIndex(std::int64_t typeIndex)
{
    // Positions in the Save As list, not in the export list. PNG gives 3, which
    // fileTypeFromMenuIndex turns back into "PNG". Types without an item there fall to 0, the ZAM
    // item.
    switch (typeIndex) {
    case ZAMFileTypeJPG: return 1;
    case ZAMFileTypeBMP: return 2;
    case ZAMFileTypePDF: return 4;
    case ZAMFileTypePNG: return 3;
    case ZAMFileTypeIWB: return 5;
    default: return 0;
    }
}

std::string ZAMDocument::fileTypeFromMenuIndex(std::uint64_t operation, int menuIndex)
{
    static constexpr std::array<const char*, 4> exportTypes {"ZAM", "PDF", "IWB", "DZV2"};
    static constexpr std::array<const char*, 6> saveTypes {"ZAM", "JPG", "BMP", "PNG", "PDF", "IWB"};
    // The same position means different types: 1 is PDF in an export but JPG in a Save As. A
    // negative position or one past the end gives ZAM, so a panel without a selection cannot index
    // outside the array.
    if (operation == ZAMSaveToOperation)
        return menuIndex > 0 && menuIndex < static_cast<int>(exportTypes.size()) ? exportTypes[menuIndex] : "ZAM";
    return menuIndex > 0 && menuIndex < static_cast<int>(saveTypes.size()) ? saveTypes[menuIndex] : "ZAM";
}

std::string ZAMDocument::selectedFileType() const
{
    // With no panel open the position counts as 0, which is ZAM for either operation.
    const int position =
        m_savePanelSession && m_savePanelSession->panel ? m_savePanelSession->panel->selectedAccessoryIndex() : 0;
    return fileTypeFromMenuIndex(m_saveOperationType, position);
}

void ZAMDocument::savePanelWillOpen(std::uint64_t operation, ZAMDocumentCompletion completion)
{
    // Blocks other saves while the panel is up. writeToURLOfType clears it after a write; a
    // cancelled panel clears it below.
    m_processing = true;
    std::unique_ptr<ZAMSavePanel> panel = makeSavePanel();
    // Everything that follows, from the type list to the default name and folder, is chosen by
    // this value, so it is set before any of it is asked for.
    m_saveOperationType = operation;
    ZAMSavePanelSession session;
    session.document = this;
    session.panel = panel.get();
    // From here on the document's panel methods can ask the panel for its selected type. The
    // pointer leads to a local, so it must be cleared before this method returns.
    m_savePanelSession = &session;

    ZAMDocumentRoadServices& services = roadServices();
    std::vector<std::string> items;
    for (const std::string& key : accessoryItemKeys(operation))
        items.push_back(services.localizedString(key));
    std::int64_t configured = ZAMFileTypeJPG;
    if (m_docType == ZAMDocumentTypeAnnotation)
        configured = preferenceManager().annotationFileType();
    else if (m_docType == ZAMDocumentTypeWhiteboard)
        configured = preferenceManager().whiteboardFileType();
    // Has to come before the default name is made, because for an export selectedFileType reads
    // the selection set here. Exports begin with the first item, ZAM, since the settings hold no
    // type for them.
    panel->setAccessory(services.localizedString("STR_SAVEDIALOG_FILE_TYPE"), items,
        operation == ZAMSaveToOperation ? 0 : fileMenuIndexFromTypeIndex(configured));

    // The captures are taken while the windows still show: a window that is not visible gives no
    // picture, so after hideAllWindows the camera and the tools would be missing.
    createImagesForPrint();
    services.hideAllWindows();
    services.showMenuBarAndDock(true);
    services.showShieldWindow();
    showKeyboardWindowForSavePanel(services, *panel);

    const std::string typeName = operation == ZAMSaveToOperation ? selectedFileType() : anySaveFileTypeName();
    const std::optional<fs::path> folder = anySaveFileFolderPath();
    // When the settings give no name or folder for this kind of document, the display name without
    // its extension serves instead: "Lesson.zam" becomes "Lesson".
    m_defaultSaveName = createSaveFileNameWithPrefixExtensionFolderPath(std::nullopt, extensionOf(typeName), folder)
                            .value_or(fs::path(displayName()).replace_extension().string());
    if (folder)
        panel->setDirectory(*folder);
    // The field and m_defaultSaveName begin equal. panelDirectoryDidChange later compares them to
    // tell an untouched proposal from a typed name.
    panel->setNameFieldStringValue(m_defaultSaveName);
    m_saveFileName.clear();

    const std::optional<fs::path> chosen = panel->runModal(session);
    bool succeeded = false;
    if (chosen) {
        // Read only after the panel has closed, since the user may have changed the type in it,
        // and while the session is still set, since without it the answer would be ZAM.
        const std::string chosenType = selectedFileType();
        const std::string extension = extensionOf(chosenType);
        // The panel's path carries no extension: "/x/Lesson" with "pdf" becomes "/x/Lesson.pdf".
        const fs::path target = chosen->string() + "." + extension;
        succeeded = saveToURLOfTypeForSaveOperation(target, chosenType, operation, nullptr);
        if (succeeded) {
            if (operation == ZAMSaveToOperation) {
                services.measureSingleEventAction("." + extension, kEventExported);
                services.requestGALogSendProcessAsync({kEventExported});
            } else {
                // Later plain saves go to this file. An export skips this step, so it does not
                // move the document to the copy.
                setInternalFileURL(target);
                measureWhiteboardSaved();
            }
        }
    } else {
        // Only a cancel needs this, as a write clears the flag when it ends.
        m_processing = false;
    }
    // Cleared before the panel is destroyed, so that no later call can reach a panel that is gone.
    m_savePanelSession = nullptr;
    panel.reset();

    services.releaseShieldWindow();
    services.closeKeyboardWindow();
    // The completion runs while the windows are still hidden and the captures still exist. After a
    // cancel it gets false, just as after a failed write.
    if (completion)
        completion(*this, succeeded);
    // With the password window up, the hidden windows are given up instead of brought back.
    // Otherwise they return, and in mode 1 the menu bar and dock, shown for the panel, are hidden
    // again.
    if (ZAMDocumentControllerServices::shared().isPasswordWindowVisible()) {
        services.deleteAllHiddenWindows();
    } else {
        services.showAllWindows();
        if (services.currentZAMMode() == 1)
            services.showMenuBarAndDock(false);
    }
    m_defaultSaveName.clear();
    deleteImagesForPrint();
    services.makeActiveAlertIfNeed();
    revertToDocumentEditedBeforExport();
}

void ZAMDocument::panelDirectoryDidChange(ZAMSavePanel& panel, const fs::path& folder)
{
    // A name the user has typed is kept. Only the untouched proposal is replaced by one that is
    // free in the new folder.
    if (panel.nameFieldStringValue() != m_defaultSaveName)
        return;
    if (auto stem =
            createSaveFileNameWithPrefixExtensionFolderPath(std::nullopt, extensionOf(selectedFileType()), folder)) {
        // The new proposal is stored as well as shown; otherwise the next change of folder would
        // take it for a typed name and leave it alone.
        m_defaultSaveName = *stem;
        panel.setNameFieldStringValue(*stem);
    }
}

void ZAMDocument::saveFileFormatDidChange(ZAMSavePanel& panel)
{
    // A name that is free for one type may be taken for another, so a new type needs the same
    // search as a new folder.
    panelDirectoryDidChange(panel, panel.directory());
}

std::string ZAMDocument::panelUserEnteredFilenameConfirmed(
    ZAMSavePanel& panel, const std::string& filename, bool confirmed)
{
    std::string result = filename;
    // The name is checked against existing files only when the user confirms; names still being
    // typed pass through unchanged.
    if (confirmed) {
        const std::string extension = extensionOf(selectedFileType());
        result = ZAMSaveFileNames::checkedEnteredName(
            filename, m_defaultSaveName, extension, panel.directory(), exactNameRule(extension));
    }
    m_saveFileName = result;
    return result;
}

// --- The write -------------------------------------------------------------------------------------------

bool ZAMDocument::writeToURLOfType(const fs::path& url, const std::string& typeName, platform::Error* error)
{
    m_processing = true;
    // Null when there is no shown page, as in a document without pages; the background steps are
    // then skipped.
    const std::shared_ptr<ZAMPage> page = m_pageIndex < m_pages.size() ? m_pages[m_pageIndex] : nullptr;
    const int savedBackgroundType = page ? page->backgroundType() : 0;
    const ZAMBGImageListRef savedBackgroundImages = page ? page->backgroundImages() : nullptr;
    // Gives nothing when there are no captures to put behind the page, for instance a whiteboard
    // without a camera picture. The page then keeps its background during the write.
    const std::optional<std::vector<platform::Image>> saveBackground =
        page ? createBGImagesForSave(saveBackgroundSources(*page), typeName) : std::nullopt;
    const bool temporaryBackground = saveBackground.has_value();
    // The swap is made before the worker starts and undone after the progress loop has returned,
    // so the worker sees one steady background for the whole write.
    if (temporaryBackground)
        page->setBackgroundImages(kPictureFileBackground, saveBackground);

    if (isEngineType(typeName))
        oxmEngineInit();
    // The worker gets copies of the path and type name, so it does not depend on the caller's
    // strings.
    runProgressLoop(false, [this, url, typeName] { asyncWriteFromURL(url, typeName); });

    // The shown page of an annotation is not put back to what it had: it is left without a
    // background picture, even if no temporary one was set.
    if (page && m_docType == ZAMDocumentTypeAnnotation) {
        page->setBackgroundImage(0, std::nullopt);
    } else if (temporaryBackground) {
        // Type and pictures are restored together. A page that had no picture list gets none back,
        // which is not the same as an empty list.
        std::optional<std::vector<platform::Image>> images;
        if (savedBackgroundImages)
            images = std::vector<platform::Image>(savedBackgroundImages->begin(), savedBackgroundImages->end());
        page->setBackgroundImages(savedBackgroundType, images);
    }

    // The alert is raised here, so callers that pass no error pointer, as the save methods do,
    // still have the failure shown.
    showZAMFormatConverterError(m_readWriteError);
    if (m_readWriteError)
        platform::setError(error, *m_readWriteError);
    m_processing = false;
    return m_result;
}

void ZAMDocument::asyncWriteFromURL(const fs::path& url, const std::string& typeName)
{
    bool succeeded = false;
    platform::Error failure;
    std::error_code fileError;
    // The folder is tested first, because a missing folder would otherwise pass the next test: a
    // file that does not exist yet is not refused as unwritable.
    if (!fs::is_directory(url.parent_path(), fileError)) {
        failure = platform::makeError(kSaveFileErrorDomain, kFolderMissingError, "the target folder does not exist");
    } else if (fs::exists(url, fileError) && ::access(url.c_str(), W_OK) != 0) {
        failure = platform::makeError(kSaveFileErrorDomain, kNotWritableError, "the target file is not writable");
    } else if (isEngineType(typeName)) {
        m_absoluteURL = url;
        m_typeName = typeName;
        // A started engine write ends with the engine's result.
        if (writeFileToURL(url, &failure)) {
            oxmWaitForResult();
            return;
        }
    } else if (typeName == "PDF") {
        succeeded = writePDFFileToURL(url, &failure);
    } else if (typeName == "PNG" || typeName == "JPG" || typeName == "BMP") {
        succeeded = writeImageFileToURLOfType(url, typeName, &failure);
    } else {
        succeeded = true;
    }
    postWriteResult(succeeded, succeeded ? std::nullopt : std::optional<platform::Error>(failure), url, typeName);
}

bool ZAMDocument::writeFileToURL(const fs::path& url, platform::Error* error)
{
    const fs::path nativeDirPath = m_oxmEngine->getDataPath().string();
    setZamNativeDirPath(nativeDirPath.empty() ? std::nullopt : std::optional<fs::path>(nativeDirPath));
    // The converter needs a folder to write the native document into, so an empty path ends the
    // save before anything is started.
    if (nativeDirPath.empty()) {
        platform::setError(error,
            platform::makeError(ZAMFormatConverter::kConvertFromZAMDocumentErrorDomain,
                ZAMFormatConverter::WriteFailedError, "no working folder"));
        return false;
    }
    m_oxmEngine->setWriteDstPath(url.string());
    {
        // The block ends the converter's life before the engine is started on the folder it has
        // filled.
        ZAMFormatConverter converter(std::nullopt, nativeDirPath, this);
        // A native folder that could not be written is not handed to the engine.
        if (!converter.convertFromZAMDocument(*this, error))
            return false;
    }
    // Set before write() starts the engine; asyncReadFromURL keeps the same order for reads.
    m_oxmProcess = kProcessWrite;
    m_oxmEngine->write();
    return true;
}

void ZAMDocument::postWriteResult(
    bool result, std::optional<platform::Error> error, const fs::path& url, const std::string& typeName)
{
    // This is called on the worker, while the type and name belong to the main thread. The values
    // are captured by copy because the worker's locals may be gone when the call runs.
    performOnMainThread([result, error = std::move(error), url, typeName](ZAMDocument& document) {
        // An export or a failed write leaves the saved type and the display name as they were.
        if (result && !typeName.empty() && document.m_saveOperationType != ZAMSaveToOperation) {
            document.m_savedFileTypeIndex = fileTypeIndexFromTypeName(typeName);
            if (document.m_savedFileTypeIndex >= ZAMFileTypeZAM && document.m_savedFileTypeIndex <= ZAMFileTypeDZV2)
                document.m_displayName = url.filename().string();
        }
        // Comes last, so that type and name are already in place when the operation is reported as
        // ended.
        document.didEndAsyncReadWrite(result, error);
    });
}

// --- Alerts ----------------------------------------------------------------------------------------------

std::optional<std::string> ZAMDocument::alertMessageIDForErrorCode(long code)
{
    // Codes without an entry get the general message of a failed save. 0 and 3012 give no message
    // at all, which showZAMFormatConverterError takes as a reason to stay silent.
    switch (code) {
    case 0:
    case 3012: return std::nullopt;
    case 2001:
    case 2002:
    case 3000: return "STR_ALERT_SAVE_TRY_AGAIN";
    case 2003:
    case 3001: return "STR_ALERT_SAVE_DRIVE_NO_SPACE";
    case 3003:
    case 3004:
    case 3005:
    case 3006:
    case 3007:
    case 3008: return "STR_ALERT_CANNOT_OPEN_FILE";
    case 3009:
    case 3010: return "STR_ALERT_IMPORT_FILE_PART_ERROR";
    default: return "STR_ALERT_FAILED_SAVE_SCREEN";
    }
}

void ZAMDocument::showZAMFormatConverterError(const std::optional<platform::Error>& error)
{
    if (!error)
        return;
    if (const std::optional<std::string> messageID = alertMessageIDForErrorCode(error->code))
        roadServices().alertOpenFileError(*messageID);
}

// --- Closing with a save question ------------------------------------------------------------------------

void ZAMDocument::canCloseDocumentWithDelegate(ZAMDocumentCompletion completion)
{
    // Nothing to lose, so the close is allowed at once without a question.
    if (!holdsUnsavedWork()) {
        if (completion)
            completion(*this, true);
        return;
    }
    ZAMDocumentRoadServices& services = roadServices();
    services.setExit(true);
    // The question is asked in the mode the document belongs to: a whiteboard accepts modes 1 and
    // 2, an annotation only 0. The mode is read once, so a switch made here does not affect the
    // second test.
    const std::int32_t mode = services.currentZAMMode();
    if (m_docType == ZAMDocumentTypeWhiteboard && mode != 1 && mode != 2)
        services.switchWhiteboardMode();
    else if (m_docType == ZAMDocumentTypeAnnotation && mode != 0)
        services.switchAnnotationMode();
    services.prepareCameraWindowForCloseQuestion(*this);
    // The handler holds the document weakly, so a pending question does not keep it alive. If the
    // document is gone when the answer comes, nothing happens and the completion is not called.
    services.alertConfirmSave(m_docType, [document = weak_from_this(), completion](int answer) {
        const std::shared_ptr<ZAMDocument> strong = document.lock();
        if (!strong)
            return;
        if (answer == ZAMAlertFirstButton) {
            // The close depends on the save: a cancelled panel or a failed write passes false on,
            // and the document stays open.
            strong->saveDocumentWithDelegate([completion](ZAMDocument& saved, bool didSave) {
                if (completion)
                    completion(saved, didSave);
            });
        } else if (answer == ZAMAlertThirdButton) {
            // The third button closes without saving, so the completion gets true although nothing
            // was written.
            if (completion)
                completion(*strong, true);
        } else {
            // Every other answer counts as a cancel and refuses the close.
            ZAMDocumentControllerServices::shared().setCameraNeedShow(false);
            if (completion)
                completion(*strong, false);
        }
    });
    services.setExit(false);
}

void showKeyboardWindowForSavePanel(ZAMDocumentRoadServices& services, ZAMSavePanel& panel)
{
    std::optional<platform::Rect> panelFrame;
    // The panel is placed first, because the keyboard window is told where it stands. Without a
    // known screen the panel is not moved and the keyboard window gets no frame.
    if (const std::optional<platform::Rect> screen = services.savePanelScreenFrame())
        panelFrame = panel.placeOnScreen(*screen);
    services.showKeyboardWindowForSave(panelFrame);
}
