// Print images, page pictures, and picture and PDF export of a document.

#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMPageNumberString.h"

#include "base/ProcessorCount.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace fs = std::filesystem;
using platform::Image;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

constexpr const char* kImageErrorDomain = "Tavorin save Image";
// A tool window taller than its frame by this much or more carries a shadow to take off.
constexpr double kToolShadowThreshold = 3.0;
constexpr double kToolShadowExtra = 4.0;
// The page label strip: 30 points high, its bottom 10 points above the page's bottom edge.
constexpr double kLabelStripBottom = 40.0;
constexpr double kLabelStripHeight = 30.0;

ZAMPrintServices*& installedPrintServices()
{
    static ZAMPrintServices* services = nullptr;
    return services;
}

// The target frame fitted to the page so that the screen fills it: the scale and the offsets
// (zero or negative) of the scaled screen on the page.
struct ScreenFit {
    double scale = 1.0;
    Size content;
    double offsetX = 0.0;
    double offsetY = 0.0;
};

ScreenFit fitScreenToPage(Size screen, Size page)
{
    ScreenFit fit;
    if (!(screen.width > 0.0) || !(screen.height > 0.0))
        return fit;
    const double rx = page.width / screen.width;
    const double ry = page.height / screen.height;
    fit.scale = std::max(rx, ry);
    if (rx > ry) {
        fit.content = Size(page.width, screen.height * fit.scale);
        fit.offsetY = (page.height - fit.content.height) / 2.0;
    } else {
        fit.content = Size(screen.width * fit.scale, page.height);
        fit.offsetX = (page.width - fit.content.width) / 2.0;
    }
    return fit;
}

// Places a capture whose window frame (after the shadow adjustment) is `frame` on the page.
std::optional<Image> placeOnPage(Image capture, const Rect& frame, const ScreenFit& fit, Size page, Point* point)
{
    capture.setSize(Size(capture.size().width * fit.scale, capture.size().height * fit.scale));
    Point placed(frame.minX() * fit.scale, frame.minY() * fit.scale);
    if (std::abs(fit.content.width - page.width) <= std::numeric_limits<double>::epsilon())
        placed.y += fit.offsetY;
    else
        placed.x += fit.offsetX;
    // Screen coordinates grow upward, page coordinates downward.
    placed.y = page.height - placed.y - capture.size().height;
    *point = placed;
    return capture;
}

// Memory for the page pictures of one export: a picture's memory comes back when its last copy goes and is
// handed out again for the next picture of the same size. Any thread.
class PagePictureMemory {
public:
    PagePictureMemory() = default;
    PagePictureMemory(const PagePictureMemory&) = delete;
    PagePictureMemory& operator=(const PagePictureMemory&) = delete;

    // A 32-bit premultiplied ARGB bitmap over memory of this store; null when no memory can be had.
    QImage bitmap(int width, int height)
    {
        const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4u;
        auto lease = std::make_unique<Lease>(Lease {this, bytes, nullptr});
        {
            const std::lock_guard lock(m_mutex);
            if (bytes == m_bytes && !m_free.empty()) {
                lease->memory = std::move(m_free.back());
                m_free.pop_back();
            }
        }
        if (!lease->memory) {
            try {
                lease->memory = std::make_unique_for_overwrite<uchar[]>(bytes);
            } catch (const std::bad_alloc&) {
                return QImage();
            }
            const std::lock_guard lock(m_mutex);
            if (bytes != m_bytes) {
                m_free.clear();
                m_bytes = bytes;
            }
        }
        uchar* pixels = lease->memory.get();
        return QImage(pixels, width, height, qsizetype(width) * 4, QImage::Format_ARGB32_Premultiplied,
            &PagePictureMemory::giveBack, lease.release());
    }

private:
    struct Lease {
        PagePictureMemory* owner;
        std::size_t bytes;
        std::unique_ptr<uchar[]> memory;
    };

