/*
 * Calls the converter's element builders with literal values and compares the resulting property
 * trees, attribute order included. A builder either replaces the whole tree it is given or, when a
 * required value is empty, answers false and leaves the tree as it was. Most tests therefore start
 * from a tree with old content, or reuse one tree for call after call, so that anything left over
 * would show. The last test swaps in another rectangle builder to show that pictures, links and
 * videos are built on top of it.
 */
#include <gtest/gtest.h>

#include "FrameworkTestSupport.h"
#include "conversion/framework/CBaseConverter.h"
#include "conversion/framework/OXMPTreeUtility.h"

namespace {

namespace pt = boost::property_tree;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// The element's attributes in document order.
Pairs attributes(const pt::ptree& element)
{
    // An element without attributes gives an empty list. As the result is a list and not a map,
    // comparing it checks the order as well as the names and values.
    Pairs result;
    if (const auto record = findAttribute(element)) {
        for (const auto& [name, value] : *record) {
            result.emplace_back(name, value.data());
        }
    }
    return result;
}

pt::ptree previousContent()
{
    // Text, an attribute and a child, so that each kind of leftover can be detected. Calling it
    // again gives an equal tree to compare with.
    pt::ptree tree("old value");
    tree.add("<xmlattr>.kept", "yes");
    tree.add_child("child", pt::ptree("c"));
    return tree;
}

class Builders : public ::testing::Test {
protected:
    void SetUp() override { OXMSetLoggingEnabled(false); }
    CBaseConverter converter;
};

TEST_F(Builders, MissingRequiredValueLeavesTheTreeUntouched)
{
    pt::ptree tree = previousContent();
    // Each call leaves out something that is needed, here the date. Other empty values, such as
    // the dash pattern or the line cap, are optional and do not cause the refusal.
    EXPECT_FALSE(converter.makeRootPTree(tree, "1.0", "app", "os", "", "1280", "800", "1"));
    EXPECT_FALSE(converter.makePagePTree(tree, "", "", {}));
    EXPECT_FALSE(converter.makePolylinePTree(tree, "0,0", "#ff000000", "2", "", "", "", "", "rotate(0)", "", true));
    EXPECT_FALSE(converter.makeImagePTree(tree, "0", "0", "1", "1", "", "rotate(0)", "0"));
    EXPECT_FALSE(converter.makeImagePTree(tree, "", "0", "1", "1", "a.png", "rotate(0)", "0"));
    EXPECT_FALSE(converter.makeLinkPTree(tree, "0", "0", "1", "1", "t", "f", "", "rotate(0)", "0"));
    EXPECT_FALSE(converter.makeVideoPTree(tree, "0", "0", "1", "", "v.mov", "rotate(0)", "0"));
    EXPECT_FALSE(converter.makeEllipsePTree(tree, "0", "0", "1", "1", "s", "1", "", "", "", "0", "r", "0", false));
    EXPECT_FALSE(converter.makeLinePTree(tree, "0", "1", "0", "1", "s", "", "", "", "", "", "r", "0", false));
    EXPECT_FALSE(converter.makeRectPTree(tree, "0", "0", "1", "1", "f", "", "s", "1", "", "", "", "r", "0", false));
    EXPECT_FALSE(converter.makeTextPTree(tree, "0", "0", "1", "1", "text", "", "r", "0", false));
    // One comparison at the end covers all the calls, because they share the tree. It takes in
    // text, attributes and children.
    EXPECT_EQ(tree, previousContent());
}

TEST_F(Builders, AttributesInTheirFixedOrder)
{
    pt::ptree tree = previousContent();
    ASSERT_TRUE(converter.makeRootPTree(tree, "1.0", "Quillan 1.0", "Linux", "2024", "1280", "800", "1"));
    EXPECT_EQ(tree.data(), "");
    // Attributes live together in one "<xmlattr>" child, so a size of 1 means that the old child
    // element is gone.
    EXPECT_EQ(tree.size(), 1u);
    EXPECT_EQ(attributes(tree),
        (Pairs {{"xmlns:zam", "http://www.w3.org/2001/XMLSchema-instance"}, {"file-type", "zam-data"},
            {"version", "1.0"}, {"application", "Quillan 1.0"}, {"os", "Linux"}, {"date", "2024"}, {"width", "1280"},
            {"height", "800"}, {"screen", "1"}}));

    // A missing colour is written as "none" as long as there is a type; with both empty and no
    // pictures the page is refused, as in the test above.
    ASSERT_TRUE(converter.makePagePTree(tree, "", "3", {}));
    EXPECT_EQ(attributes(tree), (Pairs {{"bg-color", "none"}, {"bg-type", "3"}}));
    // Only the first two of the three pictures find a place, as bg-image and bg-image2. The empty
    // type is left out.
    ASSERT_TRUE(converter.makePagePTree(tree, "#ff00ff00", "", {"./images/a.png", "./images/b.png", "./images/c.png"}));
    EXPECT_EQ(attributes(tree),
        (Pairs {{"bg-color", "#ff00ff00"}, {"bg-image", "./images/a.png"}, {"bg-image2", "./images/b.png"}}));

    // Both x values come before the y values, so this line runs from (10, 30) to (20, 40). The
    // empty end shape is left out.
    ASSERT_TRUE(converter.makeLinePTree(
        tree, "10", "20", "30", "40", "#ff000000", "2", "5,5", "round", "arrow", "", "rotate(0.000000)", "0", true));
    EXPECT_EQ(attributes(tree),
        (Pairs {{"x1", "10"}, {"x2", "20"}, {"y1", "30"}, {"y2", "40"}, {"stroke", "#ff000000"}, {"stroke-width", "2"},
            {"stroke-dasharray", "5,5"}, {"stroke-linecap", "round"}, {"stroke-lineshape-start", "arrow"},
            {"transform", "rotate(0.000000)"}, {"infinity", "0"}}));

    // The fill and the rectangle type are passed before the stroke but written after it, so the
    // order of the arguments says nothing about the order of the attributes.
    ASSERT_TRUE(converter.makeRectPTree(
        tree, "1", "2", "3", "4", "#00000000", "0", "#ff000000", "1", "", "butt", "miter", "rotate(0)", "0", true));
    EXPECT_EQ(attributes(tree),
        (Pairs {{"x", "1"}, {"y", "2"}, {"width", "3"}, {"height", "4"}, {"stroke", "#ff000000"}, {"stroke-width", "1"},
            {"fill", "#00000000"}, {"rectangle-type", "0"}, {"stroke-linecap", "butt"}, {"stroke-linejoin", "miter"},
            {"transform", "rotate(0)"}, {"infinity", "0"}}));

    // The dash pattern and the cap are given, but the flag at the end is false, so neither is
    // written.
    ASSERT_TRUE(
        converter.makeEllipsePTree(tree, "1", "2", "3", "4", "s", "1", "2,2", "round", "f", "1", "r", "0", false));
    EXPECT_EQ(attributes(tree),
        (Pairs {{"x", "1"}, {"y", "2"}, {"width", "3"}, {"height", "4"}, {"stroke", "s"}, {"stroke-width", "1"},
            {"fill", "f"}, {"ellipse-type", "1"}, {"transform", "r"}, {"infinity", "0"}}));

    // The text may be empty without a refusal. Fill and link come last because they are added to
    // the finished box.
    ASSERT_TRUE(converter.makeLinkPTree(tree, "1", "2", "3", "4", "", "#ff000000", "http://a", "r", "0"));
    EXPECT_EQ(attributes(tree),
        (Pairs {{"x", "1"}, {"y", "2"}, {"width", "3"}, {"height", "4"}, {"transform", "r"}, {"infinity", "0"},
            {"fill", "#ff000000"}, {"link", "http://a"}}));

    ASSERT_TRUE(converter.makeImagePTree(tree, "1", "2", "3", "4", "./images/g.png", "r", "1"));
    EXPECT_EQ(attributes(tree).back(), (std::pair<std::string, std::string> {"image", "./images/g.png"}));
    ASSERT_TRUE(converter.makeVideoPTree(tree, "1", "2", "3", "4", "file:///v.mov", "r", "1"));
    // Six attributes of the box (x, y, width, height, transform and infinity) and the link make
    // seven.
    EXPECT_EQ(attributes(tree).size(), 7u);
}

TEST_F(Builders, LineStyleFlagGatesTheOptionalAttributes)
{
    pt::ptree withoutFlag;
    ASSERT_TRUE(
        converter.makePolylinePTree(withoutFlag, "0,0,1,1", "s", "2", "4,4", "round", "a", "b", "r", "0", false));
    EXPECT_EQ(attributes(withoutFlag),
        (Pairs {{"points", "0,0,1,1"}, {"stroke", "s"}, {"stroke-width", "2"}, {"transform", "r"}, {"infinity", "0"}}));

    pt::ptree withFlag;
    // The flag alone is not enough: the dash pattern and both line shapes are empty and stay out,
    // so only the cap is added.
    ASSERT_TRUE(converter.makePolylinePTree(withFlag, "0,0,1,1", "s", "2", "", "round", "", "", "r", "0", true));
    EXPECT_EQ(attributes(withFlag),
        (Pairs {{"points", "0,0,1,1"}, {"stroke", "s"}, {"stroke-width", "2"}, {"stroke-linecap", "round"},
            {"transform", "r"}, {"infinity", "0"}}));

    pt::ptree first;
    pt::ptree second;
    ASSERT_TRUE(converter.makeTextPTree(first, "1", "2", "3", "4", "abc", "#fff", "r", "0", false));
    ASSERT_TRUE(converter.makeTextPTree(second, "1", "2", "3", "4", "abc", "#fff", "r", "0", true));
    // For text the flag makes no difference to the tree.
    EXPECT_EQ(first, second);
    EXPECT_EQ(attributes(first).size(), 8u);
}

// A converter whose rectangle builder writes its own attributes: the picture, link and video builders use it.
class RectOverride : public CBaseConverter {
public:
    bool makePTreeFromRect(ptree& tree, const std::string& x, const std::string&, const std::string&,
        const std::string&, const std::string&, const std::string&) override
    {
        // Refuses before the tree is touched, which lets the caller hand back its tree unchanged.
        if (x == "refuse") {
            return false;
        }
        ptree fresh;
        fresh.add("<xmlattr>.box", x);
        // Swapping in a fresh tree drops the old content in one go, as the builders are expected
        // to do.
        tree.swap(fresh);
        return true;
    }
};

TEST_F(Builders, PictureLinkAndVideoBuildTheirBoxThroughTheOverridableSlot)
{
    RectOverride custom;
    pt::ptree tree;
    // The other box values are empty, yet the call succeeds: checking them is left to the
    // rectangle builder, and this one looks only at x.
    ASSERT_TRUE(custom.makeImagePTree(tree, "7", "", "", "", "a.png", "", ""));
    EXPECT_EQ(attributes(tree), (Pairs {{"box", "7"}, {"image", "a.png"}}));
    ASSERT_TRUE(custom.makeVideoPTree(tree, "8", "", "", "", "v", "", ""));
    EXPECT_EQ(attributes(tree), (Pairs {{"box", "8"}, {"link", "v"}}));

    pt::ptree untouched = previousContent();
    // The refusal of the replaced rectangle builder comes out as the link builder's own answer,
    // with nothing added to the tree.
    EXPECT_FALSE(custom.makeLinkPTree(untouched, "refuse", "", "", "", "t", "f", "l", "", ""));
    EXPECT_EQ(untouched, previousContent());
}

} // namespace
