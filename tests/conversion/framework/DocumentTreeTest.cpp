/*
 * Runs the reader and writer halves of the document tree end to end with a small format defined
 * here. A step parses XML into a property tree, lets the shared reader factory build document,
 * pages and shapes from it, converts the shapes, and lets the shared writer factory build a second
 * tree whose nodes pass their property trees upwards into one. CXMLFactoryScope puts the factories
 * where nested items can reach them during their own parse. Counters of live factories and
 * documents show whether anything outlives a step, also when the step throws.
 */
#include <sstream>
#include <stdexcept>

#include <boost/property_tree/xml_parser.hpp>
#include <gtest/gtest.h>

#include "FrameworkTestSupport.h"
#include "conversion/framework/CBaseConverter.h"
#include "conversion/framework/CXMLDocument.h"
#include "conversion/framework/CXMLFactoryScope.h"
#include "conversion/framework/CXMLGroup.h"
#include "conversion/framework/CXMLPage.h"
#include "conversion/framework/OXMPTreeUtility.h"
#include "conversion/testkit/TestDocuments.h"

// A tiny format: "<doc>" with "<page>" elements holding "<dot>", "<line>" and "<group>" elements. Its reader
// factory reads dots and lines (skipping "<skip>", failing on "<bad>"); its writer factory turns dots into
// "<circle>" and lines into "<path>".
namespace {

namespace pt = boost::property_tree;

// Counts reader and writer factories together. Neither counter is reset between tests, so each
// test has to leave both at zero.
int gLiveFactories = 0;
int gLiveDocuments = 0;

// Adds counting to a document class by deriving from it. The base destructor is virtual, so the
// count also drops when the object is deleted through a pointer to CXMLDocument.
template <typename Base>
struct Counted : Base {
    Counted() { ++gLiveDocuments; }
    ~Counted() override { --gLiveDocuments; }
};

// Boost keeps attributes and comments as children next to the real elements, under these reserved
// names. Passed on as page items, they would end in the last branch of createShape and fail the
// parse.
bool isAttributeRecord(const std::string& key)
{
    return key == "<xmlattr>" || key == "<xmlcomment>";
}

// Readers

class DotReader : public CXMLShape {
public:
    bool parse(CXMLPage*, const Element& element) override
    {
        m_elementName = element.first;
        m_attrMap = getAttrMap(element.second);
        return true;
    }
    bool convertToNative() override
    {
        m_attrMap["native"] = "1";
        // The mark is set before the result is known, so a failing dot carries it too. Looking up
        // a missing fail adds an empty entry, which counts as success and is not written, as the
        // writers write just the names they list.
        return m_attrMap["fail"] != "convert";
    }
};

class GroupReader : public CXMLGroup {
public:
    bool parse(CXMLPage*, const Element& element) override
    {
        m_elementName = element.first;
        for (const auto& child : element.second) {
            if (!isAttributeRecord(child.first)) {
                // The group hands in itself where PageReader hands in the page, so the children
                // gather in the group and not on the page around it. No result is checked here,
                // since a failing item raises "shape parse error".
                CXMLReaderFactory::sharedReaderFactory()->parsePageItem(this, child);
            }
        }
        return true;
    }
};

class PageReader : public CXMLPage {
public:
    bool parse(CXMLDocument*, const pt::ptree& pageElement) override
    {
        m_attrMap = getAttrMap(pageElement);
        for (const auto& child : pageElement) {
            if (!isAttributeRecord(child.first)) {
                CXMLReaderFactory::sharedReaderFactory()->parsePageItem(this, child);
            }
        }
        return true;
    }
};

class DocumentReader : public Counted<CXMLDocument> {
public:
    bool parse(const pt::ptree& document) override
    {
        // Without a doc element this is an empty tree, so the document then has no pages but still
        // parses.
        const pt::ptree root = findElement(document, "doc");
        m_attrMap = getAttrMap(root);
        // This is how a test asks for a document that cannot be read: the factory turns the false
        // into "document parse error" before any page is looked at.
        if (m_attrMap["broken"] == "1") {
            return false;
        }
        for (const auto& child : root) {
            // Other children, the attribute record among them, are passed over without an error,
            // so no isAttributeRecord check is needed here.
            if (child.first == "page") {
                CXMLReaderFactory::sharedReaderFactory()->parsePage(this, child.second);
            }
        }
        return true;
    }
};

class TestReaderFactory : public CXMLReaderFactory {
public:
    TestReaderFactory() { ++gLiveFactories; }
    ~TestReaderFactory() override { --gLiveFactories; }