    static void giveBack(void* info)
    {
        const std::unique_ptr<Lease> lease(static_cast<Lease*>(info));
        PagePictureMemory& owner = *lease->owner;
        const std::lock_guard lock(owner.m_mutex);
        if (lease->bytes != owner.m_bytes)
            return;
        try {
            owner.m_free.push_back(std::move(lease->memory));
        } catch (const std::bad_alloc&) {
            // The memory goes with the lease.
        }
    }

    std::mutex m_mutex;
    std::size_t m_bytes = 0;
    std::vector<std::unique_ptr<uchar[]>> m_free;
};

} // namespace

ZAMPrintServices* ZAMPrintServices::shared()
{
    return installedPrintServices();
}

void ZAMPrintServices::setShared(ZAMPrintServices* services)
{
    installedPrintServices() = services;
}

// --- Print images ------------------------------------------------------------------------------------

void ZAMDocument::createImagesForPrint()
{
    deleteImagesForPrint();
    ZAMPrintServices* services = ZAMPrintServices::shared();
    if (!services)
        return;
    PrintImages& images = m_printImages;
    images.m_fullscreen = services->isFullscreen();
    if (m_docType == ZAMDocumentTypeAnnotation)
        images.m_bgImagesForPrint = services->screenCaptures(ZAMPrintServices::kCaptureDesktopWithoutCanvas);

    auto capture = [this](const std::optional<ZAMPrintWindow>& window, std::optional<Image>& image, Point& point,
                       PrintWindowKind kind) {
        if (window)
            image = createWindowImageForPrintDrawAtPoint(*window, &point, kind);
    };
    capture(services->spotlightWindow(), images.m_spotlightImageForPrint, images.m_spotlightImagePoint,
        PrintWindowKind::Tool);
    capture(services->shadeWindow(), images.m_shadeImageForPrint, images.m_shadeImagePoint, PrintWindowKind::Tool);

    ZAMCameraWindowControlling* camera = ZAMCameraWindowControlling::sharedWindowController();
    const bool cameraShown = camera && (camera->isShowWindow() || camera->isShowFullScreenWindow());
    std::optional<ZAMPrintWindow> loupe = services->loupeWindow();
    if (!loupe && cameraShown)
        loupe = services->cameraLoupeWindow();
    capture(loupe, images.m_loupeImageForPrint, images.m_loupeImagePoint, PrintWindowKind::Tool);

    const bool cameraBelongs = m_docType == ZAMDocumentTypeAnnotation ||
        (m_docType == ZAMDocumentTypeWhiteboard && services->currentZAMMode() == 1);
    if (cameraBelongs && cameraShown) {
        capture(
            services->cameraWindow(), images.m_cameraImageForPrint, images.m_cameraImagePoint, PrintWindowKind::Camera);
        images.m_cameraAnnotationImageForPrint =
            createAnnotationWindowImageForPrintDrawAtPoint(&images.m_cameraAnnotationImagePoint);
    }
}

std::optional<Image> ZAMDocument::createWindowImageForPrintDrawAtPoint(
    const ZAMPrintWindow& window, Point* point, PrintWindowKind kind) const
{
    ZAMPrintServices* services = ZAMPrintServices::shared();
    if (!services || !window.visible)
        return std::nullopt;
    std::optional<Image> capture = services->windowCapture(window);
    if (!capture || !point)
        return capture;

    // The capture includes the window's shadow: move the frame to where the capture's corner is.
    Rect frame = window.frame;
    frame.origin.x -= (capture->size().width - frame.width()) / 2.0;
    const double heightDifference = capture->size().height - frame.height();
    if (kind == PrintWindowKind::Tool) {
        if (heightDifference >= kToolShadowThreshold)
            frame.origin.y -= heightDifference / 2.0 + kToolShadowExtra;
    } else {
        const double shadow = services->windowUppderShadowHeight(window);
        if (heightDifference >= shadow)
            frame.origin.y -= shadow;
    }

    const Rect target = services->targetFrame();
    const ScreenFit fit = fitScreenToPage(target.size, m_pageSize);
    if (kind == PrintWindowKind::Tool && frame == target) {
        // A tool window over the whole target frame covers the whole (scaled) screen.
        capture->setSize(fit.content);
        *point = Point(fit.offsetX, fit.offsetY);
        return capture;
    }
    return placeOnPage(std::move(*capture), frame, fit, m_pageSize, point);
}

