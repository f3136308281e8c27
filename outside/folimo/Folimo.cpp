// The Folimo PDF plug-in: writes RGB page pictures into one PDF file through cairo's PDF
// surface, one page per ConvertPDF call, each page sized so that its picture shows at the
// resolution the caller gives.
//
// The plug-in keeps one session for the process (its C interface has no handle): Initialize
// starts it and Dispose ends it, and a second Initialize before Dispose is refused, so two
// callers cannot write into each other's document.

#include "outside/folimo/FolimoInterface.h"

#include <cairo-pdf.h>
#include <cairo.h>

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
    cairo_surface_t* surface = nullptr;
    cairo_pdf_version_t version = CAIRO_PDF_VERSION_1_5;
    // Document information, copied at OpenDocument and applied when the first page starts.
    std::vector<std::pair<cairo_pdf_metadata_t, std::string>> metadata;
    FILE* logFile = nullptr;
    uint32_t pages = 0;
};

std::mutex sessionMutex;
Session session;

cairo_status_t writeToFile(void* closure, const unsigned char* data, unsigned int length)
{
    return std::fwrite(data, 1, length, static_cast<FILE*>(closure)) == length ? CAIRO_STATUS_SUCCESS
                                                                               : CAIRO_STATUS_WRITE_ERROR;
}

// Drops the open document without finishing it: the file keeps what was written so far.
void abandonDocument()
{
    if (session.surface) {
        cairo_surface_destroy(session.surface);
        session.surface = nullptr;
    }
    if (session.file) {
        std::fclose(session.file);
        session.file = nullptr;
    }
    session.open = false;
    session.metadata.clear();
    session.pages = 0;
}

void keepText(cairo_pdf_metadata_t key, const char* text)
{
    if (text && *text)
        session.metadata.emplace_back(key, text);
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

// A cairo picture of the RGB bytes, rows from the top.
cairo_surface_t* makeImageSurface(const _t_PDFCreateData& picture)
{
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.lWidth, picture.lHeight);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS)
        return image;
    cairo_surface_flush(image);
    unsigned char* rows = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    const uint8_t* source = picture.pData;
    for (int32_t y = 0; y < picture.lHeight; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(rows + std::ptrdiff_t(y) * stride);
        for (int32_t x = 0; x < picture.lWidth; ++x, source += 3)
            row[x] = (uint32_t(source[0]) << 16) | (uint32_t(source[1]) << 8) | uint32_t(source[2]);
    }
    cairo_surface_mark_dirty(image);
    return image;
}

int32_t startPage(double widthInPoints, double heightInPoints)
{
    if (!session.surface) {
        session.surface = cairo_pdf_surface_create_for_stream(writeToFile, session.file, widthInPoints, heightInPoints);
        if (cairo_surface_status(session.surface) != CAIRO_STATUS_SUCCESS)
            return FOLIMO_ERR_PDF;
        cairo_pdf_surface_restrict_to_version(session.surface, session.version);
        for (const auto& [key, text] : session.metadata)
            cairo_pdf_surface_set_metadata(session.surface, key, text.c_str());
        return FOLIMO_OK;
    }
    cairo_pdf_surface_set_size(session.surface, widthInPoints, heightInPoints);
    return cairo_surface_status(session.surface) == CAIRO_STATUS_SUCCESS ? FOLIMO_OK : FOLIMO_ERR_PDF;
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
    session.pages = 0;
    session.version = style->lPDFVersion == 14 ? CAIRO_PDF_VERSION_1_4 : CAIRO_PDF_VERSION_1_5;
    session.metadata.clear();
    keepText(CAIRO_PDF_METADATA_CREATOR, style->pszCreator);
    if (info) {
        keepText(CAIRO_PDF_METADATA_TITLE, info->pszTitle);
        keepText(CAIRO_PDF_METADATA_AUTHOR, info->pszAuthor);
        keepText(CAIRO_PDF_METADATA_SUBJECT, info->pszSubject);
        keepText(CAIRO_PDF_METADATA_KEYWORDS, info->pszKeywords);
    }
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
    if (const int32_t status = startPage(picture.lWidth * scale, picture.lHeight * scale); status != FOLIMO_OK)
        return status;

    cairo_surface_t* image = makeImageSurface(picture);
    int32_t status = FOLIMO_ERR_PDF;
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
        cairo_t* context = cairo_create(session.surface);
        cairo_scale(context, scale, scale);
        cairo_set_source_surface(context, image, 0, 0);
        cairo_paint(context);
        cairo_show_page(context);
        if (cairo_status(context) == CAIRO_STATUS_SUCCESS &&
            cairo_surface_status(session.surface) == CAIRO_STATUS_SUCCESS)
            status = FOLIMO_OK;
        cairo_destroy(context);
    }
    // The page is written: the PDF surface keeps a reference to each picture it was given until the document
    // closes, so the pixels are let go here, one page at a time.
    cairo_surface_finish(image);
    cairo_surface_destroy(image);
    if (status != FOLIMO_OK)
        return status;

    ++session.pages;
    if (session.logFile)
        std::fprintf(session.logFile, "page %u: %d x %d pixels at %d dpi\n", unsigned(session.pages),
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
    int32_t status = FOLIMO_OK;
    if (session.surface) {
        cairo_surface_finish(session.surface);
        if (cairo_surface_status(session.surface) != CAIRO_STATUS_SUCCESS)
            status = FOLIMO_ERR_PDF;
        cairo_surface_destroy(session.surface);
        session.surface = nullptr;
    }
    if (std::fclose(session.file) != 0 && status == FOLIMO_OK)
        status = FOLIMO_ERR_FILE;
    session.file = nullptr;
    session.open = false;
    session.metadata.clear();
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
