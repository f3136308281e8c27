#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <boost/property_tree/ptree.hpp>

#include "conversion/framework/CXMLDocument.h"

class CCFFElementReader;
class CCFFGroupReader;

// The document node of an IWB import. It checks the skeleton of "content.xml" (root "iwb" with "version"
// and "xmlns:svg", "svg:svg" with a four-field "viewbox", "svg:pageset"), has the factory read the
// root-level element and group records and every page, works out the native page size and converts
// itself into the native root ("version" "1.0", "date", "screen" "1", "width", "height").
//
// The page size is the largest usable size of the pages (a page size is usable from 1 to 32767, the native
// bounds). A dimension that no page gives takes the one of "svg:svg" ("width", "height"), else the view
// box's, else the default page size (the display's size when known, else 1280 by 800); a document without
// a usable size in either dimension fails ("no usable page size"). A page whose own size is not usable takes
// the document's: it is read all the same, and the host is told that the file was read only in part.
class CCFFDocumentReader : public CXMLDocument {
public:
    CCFFDocumentReader() = default;
    ~CCFFDocumentReader() override;

    // Reads the whole content document; raises on any error, "no page error" for a page set without pages.
    bool parse(const boost::property_tree::ptree& tree) override;
    // Reads the content document from its text in one streamed pass (CFFReadContent): the same document and
    // errors as parse with the text's tree, without building that tree.
    bool parseContent(std::istream& text);
    // The start and the end of either reading: the page size is reset; at the end the document must have pages,
    // and a dimension no page gave falls back to the root's, the view box's or the default.
    void beginParse();
    bool endParse();
    // The property-tree library's error for a required node that is missing.
    [[noreturn]] static void throwMissingNode(const std::string& name);
    bool parseIwb(const boost::property_tree::ptree& iwb);
    bool parseSvgSvg(const boost::property_tree::ptree& svg);
    bool parseSvgPageset(const boost::property_tree::ptree& pageset);
    // Page size, native root attributes, pages; "page convert error" when a page fails.
    bool convertToNative() override;
    // Page size and native root attributes, then the pages converted by `convertPages`, which raises what
    // fails: for a converter that converts and writes the pages itself.
    using PagesConversion = std::function<void(const std::vector<std::shared_ptr<CXMLPage>>& pages)>;
    bool convertToNative(const PagesConversion& convertPages);
    void Release() override;

    // Widens the page size to a page (or background) size; sizes that are not usable are ignored.
    void updatePageSize(const std::string& width, const std::string& height);
    // Whether the text is a usable page size.
    static bool isUsablePageSize(const std::string& size);
    // Tells the host that a page's size was replaced by the document's (the partial-read notice).
    void notePageSizeReplaced(const std::string& width, const std::string& height);
    // Landscape pages get at least a 16:9 height; tall pages are cut to twice the display height (when the
    // display height is known) and get at least half their height as width.
    void setupPageSize();

    void addElement(std::shared_ptr<CCFFElementReader> element);
    void addGroup(std::shared_ptr<CCFFGroupReader> group);
    // The first element record in document order whose "ref" is the id byte for byte (a record without "ref"
    // stands for the empty id); null when none.
    std::shared_ptr<CCFFElementReader> elementRecordFor(std::string_view id);
    // The first group record in document order that lists the id; null when none.
    std::shared_ptr<CCFFGroupReader> groupRecordFor(std::string_view id);
    // Takes the records added to the lists since the last look-up into the indexes, so that every drawing
    // element of a large document finds its records in constant time. An id keeps the first record that
    // names it; lists that shrank are indexed anew. Once every record is indexed, look-ups only read: several
    // threads may look up at once.
    void indexNewRecords();

    std::vector<std::shared_ptr<CCFFElementReader>> m_elements;
    std::vector<std::shared_ptr<CCFFGroupReader>> m_groups;
    // "width" and "height" of "svg:svg" as written; empty when absent.
    std::string m_rootWidth;
    std::string m_rootHeight;

private:
    // Ids hashed as text views, so that a look-up needs no copy of the id.
    struct IdHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view id) const { return std::hash<std::string_view> {}(id); }
    };
    // The keys view the ids inside the records, which the index holds and which do not change once read.
    template <typename Record>
    using IdIndex = std::unordered_map<std::string_view, std::shared_ptr<Record>, IdHash>;

    IdIndex<CCFFElementReader> m_elementByRef;
    IdIndex<CCFFGroupReader> m_groupByMember;
    std::size_t m_indexedElements = 0;
    std::size_t m_indexedGroups = 0;

    // The fallback of a dimension no page gave: the root's, else the view box's, else the default; false
    // when it had to take the default.
    bool fallBackDimension(
        std::string& size, const std::string& root, const std::string& viewBox, const std::string& fallback) const;
};
