#pragma once

// One open annotation, whiteboard or camera-annotation document: its ordered pages with the
// current page, the page size and page type, the saved-file state that decides whether the
// document counts as edited, and the state its open and save roads keep. All documents share one
// edit-window controller, which moves to the document that is shown.
//
// Main thread only, except the progress relay, which the native writer and reader and the PDF
// writer call from their threads, and the native folder path, which the document's open and save
// thread shares with the main thread. The document owns that thread and joins it; the document
// itself is only ever released on the main thread.

#include "04_Quillan/Document/ZAMDocumentServices.h"
#include "04_Quillan/Document/ZAMFormatConverter.h"
#include "04_Quillan/Document/ZAMPDFWriter.h"
#include "04_Quillan/Document/ZAMPage.h"
#include "04_Quillan/Document/ZAMPrintServices.h"
#include "04_Quillan/Document/ZAMProgressRelay.h"

#include "platform/foundation/Document.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/WorkingDirectory.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class COXMEngine;
class COXMTools;
class OXMWrittenPictures;
class ZAMEngineResult;
class ZAMPreferenceManager;
class QPainter;
class QPrinter;
class ZAMProgressLoop;

// Document kinds (docType).
enum ZAMDocumentType : std::int32_t {
    ZAMDocumentTypeNone = 0,
    ZAMDocumentTypeAnnotation = 1,
    ZAMDocumentTypeWhiteboard = 2,
    ZAMDocumentTypeCameraAnnotation = 3,
};

// File type indices; 4 to 7 are the document formats.
enum ZAMFileTypeIndex : std::int64_t {
    ZAMFileTypeNone = -1,
    ZAMFileTypeJPG = 0,
    ZAMFileTypeBMP = 1,
    ZAMFileTypePDF = 2,
    ZAMFileTypePNG = 3,
    ZAMFileTypeZAM = 4,
    ZAMFileTypeIWB = 5,
    ZAMFileTypeDZV = 6,
    ZAMFileTypeDZV2 = 7,
};

// The save operation of the save under way.
enum ZAMSaveOperationType : std::uint64_t {
    ZAMSaveOperation = 0,
    ZAMSaveAsOperation = 1,
    ZAMSaveToOperation = 2,
};