    std::unique_ptr<CXMLDocument> createDocument() override { return std::make_unique<DocumentReader>(); }
    std::shared_ptr<CXMLPage> createPage() override { return std::make_shared<PageReader>(); }
    // There are three outcomes: true with a shape appends it, true with the shape left empty skips
    // the element, and false makes the factory raise "shape parse error".
    bool createShape(CXMLPage* page, const Element& element, std::shared_ptr<CXMLShape>& shape) override
    {
        std::shared_ptr<CXMLShape> made;
        if (element.first == "dot" || element.first == "line") {
            made = std::make_shared<DotReader>();
        } else if (element.first == "group") {
            made = std::make_shared<GroupReader>();
        } else if (element.first == "skip") {
            return true;
        } else {
            return false;
        }
        made->m_parentPage = page;
        if (!made->parse(page, element)) {
            return false;
        }
        // Handed out only once parse has succeeded, so a failed item leaves the caller's pointer
        // as it was.
        shape = made;
        // Queued while reading, so the requests stand in document order: a.png from the first page
        // comes before b.png from the group on the second.
        if (element.first == "dot" && page != nullptr) {
            addCopyFile("./images/" + made->m_attrMap["picture"], "images/" + made->m_attrMap["picture"]);
        }
        return true;
    }
};

// Writers

class ShapeWriter : public CXMLShape {
public:
    explicit ShapeWriter(std::string tag) { m_elementName = std::move(tag); }
    bool readerToWriter(CXMLShape* readerShape) override
    {
        m_attrMap = readerShape->getMergeParam();
        pt::ptree element;
        // Just the listed names are written, in this order, so picture and fail drop out. A
        // missing x becomes 0 and an empty native is left out: a converted dot without attributes
        // gives x="0" native="1".
        makeAttrTree(element, {{"x", "0"}, {"native", ""}}, m_attrMap, false);
        // The element goes in as a child under its tag, because PageWriter copies the top-level
        // children of each shape's tree; attributes placed directly at the top would lose their
        // element.
        m_ptree.add_child(m_elementName, element);
        return true;
    }
};

class PageWriter : public CXMLPage {
public:
    bool readerToWriter(CXMLPage* readerPage) override
    {
        pt::ptree page;
        makeAttrTree(page, {{"n", ""}}, readerPage->getMergeParam(), false);
        // The factory has already filled m_shapeList when this runs, so the page only collects
        // finished shape trees, in list order.
        for (const auto& shape : m_shapeList) {
            for (const auto& child : shape->m_ptree) {
                page.push_back(child);
            }
        }
        // The path separator of a property tree is the dot, so the name with its colon is taken as
        // one key.
        m_ptree.add_child("svg:page", page);
        // The mere presence of refuse counts, whatever its value; the factory then raises "page
        // generate error".
        return readerPage->m_attrMap.count("refuse") == 0;
    }
};

class DocumentWriter : public Counted<CXMLDocument> {
public:
    bool readerToWriter(CXMLDocument* readerDocument) override
    {
        m_readerToWriterCalled = true;
        pt::ptree root;
        makeAttrTree(root, {{"title", "untitled"}}, readerDocument->getMergeParam(), false);
        for (const auto& page : m_pageList) {
            for (const auto& child : page->m_ptree) {
                root.push_back(child);
            }
        }
        m_ptree.add_child("svg", root);
        return true;
    }
    // Lets a test see that readerToWriter ran even for a document without pages.
    bool m_readerToWriterCalled = false;
};

class TestWriterFactory : public CXMLWriterFactory {
public:
    TestWriterFactory() { ++gLiveFactories; }
    ~TestWriterFactory() override { --gLiveFactories; }

