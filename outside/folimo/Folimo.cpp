// The Folimo PDF plug-in: writes RGB page pictures into one PDF file, one page per ConvertPDF call, each
// page sized so that its picture shows at the resolution the caller gives. Each call copies its picture,
// which a few threads of the plug-in deflate while the caller goes on; the pages are written in the order of
// the calls, and a page that could not be deflated or written fails a later ConvertPDF or CloseDocument.
//
// The plug-in keeps one session for the process (its C interface has no handle): Initialize
// starts it and Dispose ends it, and a second Initialize before Dispose is refused, so two
// callers cannot write into each other's document.

#include "outside/folimo/FolimoInterface.h"
#include "outside/folimo/FolimoPdfFile.h"

#include "base/ProcessorCount.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#define FOLIMO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Values the defaults functions put into the records; OpenDocument accepts only these, so a
// record that was not filled in by them is refused.
constexpr int32_t kDefaultPDFVersion = 15;
constexpr int32_t kFlateCompression = 1;
constexpr const char* kProducer = "Folimo";

struct Session {
    bool initialized = false;
    bool open = false;
    FILE* file = nullptr;
    std::unique_ptr<folimo::PdfFile> pdf;
    FILE* logFile = nullptr;
};

std::mutex sessionMutex;
Session session;

// Drops the open document without finishing it: the file keeps what was written so far.
void abandonDocument()
{
    session.pdf.reset();
    if (session.file) {
        std::fclose(session.file);
        session.file = nullptr;
    }
    session.open = false;
}

// Threads that deflate page pictures: a quarter of the processors, at most four. Making a picture costs its
// caller more than deflating it, and a caller held up by a full queue leaves its processor to them.
unsigned compressingThreads()
{
    return std::clamp(base::usableProcessorCount() / 4, 1u, 4u);
}

void keepText(folimo::PdfFile::Info& info, const char* key, const char* text)
{
    if (text && *text)
        info.emplace_back(key, text);
}

// The picture's pixel count as bytes of three per pixel, none when the sizes do not fit.
std::optional<uint64_t> rgbByteCount(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return std::nullopt;
    return uint64_t(width) * uint64_t(height) * 3u;
}

bool validPicture(const _t_PDFCreateData& picture, uint32_t pageWidth, uint32_t pageHeight)
{
    const auto bytes = rgbByteCount(picture.lWidth, picture.lHeight);
    return picture.lFormat == FOLIMO_FORMAT_RGB24 && picture.pData && bytes && picture.ulDataSize == *bytes &&
        uint32_t(picture.lWidth) == pageWidth && uint32_t(picture.lHeight) == pageHeight && picture.sResolution > 0;
}

} // namespace

FOLIMO_EXPORT int32_t Initialize(void)
{
    std::lock_guard lock(sessionMutex);
    if (session.initialized)
        return FOLIMO_ERR_STATE;
    session = Session {};
    session.initialized = true;
    return FOLIMO_OK;
}

FOLIMO_EXPORT int32_t Dispose(void)
{
    std::lock_guard lock(sessionMutex);
    abandonDocument();
    session = Session {};
    return FOLIMO_OK;
}

FOLIMO_EXPORT void SetDefaultStyleParams(_t_PDFCreateStyle* style)
{
    if (!style)
        return;
    *style = _t_PDFCreateStyle {};
    style->sPageLayout = 1;
    style->sColorMode = 1;
    style->lImageQuality = 100;
    style->lPDFVersion = kDefaultPDFVersion;
    style->pszProducer = kProducer;
    style->pszCreator = kProducer;
}

FOLIMO_EXPORT void SetDefaultCompParams(_t_PDFCreateComp* comp)
{
    if (!comp)
        return;
    *comp = _t_PDFCreateComp {};
    comp->lColorCompression = kFlateCompression;
    comp->lCompressionLevel = 6;
}

FOLIMO_EXPORT void SetDefaultOcrParams(_t_PDFCreateOcr* ocr)
{
    if (ocr)
        *ocr = _t_PDFCreateOcr {};
}

FOLIMO_EXPORT void SetDefaultCryptParams(_t_PDFCreateCrypt* crypt)
{
    if (crypt)
        *crypt = _t_PDFCreateCrypt {};
}

FOLIMO_EXPORT void SetPrivateData(_t_PDFCreatePrivateData* data)
{
    std::lock_guard lock(sessionMutex);
    session.logFile = data ? data->pLogFile : nullptr;
}