class ZAMDocument : public platform::Document,
                    public ZAMFormatConverterDelegate,
                    public ZAMPDFWriterDelegate,
                    public std::enable_shared_from_this<ZAMDocument> {
public:
    // The answer of indexOfPage when the page is not in the document.
    static constexpr std::uint64_t NSNotFound = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

    // init: no pages, never saved (type index -1), page type 0, the untitled display name.
    ZAMDocument();
    ~ZAMDocument() override;

    // --- File types -------------------------------------------------------------------------
    // "JPG" 0, "BMP" 1, "PDF" 2, "PNG" 3, "ZAM" 4, "IWB" 5, "DZV" 6, "DZV2" 7; -1 for others.
    static std::int64_t fileTypeIndexFromTypeName(std::string_view typeName);
    // 0 "JPG", 1 "BMP", 2 "PDF", 3 "PNG", 5 "IWB"; every other index "ZAM".
    static std::string fileTypeNameFromTypeIndex(std::int64_t index);
    // The extension of a type that can be saved; none for "DZV" and unknown names.
    static std::optional<std::string> saveFileExtensionFromTypeName(std::string_view typeName);
    // The type name of "jpg", "bmp", "pdf", "png", "zam", "iwb"; none for others.
    static std::optional<std::string> saveFileTypeFromExtension(std::string_view extension);

    // --- The shared edit-window controller ----------------------------------------------------
    // The controller installed by the window subsystem (none before), shared by all documents.
    static std::shared_ptr<ZAMEditWindowControlling> sharedDocumentWindowController();
    static std::shared_ptr<ZAMEditWindowControlling> currentDocumentWindowController()
    {
        return sharedDocumentWindowController();
    }
    static void setSharedDocumentWindowController(std::shared_ptr<ZAMEditWindowControlling> controller);
    // What makes the shared controller on first use (the window subsystem installs it); none:
    // no controller is made.
    using WindowControllerMaker = std::function<std::shared_ptr<ZAMEditWindowControlling>()>;
    static void setSharedDocumentWindowControllerMaker(WindowControllerMaker maker);
    // Makes the shared controller, and the camera window's annotation controller while the
    // camera window is shown, break off the running user operation.
    static void breakUserOperationToCurrentEditWindows();

    // --- Windows ------------------------------------------------------------------------------
    // Takes the shared controller from the document that holds it, adds one empty page when the
    // document has none, and makes page 0 current.
    virtual void makeWindowControllers();
    // Windows are shown by the edit-window controller and the mode switches.
    virtual void showWindows() {}
    // The first of the document's window controllers, none when it has none.
    ZAMEditWindowControlling* documentWindowController() const;
    void addWindowController(const std::shared_ptr<ZAMEditWindowControlling>& controller);
    void removeWindowController(const std::shared_ptr<ZAMEditWindowControlling>& controller);
    const std::vector<std::shared_ptr<ZAMEditWindowControlling>>& windowControllers() const
    {
        return m_windowControllers;
    }
    // Lets the background pictures go.
    virtual void close();

    // --- Pages (zero-based indices) -----------------------------------------------------------
    std::uint64_t countPages() const { return m_pages.size(); }
    std::uint64_t lastPageIndex() const { return m_pages.size() - 1; }
    std::uint64_t currentPageIndex() const { return m_pageIndex; }
    const std::vector<std::shared_ptr<ZAMPage>>& pages() const { return m_pages; }
    // The page at the index; past the end logs "index(%lu) beyond page bounds" and gives none.
    std::shared_ptr<ZAMPage> pageAtIndex(std::uint64_t index) const;
    // The index of that very page, NSNotFound when the document does not hold it.
    std::uint64_t indexOfPage(const ZAMPage* page) const;
    // Only when the window controller allows a page change: makes the page current and shows it.
    void setPageAtIndex(std::uint64_t index);
    // A new page at the index; marks the document edited unless the index is 0. The current
    // index is not changed.
    void insertPageAtIndex(std::uint64_t index);
    // The same, then places the picture (when given) on the new page.
    void insertPageAtIndexImage(std::uint64_t index, const std::optional<platform::Image>& image);
    // Removes the page and marks the document edited; callers reselect a page.
    void removePageAtIndex(std::uint64_t index);
    // Appends a page without notification or edit mark (the native reader's way).
    void addPage(std::shared_ptr<ZAMPage> page);
    // A copy of the page right after it; marks the document edited.
    void duplicatePageAtIndex(std::uint64_t index);
    // Moves the page at `from` so that it stands before the page that was at `to` (`to` may be
    // the page count), keeps the current page current, and marks the document edited unless
    // `to` is `from` + 1 (which changes nothing).
    void movePageAtIndexToPage(std::uint64_t from, std::uint64_t to);

    // --- Page size and backgrounds ------------------------------------------------------------
    void setPageSizePageType(std::int32_t pageType, platform::Size size);
    platform::Size pageSize() const { return m_pageSize; }
    std::int32_t pageType() const { return m_pageType; }
    static platform::Size thumbnailSize() { return platform::Size(164, 104); }
    void invalidateAllPageThumbnail();
    void releaseBackground();
    void updateBackground();

    // --- State and names ----------------------------------------------------------------------
    std::int32_t docType() const { return m_docType; }
    void setDocType(std::int32_t type) { m_docType = type; }
    bool isNewDocument() const { return m_savedFileTypeIndex == ZAMFileTypeNone; }
    // The last read did not succeed (also true for a document that was never read).
    bool isInvalidFile() const { return !m_result; }
    // Evaluated from the change count, the file on disk, the saved type and the save settings;
    // the answer is also shown as the window's edited mark.
    bool isDocumentEdited() const override;
    // Whether closing would lose work, so that the close question is asked: the document is edited,
    // and an annotation document still holds a drawing object on some page (an annotation cleared to
    // nothing, by clear all or on the way into mouse mode, has nothing to save).
    bool holdsUnsavedWork() const;
    std::string displayName() const override { return m_displayName; }
    // Stores the name without its path extension (none gives the empty name).
    void setDisplayName(std::optional<std::string> name) override;
    // For a document saved or read in a document format (4 to 7): the display name becomes the
    // file's name, and a whiteboard's title follows it. For other types nothing happens.
    void setFileURL(std::filesystem::path url) override;
    void setDefaultSaveName(std::string name) { m_defaultSaveName = std::move(name); }
    // The saved URL becomes the file's folder and name without extension.
    void setInternalFileURL(const std::filesystem::path& url);
    const std::optional<std::filesystem::path>& savedFileURL() const { return m_savedFileURL; }
    std::int64_t savedFileTypeIndex() const { return m_savedFileTypeIndex; }
    void setSavedFileTypeIndex(std::int64_t index) { m_savedFileTypeIndex = index; }
    // The first free "<prefix><nnnn>" in the folder (numbers from 0001 up).
    virtual std::string saveFileNameWithPrefixExtensionFolderPath(
        const std::string& prefix, const std::string& extension, const std::filesystem::path& folder) const;

    // --- Export state -------------------------------------------------------------------------
    void setDocumentEditedBeforeExport();
    // After a save panel of an export (save operation 2): clears the change count when the
    // document was not edited before the export.
    void revertToDocumentEditedBeforExport();
    void setSaveOperationType(std::uint64_t type) { m_saveOperationType = type; }

    // --- State of the open and save roads -------------------------------------------------------
    bool isProcessing() const { return m_processing; }
    void setProcessing(bool processing) { m_processing = processing; }
    // Outcome and error of the last read or write.
    void setReadWriteResult(bool result, std::optional<platform::Error> error);
    bool result() const { return m_result; }
    const std::optional<platform::Error>& readWriteError() const { return m_readWriteError; }
    // The native document folder (the engine's data folder of the conversion under way); none at rest.
    // Any thread.
    std::optional<std::filesystem::path> zamNativeDirPath() const;
    void setZamNativeDirPath(std::optional<std::filesystem::path> path);
    // Forgets the native folder path; nothing on disk is removed.
    void removeNativeDirectory() { setZamNativeDirPath(std::nullopt); }

    // --- Settings -----------------------------------------------------------------------------
    // The settings model consulted for the edited state; the shared one unless set.
    ZAMPreferenceManager& preferenceManager() const;
    void setPreferenceManager(ZAMPreferenceManager* manager) { m_preferenceManager = manager; }

    // --- Progress relays ----------------------------------------------------------------------
    void setProgress(std::shared_ptr<ZAMProgressIndicating> progress) { m_progress = std::move(progress); }
    // From any thread: hands the rate to setProgressRate on the main thread without waiting, at most
    // about 30 times a second (the report that completes the work always).
    void updateZAMFormatProgressRate(double rate) override { updateProgressRate(rate); }
    void updatePDFProgressRate(double rate) override { updateProgressRate(rate); }
    void updateProgressRate(double rate);
    // Main thread: passes the rate to the progress window while it is visible.
    void setProgressRate(double rate);

    // ==== Print images, picture and PDF export, printing (ZAMDocumentExport.cpp, ZAMPrintingView.cpp)
    // The captured floating windows with their points on a page (page coordinates, y down), and
    // for annotation documents the desktop pictures.
    struct PrintImages {
        std::vector<platform::Image> m_bgImagesForPrint;
        std::optional<platform::Image> m_spotlightImageForPrint, m_shadeImageForPrint, m_loupeImageForPrint,
            m_cameraImageForPrint, m_cameraAnnotationImageForPrint;
        platform::Point m_spotlightImagePoint, m_shadeImagePoint, m_loupeImagePoint, m_cameraImagePoint,
            m_cameraAnnotationImagePoint;
        // Whether the document window was in full screen at the capture.
        bool m_fullscreen = false;
    };
    // Window kinds of the shadow rule of createWindowImageForPrint.
    enum class PrintWindowKind { Tool, Camera };
    // Main thread: replaces / releases all print images.
    void createImagesForPrint();
    void deleteImagesForPrint() { m_printImages = {}; }
    const PrintImages& printImages() const { return m_printImages; }
    // A capture of the window (none when it is not visible) and, with a point, its place on a
    // page; without a point the capture is not resized.
    std::optional<platform::Image> createWindowImageForPrintDrawAtPoint(
        const ZAMPrintWindow& window, platform::Point* point, PrintWindowKind kind = PrintWindowKind::Tool) const;
    std::optional<platform::Image> createAnnotationWindowImageForPrintDrawAtPoint(platform::Point* point) const;
    // A fresh capture of the desktop without the annotation canvas.
    std::optional<platform::Image> bgImageForPrint() const;
    // Draws the picture unscaled at the point; nothing without a picture.
    static void drawWindowImageDrawAtPoint(
        QPainter& painter, const std::optional<platform::Image>& image, platform::Point point);
    // Draws page `index` into page coordinates: background, objects, whiteboard page label and
    // the window pictures of the current page, for a page picture or a printed sheet.
    enum class PageDrawing { Picture, Sheet };
    void drawPageAtIndex(QPainter& painter, std::uint64_t index, PageDrawing drawing) const;
    // The pictures a save puts behind the page for the length of the write: the desktop captures
    // of an annotation document; for a whiteboard with a captured camera window, the page's own
    // background pictures; none otherwise.
    std::vector<platform::Image> saveBackgroundSources(const ZAMPage& page) const;
    // Save backgrounds composed from those pictures for the page type and display arrangement;
    // for document formats the camera pictures are drawn in. None when nothing could be made.
    std::optional<std::vector<platform::Image>> createBGImagesForSave(
        const std::vector<platform::Image>& pictures, std::string_view typeName) const;
    std::optional<platform::Image> createBGImageForSaveOfTypeOffset(
        const platform::Image& picture, std::string_view typeName, platform::Point offset) const;
    // Any thread: one picture per page, of the page size, in page order.
    std::vector<platform::Image> documentImageList() const;
    // Any thread: the picture of one page; none past the last page or for a page size without pixels. The
    // exports make, hand over and drop one page picture at a time.
    std::optional<platform::Image> documentImageAtIndex(std::uint64_t index) const;
    // The same drawn into the bitmap the function makes for the page's pixel size (32-bit premultiplied ARGB;
    // a null bitmap gives none).
    std::optional<platform::Image> documentImageAtIndex(
        std::uint64_t index, const std::function<QImage(int width, int height)>& makeBitmap) const;
    // Any thread: the pages as one PDF file / one picture file per page ("PNG", "JPG", "BMP").
    // Files are written beside the target and renamed into place.
    bool writePDFFileToURL(const std::filesystem::path& url, platform::Error* error);
    bool writeImageFileToURLOfType(const std::filesystem::path& url, std::string_view typeName, platform::Error* error);
    // The file of page `pageNumber` (from 1) of a picture export to `url`.
    std::filesystem::path imageFilePathForURL(const std::filesystem::path& url, std::uint64_t pageNumber) const;
    // Printing with the shared print settings (landscape unless the user changes them); the
    // completion gets the document and whether the sheets were printed / the layout confirmed.
    // Defined with the print panels in quillan_document_window (Qt Print Support).
    using PrintCompletion = std::function<void(ZAMDocument&, bool)>;
    static QPrinter& printInfo();
    void printDocumentWithSettingsShowPrintPanel(bool showPrintPanel, const PrintCompletion& didPrint);
    void runModalPageLayoutWithPrintInfo(const PrintCompletion& didRun);
    // ==== end of print images, export and printing

private:
    PrintImages m_printImages;
    std::vector<std::shared_ptr<ZAMPage>> m_pages;
    std::uint64_t m_pageIndex = 0;
    platform::Size m_pageSize;
    std::int32_t m_docType = ZAMDocumentTypeNone;
    std::int32_t m_pageType = 0;
    std::shared_ptr<ZAMProgressIndicating> m_progress;
    ZAMProgressRelay m_progressRelay;
    bool m_result = false;
    std::optional<platform::Error> m_readWriteError;
    bool m_processing = false;
    std::uint64_t m_saveOperationType = ZAMSaveOperation;
    std::int64_t m_savedFileTypeIndex = ZAMFileTypeNone;
    std::string m_displayName;
    std::optional<std::filesystem::path> m_savedFileURL;
    std::string m_defaultSaveName;
    // Guards m_zamNativeDirPath, which the open and save thread sets.
    mutable std::mutex m_zamNativeDirPathMutex;
    std::optional<std::filesystem::path> m_zamNativeDirPath;
    bool m_isDocumentEditedBeforeExport = false;

    std::vector<std::shared_ptr<ZAMEditWindowControlling>> m_windowControllers;
    ZAMPreferenceManager* m_preferenceManager = nullptr;
    // ==== Open and save roads (ZAMDocumentOpen.cpp, ZAMDocumentSave.cpp, ZAMDocumentEngineBinding.cpp) ====
public:
    // Told the outcome of a save or of the close question (document, success / may close).
    using ZAMDocumentCompletion = std::function<void(ZAMDocument&, bool)>;

    // Opening: the type name for a file ("iwb" IWB, "dzv" DZV, "dzv2" DZV2, else ZAM), and the read of the
    // file into a document made by make_shared (the result is only
    // delivered to a document that shared ownership keeps alive). Answers whether it was read;
    // a document that could not be read is not bound to its file.
    static std::string typeNameForOpeningURL(const std::filesystem::path& url);
    bool initWithContentsOfURLOfType(
        const std::filesystem::path& url, const std::string& typeName, platform::Error* error);
    bool readFromURLOfType(const std::filesystem::path& url, const std::string& typeName, platform::Error* error);

    // Saving: the entry points (dropped while a save or open runs), the save decision, the save
    // without panel, and the write with its modal progress loop.
    void saveDocument(ZAMDocumentCompletion completion = {});
    void saveDocumentAs(ZAMDocumentCompletion completion = {});
    void saveDocumentTo(ZAMDocumentCompletion completion = {});
    void saveDocumentWithDelegate(ZAMDocumentCompletion completion);
    void runModalSavePanelForSaveOperation(std::uint64_t operation, ZAMDocumentCompletion completion);
    bool saveToURLOfTypeForSaveOperation(
        const std::filesystem::path& url, const std::string& typeName, std::uint64_t operation, platform::Error* error);
    bool writeToURLOfType(const std::filesystem::path& url, const std::string& typeName, platform::Error* error);

    // Configured save values by save operation and kind, and free file names "<prefix><nnnn>".
    std::string anySaveFileTypeName() const;
    std::optional<std::string> anySaveFileName() const;
    std::optional<std::filesystem::path> anySaveFileFolderPath() const;
    std::optional<std::string> createSaveFileNameWithPrefixExtensionFolderPath(const std::optional<std::string>& prefix,
        const std::string& extension, const std::optional<std::filesystem::path>& folder) const;
    bool isExistWithFileNameExtensionFolderPath(
        const std::string& stem, const std::string& extension, const std::filesystem::path& folder) const;
    bool exactNameRule(const std::string& extension) const;
    std::filesystem::path anySaveFileURL(const std::optional<std::filesystem::path>& url);

    // The save panel's file-type chooser: its item keys, first position and the chosen type.
    static std::vector<std::string> accessoryItemKeys(std::uint64_t operation);
    static int fileMenuIndexFromTypeIndex(std::int64_t typeIndex);
    static std::string fileTypeFromMenuIndex(std::uint64_t operation, int menuIndex);
    std::string selectedFileType() const;
    // The document as delegate of its open save panel.
    void panelDirectoryDidChange(ZAMSavePanel& panel, const std::filesystem::path& folder);
    void saveFileFormatDidChange(ZAMSavePanel& panel);
    std::string panelUserEnteredFilenameConfirmed(ZAMSavePanel& panel, const std::string& filename, bool confirmed);
    // The windows of the roads: what makes the save panels and the progress windows. Until a window
    // library installs its own (the document controller installs the file dialog and the progress
    // window of quillan_document_window), a save panel is cancelled at once and the progress loop
    // runs without a window; tests install fakes. None restores those defaults.
    static void setSavePanelFactory(std::function<std::unique_ptr<ZAMSavePanel>()> factory);
    static void setProgressWindowFactory(std::function<std::shared_ptr<ZAMProgressLoop>()> factory);
    // A save panel of the installed factory (the cancelled one without).
    static std::unique_ptr<ZAMSavePanel> makeSavePanel();

    // The alert key of an error code, none for 0 and 3012; shows it (nothing for none).
    static std::optional<std::string> alertMessageIDForErrorCode(long code);
    void showZAMFormatConverterError(const std::optional<platform::Error>& error);

    // Closing: asks to save an edited document; the completion learns whether it may close.
    virtual void canCloseDocumentWithDelegate(ZAMDocumentCompletion completion);

    // The engine binding: an engine and a working folder of its own for each conversion of the document
    // (inside the process's folder, gone when the conversion ends), and the process-wide tools object
    // routed to this document. The converters of the file formats are registered once per process.
    static void registerConverters();
    // Starts keeping the page background pictures the conversion writes for the native read (a fresh store),
    // or stops and lets them go.
    void keepWrittenPictures(bool keep);
    // What the engine is doing for this document (oxmProcess()): nothing, an open or a save.
    static constexpr std::int32_t kProcessNone = 0;
    static constexpr std::int32_t kProcessRead = 1;
    static constexpr std::int32_t kProcessWrite = 2;
    void oxmEngineInit();
    static void oxmCallback(std::int32_t code, std::map<std::string, void*> params, void* userRef);
    void oxmCallbackParam(std::int32_t code);
    std::int32_t oxmProcess() const { return m_oxmProcess; }
    COXMEngine* oxmEngine() const { return m_oxmEngine.get(); }
    // The progress window of the open or save under way, none at rest.
    ZAMProgressLoop* progressWindow() const { return m_progressWindow.get(); }

private:
    struct ZAMSavePanelSession;
    // Removes the tools object at destruction when this document installed it and it is idle.
    struct ZAMEngineToolsOwner {
        std::weak_ptr<COXMTools> tools;
        const std::atomic<std::int32_t>* process = nullptr;
        ~ZAMEngineToolsOwner();
    };
    void savePanelWillOpen(std::uint64_t operation, ZAMDocumentCompletion completion);
    void didSaveDocumentWithoutCheck(std::uint64_t operation, ZAMDocumentCompletion completion);
    void measureWhiteboardSaved();
    // Runs the road (the open or save body) on the document's own thread behind the progress window.
    void runProgressLoop(bool forOpening, std::function<void()> road);
    // Ends the road: a road that waits for the engine's result stops waiting; joins its thread.
    void finishRoad();
    // After the progress loop: once the conversion has handed its result over, its engine and working
    // folder go. A conversion that still runs (the loop was left early) keeps them until the next one
    // starts or the document goes.
    void endConversion();
    // On the road: waits for the result of the engine conversion the road started and handles it.
    void oxmWaitForResult();
    static std::shared_ptr<ZAMProgressLoop> makeProgressWindow();
    void asyncReadFromURL(const std::filesystem::path& url);
    void asyncWriteFromURL(const std::filesystem::path& url, const std::string& typeName);
    bool writeFileToURL(const std::filesystem::path& url, platform::Error* error);
    // Hands the outcome of a write to the main thread; a successful save (not an export) of the
    // type records there that the document is now of that type and, for document formats, named
    // after the file.
    void postWriteResult(bool result, std::optional<platform::Error> error, const std::filesystem::path& url = {},
        const std::string& typeName = {});
    void didEndAsyncReadWrite(bool result, std::optional<platform::Error> error);
    // Hands a call to the main thread without waiting; dropped when the document has gone. Only the main
    // thread ever holds the document while such a call runs, so the document is never released elsewhere.
    void performOnMainThread(std::function<void(ZAMDocument&)> call);

    std::atomic<std::int32_t> m_oxmProcess {0};
    ZAMEngineToolsOwner m_oxmToolsOwner {{}, &m_oxmProcess};
    // The working folder of the conversion under way; it goes after the engine, which waits for its
    // conversion when it goes.
    std::optional<platform::ConversionDirectory> m_conversionDirectory;
    std::shared_ptr<COXMEngine> m_oxmEngine;
    // Where the engine's result for the tools object installed last arrives.
    std::shared_ptr<ZAMEngineResult> m_oxmResult;
    // The page background pictures the conversion of the open under way wrote into the native folder, which
    // the native read takes instead of decoding the files again. Used on the document's own thread only.
    std::shared_ptr<OXMWrittenPictures> m_writtenPictures;
    // The open or save under way on the document's own thread, with the result it waits for.
    std::thread m_road;
    std::shared_ptr<ZAMEngineResult> m_roadResult;
    std::shared_ptr<ZAMProgressLoop> m_progressWindow;
    std::optional<std::filesystem::path> m_absoluteURL;
    std::string m_typeName;
    std::string m_saveFileName;
    ZAMSavePanelSession* m_savePanelSession = nullptr;
    // ==== End of the open and save roads ============================================================
};