    std::unique_ptr<CXMLDocument> createDocument() override { return std::make_unique<DocumentWriter>(); }
    std::shared_ptr<CXMLPage> createPage() override { return std::make_shared<PageWriter>(); }
    // Follows the rules of the reader side: true without a shape leaves the item out, and false
    // makes the factory raise "shape generate error".
    bool createShape(CXMLPage* writerPage, CXMLShape* readerShape, std::shared_ptr<CXMLShape>& shape) override
    {
        std::shared_ptr<CXMLShape> made;
        if (readerShape->m_elementName == "dot") {
            made = std::make_shared<ShapeWriter>("circle");
        } else if (readerShape->m_elementName == "line") {
            made = std::make_shared<ShapeWriter>("path");
        } else if (readerShape->m_elementName == "fail") {
            return false;
        } else {
            // Groups end here, so the dots and lines inside them do not reach the output either.
            return true;
        }
        made->m_parentPage = writerPage;
        if (!made->readerToWriter(readerShape)) {
            return false;
        }
        shape = made;
        return true;
    }
};

// A converter that shows what the factories queue.
class QueueConverter : public CBaseConverter {
public:
    const auto& copies() const { return m_copyFiles; }
};

using testkit::parseXML;

std::string writeXML(const pt::ptree& tree)
{
    std::ostringstream stream;
    // An indent of 0 puts no line breaks between elements, so whole documents can be compared as
    // one string.
    pt::write_xml(stream, tree, pt::xml_writer_make_settings<std::string>(' ', 0, "utf-8"));
    return stream.str();
}

// One conversion step of the tiny format: read, convert, write; the factories live for the step only.
std::string convertStep(const std::string& source, CBaseConverter* converter)
{
    // Has to come first, since the calls below find the factories through the shared pointers.
    // Being declared first it is also destroyed last, after both documents, whether the function
    // returns or throws.
    CXMLFactoryScope factories(std::make_unique<TestReaderFactory>(), std::make_unique<TestWriterFactory>(), converter);
    const pt::ptree tree = parseXML(source);
    auto reader = CXMLReaderFactory::sharedReaderFactory()->createDocumentReader(tree);
    // Converts before the writer tree is built, because the writers copy the native mark. The loop
    // visits the items of a page only; a group converts its own children and raises the same error
    // text.
    for (const auto& page : reader->m_pageList) {
        for (const auto& shape : page->m_shapeList) {
            if (!shape->convertToNative()) {
                throw std::runtime_error("shape convert error");
            }
        }
    }
    auto writer = CXMLWriterFactory::sharedWriterFactory()->createDocumentWriter(reader.get());
    return writeXML(writer->m_ptree);
}

class DocumentTree : public ::testing::Test {
protected:
    void SetUp() override { OXMSetLoggingEnabled(false); }
    // Runs after the locals of the test body are gone, so factories and documents a test made by
    // hand are counted as well.
    void TearDown() override
    {
        EXPECT_EQ(CXMLReaderFactory::sharedReaderFactory(), nullptr);
        EXPECT_EQ(CXMLWriterFactory::sharedWriterFactory(), nullptr);
        EXPECT_EQ(gLiveFactories, 0);
        EXPECT_EQ(gLiveDocuments, 0);
    }
};

TEST_F(DocumentTree, PropertyTreeToReaderTreeToWriterTree)
{
    // Declared outside convertStep, so it outlives the factories that pass requests to it and its
    // queue can still be read afterwards.
    QueueConverter converter;
    const std::string output = convertStep("<doc title=\"T\">"
                                           "<page n=\"1\"><dot x=\"1\" picture=\"a.png\"/><skip/><line x=\"2\"/></page>"
                                           "<page n=\"2\"><group><dot x=\"3\" picture=\"b.png\"/><line/></group></page>"
                                           "</doc>",
        &converter);
    // The group has no writer of its own in this format, so the second page comes out empty.
    EXPECT_EQ(output,
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<svg title=\"T\"><svg:page n=\"1\"><circle x=\"1\" native=\"1\"/><path x=\"2\" native=\"1\"/>"
        "</svg:page><svg:page n=\"2\"/></svg>");
    // Copies requested by the readers reached the running converter, group members included.
    EXPECT_EQ(converter.copies(),
        (std::vector<std::pair<std::string, std::string>> {
            {"./images/a.png", "images/a.png"}, {"./images/b.png", "images/b.png"}}));
}

TEST_F(DocumentTree, FactoriesAreTerminatedWhenAStepFails)
{
    struct Case {
        const char* source;
        const char* error;
    };
    // The rows stop at different stages: reading, converting and generating. The one with a fail
    // element already stops while reading, as the reader factory does not know that name; the
    // writer's own fail branch needs an item made by hand, as in the next test.
    const Case cases[] = {
        {"<doc broken=\"1\"/>", "document parse error"},
        {"<doc><page><dot/><bad/></page></doc>", "shape parse error"},
        {"<doc><page><group><bad/></group></page></doc>", "shape parse error"},
        {"<doc><page><dot fail=\"convert\"/></page></doc>", "shape convert error"},
        {"<doc><page><fail/></page></doc>", "shape parse error"},
        {"<doc><page refuse=\"1\"><dot/></page></doc>", "page generate error"},
    };
    for (const auto& c : cases) {
        // Caught by hand because the message tells which stage failed, while the exception type is
        // the same for each row.
        try {
            convertStep(c.source, nullptr);
            ADD_FAILURE() << "no error for " << c.source;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.error) << c.source;
        }
        // Checked for each row, before the next one installs new factories.
        EXPECT_EQ(CXMLReaderFactory::sharedReaderFactory(), nullptr);
        EXPECT_EQ(gLiveFactories, 0);
        EXPECT_EQ(gLiveDocuments, 0) << c.source;
    }
}

