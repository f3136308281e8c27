// The reading direction of ZAMFormatConverter for a "content.xml" whose root holds only pages: the pages are
// read side by side on several threads, each page from its own byte range of the file by a reader of its own,
// and handed to the document in file order. The outcome is the one the two passes give: a page starts in the
// same state whatever came before it (only the number of pages before it counts), so each reader sees what the
// reading pass would see there. A file that is not split so, or any page that does not read without an error,
// leaves everything as it was for the passes, which then meet the failure exactly as ever.

#include "04_Quillan/Document/ZAMFormatConverter.h"

#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMNativeFormat.h"
#include "04_Quillan/Document/ZAMPage.h"

#include "base/ProcessorCount.h"
#include "conversion/framework/OXMXMLCheck.h"
#include "conversion/framework/OXMXMLSplit.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The shares are told at most this often while the pages are read.
constexpr std::chrono::milliseconds kShareInterval {30};

// Hears the text outside the root's children: the root's start tag, kept for the reader, and the ends.
class OutsideThePages : public OXMXMLListener {
public:
    void startElement(std::string_view name, const Attributes& attributes) override
    {
        ++starts;
        rootName = name;
        for (const auto& [attributeName, value] : attributes)
            rootAttributes.emplace(std::string(attributeName), std::string(value));
    }
    void endElement(std::string_view) override { ++ends; }
    void comment(std::string_view) override {}

    // The root's attributes as the reader takes them, viewing the kept texts.
    ZAMFormatConverter::Attributes rootAttributeViews() const
    {
        return ZAMFormatConverter::Attributes(rootAttributes.begin(), rootAttributes.end());
    }

    int starts = 0;
    int ends = 0;
    std::string rootName;
    std::map<std::string, std::string, std::less<>> rootAttributes;
};

} // namespace

// The pages of one file, handed out in turn to the workers, and what each page's reader made of its page.
class ZAMFormatConverter::PagesSideBySide {
public:
    PagesSideBySide(const ZAMFormatConverter& converter, const fs::path& file, const OXMXMLSplit& split)
        : m_document(converter.m_document),
          m_directory(converter.m_zamNativeDirectory),
          m_writtenPictures(converter.m_writtenPictures),
          m_file(file.string()),
          m_split(split),
          m_readers(split.children.size())
    {
    }

    // Reads pages until none is left or one failed.
    void work()
    {
        while (!m_failed.load(std::memory_order_relaxed)) {
            const std::size_t index = m_next.fetch_add(1, std::memory_order_relaxed);
            if (index >= m_readers.size())
                break;
            if (!readPage(index))
                m_failed.store(true, std::memory_order_relaxed);
        }
        {
            std::lock_guard lock(m_mutex);
            ++m_finishedWorkers;
        }
        m_finished.notify_one();
    }

    // Waits for the workers, telling the share of element ends heard as they go, the last time once all ended.
    template <class Report>
    void waitForWorkers(std::size_t workers, Report report)
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            const bool finished = m_finishedWorkers >= workers;
            lock.unlock();
            report(m_endsHeard.load(std::memory_order_relaxed));
            if (finished)
                return;
            lock.lock();
            m_finished.wait_for(lock, kShareInterval);
        }
    }

    bool failed() const { return m_failed.load(); }
    std::int64_t endsHeard() const { return m_endsHeard.load(); }
    std::vector<std::unique_ptr<ZAMFormatConverter>>& readers() { return m_readers; }

private:
    bool readPage(std::size_t index)
    {
        try {
            auto reader = std::make_unique<ZAMFormatConverter>(std::nullopt, m_directory, nullptr);
            reader->m_document = m_document;
            reader->m_writtenPictures = m_writtenPictures;
            reader->m_readsOnePage = true;
            // The state the reading pass is in at a page of the root: every child before it was a page.
            reader->m_status = 1;
            reader->m_pageCount =
                static_cast<std::int32_t>(std::min<std::size_t>(index, std::numeric_limits<std::int32_t>::max()));
            OXMFileRangesBuffer buffer(m_file, {m_split.children[index].range});
            std::istream text(&buffer);
            if (!reader->readPageText(text, m_endsHeard))
                return false;
            m_readers[index] = std::move(reader);
            return true;
        } catch (...) {
            // Whatever went wrong, the passes meet it again.
            return false;
        }
    }

    ZAMDocument* m_document;
    const fs::path& m_directory;
    std::shared_ptr<const OXMWrittenPictures> m_writtenPictures;
    const std::string m_file;
    const OXMXMLSplit& m_split;
    std::vector<std::unique_ptr<ZAMFormatConverter>> m_readers;
    std::atomic<std::size_t> m_next {0};
    std::atomic<bool> m_failed {false};
    std::atomic<std::int64_t> m_endsHeard {0};
    std::mutex m_mutex;
    std::condition_variable m_finished;
    std::size_t m_finishedWorkers = 0;
};

