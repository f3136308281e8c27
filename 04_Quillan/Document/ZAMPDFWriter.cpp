#include "04_Quillan/Document/ZAMPDFWriter.h"

#include "base/FileReplacement.h"
#include "base/ReplacementFeed.h"
#include "base/WriteFailure.h"
#include "platform/foundation/Bundle.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <dlfcn.h>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// Hands a record to an entry point that answers nothing: 0, or kMissingStatus without either.
template <class Proc, class Record>
int32_t callWithRecord(Proc entry, Record* record)
{
    if (!entry || !record)
        return ZAMPDFWriter::kMissingStatus;
    entry(record);
    return 0;
}

template <class Proc>
Proc lookUp(void* library, const char* name)
{
    return reinterpret_cast<Proc>(::dlsym(library, name));
}

// A bitmap of the picture in 8-bit premultiplied ARGB, one pixel per pixel of the picture's bitmap, held by no
// one else; none when the picture has no pixels or no bitmap can be made. The picture's own bitmap is taken when
// it is one.
std::optional<QImage> pageBitmap(platform::Image& picture)
{
    QImage source = picture.takeBitmap();
    if (source.isNull() || source.width() <= 0 || source.height() <= 0)
        return std::nullopt;
    QImage bitmap;
    if (source.format() == QImage::Format_ARGB32_Premultiplied) {
        bitmap = source.isDetached() ? std::move(source) : source.copy();
    } else if (source.depth() == 24 || source.depth() == 32) {
        bitmap = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    } else {
        // Other depths are drawn into a new 8-bit bitmap over its whole pixel area.
        bitmap = QImage(source.size(), QImage::Format_ARGB32_Premultiplied);
        if (!bitmap.isNull()) {
            QPainter painter(&bitmap);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(QRect(QPoint(0, 0), source.size()), source);
        }
    }
    if (bitmap.isNull() || !bitmap.isDetached())
        return std::nullopt;
    return bitmap;
}

// Dots per inch at which the bitmap shows the picture's size in points: 72 x pixels / points,
// cut toward zero, kept within 1 .. 32767. A picture without a size in points is 72 dpi.
int16_t resolutionOf(platform::Size pictureSize, int pixelWidth)
{
    const double points = pictureSize.width;
    if (!(points > 0.0))
        return 72;
    const double dotsPerInch = std::trunc(72.0 * pixelWidth / points);
    return static_cast<int16_t>(std::clamp(dotsPerInch, 1.0, 32767.0));
}

// Rewrites the bitmap's pixels as red, green and blue bytes, rows from the top, from the start of its own
// memory: each pixel is read before its three bytes are written, at or before its place. Premultiplied
// pixels give their colour over black, so transparent parts come out black. A closing zero byte follows
// when the memory has room for it.
void packRGB(QImage& bitmap)
{
    const int width = bitmap.width();
    const int height = bitmap.height();
    std::uint8_t* start = bitmap.bits();
    std::uint8_t* out = start;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(start + static_cast<qsizetype>(y) * bitmap.bytesPerLine());
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = row[x];
            *out++ = static_cast<std::uint8_t>(qRed(pixel));
            *out++ = static_cast<std::uint8_t>(qGreen(pixel));
            *out++ = static_cast<std::uint8_t>(qBlue(pixel));
        }
    }
    if (out - start < bitmap.sizeInBytes())
        *out = 0;
}

// A page made ready for the plug-in: its page picture turned into RGB pixels in place, sizes and resolution,
// or the status or error that stopped it.
struct ReadyPage {
    QImage pixels;
    int width = 0;
    int height = 0;
    int16_t resolution = 72;
    int32_t status = 0;
    std::exception_ptr error;
};

