/*
 * Runs an XML check on a second thread while an archive entry is being extracted. hearsEntry
 * starts the thread for the matching name, entryBytes feeds it through a bounded queue, and
 * entryEnd marks the entry as complete. finish joins the thread and only then reads its verdict,
 * so m_error needs no lock.
 */
#include "conversion/native/CZAMContentCheck.h"

#include <istream>
#include <new>
#include <system_error>

#include "conversion/framework/OXMXMLCheck.h"

namespace {

// Blocks of 256 KiB waiting at most: 2 MiB.
constexpr std::size_t kMaximumWaitingBlocks = 8;

// Collapses each run of slashes to one: "data//content.xml" becomes "data/content.xml".
std::string withSingleSlashes(std::string_view name)
{
    std::string single;
    single.reserve(name.size());
    for (const char c : name) {
        if (c != '/' || single.empty() || single.back() != '/') {
            single.push_back(c);
        }
    }
    return single;
}

} // namespace

void CZAMContentCheck::BlockStream::push(const std::uint8_t* data, std::size_t size)
{
    std::unique_lock lock(m_mutex);
    // Waiting also ends when the reader has stopped; otherwise a parser that gave up early would
    // leave the extraction stuck on a full queue.
    m_changed.wait(lock, [this] { return m_blocks.size() < kMaximumWaitingBlocks || m_readerStopped; });
    // An empty block must not be queued, because underflow reads the first byte of the block it
    // takes.
    if (m_readerStopped || size == 0) {
        return;
    }
    m_blocks.emplace_back(data, data + size);
    m_changed.notify_all();
}

void CZAMContentCheck::BlockStream::close()
{
    const std::lock_guard lock(m_mutex);
    m_closed = true;
    m_changed.notify_all();
}

void CZAMContentCheck::BlockStream::stopReading()
{
    const std::lock_guard lock(m_mutex);
    m_closed = true;
    m_readerStopped = true;
    m_blocks.clear();
    m_changed.notify_all();
}

CZAMContentCheck::BlockStream::int_type CZAMContentCheck::BlockStream::underflow()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_blocks.empty() || m_closed; });
    // Blocks queued before close are still delivered; the end is reported only once the queue is
    // empty.
    if (m_blocks.empty()) {
        return traits_type::eof();
    }
    // The stream reads from m_current after the lock is released, so the block has to outlive this
    // call.
    m_current = std::move(m_blocks.front());
    m_blocks.pop_front();
    m_changed.notify_all();
    setg(m_current.data(), m_current.data(), m_current.data() + m_current.size());
    return traits_type::to_int_type(m_current.front());
}

CZAMContentCheck::CZAMContentCheck(std::string entryName) : m_entryName(withSingleSlashes(entryName))
{
}

CZAMContentCheck::~CZAMContentCheck()
{
    m_stream.close();
}

bool CZAMContentCheck::hearsEntry(std::string_view name)
{
    if (withSingleSlashes(name) != m_entryName) {
        return false;
    }
    // A second entry of the same file replaces the first: the file is then checked itself.
    if (++m_hearings > 1) {
        m_stream.close();
        return false;
    }
    // Unzip raises nothing: a check that cannot start leaves the file to be checked itself.
    try {
        m_thread = std::jthread([this] {
            std::istream text(&m_stream);
            try {
                OXMCheckWellFormedXML(text);
            } catch (...) {
                // An exception leaving the thread's function would terminate the process.
                m_error = std::current_exception();
            }
            m_stream.stopReading();
        });
    } catch (const std::system_error&) {
        m_failed = true;
        return false;
    }
    return true;
}

void CZAMContentCheck::entryBytes(const std::uint8_t* data, std::size_t size)
{
    try {
        m_stream.push(data, size);
    } catch (const std::bad_alloc&) {
        m_failed = true;
        // Unwinding has already released the lock taken in push, so it can be taken again here.
        m_stream.stopReading();
    }
}

void CZAMContentCheck::entryEnd()
{
    m_whole = true;
    m_stream.close();
}

bool CZAMContentCheck::finish()
{
    // Without this, the join would wait forever when entryEnd never came.
    m_stream.close();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    // Tested before m_error, since text cut short can raise an error that the file itself does not
    // deserve.
    if (m_failed || m_hearings != 1 || !m_whole) {
        return false;
    }
    if (m_error) {
        std::rethrow_exception(m_error);
    }
    return true;
}
