/*
 * Keeps the page list, saved state and names of a document and passes changes on to the window
 * showing it. Documents take turns with one shared edit-window controller: makeWindowControllers()
 * pulls it from its holder, and page and size changes then reach the screen through
 * documentWindowController(), the first entry of m_windowControllers. Without a controller the
 * page list can still be edited, but no page can be made current. Page edits feed the change
 * count, which isDocumentEdited() combines with the file on disk, the saved type and the settings.
 * Progress is the one path here written for other threads.
 */
#include "04_Quillan/Document/ZAMDocument.h"

#include "04_Quillan/Utility/ZAMPreferenceManager.h"
#include "04_Quillan/Utility/ZAMSaveFileNames.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

namespace {

struct FileType {
    std::string_view name;
    std::int64_t index;
    std::string_view extension;
};

// The lookups search by name or extension, so row order does not matter. The 8 must match the
// rows: a row removed without lowering it leaves a blank entry that the searches still visit.
constexpr std::array<FileType, 8> kFileTypes {{
    {"JPG", ZAMFileTypeJPG, "jpg"},
    {"BMP", ZAMFileTypeBMP, "bmp"},
    {"PDF", ZAMFileTypePDF, "pdf"},
    {"PNG", ZAMFileTypePNG, "png"},
    {"ZAM", ZAMFileTypeZAM, "zam"},
    {"IWB", ZAMFileTypeIWB, "iwb"},
    {"DZV", ZAMFileTypeDZV, "dzv"},
    {"DZV2", ZAMFileTypeDZV2, "dzv2"},
}};

// The localized name of a document that was never saved.
constexpr const char* kUntitledDocumentName = "Untitled";

// Relies on the document formats being the unbroken range 4 to 7; ZAMFileTypeNone (-1) and the
// picture and PDF types (0 to 3) fall below it.
bool isDocumentFormat(std::int64_t index)
{
    return index >= ZAMFileTypeZAM && index <= ZAMFileTypeDZV2;
}

// The static inside the function is built on first use, and the returned reference lets the setter
// and the lazy creation replace the stored pointer.
std::shared_ptr<ZAMEditWindowControlling>& sharedController()
{
    static std::shared_ptr<ZAMEditWindowControlling> controller;
    return controller;
}

ZAMDocument::WindowControllerMaker& sharedControllerMaker()
{
    static ZAMDocument::WindowControllerMaker maker;
    return maker;
}

ZAMCameraWindowControlling*& sharedCameraWindow()
{
    static ZAMCameraWindowControlling* controller = nullptr;
    return controller;
}

} // namespace

ZAMCameraWindowControlling* ZAMCameraWindowControlling::sharedWindowController()
{
    return sharedCameraWindow();
}

void ZAMCameraWindowControlling::setSharedWindowController(ZAMCameraWindowControlling* controller)
{
    sharedCameraWindow() = controller;
}

ZAMDocument::ZAMDocument() : m_displayName(kUntitledDocumentName)
{
    setDocumentEditedBeforeExport();
}

ZAMDocument::~ZAMDocument()
{
    // The open or save thread and the engine's conversion end before anything of the document goes.
    finishRoad();
    // The engine goes only after the road has been joined, since the road may be waiting for the
    // engine's result.
    m_oxmEngine.reset();
    for (const auto& controller : m_windowControllers)
        if (controller->document() == this)
            controller->setDocument(nullptr);
}

// --- File types -------------------------------------------------------------------------------------

std::int64_t ZAMDocument::fileTypeIndexFromTypeName(std::string_view typeName)
{
    // The match is exact and case-sensitive: "PNG" gives 3, "png" gives -1.
    for (const auto& type : kFileTypes)
        if (type.name == typeName)
            return type.index;
    return ZAMFileTypeNone;
}

