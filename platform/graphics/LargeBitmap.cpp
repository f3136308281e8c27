#include "platform/graphics/LargeBitmap.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <sys/mman.h>

namespace platform {

namespace {

constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
// From two large pages on, a bitmap is worth the mapping of its own.
constexpr std::size_t kSmallestLargeBitmap = std::size_t(4) << 20;

// The mapping that holds a bitmap, recorded just before its pixels.
struct Mapping {
    void* base;
    std::size_t length;
};

void unmapBitmap(void* info)
{
    const Mapping mapping = *static_cast<Mapping*>(info);
    ::munmap(mapping.base, mapping.length);
}

} // namespace

QImage newLargeBitmap(QSize size, QImage::Format format)
{
    if (size.isEmpty() || format == QImage::Format_Invalid || format >= QImage::NImageFormats)
        return QImage(size, format);
    const qsizetype bitsPerPixel = QImage::toPixelFormat(format).bitsPerPixel();
    const qsizetype bytesPerLine = (qsizetype(size.width()) * bitsPerPixel + 31) / 32 * 4;
    const std::size_t bytes = std::size_t(bytesPerLine) * std::size_t(size.height());
    if (bytes < kSmallestLargeBitmap || bytesPerLine > std::numeric_limits<int>::max() ||
        bytes > std::size_t(std::numeric_limits<qsizetype>::max()) / 2)
        return QImage(size, format);
    // The pixels start on a large page, behind the record of the mapping.
    const std::size_t length = bytes + 3 * kLargePage;
    void* base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return QImage(size, format);
    const auto start = reinterpret_cast<std::uintptr_t>(base);
    const std::uintptr_t pixels = (start + sizeof(Mapping) + kLargePage - 1) & ~(kLargePage - 1);
    ::madvise(reinterpret_cast<void*>(pixels), (bytes + kLargePage - 1) & ~(kLargePage - 1), MADV_HUGEPAGE);
    Mapping* record = std::construct_at(reinterpret_cast<Mapping*>(pixels - sizeof(Mapping)), Mapping {base, length});
    QImage bitmap(
        reinterpret_cast<uchar*>(pixels), size.width(), size.height(), bytesPerLine, format, &unmapBitmap, record);
    if (bitmap.isNull()) {
        ::munmap(base, length);
        return QImage(size, format);
    }
    return bitmap;
}

} // namespace platform