// Makes page `index`: its picture is asked for and its pixels turned into the RGB bytes the plug-in takes.
void makePage(ReadyPage& ready, const ZAMPDFWriter::PictureSource& source, std::size_t index)
{
    ready.status = 0;
    ready.error = nullptr;
    ready.pixels = QImage();
    try {
        std::optional<QImage> bitmap;
        if (std::optional<platform::Image> picture = source(index)) {
            const platform::Size size = picture->size();
            bitmap = pageBitmap(*picture);
            if (bitmap)
                ready.resolution = resolutionOf(size, bitmap->width());
        }
        if (!bitmap) {
            ready.status = ZAMPDFWriter::kNoBitmapStatus;
            return;
        }
        ready.width = bitmap->width();
        ready.height = bitmap->height();
        const std::uint64_t byteCount = std::uint64_t(ready.width) * std::uint64_t(ready.height) * 3u;
        if (byteCount > std::numeric_limits<std::uint32_t>::max()) {
            ready.status = ZAMPDFWriter::kNoMemoryStatus;
            return;
        }
        packRGB(*bitmap);
        ready.pixels = std::move(*bitmap);
    } catch (...) {
        ready.error = std::current_exception();
    }
}

} // namespace

void ZAMPDFWriter::LibraryCloser::operator()(void* handle) const
{
    if (handle)
        ::dlclose(handle);
}

ZAMPDFWriter::ZAMPDFWriter(ZAMPDFWriterDelegate* delegate) : ZAMPDFWriter(delegate, mainBundleResourcesFolder())
{
}

ZAMPDFWriter::ZAMPDFWriter(ZAMPDFWriterDelegate* delegate, std::filesystem::path resourcesFolder)
    : m_resourcesFolder(std::move(resourcesFolder)), m_delegate(delegate)
{
    loadLibrary();
}

ZAMPDFWriter::~ZAMPDFWriter()
{
    disposeLibrary();
}

std::filesystem::path ZAMPDFWriter::mainBundleResourcesFolder()
{
    return platform::mainBundleResourcesFolder();
}

void ZAMPDFWriter::loadLibrary()
{
    disposeLibrary();
    // Only an absolute path: a bare or relative name would let the search path or the working
    // folder decide which code is loaded.
    if (m_resourcesFolder.empty() || !m_resourcesFolder.is_absolute())
        return;
    const std::filesystem::path library = m_resourcesFolder / kBundleName / kLibraryName;
    m_libBundle.reset(::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!m_libBundle)
        return;
    void* handle = m_libBundle.get();
    m_Initialize = lookUp<FolimoInitializeProc>(handle, "Initialize");
    m_Dispose = lookUp<FolimoDisposeProc>(handle, "Dispose");
    m_OpenDocument = lookUp<FolimoOpenDocumentProc>(handle, "OpenDocument");
    m_ConvertPDF = lookUp<FolimoConvertPDFProc>(handle, "ConvertPDF");
    m_CloseDocument = lookUp<FolimoCloseDocumentProc>(handle, "CloseDocument");
    m_SetDefaultStyleParams = lookUp<FolimoSetDefaultStyleParamsProc>(handle, "SetDefaultStyleParams");
    m_SetDefaultCompParams = lookUp<FolimoSetDefaultCompParamsProc>(handle, "SetDefaultCompParams");
    m_SetDefaultOcrParams = lookUp<FolimoSetDefaultOcrParamsProc>(handle, "SetDefaultOcrParams");
    m_SetDefaultCryptParams = lookUp<FolimoSetDefaultCryptParamsProc>(handle, "SetDefaultCryptParams");
    m_SetPrivateData = lookUp<FolimoSetPrivateDataProc>(handle, "SetPrivateData");
}

void ZAMPDFWriter::disposeLibrary()
{
    m_Initialize = nullptr;
    m_Dispose = nullptr;
    m_OpenDocument = nullptr;
    m_ConvertPDF = nullptr;
    m_CloseDocument = nullptr;
    m_SetDefaultStyleParams = nullptr;
    m_SetDefaultCompParams = nullptr;
    m_SetDefaultOcrParams = nullptr;
    m_SetDefaultCryptParams = nullptr;
    m_SetPrivateData = nullptr;
    m_libBundle.reset();
}

int32_t ZAMPDFWriter::initialize()
{
    return m_Initialize ? m_Initialize() : kMissingStatus;
}

int32_t ZAMPDFWriter::dispose()
{
    if (!m_Dispose)
        return kMissingStatus;
    m_Dispose();
    return 0;
}

int32_t ZAMPDFWriter::closeDocument()
{
    return m_CloseDocument ? m_CloseDocument() : kMissingStatus;
}

int32_t ZAMPDFWriter::setDefaultStyleParams(_t_PDFCreateStyle* style)
{
    return callWithRecord(m_SetDefaultStyleParams, style);
}