std::optional<Image> ZAMDocument::createAnnotationWindowImageForPrintDrawAtPoint(Point* point) const
{
    ZAMPrintServices* services = ZAMPrintServices::shared();
    if (!services)
        return std::nullopt;
    const std::optional<Rect> frame = services->cameraAnnotationWindowRect();
    if (!frame)
        return std::nullopt;
    std::optional<Image> capture = services->screenCapture(ZAMPrintServices::kCaptureCameraAnnotation);
    if (!capture || !point)
        return capture;
    const ScreenFit fit = fitScreenToPage(services->targetFrame().size, m_pageSize);
    return placeOnPage(std::move(*capture), *frame, fit, m_pageSize, point);
}

std::optional<Image> ZAMDocument::bgImageForPrint() const
{
    ZAMPrintServices* services = ZAMPrintServices::shared();
    if (!services)
        return std::nullopt;
    return services->screenCapture(ZAMPrintServices::kCaptureDesktopWithoutCanvas);
}

// --- Save backgrounds -------------------------------------------------------------------------------

std::vector<Image> ZAMDocument::saveBackgroundSources(const ZAMPage& page) const
{
    const PrintImages& images = m_printImages;
    if (m_docType == ZAMDocumentTypeAnnotation)
        return images.m_bgImagesForPrint;
    if (m_docType != ZAMDocumentTypeWhiteboard ||
        (!images.m_cameraImageForPrint && !images.m_cameraAnnotationImageForPrint))
        return {};
    ZAMBGImageListRef own = page.backgroundImages();
    if (!own)
        own = page.createBackgroundImagesWithType(page.backgroundType());
    return own ? *own : std::vector<Image>();
}

std::optional<std::vector<Image>> ZAMDocument::createBGImagesForSave(
    const std::vector<Image>& pictures, std::string_view typeName) const
{
    if (pictures.empty())
        return std::nullopt;
    std::vector<std::size_t> positions;
    if (m_pageType == 1)
        positions = {0, 1};
    else if (ZAMPrintServices::shared() && ZAMPrintServices::shared()->displayArrangement() == 1)
        positions = {1};
    else
        positions = {0};
    std::vector<Image> composed;
    for (const std::size_t position : positions) {
        const Image& picture = position < pictures.size() ? pictures[position] : pictures[0];
        const Point offset(picture.size().width * static_cast<double>(position), 0.0);
        if (auto background = createBGImageForSaveOfTypeOffset(picture, typeName, offset))
            composed.push_back(std::move(*background));
    }
    if (composed.empty())
        return std::nullopt;
    return composed;
}

