#include "conversion/iwb/CFFContentReader.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/ProcessorCount.h"
#include "conversion/framework/CXMLPage.h"
#include "conversion/framework/OXMFormat.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/framework/OXMOrderedEffects.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/framework/OXMXMLCheck.h"
#include "conversion/iwb/CCFFDocumentReader.h"
#include "conversion/iwb/CCFFReaderFactory.h"
#include "conversion/iwb/CCFFShapeReader.h"
#include "conversion/iwb/CFFReaderTools.h"

namespace pt = boost::property_tree;

// Builds property trees from the parser's events: the elements begun since the tree was started, with their
// attributes, text pieces and comments.
class CFFTreeBuilding {
public:
    bool building() const { return !m_open.empty(); }

    // Starts a tree holding the element, or adds the element to the tree being built.
    void startElement(std::string_view name, const OXMXMLListener::Attributes& attributes)
    {
        pt::ptree& parent = m_open.empty() ? m_tree : *m_open.back();
        pt::ptree& element = parent.push_back({std::string(name), pt::ptree()})->second;
        addAttributes(element, attributes);
        m_open.push_back(&element);
    }
    // The attributes under "<xmlattr>", when there are any.
    static void addAttributes(pt::ptree& element, const OXMXMLListener::Attributes& attributes)
    {
        if (attributes.empty()) {
            return;
        }
        pt::ptree& attributeTree = element.push_back({kOXMAttributeKey, pt::ptree()})->second;
        for (const auto& [name, value] : attributes) {
            attributeTree.push_back({std::string(name), pt::ptree()})->second.data().assign(value);
        }
    }
    // True when the element that ends is the one the tree was started with.
    bool endElement()
    {
        m_open.pop_back();
        return m_open.empty();
    }
    // The piece is taken over, not copied.
    void takeText(std::string& piece) { current().push_back({kOXMTextKey, pt::ptree()})->second.data().swap(piece); }
    void comment(std::string_view text)
    {
        current().push_back({"<xmlcomment>", pt::ptree()})->second.data().assign(text);
    }

    // The tree's one element (name and subtree), the tree's children without one element.
    pt::ptree::value_type& element() { return m_tree.front(); }
    pt::ptree& tree() { return m_tree; }
    void clear()
    {
        m_tree.clear();
        m_open.clear();
    }

private:
    pt::ptree& current() { return m_open.empty() ? m_tree : *m_open.back(); }

    pt::ptree m_tree;
    std::vector<pt::ptree*> m_open;
};

namespace {

// Hears the whole text into one tree.
class CFFWholeTreeListener : public OXMXMLListener {
public:
    bool hearsText() const override { return true; }
    void startElement(std::string_view name, const Attributes& attributes) override
    {
        m_building.startElement(name, attributes);
    }
    void endElement(std::string_view) override { m_building.endElement(); }
    void comment(std::string_view text) override { m_building.comment(text); }
    void text(std::string_view piece) override
    {
        std::string kept(piece);
        m_building.takeText(kept);
    }
    void takeText(std::string& piece) override { m_building.takeText(piece); }

    pt::ptree& tree() { return m_building.tree(); }

private:
    CFFTreeBuilding m_building;
};

} // namespace

// Hears an IWB "content.xml" into a document reader. Depths count elements: the root "iwb" is at 1, the
// records and "svg:svg" at 2, the page set at 3, its pages at 4 and their drawing elements at 5.
class CFFContentListener : public OXMXMLListener {
public:
    CFFContentListener(CCFFDocumentReader& document, CCFFReaderFactory& factory)
        : m_document(document), m_factory(factory)
    {
    }

    bool hearsText() const override { return true; }

    void startElement(std::string_view name, const Attributes& attributes) override
    {
        ++m_depth;
        guarded([&] { start(name, attributes); });
    }
    void endElement(std::string_view) override
    {
        const std::size_t depth = m_depth--;
        guarded([&] { end(depth); });
    }
    void comment(std::string_view text) override
    {
        guarded([&] {
            if (m_building.building()) {
                m_building.comment(text);
            } else if (m_inPageset && m_depth == 3) {
                // A comment among the pages is a page.
                readPage(pt::ptree(std::string(text)));
            }
        });
    }
    // Text counts only inside the trees built: elsewhere it is not even collected.
    bool keepsTextHere() const override { return m_building.building() && !m_failure; }
    void text(std::string_view piece) override
    {
        std::string kept(piece);
        takeText(kept);
    }
    void takeText(std::string& piece) override
    {
        guarded([&] {
            if (m_building.building()) {
                m_building.takeText(piece);
            }
        });
    }

    // Raises the first error met while reading, if any.
    void raiseFailure() const
    {
        if (m_failure) {
            std::rethrow_exception(m_failure);
        }
    }