std::string ZAMDocument::fileTypeNameFromTypeIndex(std::int64_t index)
{
    // Not the inverse of fileTypeIndexFromTypeName(): "DZV2" gives 7, and 7 comes back as "ZAM",
    // as do 6 and -1.
    switch (index) {
    case ZAMFileTypeJPG: return "JPG";
    case ZAMFileTypeBMP: return "BMP";
    case ZAMFileTypePDF: return "PDF";
    case ZAMFileTypePNG: return "PNG";
    case ZAMFileTypeIWB: return "IWB";
    default: return "ZAM";
    }
}

std::optional<std::string> ZAMDocument::saveFileExtensionFromTypeName(std::string_view typeName)
{
    // Has to come before the search, because the table does hold a "dzv" extension for this type.
    if (typeName == "DZV")
        return std::nullopt;
    for (const auto& type : kFileTypes)
        if (type.name == typeName)
            return std::string(type.extension);
    return std::nullopt;
}

std::optional<std::string> ZAMDocument::saveFileTypeFromExtension(std::string_view extension)
{
    // The bound at IWB (5) keeps out "dzv" (6) and "dzv2" (7), so "dzv2" yields no type here
    // although "DZV2" yields an extension above.
    for (const auto& type : kFileTypes)
        if (type.extension == extension && type.index <= ZAMFileTypeIWB)
            return std::string(type.name);
    return std::nullopt;
}

// --- The shared edit-window controller ------------------------------------------------------------

std::shared_ptr<ZAMEditWindowControlling> ZAMDocument::sharedDocumentWindowController()
{
    auto& controller = sharedController();
    // While the controller is being made (its windows announce key changes as they come up), it is
    // not there yet: the listeners find none rather than make a second one.
    static bool making = false;
    // A maker that returns null leaves the slot empty, so the next call tries again. The plain
    // flag is enough because this runs on the main thread only.
    if (!controller && sharedControllerMaker() && !making) {
        making = true;
        std::shared_ptr<ZAMEditWindowControlling> made = sharedControllerMaker()();
        making = false;
        controller = std::move(made);
    }
    return controller;
}

void ZAMDocument::setSharedDocumentWindowControllerMaker(WindowControllerMaker maker)
{
    sharedControllerMaker() = std::move(maker);
}

void ZAMDocument::setSharedDocumentWindowController(std::shared_ptr<ZAMEditWindowControlling> controller)
{
    sharedController() = std::move(controller);
}

void ZAMDocument::breakUserOperationToCurrentEditWindows()
{
    // Reads the slot directly instead of calling sharedDocumentWindowController(), so that
    // breaking off an operation does not create a controller.
    if (const auto& controller = sharedController())
        controller->breakUserOperation(true);
    ZAMCameraWindowControlling* camera = ZAMCameraWindowControlling::sharedWindowController();
    if (camera && (camera->isShowWindow() || camera->isShowFullScreenWindow()))
        if (ZAMEditWindowControlling* annotation = camera->annotationWindowController())
            annotation->breakUserOperation(true);
}

// --- Windows -----------------------------------------------------------------------------------------

void ZAMDocument::makeWindowControllers()
{
    if (const auto controller = sharedDocumentWindowController()) {
        ZAMDocument* holder = controller->document();
        // Without this the former holder would keep the controller in its list, and its page
        // changes would go on driving a window that now shows this document.
        if (holder && holder != this)
            holder->removeWindowController(controller);
        addWindowController(controller);
    }
    // Inserting at index 0 sets no edit mark, so a fresh document with its first blank page does
    // not count as changed.
    if (m_pages.empty())
        insertPageAtIndex(0);
    setPageAtIndex(0);
}

ZAMEditWindowControlling* ZAMDocument::documentWindowController() const
{
    return m_windowControllers.empty() ? nullptr : m_windowControllers.front().get();
}