std::optional<Image> ZAMDocument::createBGImageForSaveOfTypeOffset(
    const Image& picture, std::string_view typeName, Point offset) const
{
    if (!picture.isValid() || picture.bitmap().width() <= 0 || picture.bitmap().height() <= 0)
        return std::nullopt;
    QImage bitmap(picture.bitmap().size(), QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(Qt::transparent);
    {
        QPainter painter(&bitmap);
        const Size size = picture.size();
        if (size.width > 0.0 && size.height > 0.0)
            painter.scale(bitmap.width() / size.width, bitmap.height() / size.height);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        picture.drawInRect(painter, Rect(Point(), size), QPainter::CompositionMode_Source);
        // Document formats keep the camera window and its annotation in the saved background.
        if (typeName == "ZAM" || typeName == "IWB" || typeName == "DZV" || typeName == "DZV2") {
            const PrintImages& images = m_printImages;
            const auto shifted = [offset](Point point) { return Point(point.x - offset.x, point.y - offset.y); };
            drawWindowImageDrawAtPoint(painter, images.m_cameraImageForPrint, shifted(images.m_cameraImagePoint));
            drawWindowImageDrawAtPoint(
                painter, images.m_cameraAnnotationImageForPrint, shifted(images.m_cameraAnnotationImagePoint));
        }
    }
    return Image(std::move(bitmap), picture.size());
}

// --- Page pictures ---------------------------------------------------------------------------------

void ZAMDocument::drawWindowImageDrawAtPoint(QPainter& painter, const std::optional<Image>& image, Point point)
{
    if (!image || !image->isValid())
        return;
    image->drawInRect(painter, Rect(point, image->size()));
}

void ZAMDocument::drawPageAtIndex(QPainter& painter, std::uint64_t index, PageDrawing drawing) const
{
    if (index >= m_pages.size())
        return;
    const ZAMPage& page = *m_pages[index];
    const Rect pageRect(Point(), m_pageSize);
    const PrintImages& images = m_printImages;
    const bool shownPage = index == m_pageIndex;
    // Read from the capture: page pictures are drawn on the save's worker thread.
    const bool fullscreen = shownPage && images.m_fullscreen;

    // Annotation documents show the desktop behind the page: the captured slices side by side
    // for a picture, a fresh capture for a printed sheet.
    std::vector<Image> desktop;
    if (m_docType == ZAMDocumentTypeAnnotation) {
        if (drawing == PageDrawing::Picture)
            desktop = images.m_bgImagesForPrint;
        else if (auto capture = bgImageForPrint())
            desktop.push_back(std::move(*capture));
    }
    if (!desktop.empty()) {
        const double sliceWidth = m_pageSize.width / static_cast<double>(desktop.size());
        for (std::size_t slice = 0; slice < desktop.size(); ++slice)
            desktop[slice].drawInRect(painter,
                Rect(sliceWidth * static_cast<double>(slice), 0.0, sliceWidth, m_pageSize.height),
                QPainter::CompositionMode_Source);
    } else if (drawing == PageDrawing::Picture || m_docType == ZAMDocumentTypeWhiteboard) {
        page.bgPainter().drawRect(painter, pageRect);
    }
    // Printed sheets and page pictures are drawn once: the objects keep no drawing cache of them.
    for (const auto& graphic : page.graphics())
        graphic->drawOnce(painter);

    const bool cameraOnSheet = drawing == PageDrawing::Sheet ? shownPage : fullscreen;
    auto drawCamera = [&] {
        if (!cameraOnSheet)
            return;
        drawWindowImageDrawAtPoint(painter, images.m_cameraImageForPrint, images.m_cameraImagePoint);
        drawWindowImageDrawAtPoint(
            painter, images.m_cameraAnnotationImageForPrint, images.m_cameraAnnotationImagePoint);
    };
    // A printed sheet shows the camera under the page label, a page picture over it.
    if (drawing == PageDrawing::Sheet)
        drawCamera();
    if (m_docType == ZAMDocumentTypeWhiteboard)
        drawPageNumberString(painter,
            Rect(0.0, m_pageSize.height - kLabelStripBottom, m_pageSize.width, kLabelStripHeight),
            static_cast<int>(index + 1), static_cast<int>(m_pages.size()));
    if (drawing == PageDrawing::Picture)
        drawCamera();
    if (fullscreen) {
        drawWindowImageDrawAtPoint(painter, images.m_spotlightImageForPrint, images.m_spotlightImagePoint);
        drawWindowImageDrawAtPoint(painter, images.m_shadeImageForPrint, images.m_shadeImagePoint);
        drawWindowImageDrawAtPoint(painter, images.m_loupeImageForPrint, images.m_loupeImagePoint);
    }
}

std::optional<Image> ZAMDocument::documentImageAtIndex(std::uint64_t index) const
{
    return documentImageAtIndex(
        index, [](int width, int height) { return QImage(width, height, QImage::Format_ARGB32_Premultiplied); });
}

std::optional<Image> ZAMDocument::documentImageAtIndex(
    std::uint64_t index, const std::function<QImage(int width, int height)>& makeBitmap) const
{
    const int width = static_cast<int>(std::ceil(m_pageSize.width));
    const int height = static_cast<int>(std::ceil(m_pageSize.height));
    if (width <= 0 || height <= 0 || index >= m_pages.size())
        return std::nullopt;
    QImage bitmap = makeBitmap(width, height);
    if (bitmap.isNull())
        return std::nullopt;
    bitmap.fill(Qt::transparent);
    {
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        drawPageAtIndex(painter, index, PageDrawing::Picture);
    }
    return Image(std::move(bitmap), m_pageSize);
}

std::vector<Image> ZAMDocument::documentImageList() const
{
    std::vector<Image> list;
    list.reserve(m_pages.size());
    for (std::uint64_t index = 0; index < m_pages.size(); ++index) {
        std::optional<Image> picture = documentImageAtIndex(index);
        if (!picture)
            break;
        list.push_back(std::move(*picture));
    }
    return list;
}

// --- Files ------------------------------------------------------------------------------------------------

bool ZAMDocument::writePDFFileToURL(const fs::path& url, platform::Error* error)
{
    ZAMPDFWriter writer(this);
    // A page size without pixels gives no pages, as an empty picture list does.
    const bool drawable = std::ceil(m_pageSize.width) > 0 && std::ceil(m_pageSize.height) > 0;
    // Pages are drawn side by side, one helper thread a processor: a page picture touches only that page's
    // objects (their drawing caches) and reads what the document shares. Each page in the making holds its
    // picture (4 bytes a pixel, turned into the plug-in's pixels in place) until the plug-in has it: the few
    // pages a budget allows are drawn at once, which keeps up with the plug-in's deflating.
    constexpr double kPagesInTheMakingBytes = 16.0 * 1024 * 1024;
    const double pageBytes = 4.0 * std::ceil(m_pageSize.width) * std::ceil(m_pageSize.height);
    const std::size_t pagesAtOnce = drawable
        ? std::clamp<std::size_t>(
              static_cast<std::size_t>(kPagesInTheMakingBytes / pageBytes), 1, base::usableProcessorCount())
        : 1;
    // The pictures' memory goes back to `memory` when the plug-in has a page and serves the next pages, which
    // then need neither the heap nor fresh memory from the system. It outlives the write and its pictures.
    PagePictureMemory memory;
    return writer.writeToURLPictureSource(
        url, drawable ? m_pages.size() : 0,
        [this, &memory](std::size_t index) {
            return documentImageAtIndex(
                index, [&memory](int width, int height) { return memory.bitmap(width, height); });
        },
        error, pagesAtOnce);
}

fs::path ZAMDocument::imageFilePathForURL(const fs::path& url, std::uint64_t pageNumber) const
{
    if (m_docType != ZAMDocumentTypeWhiteboard)
        return url;
    char number[32];
    std::snprintf(number, sizeof number, "-%03llu", static_cast<unsigned long long>(pageNumber));
    fs::path file = url;
    file.replace_extension();
    file += number;
    if (url.has_extension())
        file += url.extension();
    return file;
}

bool ZAMDocument::writeImageFileToURLOfType(const fs::path& url, std::string_view typeName, platform::Error* error)
{
    // One page picture at a time: made, written and let go before the next.
    const std::size_t count = m_pages.size();
    for (std::size_t index = 0; index < count; ++index) {
        const std::optional<Image> picture = documentImageAtIndex(index);
        if (!picture)
            break;
        const fs::path file = imageFilePathForURL(url, index + 1);
        int result = Image::kUnknownError;
        if (typeName == "PNG")
            result = picture->saveAsPNGFile(file);
        else if (typeName == "JPG")
            result = picture->saveAsJPEGFile(file, 1.0f);
        else if (typeName == "BMP")
            result = picture->saveAsBMPFile(file);
        if (result != 0) {
            const long code = ZAMFormatConverter::writeErrorCodeFor(Image::writeFailureOfResult(result));
            platform::setError(error, platform::makeError(kImageErrorDomain, code, "error"));
            return false;
        }
        updateProgressRate(static_cast<double>(index + 1) / static_cast<double>(count));
    }
    return true;
}