    // Places the drawing elements read, in reading order, now that every record is known. Without group
    // records (a group gathers elements of several pages), the pages of a large document are placed side by
    // side, each page on one thread; then the reading makes their changes to the document's page size and hands
    // their notes on, page by page in reading order, and raises the first error in reading order.
    void placeItems()
    {
        std::vector<PageItems> pages = pageItems();
        const std::size_t workers = std::min<std::size_t>(base::usableProcessorCount(), pages.size());
        if (m_items.size() < kItemsPlacedSideBySide || workers < 2 || !m_document.m_groups.empty()) {
            place(0, m_items.size());
        } else {
            placeSideBySide(std::move(pages), workers);
        }
        m_items.clear();
    }

private:
    // Documents of fewer drawing elements are placed on one thread.
    static constexpr std::size_t kItemsPlacedSideBySide = 4096;

    // The drawing elements of one page: a run [begin, end) of m_items, with what placing them did and left to
    // the reading.
    struct PageItems {
        PageItems(std::size_t first, std::size_t last) : begin(first), end(last) {}

        std::size_t begin;
        std::size_t end;
        CCFFReaderFactory::PageSizeChanges sizes;
        OXMOrderedEffects effects;
        std::exception_ptr error;
    };

    // Places the elements; given `sizes`, their changes to the document's page size are left in it.
    void place(std::size_t begin, std::size_t end, CCFFReaderFactory::PageSizeChanges* sizes = nullptr)
    {
        for (std::size_t at = begin; at < end; ++at) {
            auto& [page, reader] = m_items[at];
            m_factory.placePageItem(page, std::move(reader), sizes);
        }
    }

    // The runs of drawing elements of one page each, in reading order; one run when a page had two.
    std::vector<PageItems> pageItems() const
    {
        std::vector<PageItems> pages;
        std::unordered_set<const CXMLPage*> seen;
        for (std::size_t at = 0; at < m_items.size(); ++at) {
            if (at == 0 || m_items[at].first != m_items[at - 1].first) {
                if (!seen.insert(m_items[at].first).second) {
                    pages.clear();
                    pages.emplace_back(0, m_items.size());
                    return pages;
                }
                pages.emplace_back(at, at);
            }
            pages.back().end = at + 1;
        }
        return pages;
    }

    void placeSideBySide(std::vector<PageItems> pages, std::size_t workers)
    {
        // Every record is indexed first: the look-ups of the pages only read.
        m_document.indexNewRecords();
        std::atomic<std::size_t> next {0};
        const auto work = [&] {
            for (std::size_t at = next++; at < pages.size(); at = next++) {
                PageItems& items = pages[at];
                const OXMOrderedEffects::Keeping keeping(items.effects);
                try {
                    place(items.begin, items.end, &items.sizes);
                } catch (...) {
                    items.error = std::current_exception();
                }
            }
        };
        {
            std::vector<std::jthread> threads;
            for (std::size_t n = 1; n < workers; ++n) {
                try {
                    threads.emplace_back(work);
                } catch (const std::system_error&) {
                    break;
                }
            }
            work();
        }
        // The reading's own changes, the document's page size, in page order; the notes go on to the
        // keeping of the reading when it keeps its own (CFFUnzippedContent).
        for (PageItems& items : pages) {
            for (const auto& rect : items.sizes) {
                rect->updatePageSize();
            }
            items.effects.carryOutKept();
            if (items.error) {
                std::rethrow_exception(items.error);
            }
        }
    }

    // Reading stops at the first error, which is kept until the text has been checked to its end: a text that
    // is not well-formed fails as such, whatever its reading met before.
    template <typename Body>
    void guarded(Body body)
    {
        if (m_failure) {
            return;
        }
        try {
            body();
        } catch (...) {
            m_failure = std::current_exception();
            m_building.clear();
            m_items.clear();
        }
    }

    void start(std::string_view name, const Attributes& attributes)
    {
        if (m_skippedDepth != 0) {
            return;
        }
        if (m_building.building()) {
            m_building.startElement(name, attributes);
            return;
        }
        switch (m_depth) {
        case 1:
            if (name != "iwb") {
                CCFFDocumentReader::throwMissingNode("iwb");
            }
            m_document.parseIwb(attributeElement(attributes));
            break;
        case 2:
            if (name == "svg:svg" && !m_svgSeen) {
                m_svgSeen = true;
                m_inSvg = true;
                m_document.parseSvgSvg(attributeElement(attributes));
            } else if (name == "element" || name == "iwb:element") {
                // A record is its attributes: its children are skipped.
                m_factory.readElementRecord(m_document, CFFAttributes(attributes, m_store));
                m_skippedDepth = m_depth;
            } else if (name == "group" || name == "iwb:group") {
                m_building.startElement(name, attributes);
            }
            break;
        case 3:
            if (m_inSvg && name == "svg:pageset" && !m_pagesetSeen) {
                m_pagesetSeen = true;
                m_inPageset = true;
                // The attribute set of the page set is a child of it, and so counts as a page.
                if (!attributes.empty()) {
                    readPage(attributeElement(attributes).front().second);
                }
            }
            break;
        case 4:
            if (m_inPageset) {
                m_page = readPage(attributeElement(attributes));
            }
            break;
        case 5:
            if (m_page != nullptr) {
                readPageItemStart(name, attributes);
            }
            break;
        default: break;
        }
    }