void ZAMDocument::addWindowController(const std::shared_ptr<ZAMEditWindowControlling>& controller)
{
    if (!controller)
        return;
    // Adding a controller twice keeps a single entry, but the controller is pointed at this
    // document either way.
    if (std::find(m_windowControllers.begin(), m_windowControllers.end(), controller) == m_windowControllers.end())
        m_windowControllers.push_back(controller);
    controller->setDocument(this);
}

void ZAMDocument::removeWindowController(const std::shared_ptr<ZAMEditWindowControlling>& controller)
{
    auto found = std::find(m_windowControllers.begin(), m_windowControllers.end(), controller);
    if (found == m_windowControllers.end())
        return;
    m_windowControllers.erase(found);
    if (controller->document() == this)
        controller->setDocument(nullptr);
}

void ZAMDocument::close()
{
    // Only the pictures go here; the pages, the window controllers and the road's thread last
    // until the destructor.
    releaseBackground();
}

// --- Pages ---------------------------------------------------------------------------------------------

std::shared_ptr<ZAMPage> ZAMDocument::pageAtIndex(std::uint64_t index) const
{
    // Also catches the wrapped value that lastPageIndex() gives for a document without pages.
    if (index >= m_pages.size()) {
        qWarning("index(%llu) beyond page bounds", static_cast<unsigned long long>(index));
        return nullptr;
    }
    return m_pages[index];
}

std::uint64_t ZAMDocument::indexOfPage(const ZAMPage* page) const
{
    // Compares addresses, not contents, so a copy of a page is not found.
    for (std::size_t index = 0; index < m_pages.size(); ++index)
        if (m_pages[index].get() == page)
            return index;
    return NSNotFound;
}

void ZAMDocument::setPageAtIndex(std::uint64_t index)
{
    ZAMEditWindowControlling* controller = documentWindowController();
    if (!controller || !controller->canChangePage())
        return;
    // Set before the controller is called, so that currentPageIndex() already answers with the new
    // page if it is read during those calls.
    m_pageIndex = index;
    controller->setZAMPage(pageAtIndex(index));
    controller->noteDocumentDidChange();
}

void ZAMDocument::insertPageAtIndex(std::uint64_t index)
{
    // An index past the end appends: with 3 pages, index 9 becomes 3. The edit mark below tests
    // this clamped value, so the first page of an empty document sets none, whatever index was
    // asked for.
    index = std::min<std::uint64_t>(index, m_pages.size());
    m_pages.insert(m_pages.begin() + static_cast<std::ptrdiff_t>(index), std::make_shared<ZAMPage>(this));
    if (ZAMEditWindowControlling* controller = documentWindowController())
        controller->noteDocumentDidChange();
    if (index != 0)
        updateChangeCount(platform::DocumentChangeType::Done);
}

void ZAMDocument::insertPageAtIndexImage(std::uint64_t index, const std::optional<platform::Image>& image)
{
    insertPageAtIndex(index);
    // Repeats the clamp to find the new page: with 3 pages and index 9 the page lands at 3, the
    // count becomes 4, and min(9, 3) gives 3 again.
    if (image)
        m_pages[std::min<std::uint64_t>(index, m_pages.size() - 1)]->insertImage(image);
}

void ZAMDocument::removePageAtIndex(std::uint64_t index)
{
    if (index >= m_pages.size())
        return;
    // m_pageIndex stays as it was, which is why callers must reselect: with three pages and page 2
    // current, removing page 0 leaves index 2 past the end of the remaining two.
    m_pages.erase(m_pages.begin() + static_cast<std::ptrdiff_t>(index));
    if (ZAMEditWindowControlling* controller = documentWindowController())
        controller->noteDocumentDidChange();
    updateChangeCount(platform::DocumentChangeType::Done);
}

void ZAMDocument::addPage(std::shared_ptr<ZAMPage> page)
{
    m_pages.push_back(std::move(page));
}

