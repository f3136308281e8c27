/*
 * Pins down the helpers that look up, write and merge attributes in Boost property trees and those
 * that check, write and read XML files. The tests run once in the C locale and once in a German
 * one, so text such as 1280.000000 has to come through unchanged in both; the second run is
 * skipped where that locale is not installed. Order is checked apart from values, because maps of
 * attributes do not show it.
 */
#include <gtest/gtest.h>

#include "FrameworkTestSupport.h"
#include "conversion/framework/OXMPTreeUtility.h"

namespace {

namespace pt = boost::property_tree;
using frameworktest::LocaleTest;
using frameworktest::readFile;
using frameworktest::TemporaryFolder;
using frameworktest::writeFile;

// Attribute names of an element in document order.
std::vector<std::string> attributeNames(const pt::ptree& element)
{
    // A list, since comparing maps hides the order: an element written as b, a, c equals a map
    // given as a, b, c.
    std::vector<std::string> names;
    if (const auto attributes = findAttribute(element)) {
        for (const auto& child : *attributes) {
            names.push_back(child.first);
        }
    }
    return names;
}

class TreeHelpers : public LocaleTest {};

TEST_P(TreeHelpers, LookupsTakeTheFirstMatch)
{
    pt::ptree tree;
    tree.add_child("b", pt::ptree("0"));
    tree.add_child("a", pt::ptree("1"));
    tree.add_child("a", pt::ptree("2"));
    EXPECT_EQ(findElement(tree, "a").data(), "1");
    const pt::ptree missing = findElement(tree, "c");
    EXPECT_TRUE(missing.data().empty());
    EXPECT_TRUE(missing.empty());

    pt::ptree element;
    EXPECT_FALSE(findAttribute(element));
    EXPECT_TRUE(getAttrMap(element).empty());
    element.add("<xmlattr>.x", "1");
    element.add("<xmlattr>.y", "2");
    // add appends even when the name is taken, so the element holds x twice. getAttribute returns
    // the first value, 1, while getAttrMap ends with the last, 3.
    element.add("<xmlattr>.x", "3");
    // Asserted, because the next lines dereference the result.
    ASSERT_TRUE(findAttribute(element));
    EXPECT_EQ(getAttribute(*findAttribute(element), "x"), "1");
    EXPECT_EQ(getAttribute(*findAttribute(element), "z"), "");
    EXPECT_EQ(getAttrMap(element), (OXMAttrMap {{"x", "3"}, {"y", "2"}}));
}

TEST_P(TreeHelpers, AttributesAreWrittenInListOrder)
{
    const OXMAttrList list {{"version", "1.0"}, {"date", ""}};
    struct Case {
        OXMAttrMap values;
        bool writeEmpty;
        OXMAttrMap expected;
        std::vector<std::string> order;
    };
    // The list gives names, order and defaults. An empty value given for version still beats the
    // default 1.0, so without writeEmpty the attribute disappears; other is not in the list and is
    // never written.
    const Case cases[] = {
        {{}, false, {{"version", "1.0"}}, {"version"}},
        {{}, true, {{"version", "1.0"}, {"date", ""}}, {"version", "date"}},
        {{{"version", ""}}, false, {}, {}},
        {{{"version", ""}}, true, {{"version", ""}, {"date", ""}}, {"version", "date"}},
        {{{"date", "today"}, {"other", "x"}}, false, {{"version", "1.0"}, {"date", "today"}}, {"version", "date"}},
    };
    for (const auto& c : cases) {
        pt::ptree element;
        // The result is the length of the list and not the number of attributes written: it is 2
        // even in the row that writes none.
        EXPECT_EQ(makeAttrTree(element, list, c.values, c.writeEmpty), 2u);
        EXPECT_EQ(getAttrMap(element), c.expected);
        EXPECT_EQ(attributeNames(element), c.order);
    }

    // A second call replaces values where they stand.
    pt::ptree element;
    makeAttrTree(element, {{"b", "1"}, {"a", "2"}}, {}, false);
    makeAttrTree(element, {{"a", "3"}, {"b", "4"}, {"c", "5"}}, {}, false);
    EXPECT_EQ(attributeNames(element), (std::vector<std::string> {"b", "a", "c"}));
    EXPECT_EQ(getAttrMap(element), (OXMAttrMap {{"a", "3"}, {"b", "4"}, {"c", "5"}}));
}

TEST_P(TreeHelpers, MergingMaps)
{
    OXMAttrMap target {{"a", "1"}, {"b", "2"}};
    mergeMap(target, {{"b", "20"}, {"", "skipped"}, {"c", "3"}});
    EXPECT_EQ(target, (OXMAttrMap {{"a", "1"}, {"b", "20"}, {"c", "3"}}));

    // The list form replaces the value at each matching name, so both x entries become 9, and it
    // drops z. The map form above adds the unknown c.
    OXMAttrList list {{"x", "0"}, {"y", "0"}, {"x", "1"}};
    mergeMap(list, {{"x", "9"}, {"z", "7"}});
    EXPECT_EQ(list, (OXMAttrList {{"x", "9"}, {"y", "0"}, {"x", "9"}}));
}

TEST_P(TreeHelpers, XMLDeclarationCheck)
{
    TemporaryFolder folder;
    struct Case {
        const char* name;
        std::string content;
        bool expected;
    };
    // A byte order mark may come first, the letters must be lower case, a longer name such as
    // xml-stylesheet does not count, and open.xml fails because its declaration is not closed.
    const Case cases[] = {
        {"plain.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><zam/>", true},
        {"bom.xml", "\xEF\xBB\xBF<?xml version=\"1.0\"?><zam/>", true},
        {"bare.xml", "<?xml?>", true},
        {"style.xml", "<?xml-stylesheet href=\"a.css\"?><zam/>", false},
        {"upper.xml", "<?XML version=\"1.0\"?><zam/>", false},
        {"open.xml", "<?xml version=\"1.0\"", false},
        {"none.xml", "<zam/>", false},
        {"reversed.xml", "?> <?xml", true},
    };
    for (const auto& c : cases) {
        writeFile(folder.path() / c.name, c.content);
        EXPECT_EQ(hasXMLTag(folder.path() / c.name), c.expected) << c.name;
    }
    // A missing file gives false and does not throw.
    EXPECT_FALSE(hasXMLTag(folder.path() / "missing.xml"));
}

TEST_P(TreeHelpers, XMLFilesAreWrittenWithoutIndentation)
{
    TemporaryFolder folder;
    pt::ptree document;
    pt::ptree root;
    makeAttrTree(root, {{"version", "1.0"}, {"width", "1280.000000"}, {"title", "a<b & \"c\""}}, {}, false);
    pt::ptree page;
    makeAttrTree(page, {{"bg-color", "#ff000000"}}, {}, false);
    root.add_child("zam:page", page);
    document.add_child("zam", root);

    const auto file = folder.path() / "content.xml";
    writeXMLFile(file, document);
    EXPECT_EQ(readFile(file),
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<zam version=\"1.0\" width=\"1280.000000\" title=\"a&lt;b &amp; &quot;c&quot;\">"
        "<zam:page bg-color=\"#ff000000\"/></zam>");

    pt::ptree readBack;
    readXMLFile(file, readBack);
    // Reading turns the entities back into characters, so the title equals the one put in before
    // writing.
    EXPECT_EQ(getAttrMap(readBack.get_child("zam")),
        (OXMAttrMap {{"version", "1.0"}, {"width", "1280.000000"}, {"title", "a<b & \"c\""}}));
    EXPECT_EQ(
        getAttribute(*findAttribute(findElement(findElement(readBack, "zam"), "zam:page")), "bg-color"), "#ff000000");
}

// Tests written with TEST_P need this to run; it creates the two runs and names them CLocale and
// CommaDecimalLocale.
FRAMEWORK_LOCALE_SUITE(TreeHelpers);

} // namespace