int32_t ZAMPDFWriter::setDefaultCompParams(_t_PDFCreateComp* comp)
{
    return callWithRecord(m_SetDefaultCompParams, comp);
}

int32_t ZAMPDFWriter::setDefaultOcrParams(_t_PDFCreateOcr* ocr)
{
    return callWithRecord(m_SetDefaultOcrParams, ocr);
}

int32_t ZAMPDFWriter::setDefaultCryptParams(_t_PDFCreateCrypt* crypt)
{
    return callWithRecord(m_SetDefaultCryptParams, crypt);
}

int32_t ZAMPDFWriter::setPrivateData(_t_PDFCreatePrivateData* data)
{
    return callWithRecord(m_SetPrivateData, data);
}

int32_t ZAMPDFWriter::openDocumentPathStyleInfoCryptCompOcrExpiration(int32_t mode, const char* path,
    _t_PDFCreateStyle* style, _t_PDFCreateInfo* info, _t_PDFCreateCrypt* crypt, _t_PDFCreateComp* comp,
    _t_PDFCreateOcr* ocr, _t_PDFCreateExpiration* expiration)
{
    if (!m_OpenDocument || !path)
        return kMissingStatus;
    return m_OpenDocument(mode, path, style, info, crypt, comp, ocr, expiration);
}

int32_t ZAMPDFWriter::convertPDFPageHeightCropBoxRotateDataInProcPrProc(uint32_t pageWidth, uint32_t pageHeight,
    _t_PDCRect* cropBox, int16_t rotate, _t_PDFCreateDataComponent* data, FolimoInProc inProc, FolimoPrProc prProc)
{
    if (!m_ConvertPDF)
        return kMissingStatus;
    return m_ConvertPDF(pageWidth, pageHeight, cropBox, rotate, data, inProc, prProc);
}

int32_t ZAMPDFWriter::convertPages(
    std::size_t count, const PictureSource& source, std::size_t pagesAtOnce, const base::ReplacementFeed* feed)
{
    // Page k is made in slot k % window by that slot's helper thread, which makes its next page once its page
    // was handed over: up to `window` pages are made ahead, and each helper keeps its memory (its pixel
    // buffer, its heap) from page to page. The helpers are stopped and joined on any return; they go before
    // the slots they fill.
    const std::size_t window = std::clamp<std::size_t>(pagesAtOnce, 1, std::max<std::size_t>(count, 1));
    std::vector<ReadyPage> pages(window);
    // Guards `made`: a slot's page belongs to its helper until it is made, then to this thread until handed over.
    std::mutex mutex;
    std::condition_variable_any changed;
    std::vector<char> made(window, 0);
    std::vector<std::jthread> helpers;
    for (std::size_t slot = 0; slot < std::min(window, count); ++slot) {
        try {
            helpers.emplace_back([&, slot](std::stop_token stop) {
                for (std::size_t index = slot; index < count; index += window) {
                    {
                        std::unique_lock lock(mutex);
                        if (!changed.wait(lock, stop, [&] { return !made[slot]; }) || stop.stop_requested())
                            return;
                    }
                    makePage(pages[slot], source, index);
                    {
                        const std::lock_guard lock(mutex);
                        made[slot] = 1;
                    }
                    changed.notify_all();
                }
            });
        } catch (const std::system_error&) {
            // Without threads the pages of this slot and after are made here, when their turn comes.
            break;
        }
    }

    for (std::size_t index = 0; index < count; ++index) {
        const std::size_t slot = index % window;
        ReadyPage& page = pages[slot];
        if (slot < helpers.size()) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return made[slot] != 0; });
        } else {
            makePage(page, source, index);
        }
        if (page.error)
            std::rethrow_exception(page.error);
        if (page.status != 0)
            return page.status;

        _t_PDFCreateData data {};
        data.lFormat = FOLIMO_FORMAT_RGB24;
        data.lWidth = page.width;
        data.lHeight = page.height;
        data.fWidth = static_cast<float>(page.width);
        data.fHeight = static_cast<float>(page.height);
        data.sResolution = page.resolution;
        data.ulDataSize = static_cast<std::uint32_t>(std::uint64_t(page.width) * std::uint64_t(page.height) * 3u);
        data.pData = page.pixels.bits();
        _t_PDFCreateDataComponent component {};
        component.ulCount = 1;
        component.pData = &data;
        const int32_t status = convertPDFPageHeightCropBoxRotateDataInProcPrProc(static_cast<uint32_t>(page.width),
            static_cast<uint32_t>(page.height), nullptr, 0, &component, nullptr, nullptr);
        // The plug-in has the pixels: the page picture goes before the slot makes its next page.
        page.pixels = QImage();
        if (status != 0)
            return status;
        // The file could not take what the plug-in wrote: the pages after it would be written for nothing.
        if (feed && feed->failed())
            return kUnknownStatus;
        if (slot < helpers.size()) {
            {
                const std::lock_guard lock(mutex);
                made[slot] = 0;
            }
            changed.notify_all();
        }
        if (m_delegate)
            m_delegate->updatePDFProgressRate(static_cast<double>(index + 1) / static_cast<double>(count));
    }
    return 0;
}