void ZAMDocument::duplicatePageAtIndex(std::uint64_t index)
{
    if (index >= m_pages.size())
        return;
    m_pages.insert(m_pages.begin() + static_cast<std::ptrdiff_t>(index) + 1, m_pages[index]->copy());
    if (ZAMEditWindowControlling* controller = documentWindowController())
        controller->noteDocumentDidChange();
    updateChangeCount(platform::DocumentChangeType::Done);
}

void ZAMDocument::movePageAtIndexToPage(std::uint64_t from, std::uint64_t to)
{
    if (from >= m_pages.size())
        return;
    // Remembers the page itself, because its index may shift with the move; indexOfPage() finds it
    // again afterwards.
    const std::shared_ptr<ZAMPage> current = m_pageIndex < m_pages.size() ? m_pages[m_pageIndex] : nullptr;
    std::shared_ptr<ZAMPage> moved = m_pages[from];
    m_pages.erase(m_pages.begin() + static_cast<std::ptrdiff_t>(from));
    // Taking the page out shifts the later ones down by one. With A B C D, from 0 to 3 gives
    // target 2 and B C A D; from 3 to 1 keeps target 1 and gives A D B C.
    std::uint64_t target = to <= from ? to : to - 1;
    target = std::min<std::uint64_t>(target, m_pages.size());
    m_pages.insert(m_pages.begin() + static_cast<std::ptrdiff_t>(target), std::move(moved));
    if (current)
        setPageAtIndex(indexOfPage(current.get()));
    if (ZAMEditWindowControlling* controller = documentWindowController())
        controller->noteDocumentDidChange();
    if (to != from + 1)
        updateChangeCount(platform::DocumentChangeType::Done);
}

// --- Page size and backgrounds -------------------------------------------------------------------

void ZAMDocument::setPageSizePageType(std::int32_t pageType, platform::Size size)
{
    m_pageType = pageType;
    m_pageSize = size;
    if (ZAMEditWindowControlling* controller = documentWindowController())
        controller->documentDidChangePageSize(*this, size);
}

void ZAMDocument::invalidateAllPageThumbnail()
{
    for (const auto& page : m_pages)
        page->invalidateThumbnail();
}

void ZAMDocument::releaseBackground()
{
    for (const auto& page : m_pages)
        page->bgPainter().releasePatternImage();
}

void ZAMDocument::updateBackground()
{
    releaseBackground();
    for (const auto& page : m_pages)
        page->bgPainter().retainPatternImage();
}

// --- State and names -------------------------------------------------------------------------------

ZAMPreferenceManager& ZAMDocument::preferenceManager() const
{
    // The override is a raw pointer that the document does not own, so it must outlive its use
    // here.
    return m_preferenceManager ? *m_preferenceManager : ZAMPreferenceManager::sharedManager();
}

bool ZAMDocument::holdsUnsavedWork() const
{
    // This call also refreshes the window's edited mark.
    if (!isDocumentEdited())
        return false;
    if (m_docType != ZAMDocumentTypeAnnotation)
        return true;
    return std::any_of(
        m_pages.begin(), m_pages.end(), [](const auto& page) { return page && !page->graphics().empty(); });
}

