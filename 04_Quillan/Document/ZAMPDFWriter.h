#pragma once

// Writes a list of page pictures into one PDF file, one page per picture in list order, by
// driving the Folimo plug-in. The plug-in lies in the application's resources folder as
// "Folimo.bundle/Folimo.so" and is loaded, by its absolute path only, when the writer is made.

#include "outside/folimo/FolimoInterface.h"

#include "platform/foundation/Error.h"
#include "platform/graphics/Image.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace base {
class ReplacementFeed;
}

// Receives the progress of a write: the share of pictures written, after every page.
class ZAMPDFWriterDelegate {
public:
    virtual ~ZAMPDFWriterDelegate() = default;
    virtual void updatePDFProgressRate(double rate) = 0;
};

class ZAMPDFWriter {
public:
    // Error domain of failed writes; the code is the status.
    static constexpr const char* kErrorDomain = "Tavorin save PDF";
    // An entry point, the plug-in, a path or a record is missing.
    static constexpr int32_t kMissingStatus = 2000;
    // A picture has no pixels, or no bitmap could be made of it.
    static constexpr int32_t kNoBitmapStatus = -1861;
    // The pixel buffer of a page could not be allocated.
    static constexpr int32_t kNoMemoryStatus = -108;
    // The file came out empty, could not be written or put in place, or the run was interrupted.
    static constexpr int32_t kUnknownStatus = -20;
    // The file could not be written for a full disk or quota, or where it may not be written (no permission,
    // a read-only file system): the save errors of the same meaning.
    static constexpr int32_t kNoSpaceStatus = 3001;
    static constexpr int32_t kNotWritableStatus = 3000;
    static constexpr const char* kBundleName = "Folimo.bundle";
    static constexpr const char* kLibraryName = "Folimo.so";

    // Loads the plug-in from the application's resources folder.
    explicit ZAMPDFWriter(ZAMPDFWriterDelegate* delegate = nullptr);
    // The same with another resources folder (tests). A relative folder loads nothing.
    ZAMPDFWriter(ZAMPDFWriterDelegate* delegate, std::filesystem::path resourcesFolder);
    ~ZAMPDFWriter();
    ZAMPDFWriter(const ZAMPDFWriter&) = delete;
    ZAMPDFWriter& operator=(const ZAMPDFWriter&) = delete;

    // The "resources" folder beside the running executable.
    static std::filesystem::path mainBundleResourcesFolder();

    // Loads the plug-in and looks up its ten entry points; what is missing stays empty.
    void loadLibrary();
    // Releases the plug-in and forgets its entry points.
    void disposeLibrary();
    bool isLibraryLoaded() const { return m_libBundle != nullptr; }

    // Writes the pictures as pages of the PDF file at `url`. What the plug-in writes goes into a new
    // file beside the target that replaces it (base::FileReplacement; a symbolic link has the file it
    // points to replaced) only when every step succeeded, the plug-in's closing of the document
    // included, so a failed write leaves whatever was at the target before. The plug-in's bytes reach
    // the new file through this process (base::ReplacementFeed), which hears the file system's answer
    // to each write; once one failed, no further page is handed over. False with an error of
    // kErrorDomain on failure: kNoSpaceStatus or kNotWritableStatus where the file system said so
    // of the new file (made, written, flushed or renamed), else the status.
    bool writeToURLImageList(
        const std::filesystem::path& url, const std::vector<platform::Image>& imageList, platform::Error* error);
    // The same for `count` pictures made as their pages come: picture k (from 0) is asked for when its page
    // is near, its pixels turned into the page's RGB pixels in its own memory (unless another holds the same
    // bitmap) and let go as soon as the plug-in has them. With one page at
    // once (the default) the pictures are asked for one at a time, in order, the next once the one before is
    // handed over, so one picture is held at a time. With more, that many pages are made side by side on
    // helper threads (the source must allow calls for different pages at once), each taking the next page
    // once its own is handed over, and as many pictures are held at most. A source that gives none fails the
    // write with kNoBitmapStatus.
    using PictureSource = std::function<std::optional<platform::Image>(std::size_t index)>;
    bool writeToURLPictureSource(const std::filesystem::path& url, std::size_t count, const PictureSource& picture,
        platform::Error* error, std::size_t pagesAtOnce = 1);

    // Thin wrappers of the entry points; each answers kMissingStatus when its entry point, or a
    // record or path it needs, is missing.
    int32_t initialize();
    int32_t dispose();
    int32_t closeDocument();
    int32_t setDefaultStyleParams(_t_PDFCreateStyle* style);
    int32_t setDefaultCompParams(_t_PDFCreateComp* comp);
    int32_t setDefaultOcrParams(_t_PDFCreateOcr* ocr);
    int32_t setDefaultCryptParams(_t_PDFCreateCrypt* crypt);
    int32_t setPrivateData(_t_PDFCreatePrivateData* data);
    int32_t openDocumentPathStyleInfoCryptCompOcrExpiration(int32_t mode, const char* path, _t_PDFCreateStyle* style,
        _t_PDFCreateInfo* info, _t_PDFCreateCrypt* crypt, _t_PDFCreateComp* comp, _t_PDFCreateOcr* ocr,
        _t_PDFCreateExpiration* expiration);
    int32_t convertPDFPageHeightCropBoxRotateDataInProcPrProc(uint32_t pageWidth, uint32_t pageHeight,
        _t_PDCRect* cropBox, int16_t rotate, _t_PDFCreateDataComponent* data, FolimoInProc inProc, FolimoPrProc prProc);

private:
    struct LibraryCloser {
        void operator()(void* handle) const;
    };

    // Converts and hands over the pictures one page each; the status of the first failure. A feed whose write
    // failed stops the pages with kUnknownStatus.
    int32_t convertPages(
        std::size_t count, const PictureSource& picture, std::size_t pagesAtOnce, const base::ReplacementFeed* feed);

    std::filesystem::path m_resourcesFolder;
    std::unique_ptr<void, LibraryCloser> m_libBundle;
    ZAMPDFWriterDelegate* m_delegate = nullptr;
    FolimoInitializeProc m_Initialize = nullptr;
    FolimoDisposeProc m_Dispose = nullptr;
    FolimoOpenDocumentProc m_OpenDocument = nullptr;
    FolimoConvertPDFProc m_ConvertPDF = nullptr;
    FolimoCloseDocumentProc m_CloseDocument = nullptr;
    FolimoSetDefaultStyleParamsProc m_SetDefaultStyleParams = nullptr;
    FolimoSetDefaultCompParamsProc m_SetDefaultCompParams = nullptr;
    FolimoSetDefaultOcrParamsProc m_SetDefaultOcrParams = nullptr;
    FolimoSetDefaultCryptParamsProc m_SetDefaultCryptParams = nullptr;
    FolimoSetPrivateDataProc m_SetPrivateData = nullptr;
};
