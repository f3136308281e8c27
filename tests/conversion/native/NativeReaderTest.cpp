/*
 * Checks how an XML tree becomes a document of pages, shapes and groups on the reader side. Most
 * tests call readNativeDocument, which installs the native factories for that call, and then look
 * at the attribute maps, child lists and parent pointers of the result. The last two tests deal
 * with the shared reader factory directly: one installs and removes factories by hand, the other
 * parses with none installed. A factory set by hand has to be terminated again, because it is
 * shared state that later tests would see.
 */
#include <memory>
#include <string>
#include <vector>

#include <boost/property_tree/exceptions.hpp>
#include <gtest/gtest.h>

#include "NativeTestSupport.h"
#include "conversion/framework/CXMLGroup.h"
#include "conversion/framework/CXMLPage.h"
#include "conversion/framework/CXMLShape.h"
#include "conversion/framework/CXMLWriterFactory.h"
#include "conversion/native/CNativeReaderFactory.h"
#include "conversion/native/CNativeWriterFactory.h"
#include "conversion/testkit/ConversionTest.h"
#include "conversion/testkit/Golden.h"

namespace {

using nativetest::parseXML;
using nativetest::readNativeDocument;

// Names come in list order and groups are not entered, so the members of a group need a call of
// their own.
std::vector<std::string> namesOf(const std::vector<std::shared_ptr<CXMLShape>>& shapes)
{
    std::vector<std::string> names;
    for (const auto& shape : shapes) {
        names.push_back(shape->m_elementName);
    }
    return names;
}

class NativeReaderTest : public testkit::ConversionTest {};

TEST_F(NativeReaderTest, ReadsEveryElementKindAndDropsCommentsTextAndUnknownNames)
{
    const auto document = readNativeDocument(parseXML(testkit::readFile(testkit::fixturePath("native/document.xml"))));

    EXPECT_EQ(document->m_attrMap.at("application"), "Tavorin Whiteboard");
    EXPECT_EQ(document->m_attrMap.at("unknown-root"), "u");
    EXPECT_EQ(document->m_attrMap.size(), 9U);
    // Reader nodes hold their values in m_attrMap; m_ptree is what the writer side fills.
    EXPECT_TRUE(document->m_ptree.empty());
    ASSERT_EQ(document->m_pageList.size(), 3U);

    const auto& first = *document->m_pageList[0];
    EXPECT_EQ(first.m_parentDocument, document.get());
    EXPECT_EQ(first.m_attrMap.at("bg-type"), "squared-paper");
    EXPECT_EQ(first.m_attrMap.at("bg-image2"), "./images/bgimage_2.png");
    EXPECT_EQ(namesOf(first.m_shapeList),
        (std::vector<std::string> {"zam:polyline", "zam:rectangle", "zam:ellipse", "zam:line", "zam:triangle",
            "zam:image", "zam:text", "zam:link", "zam:video"}));
    const auto& image = *first.m_shapeList[5];
    // Comparing the whole map also catches an attribute too many, which single at() checks would
    // miss.
    EXPECT_EQ(image.m_attrMap,
        (OXMAttrMap {{"x", "13.000000"}, {"y", "14.000000"}, {"width", "15.000000"}, {"height", "16.000000"},
            {"image", "./images/graphicimage_1.png"}, {"stroke-dasharray", "5,5"}, {"transform", "rotate(0.000000)"},
            {"infinity", "0"}}));
    EXPECT_TRUE(image.m_ptree.empty());
    // The map holds decoded text: a plain '&' here, where XML needs an entity in the file.
    EXPECT_EQ(first.m_shapeList[7]->m_attrMap.at("link"), "https://example.org/a?b=1&c=2");
    // An attribute that is present but empty stays in the map; had it been dropped, at() would
    // throw.
    EXPECT_EQ(first.m_shapeList[1]->m_attrMap.at("isNative"), "");
    EXPECT_EQ(first.m_shapeList[3]->m_attrMap.at("transform"), "");

    const auto& second = *document->m_pageList[1];
    ASSERT_EQ(namesOf(second.m_shapeList), (std::vector<std::string> {"zam:g", "zam:g"}));
    // The list holds CXMLShape pointers, so the cast is needed to reach a group's members, and it
    // also proves that the node is a real group.
    const auto* outer = dynamic_cast<CXMLGroup*>(second.m_shapeList[0].get());
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->m_attrMap.at("transform"), "rotate(30.000000)");
    ASSERT_EQ(namesOf(outer->m_shapeList), (std::vector<std::string> {"zam:polyline", "zam:g"}));
    const auto* inner = dynamic_cast<CXMLGroup*>(outer->m_shapeList[1].get());
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(inner->m_attrMap.empty());
    EXPECT_EQ(namesOf(inner->m_shapeList), (std::vector<std::string> {"zam:image", "zam:link"}));
    // Members at every depth belong to the page, not to their group.
    for (const auto* group : {outer, inner}) {
        EXPECT_EQ(group->m_parentPage, &second);
        for (const auto& member : group->m_shapeList) {
            EXPECT_EQ(member->m_parentPage, &second);
        }
    }
    // Reading keeps a group without members; it is the writer that leaves such a group out.
    const auto* empty = dynamic_cast<CXMLGroup*>(second.m_shapeList[1].get());
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->m_shapeList.empty());

    EXPECT_TRUE(document->m_pageList[2]->m_shapeList.empty());
}