bool ZAMDocument::isDocumentEdited() const
{
    // The lambda gathers the early returns into one value, so that each outcome reaches the window
    // below. Even a plain query therefore updates the edited mark.
    const bool edited = [this] {
        if (platform::Document::isDocumentEdited())
            return true;
        if (!fileURL().empty()) {
            std::error_code error;
            // A file that was deleted or moved away makes the document count as edited. If the
            // check itself fails, exists() returns false and the answer is the same.
            if (!fs::exists(fileURL(), error))
                return true;
        }
        // The rules below concern only documents that have a saved type. This exit also keeps the
        // constructor's call from consulting the settings.
        if (m_savedFileTypeIndex == ZAMFileTypeNone)
            return false;
        if (m_docType == ZAMDocumentTypeAnnotation) {
            // With the setting at 0, an annotation saved as PNG still counts as edited and one
            // saved as ZAM does not. With another value, the PNG one counts only if the configured
            // annotation type is ZAM.
            if (preferenceManager().checkWhenSaving() == 0)
                return m_savedFileTypeIndex != ZAMFileTypeZAM;
            if (m_savedFileTypeIndex == ZAMFileTypeZAM)
                return false;
            return preferenceManager().annotationFileType() == ZAMFileTypeZAM;
        }
        if (m_docType == ZAMDocumentTypeWhiteboard) {
            // With the setting at 0, a whiteboard saved as PDF (2) still counts as edited, while
            // one saved as ZAM (4) or IWB (5) does not.
            if (preferenceManager().checkWhenSaving() == 0)
                return m_savedFileTypeIndex >= ZAMFileTypeJPG && m_savedFileTypeIndex <= ZAMFileTypePNG;
            return false;
        }
        return false;
    }();
    if (ZAMEditWindowControlling* controller = documentWindowController())
        controller->setDocumentEdited(edited);
    return edited;
}

void ZAMDocument::setDisplayName(std::optional<std::string> name)
{
    // Cuts at the last dot, whatever follows it: "Notes.v2.zam" becomes "Notes.v2", and "Plan 1.5"
    // becomes "Plan 1".
    m_displayName = name ? fs::path(*name).replace_extension().string() : std::string();
}

void ZAMDocument::setFileURL(fs::path url)
{
    if (!isDocumentFormat(m_savedFileTypeIndex))
        return;
    // Keeps the extension, unlike setDisplayName(). It is read before the URL is moved into the
    // base class below.
    m_displayName = url.filename().string();
    if (m_docType == ZAMDocumentTypeWhiteboard) {
        if (ZAMEditWindowControlling* controller = documentWindowController()) {
            controller->setTitleString(m_displayName);
            controller->setWindowTitle(m_displayName);
        }
    }
    platform::Document::setFileURL(std::move(url));
}

void ZAMDocument::setInternalFileURL(const fs::path& url)
{
    // For example, "/docs/Notes.zam" is stored as "/docs/Notes".
    m_savedFileURL = url.parent_path() / url.stem();
}

std::string ZAMDocument::saveFileNameWithPrefixExtensionFolderPath(
    const std::string& prefix, const std::string& extension, const fs::path& folder) const
{
    return ZAMSaveFileNames::numberedName(prefix, extension, folder);
}

void ZAMDocument::setDocumentEditedBeforeExport()
{
    // Must be taken before the export starts, since revertToDocumentEditedBeforExport() relies on
    // it to tell earlier edits from a mark set during the export.
    m_isDocumentEditedBeforeExport = isDocumentEdited();
}

void ZAMDocument::revertToDocumentEditedBeforExport()
{
    // A document that had unsaved edits before the export keeps its mark.
    if (m_saveOperationType == ZAMSaveToOperation && !m_isDocumentEditedBeforeExport)
        updateChangeCount(platform::DocumentChangeType::Cleared);
}

void ZAMDocument::setReadWriteResult(bool result, std::optional<platform::Error> error)
{
    // Outcome and error are replaced together, so a success passed without an error clears the
    // error of an earlier failure.
    m_result = result;
    m_readWriteError = std::move(error);
}

// --- Progress relays ----------------------------------------------------------------------------------

void ZAMDocument::updateProgressRate(double rate)
{
    if (!m_progressRelay.shouldRelay(rate))
        return;
    // The lambda captures just the rate and gets the document as an argument, so a queued report
    // does not keep the document alive.
    performOnMainThread([rate](ZAMDocument& document) { document.setProgressRate(rate); });
}

void ZAMDocument::setProgressRate(double rate)
{
    // A rate that arrives while no progress window is visible is dropped, not kept for later.
    if (m_progress && m_progress->isVisible())
        m_progress->setProgressRate(rate);
}