bool ZAMPDFWriter::writeToURLImageList(
    const std::filesystem::path& url, const std::vector<platform::Image>& imageList, platform::Error* error)
{
    return writeToURLPictureSource(
        url, imageList.size(), [&imageList](std::size_t index) { return imageList[index]; }, error);
}

bool ZAMPDFWriter::writeToURLPictureSource(const std::filesystem::path& url, std::size_t count,
    const PictureSource& picture, platform::Error* error, std::size_t pagesAtOnce)
{
    _t_PDFCreateStyle style {};
    _t_PDFCreateComp comp {};
    std::optional<base::FileReplacement> staged;
    // The plug-in's bytes reach the new file through this process, which hears the file system's answer to
    // every write of it; it goes before the new file.
    std::optional<base::ReplacementFeed> feed;
    // The file system's answer where the new file could not be made, written or put in place.
    std::error_code fileError;
    int32_t status = 0;
    bool started = false;
    try {
        status = initialize();
        started = status == 0;
        if (status == 0)
            status = setDefaultStyleParams(&style);
        if (status == 0)
            status = setDefaultCompParams(&comp);
        if (status == 0) {
            if (!url.empty()) {
                // The plug-in writes into a new file beside the target, which replaces the target only
                // when the whole document was written.
                staged = base::FileReplacement::begin(url, &fileError);
                if (staged)
                    feed.emplace(*staged);
                else
                    status = kUnknownStatus;
            }
            // Without a path the wrapper answers kMissingStatus.
            if (status == 0)
                status = openDocumentPathStyleInfoCryptCompOcrExpiration(FOLIMO_OPEN_CREATE,
                    feed ? feed->path().c_str() : nullptr, &style, nullptr, nullptr, &comp, nullptr, nullptr);
        }
        if (status == 0)
            status = convertPages(count, picture, pagesAtOnce, feed ? &*feed : nullptr);
    } catch (const platform::Error& raised) {
        status = raised.code != 0 ? static_cast<int32_t>(raised.code) : kUnknownStatus;
    } catch (...) {
        status = kUnknownStatus;
    }
    // The plug-in's document is closed and the plug-in disposed after an interruption as well,
    // so that its file is released and the next write starts afresh. A session this write did
    // not start (Initialize refused it) is not ours to end. A document the plug-in could not
    // finish (its file could not be written) fails the write.
    if (started) {
        const int32_t closed = closeDocument();
        if (status == 0 && closed != 0)
            status = closed;
        dispose();
    }

    // The plug-in has closed its file: what it wrote is in the new file, or the write that failed tells why.
    if (feed)
        fileError = feed->finish();
    if (staged && !fileError) {
        if (staged->size() == 0) {
            if (status == 0)
                status = kUnknownStatus;
        } else if (status == 0) {
            fileError = staged->commit();
        }
    }
    switch (base::writeFailureOf(fileError)) {
    case base::WriteFailure::None: break;
    case base::WriteFailure::NoSpace: status = kNoSpaceStatus; break;
    case base::WriteFailure::NotWritable: status = kNotWritableStatus; break;
    case base::WriteFailure::Other:
        if (status == 0)
            status = kUnknownStatus;
        break;
    }
    if (status != 0) {
        platform::setError(error, platform::makeError(kErrorDomain, status, "error"));
        return false;
    }
    return true;
}