    void end(std::size_t depth)
    {
        if (m_skippedDepth != 0) {
            m_skippedDepth = depth == m_skippedDepth ? 0 : m_skippedDepth;
            return;
        }
        if (m_building.building()) {
            if (m_building.endElement()) {
                endBuiltElement(depth);
            }
            return;
        }
        switch (depth) {
        case 1:
            if (!m_svgSeen) {
                CCFFDocumentReader::throwMissingNode("svg:svg");
            }
            if (!m_pagesetSeen) {
                CCFFDocumentReader::throwMissingNode("svg:pageset");
            }
            break;
        case 2: m_inSvg = false; break;
        case 3: m_inPageset = false; break;
        case 4: m_page = nullptr; break;
        default: break;
        }
    }

    // An element holding only the attributes.
    static pt::ptree attributeElement(const Attributes& attributes)
    {
        pt::ptree element;
        CFFTreeBuilding::addAttributes(element, attributes);
        return element;
    }

    // A drawing element whose reader reads its attributes alone takes them as they are (its children are
    // skipped); another is built as a tree first.
    void readPageItemStart(std::string_view name, const Attributes& attributes)
    {
        std::shared_ptr<CCFFShapeReader> reader = CCFFReaderFactory::createPageItemReader(name, m_store);
        if (!reader) {
            return;
        }
        if (!reader->readsAttributesOnly()) {
            m_building.startElement(name, attributes);
            return;
        }
        m_factory.readPageItem(m_page, *reader, CFFAttributes(attributes, m_store));
        m_items.emplace_back(m_page, std::move(reader));
        m_skippedDepth = m_depth;
    }

    CXMLPage* readPage(const pt::ptree& pageElement)
    {
        if (!m_factory.parsePage(&m_document, pageElement)) {
            throw std::runtime_error("parsePage error");
        }
        return m_document.m_pageList.back().get();
    }

    void endBuiltElement(std::size_t depth)
    {
        pt::ptree::value_type& element = m_building.element();
        if (depth == 2) {
            if (!m_factory.parseIwb(&m_document, element)) {
                throw std::runtime_error(OXMFormat("%1% parse error", element.first));
            }
        } else if (auto reader = m_factory.readPageItem(m_page, element)) {
            m_items.emplace_back(m_page, std::move(reader));
        }
        m_building.clear();
    }

    CCFFDocumentReader& m_document;
    CCFFReaderFactory& m_factory;
    // The memory of the attributes and readers read, held by them.
    std::shared_ptr<CFFImportStore> m_store = std::make_shared<CFFImportStore>();
    CFFTreeBuilding m_building;
    std::size_t m_depth = 0;
    bool m_svgSeen = false;
    bool m_inSvg = false;
    bool m_pagesetSeen = false;
    bool m_inPageset = false;
    CXMLPage* m_page = nullptr;
    // The depth of the element whose children are skipped, 0 when none is.
    std::size_t m_skippedDepth = 0;
    // The drawing elements read, with their pages, waiting to be placed.
    std::vector<std::pair<CXMLPage*, std::shared_ptr<CCFFShapeReader>>> m_items;
    std::exception_ptr m_failure;
};

bool CCFFDocumentReader::parseContent(std::istream& text)
{
    return OXMRaiseLogged(*this, "parse", [&] {
        beginParse();
        CFFContentListener listener(*this, CCFFReaderFactory::current());
        text.imbue(std::locale::classic());
        OXMParseWellFormedXML(text, listener, kCFFMaximumXMLDepth);
        listener.raiseFailure();
        listener.placeItems();
        return endParse();
    });
}

std::unique_ptr<CXMLDocument> CFFReadContent(std::istream& stream)
{
    CCFFReaderFactory& factory = CCFFReaderFactory::current();
    try {
        std::unique_ptr<CXMLDocument> document = factory.createDocument();
        auto* reader = dynamic_cast<CCFFDocumentReader*>(document.get());
        if (reader == nullptr) {
            throw std::runtime_error("document create error");
        }
        if (!reader->parseContent(stream)) {
            throw std::runtime_error("document parse error");
        }
        return document;
    } catch (const std::exception& error) {
        OXMLogException(OXMLogName(factory, "createDocumentReader"), error);
        throw;
    }
}

void CFFReadContentXML(std::istream& stream, pt::ptree& tree)
{
    CFFWholeTreeListener listener;
    OXMParseWellFormedXML(stream, listener, kCFFMaximumXMLDepth);
    tree.swap(listener.tree());
}