TEST_F(NativeReaderTest, RootOtherThanZamFailsWithTheMissingNodeError)
{
    // The root name is matched by case, so "ZAM" fails just like a foreign root. The exception is
    // the one Boost throws when a child path is not found.
    for (const char* xml : {"<ZAM version=\"1.0\"><zam:page/></ZAM>", "<whiteboard/>"}) {
        EXPECT_THROW(readNativeDocument(parseXML(xml)), boost::property_tree::ptree_bad_path) << xml;
    }
}

TEST_F(NativeReaderTest, RootWithoutPagesKeepsItsAttributes)
{
    // Neither "zam:Page" nor "page" counts as a page: one differs in case, the other lacks the
    // prefix. The empty width still gets its entry.
    const auto document =
        readNativeDocument(parseXML("<zam version=\"1.0\" width=\"\"><!-- note -->text<zam:Page/><page/></zam>"));
    EXPECT_TRUE(document->m_pageList.empty());
    EXPECT_EQ(document->m_attrMap, (OXMAttrMap {{"version", "1.0"}, {"width", ""}}));
}

TEST_F(NativeReaderTest, RepeatedAttributeKeepsTheLastValue)
{
    // The XML reader keeps both occurrences; the attribute map keeps the later one.
    const auto document = readNativeDocument(parseXML("<zam><zam:page><zam:line x1=\"1\" x1=\"2\"/></zam:page></zam>"));
    ASSERT_EQ(document->m_pageList.at(0)->m_shapeList.size(), 1U);
    EXPECT_EQ(document->m_pageList[0]->m_shapeList[0]->m_attrMap.at("x1"), "2");
}

TEST_F(NativeReaderTest, SharedInstanceIsNullWithoutANativeFactory)
{
    EXPECT_EQ(CNativeReaderFactory::sharedInstance(), nullptr);
    // The setter takes a raw pointer, so release() gives up ownership first. A plain
    // CXMLReaderFactory is installed here, and sharedInstance() still gives null because the
    // installed factory is not a native one.
    CXMLReaderFactory::setReaderFactory(std::make_unique<CXMLReaderFactory>().release());
    EXPECT_EQ(CNativeReaderFactory::sharedInstance(), nullptr);
    CXMLReaderFactory::terminateReaderFactory();
    CXMLReaderFactory::setReaderFactory(std::make_unique<CNativeReaderFactory>().release());
    EXPECT_NE(CNativeReaderFactory::sharedInstance(), nullptr);
    CXMLReaderFactory::terminateReaderFactory();
}

TEST_F(NativeReaderTest, ParsingWithoutAnInstalledFactoryFailsInsteadOfCrashing)
{
    CNativeDocumentReader document;
    // The readers are called directly, without a CXMLFactoryScope, so there is no factory to
    // create the child nodes. Document and page report this by an exception.
    EXPECT_THROW(document.parse(parseXML("<zam><zam:page/></zam>")), std::runtime_error);
    CNativePageReader page;
    EXPECT_THROW(page.parse(&document, parseXML("<zam:line/>")), std::runtime_error);
    CNativeGroupReader group;
    const auto element = parseXML("<zam:g><zam:line/></zam:g>");
    // A group reports the same failure by returning false. It parses one child entry, name and
    // subtree together, hence the dereferenced iterator to the "zam:g" entry.
    EXPECT_FALSE(group.parse(nullptr, *element.begin()));
}

} // namespace