std::optional<bool> ZAMFormatConverter::readPagesSideBySide(const fs::path& file)
{
    m_pagesWereReadSideBySide = false;
    std::error_code sizeError;
    const auto size = fs::file_size(file, sizeError);
    if (!m_readsPagesSideBySide || hasError() || sizeError || size >= kOXMMaximumXMLFileSize)
        return std::nullopt;

    // Only a root of pages (one at least) is read side by side.
    std::optional<OXMXMLSplit> split;
    {
        std::ifstream content(file, std::ios::binary);
        if (!content)
            return std::nullopt;
        split = OXMSplitXML(content);
    }
    if (!split || split->rootName != ZAMNativeFormat::Element::root || split->children.empty() ||
        split->elementEnds > static_cast<std::uintmax_t>(std::numeric_limits<std::int32_t>::max()) ||
        std::any_of(split->children.begin(), split->children.end(),
            [](const OXMXMLSplit::Child& child) { return child.name != ZAMNativeFormat::Element::page; }))
        return std::nullopt;

    // The text outside the pages must be well-formed as it is in the whole text, and its root start tag read
    // without an error.
    OutsideThePages outside;
    try {
        OXMFileRangesBuffer buffer(file.string(), split->outsideChildren());
        std::istream text(&buffer);
        OXMParseWellFormedXML(text, outside);
    } catch (...) {
        return std::nullopt;
    }
    if (outside.starts != 1 || outside.ends != 1 || outside.rootName != ZAMNativeFormat::Element::root)
        return std::nullopt;
    // Anything the root's reading changes is read again by the passes when they take over.
    auto giveWay = [this] {
        m_error.reset();
        m_status = 0;
        return std::nullopt;
    };
    didStartDocument();
    didStartElement(outside.rootName, outside.rootAttributeViews());
    if (hasError() || m_status != 1)
        return giveWay();
    m_totalRow = static_cast<std::int32_t>(split->elementEnds);

    PagesSideBySide pages(*this, file, *split);
    {
        std::vector<std::jthread> workers;
        const std::size_t wanted = std::clamp<std::size_t>(base::usableProcessorCount(), 1, split->children.size());
        for (std::size_t n = 0; n < wanted; ++n) {
            try {
                workers.emplace_back([&pages] { pages.work(); });
            } catch (const std::system_error&) {
                break;
            }
        }
        if (workers.empty())
            return giveWay();
        // As in the reading pass, the first share is told after the first element end.
        pages.waitForWorkers(workers.size(), [this](std::int64_t ends) {
            if (ends > 0)
                reportShare(static_cast<double>(ends) / static_cast<double>(m_totalRow));
        });
    }
    if (pages.failed() || pages.endsHeard() + outside.ends != m_totalRow)
        return giveWay();

    // The pages and their lists in file order, as the reading pass would have met them.
    for (auto& reader : pages.readers()) {
        for (auto& page : reader->m_readPages)
            m_readPages.push_back(std::move(page));
        m_illegalGraphicItem.insert(
            m_illegalGraphicItem.end(), reader->m_illegalGraphicItem.begin(), reader->m_illegalGraphicItem.end());
        m_invalidSettingValue.insert(
            m_invalidSettingValue.end(), reader->m_invalidSettingValue.begin(), reader->m_invalidSettingValue.end());
        m_skippedPageCount += reader->m_skippedPageCount;
        for (std::int32_t change = 0; change < reader->m_heldDocumentChanges; ++change)
            m_document->updateChangeCount(platform::DocumentChangeType::Done);
        reader.reset();
    }
    m_pageCount = static_cast<std::int32_t>(m_readPages.size());
    // Then the root's end tag and the document's end.
    m_processedRow = m_totalRow - 1;
    didEndElement(outside.rootName);
    didEndDocument();
    m_pagesWereReadSideBySide = true;
    return !hasError() || m_error->code == PartlyReadError;
}