FOLIMO_EXPORT int32_t OpenDocument(int32_t mode, const char* path, _t_PDFCreateStyle* style, _t_PDFCreateInfo* info,
    _t_PDFCreateCrypt* crypt, _t_PDFCreateComp* comp, _t_PDFCreateOcr* ocr, _t_PDFCreateExpiration* expiration)
{
    std::lock_guard lock(sessionMutex);
    if (!session.initialized || session.open)
        return FOLIMO_ERR_STATE;
    if (mode != FOLIMO_OPEN_CREATE || !path || !*path || !style || !comp)
        return FOLIMO_ERR_PARAM;
    if ((style->lPDFVersion != 14 && style->lPDFVersion != 15) || comp->lColorCompression != kFlateCompression ||
        comp->lCompressionLevel < 0 || comp->lCompressionLevel > 9)
        return FOLIMO_ERR_PARAM;
    // Encryption, text recognition and expiry cannot be honoured; writing the file without
    // them would hand out an unprotected document the caller believes protected.
    if ((crypt && (crypt->pszOwnerPassword || crypt->pszUserPassword)) || (ocr && ocr->lEnabled) ||
        (expiration && expiration->lEnabled))
        return FOLIMO_ERR_UNSUPPORTED;

    session.file = std::fopen(path, "wbe");
    if (!session.file)
        return FOLIMO_ERR_FILE;
    session.open = true;
    folimo::PdfFile::Info documentInfo;
    if (info) {
        keepText(documentInfo, "Title", info->pszTitle);
        keepText(documentInfo, "Author", info->pszAuthor);
        keepText(documentInfo, "Subject", info->pszSubject);
        keepText(documentInfo, "Keywords", info->pszKeywords);
    }
    keepText(documentInfo, "Creator", style->pszCreator);
    keepText(documentInfo, "Producer", style->pszProducer);
    session.pdf = std::make_unique<folimo::PdfFile>(session.file, style->lPDFVersion == 14 ? 4 : 5,
        comp->lCompressionLevel, std::move(documentInfo), compressingThreads());
    return FOLIMO_OK;
}

FOLIMO_EXPORT int32_t ConvertPDF(uint32_t pageWidth, uint32_t pageHeight, _t_PDCRect* cropBox, int16_t rotate,
    _t_PDFCreateDataComponent* data, FolimoInProc inProc, FolimoPrProc prProc)
{
    std::lock_guard lock(sessionMutex);
    if (!session.open)
        return FOLIMO_ERR_STATE;
    if (!data || data->ulCount != 1 || !data->pData || data->pTextData)
        return FOLIMO_ERR_PARAM;
    if (cropBox || rotate != 0)
        return FOLIMO_ERR_UNSUPPORTED;
    const _t_PDFCreateData& picture = *data->pData;
    if (!validPicture(picture, pageWidth, pageHeight))
        return FOLIMO_ERR_PARAM;
    if (inProc && inProc() != 0)
        return FOLIMO_ERR_CANCELLED;

    const double scale = 72.0 / picture.sResolution;
    if (!session.pdf->addPage(
            picture.lWidth * scale, picture.lHeight * scale, picture.pData, picture.lWidth, picture.lHeight))
        return FOLIMO_ERR_FILE;

    if (session.logFile)
        std::fprintf(session.logFile, "page %u: %d x %d pixels at %d dpi\n", unsigned(session.pdf->pageCount()),
            int(picture.lWidth), int(picture.lHeight), int(picture.sResolution));
    if (prProc && prProc(100) != 0)
        return FOLIMO_ERR_CANCELLED;
    return FOLIMO_OK;
}

// Finishes the PDF. A document without pages leaves the file empty: there is no PDF to write.
FOLIMO_EXPORT int32_t CloseDocument(void)
{
    std::lock_guard lock(sessionMutex);
    if (!session.open)
        return FOLIMO_ERR_STATE;
    int32_t status = session.pdf->finish() ? FOLIMO_OK : FOLIMO_ERR_FILE;
    session.pdf.reset();
    if (std::fclose(session.file) != 0 && status == FOLIMO_OK)
        status = FOLIMO_ERR_FILE;
    session.file = nullptr;
    session.open = false;
    return status;
}

static_assert(std::is_same_v<decltype(&Initialize), FolimoInitializeProc>);
static_assert(std::is_same_v<decltype(&Dispose), FolimoDisposeProc>);
static_assert(std::is_same_v<decltype(&OpenDocument), FolimoOpenDocumentProc>);
static_assert(std::is_same_v<decltype(&ConvertPDF), FolimoConvertPDFProc>);
static_assert(std::is_same_v<decltype(&CloseDocument), FolimoCloseDocumentProc>);
static_assert(std::is_same_v<decltype(&SetDefaultStyleParams), FolimoSetDefaultStyleParamsProc>);
static_assert(std::is_same_v<decltype(&SetDefaultCompParams), FolimoSetDefaultCompParamsProc>);
static_assert(std::is_same_v<decltype(&SetDefaultOcrParams), FolimoSetDefaultOcrParamsProc>);
static_assert(std::is_same_v<decltype(&SetDefaultCryptParams), FolimoSetDefaultCryptParamsProc>);
static_assert(std::is_same_v<decltype(&SetPrivateData), FolimoSetPrivateDataProc>);
