#include "conversion/iwb/CFFImportStore.h"

#include <cstddef>
#include <cstdint>
#include <new>

#include <sys/mman.h>

namespace {

// The size of a huge page on x86-64 and arm64 with 4 KiB pages; a block is one of them.
constexpr std::size_t kBlockSize = std::size_t {2} << 20;

} // namespace

std::size_t CFFImportStore::padding(std::size_t alignment) const
{
    return (alignment - reinterpret_cast<std::uintptr_t>(m_next) % alignment) % alignment;
}

CFFImportStore::~CFFImportStore()
{
    for (const auto& [base, length] : m_blocks) {
        ::munmap(base, length);
    }
}

void* CFFImportStore::allocate(std::size_t size, std::size_t alignment)
{
    if (size > kLargestKept || alignment > alignof(std::max_align_t)) {
        throw std::bad_alloc();
    }
    if (padding(alignment) + size > m_left) {
        // A block that starts on a huge page: the mapping is one block longer, its ends are cut off.
        m_blocks.reserve(m_blocks.size() + 1);
        const std::size_t length = 2 * kBlockSize;
        void* base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) {
            throw std::bad_alloc();
        }
        const auto start = reinterpret_cast<std::uintptr_t>(base);
        const std::uintptr_t aligned = (start + kBlockSize - 1) & ~(std::uintptr_t {kBlockSize} - 1);
        if (aligned > start) {
            ::munmap(base, aligned - start);
        }
        const std::uintptr_t end = start + length;
        if (end > aligned + kBlockSize) {
            ::munmap(reinterpret_cast<void*>(aligned + kBlockSize), end - aligned - kBlockSize);
        }
        auto* block = reinterpret_cast<char*>(aligned);
        m_blocks.emplace_back(block, kBlockSize);
        ::madvise(block, kBlockSize, MADV_HUGEPAGE);
        m_next = block;
        m_left = kBlockSize;
    }
    const std::size_t skip = padding(alignment);
    char* room = m_next + skip;
    m_next = room + size;
    m_left -= skip + size;
    return room;
}
