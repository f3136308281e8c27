#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/property_tree/ptree.hpp>

#include "conversion/framework/CXMLDocument.h"
#include "conversion/framework/CXMLGroup.h"
#include "conversion/framework/CXMLPage.h"
#include "conversion/framework/CXMLWriterFactory.h"
#include "conversion/native/CNativeShapeWriters.h"

// Writer family of the native "content.xml": turns a reader tree that carries native element names and
// attributes into the element tree of the root "zam", its "zam:page" elements, "zam:g" groups and the
// drawing elements. Values are copied as text, no file is touched; only the numbers are checked
// (CNativeNumberCheck.h).
class CNativeWriterFactory : public CXMLWriterFactory {
public:
    CNativeWriterFactory() = default;
    ~CNativeWriterFactory() override;

    std::unique_ptr<CXMLDocument> createDocument() override;
    std::shared_ptr<CXMLPage> createPage() override;
    // The writer of a drawing element or of a group with all its members ("group cast error" for a
    // "zam:g" reader that is no group). Any other name is logged and skipped: true with the shape empty. So
    // is an element that CNativeRefusedElement refuses (the host is told that the file was read only in
    // part) and a group none of whose members is written. The reader's attributes move into the writer.
    bool createShape(CXMLPage* page, CXMLShape* reader, std::shared_ptr<CXMLShape>& shape) override;
    // The text that the createDocumentWriter tree gives through writeXMLFile, written one page at a time
    // straight from the reader nodes' attributes (which are let go as they are written), without that tree.
    void writeDocument(CXMLDocument* readerDocument, const boost::filesystem::path& file) override;
    // The values of the attributes of the last document written that name files of the native folder
    // ("bg-image", "bg-image2", "image", "link"), in document order.
    const std::vector<std::string>& fileNames() const { return m_fileNames; }

    // A page's element with its drawing elements as writeDocument writes it, with the names of the native
    // folder's files it holds. Made on any thread (makePageText), written in page order (ContentStream).
    struct PageText {
        std::string text;
        std::vector<std::string> fileNames;
    };
    // The text of the converted page, whose reader attributes are let go as they are written, put into `made`
    // (whose text keeps the room it has). Touches nothing but the page and `made`: several pages can be made at
    // once, each on a thread of its own.
    void makePageText(CXMLPage& page, PageText& made) const;

    // The text of writeDocument written while the reader document converts: the root (with the document's
    // attributes as they stand at the first page), then each page as it is handed over, in document order,
    // then the end. A stream destroyed before it finished removes its file, so that a failed conversion leaves
    // no partial "content.xml".
    class ContentStream {
    public:
        ContentStream(CNativeWriterFactory& factory, const CXMLDocument& document, boost::filesystem::path file);
        ~ContentStream();
        ContentStream(const ContentStream&) = delete;
        ContentStream& operator=(const ContentStream&) = delete;

        // The page's element with its drawing elements, whose reader attributes are let go as they are written.
        void writePage(CXMLPage& page);
        // The page's element made by makePageText.
        void writePage(const PageText& page);
        // The end of the root; raises "write error" when the text could not be written.
        void finish();

    private:
        void writeRoot();

        CNativeWriterFactory& m_factory;
        const CXMLDocument& m_document;
        boost::filesystem::path m_file;
        boost::filesystem::ofstream m_stream;
        bool m_rootWritten = false;
        bool m_finished = false;
        // The page being written, a block at a time.
        std::string m_text;
    };

private:
    // What a reader node becomes: a group, a drawing element of that layout, or nothing (refused elements and
    // unknown names, noted and logged here). "group cast error" for a "zam:g" reader that is no group.
    struct Item {
        CXMLGroup* group = nullptr;
        const CNativeShapeWriter::Layout* layout = nullptr;
    };
    Item classify(CXMLShape* reader) const;
    std::string logName() const;
    // Appends the page's element to the text, handing the text to `flush` (which may empty it) whenever it
    // holds at least kItemBlock bytes after an element.
    template <typename Flush>
    void makePage(CXMLPage& page, std::vector<std::string>& fileNames, std::string& text, Flush flush) const;
    // The element that createShape makes of the reader node, appended to the text as writeXMLFile writes it;
    // false when nothing is written. The names of the native folder's files it holds go to fileNames.
    bool appendItem(std::string& text, CXMLShape* reader, std::vector<std::string>& fileNames) const;
    // Each attribute of the list with the value of the map, or the list's default, when that is not empty.
    static void appendAttributes(
        std::string& text, const OXMAttrList& list, const OXMAttrMap& values, std::vector<std::string>& fileNames);
    static void appendAttribute(
        std::string& text, std::string_view name, std::string_view value, std::vector<std::string>& fileNames);

    // The elements of a page are made in blocks of about this many bytes.
    static constexpr std::size_t kItemBlock = std::size_t {1} << 20;

    std::vector<std::string> m_fileNames;
};

// Builds the root "zam" (m_ptree holds the whole file tree) from the reader document's attributes and the
// page writers; "page size error:<attribute>" for a page size that is not from 1 to 32767.
class CNativeDocumentWriter : public CXMLDocument {
public:
    CNativeDocumentWriter() = default;
    ~CNativeDocumentWriter() override;

    bool readerToWriter(CXMLDocument* reader) override;
    // The root "zam" with its attributes alone; "page size error:<attribute>" for a page size that is not from
    // 1 to 32767.
    static boost::property_tree::ptree rootElement(const CXMLDocument& reader);
};

// Builds one "zam:page" element from the reader page's attributes and the item writers.
class CNativePageWriter : public CXMLPage {
public:
    CNativePageWriter() = default;
    ~CNativePageWriter() override;

    bool readerToWriter(CXMLPage* reader) override;
};

// Builds one "zam:g" element from the reader group's transform and the member writers.
class CNativeGroupWriter : public CXMLGroup {
public:
    CNativeGroupWriter() = default;
    ~CNativeGroupWriter() override;

    bool readerToWriter(CXMLShape* reader) override;
};
