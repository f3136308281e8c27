#pragma once

// A seam for tests: the points where a user's file is replaced or a package is packed, at which a test
// can make the step fail as the system would (an errno value) or end the process there. Without a hook
// every point passes.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <system_error>
#include <utility>

namespace base {

enum class WritePoint {
    UnnamedFile, // a replacement's new file is about to be made without a name in the target's folder
    Created, // the new file exists, empty
    Data, // bytes are about to be written into the new file
    Written, // its content is complete, before it is flushed
    Flushed, // it is flushed and has the target's permissions, before it gets its temporary name
    Linked, // it has its temporary name beside the target, before the rename
    Renamed, // it has replaced the target, before the folder is flushed
    ArchiveData, // bytes are about to be written into a package being packed
};

// The hook answers the failure to report at that point (an empty code lets the step run). `size` is, at Data, the
// size the new file comes to with the bytes about to be written (a disk that fills at a size fails the write
// that would pass it); 0 at the other points.
using WriteFaultHook =
    std::function<std::error_code(WritePoint point, const std::filesystem::path& file, std::uintmax_t size)>;

// Installs the hook for the whole process; an empty one removes it.
void setWriteFaultHook(WriteFaultHook hook);
// The failure the hook asks for at this point of the file's write; none without a hook.
std::error_code writeFault(WritePoint point, const std::filesystem::path& file, std::uintmax_t size = 0);

// The hook installed for as long as this lives.
class ScopedWriteFaultHook {
public:
    explicit ScopedWriteFaultHook(WriteFaultHook hook) { setWriteFaultHook(std::move(hook)); }
    ScopedWriteFaultHook(const ScopedWriteFaultHook&) = delete;
    ScopedWriteFaultHook& operator=(const ScopedWriteFaultHook&) = delete;
    ~ScopedWriteFaultHook() { setWriteFaultHook(nullptr); }
};

} // namespace base
