#include "conversion/iwb/CFFUnzippedContent.h"

#include <istream>
#include <streambuf>
#include <system_error>
#include <utility>

#include "conversion/framework/CXMLDocument.h"
#include "conversion/iwb/CFFContentReader.h"

namespace {

// Blocks inflated and not yet read, at most: the extraction waits for the reading beyond them.
constexpr std::size_t kMostWaiting = 16;

} // namespace

// The reading's stream: the inflated blocks in order, waited for as the reading gets to them.
class CFFUnzippedContent::Blocks : public std::streambuf {
public:
    explicit Blocks(CFFUnzippedContent& owner) : m_owner(owner) {}

protected:
    int_type underflow() override
    {
        std::unique_lock lock(m_owner.m_mutex);
        if (!m_block.empty()) {
            m_owner.m_spare.push_back(std::exchange(m_block, {}));
        }
        m_owner.m_changed.wait(
            lock, [this] { return !m_owner.m_waiting.empty() || m_owner.m_ended || m_owner.m_stopped; });
        if (m_owner.m_waiting.empty() || m_owner.m_stopped) {
            setg(nullptr, nullptr, nullptr);
            return traits_type::eof();
        }
        m_block = std::move(m_owner.m_waiting.front());
        m_owner.m_waiting.pop_front();
        m_owner.m_changed.notify_all();
        setg(m_block.data(), m_block.data(), m_block.data() + m_block.size());
        return traits_type::to_int_type(*gptr());
    }

private:
    CFFUnzippedContent& m_owner;
    std::vector<char> m_block;
};

CFFUnzippedContent::CFFUnzippedContent() = default;

CFFUnzippedContent::~CFFUnzippedContent()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_changed.notify_all();
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

bool CFFUnzippedContent::hearsEntry(std::string_view name)
{
    if (name != "content.xml") {
        return false;
    }
    // A second entry of the name is the file unpacked last: what was read of the first is not kept.
    if (++m_heard != 1) {
        return false;
    }
    try {
        m_thread = std::jthread([this] { read(); });
    } catch (const std::system_error&) {
        // Without a thread of its own the file unpacked is read afterwards.
        ++m_heard;
        return false;
    }
    return true;
}

void CFFUnzippedContent::entryBytes(const std::uint8_t* data, std::size_t size)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_waiting.size() < kMostWaiting || m_readingDone || m_stopped; });
    // A reading that ended early (at an error) needs no more.
    if (m_readingDone || m_stopped) {
        return;
    }
    std::vector<char> block;
    if (!m_spare.empty()) {
        block = std::move(m_spare.back());
        m_spare.pop_back();
    }
    block.assign(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    m_waiting.push_back(std::move(block));
    m_changed.notify_all();
}

void CFFUnzippedContent::entryEnd()
{
    const std::lock_guard lock(m_mutex);
    m_ended = true;
    m_changed.notify_all();
}

void CFFUnzippedContent::read()
{
    Blocks blocks(*this);
    std::istream stream(&blocks);
    {
        const OXMOrderedEffects::Keeping keeping(m_effects);
        try {
            m_document = CFFReadContent(stream);
        } catch (...) {
            m_error = std::current_exception();
        }
    }
    const std::lock_guard lock(m_mutex);
    m_readingDone = true;
    m_changed.notify_all();
}

bool CFFUnzippedContent::finished(bool unzipped)
{
    {
        const std::lock_guard lock(m_mutex);
        // An extraction that failed may have stopped inside the entry: the reading stops at what it got.
        if (!unzipped || !m_ended) {
            m_stopped = true;
        }
        m_changed.notify_all();
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
    return unzipped && m_heard == 1 && m_ended;
}

std::unique_ptr<CXMLDocument> CFFUnzippedContent::takeDocument()
{
    m_effects.carryOutKept();
    if (m_error) {
        std::rethrow_exception(std::exchange(m_error, nullptr));
    }
    return std::move(m_document);
}
