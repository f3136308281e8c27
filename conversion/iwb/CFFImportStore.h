#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

// Memory for what an import reads of its elements (their attributes and readers): blocks that many small pieces
// fill one after another, asked of the system as huge pages where it offers them, so that a large drawing costs
// a few page faults instead of one for every four kilobytes. Nothing is given back before the store goes; what
// lies in it holds it (CFFAttributes, CFFImportAllocator). One thread uses a store at a time.
class CFFImportStore {
public:
    // Pieces longer than this are not kept here but in memory of their own, given back as soon as they are let
    // go: an attribute set with a long point list can be most of a file.
    static constexpr std::size_t kLargestKept = 64 * 1024;

    CFFImportStore() = default;
    ~CFFImportStore();
    CFFImportStore(const CFFImportStore&) = delete;
    CFFImportStore& operator=(const CFFImportStore&) = delete;

    // Room for that many bytes (at most kLargestKept) at that alignment, valid while the store lives.
    void* allocate(std::size_t size, std::size_t alignment = 1);

private:
    // The bytes to skip for the alignment in the block being filled.
    std::size_t padding(std::size_t alignment) const;

    std::vector<std::pair<void*, std::size_t>> m_blocks;
    char* m_next = nullptr;
    std::size_t m_left = 0;
};

// An allocator of the store, for std::allocate_shared: each object holds the store through its control block.
template <typename T>
class CFFImportAllocator {
public:
    using value_type = T;

    explicit CFFImportAllocator(std::shared_ptr<CFFImportStore> store) : m_store(std::move(store)) {}
    template <typename U>
    CFFImportAllocator(const CFFImportAllocator<U>& other) : m_store(other.store())
    {
    }

    T* allocate(std::size_t count) { return static_cast<T*>(m_store->allocate(count * sizeof(T), alignof(T))); }
    void deallocate(T*, std::size_t) noexcept {}

    const std::shared_ptr<CFFImportStore>& store() const { return m_store; }
    template <typename U>
    bool operator==(const CFFImportAllocator<U>& other) const
    {
        return m_store == other.store();
    }

private:
    std::shared_ptr<CFFImportStore> m_store;
};

// A new object in the store when there is one, else on the heap.
template <typename T>
std::shared_ptr<T> CFFMakeShared(const std::shared_ptr<CFFImportStore>& store)
{
    return store ? std::allocate_shared<T>(CFFImportAllocator<T>(store)) : std::make_shared<T>();
}