TEST_F(DocumentTree, WriterFactoryBuildingRules)
{
    TestWriterFactory factory;

    DocumentReader emptyReader;
    auto writer = factory.createDocumentWriter(&emptyReader);
    EXPECT_TRUE(static_cast<DocumentWriter*>(writer.get())->m_readerToWriterCalled);
    EXPECT_TRUE(writer->m_pageList.empty());
    writer.reset();

    // A reader item without a writer fails the page, which is then not appended.
    DocumentWriter target;
    PageReader page;
    auto failing = std::make_shared<DotReader>();
    // No parse has run, so the name is set here; it alone picks the branch of createShape that
    // returns false.
    failing->m_elementName = "fail";
    page.addShape(failing);
    try {
        factory.generatePage(&target, &page);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "shape generate error");
    }
    EXPECT_TRUE(target.m_pageList.empty());
}

TEST_F(DocumentTree, RegistryAndFileRequests)
{
    // Nothing is registered at this point, so ending a factory that is not there has to be
    // allowed.
    CXMLReaderFactory::terminateReaderFactory();
    CXMLWriterFactory::terminateWriterFactory();
    EXPECT_EQ(CXMLReaderFactory::sharedReaderFactory(), nullptr);

    // Requests without a running converter are dropped silently.
    TestReaderFactory reader;
    TestWriterFactory writer;
    reader.addCopyFile("a", "b");
    writer.addCopyFile("a", "b");
    reader.addFileCreator(nullptr);
    // Unlike the requests above, asking for the path without a converter is an error and not
    // ignored.
    EXPECT_THROW(writer.getWriteFileSrcPath(), std::logic_error);

    QueueConverter converter;
    converter.setWriteSrcPath("/native/data");
    // Only the writer gets the converter. The single entry counted below is therefore c to d, and
    // the earlier requests were not kept for later.
    writer.m_converter = &converter;
    writer.addCopyFile("c", "d");
    EXPECT_EQ(writer.getWriteFileSrcPath(), "/native/data");
    EXPECT_EQ(converter.copies().size(), 1u);
}

TEST_F(DocumentTree, GroupConversion)
{
    CXMLGroup empty;
    EXPECT_TRUE(empty.convertToNative());
    EXPECT_EQ(empty.m_elementName, "zam:g");

    CXMLGroup group;
    group.m_elementName = "svg:g";
    std::shared_ptr<DotReader> children[3];
    for (auto& child : children) {
        child = std::make_shared<DotReader>();
        group.addShape(child);
    }
    children[1]->m_attrMap["fail"] = "convert";
    try {
        group.convertToNative();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "shape convert error");
    }
    // The loop stops at the first failure and undoes nothing: the first child keeps its mark, the
    // third is not reached, and the group takes its new name only after all children have
    // succeeded.
    EXPECT_EQ(children[0]->m_attrMap.count("native"), 1u);
    EXPECT_EQ(children[2]->m_attrMap.count("native"), 0u);
    EXPECT_EQ(group.m_elementName, "svg:g");
}

TEST_F(DocumentTree, NodeStateAndRelease)
{
    CXMLDocument document;
    EXPECT_EQ(document.m_screenCount, 1);
    EXPECT_TRUE(document.m_width.empty());
    // The plain base class answers false to both calls, so a format has to bring its own parse, as
    // DocumentReader does.
    EXPECT_FALSE(document.parse(pt::ptree()));
    EXPECT_FALSE(document.generate());
    document.m_width = "1280";
    document.m_screenCount = 2;
    document.m_viewBoxWidth = "10";
    document.addPage(std::make_shared<CXMLPage>());
    document.Release();
    // Release goes back to the values of a new document, so the screen count returns to 1 and not
    // to 0.
    EXPECT_EQ(document.m_screenCount, 1);
    EXPECT_TRUE(document.m_width.empty());
    EXPECT_TRUE(document.m_viewBoxWidth.empty());
    EXPECT_TRUE(document.m_pageList.empty());

    CXMLShape shape;
    shape.m_attrMap["a"] = "1";
    auto merged = shape.getMergeParam();
    // getMergeParam hands out a copy, so a writer may change it without touching the reader's
    // attributes.
    merged["a"] = "2";
    EXPECT_EQ(shape.m_attrMap["a"], "1");

    CXMLPage page;
    auto item = std::make_shared<CXMLShape>();
    item->m_parentPage = &page;
    page.addShape(item);
    page.Release();
    EXPECT_TRUE(page.m_shapeList.empty());
    // A count of 1 means that the page has given up its share. The pointer to the parent is not
    // cleared, so whoever keeps an item must not follow it once the page is destroyed.
    EXPECT_EQ(item.use_count(), 1);
    EXPECT_EQ(item->m_parentPage, &page);
}

} // namespace
