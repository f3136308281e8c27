/*
 * Builds element trees from report descriptors and hand-written property dictionaries, and checks
 * their links. Each record stands in two structures at once: a flat next list in descriptor order,
 * and a tree of parent, child and sibling links. Cookies identify the records, so a walk along a
 * link can be compared with a list of numbers. HIDElementList owns the records, and pointers into
 * it hold only as long as the list does.
 */
#include "04_Quillan/CursorController/HIDElement.h"
#include "platform/input/HidBackend.h"

#include "platform/input/TestDescriptors.h"

#include <gtest/gtest.h>

#include <vector>

using platform::Value;

namespace {

// The tree of a descriptor as the device layer builds it.
HIDElementList treeOf(const platform::Bytes& descriptor)
{
    return createElements(platform::makeHidService("device", descriptor).properties);
}

// link is a pointer to member, so the same walk serves the flat list and the siblings of one
// level. A null start gives an empty list.
std::vector<std::uint32_t> cookiesAlong(const recElement* element, recElement* recElement::*link)
{
    std::vector<std::uint32_t> cookies;
    for (; element; element = element->*link)
        cookies.push_back(element->cookie);
    return cookies;
}

using Cookies = std::vector<std::uint32_t>;

} // namespace

// The application collection is 1, the stylus collection 2 with members 3 to 7, and 8 and 9 stand
// beside the stylus. The flat list therefore goes down into a collection before it moves on to the
// next sibling.
TEST(HIDElementTest, ThePenTreeLinksCollectionsMembersAndTheFlatListInDescriptorOrder)
{
    const HIDElementList tree = treeOf(testdescriptors::penDigitizer());
    recElement* application = tree.head();
    ASSERT_TRUE(application);
    EXPECT_EQ(cookiesAlong(application, &recElement::next), (Cookies {1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(cookiesAlong(application->child, &recElement::sibling), (Cookies {2, 8, 9}));
    recElement* stylus = application->child;
    EXPECT_EQ(cookiesAlong(stylus->child, &recElement::sibling), (Cookies {3, 4, 5, 6, 7}));
    EXPECT_EQ(stylus->parent, application);
    EXPECT_EQ(stylus->child->parent, stylus);
    EXPECT_EQ(application->type, kHIDElementTypeCollection);

    // Three siblings after cookie 3, so cookie 6. Its calibrated maximum starts equal to the
    // logical one, and the user range starts as 0 to 255.
    const recElement* x = stylus->child->sibling->sibling->sibling;
    EXPECT_EQ(x->usagePage, 0x01);
    EXPECT_EQ(x->usage, 0x30);
    EXPECT_EQ(x->max, 0x7FFF);
    EXPECT_EQ(x->calMax, 0x7FFF);
    EXPECT_EQ(x->userMin, 0);
    EXPECT_EQ(x->userMax, 255);
    EXPECT_EQ(x->size, 16);
    EXPECT_EQ(x->reportID, 1);
    EXPECT_EQ(tree.head()->next->next->next->next->next->next->next->reportID, 16);

    // The search begins with the element given and goes forward along the flat list. From 1 it
    // passes two collections and stops at 3; from 4 it answers 4 itself; from 3 it finds no
    // collection, since both lie behind it.
    EXPECT_EQ(hid_GetDeviceElement(application, kHIDElementMaskInput)->cookie, 3u);
    EXPECT_EQ(hid_GetDeviceElement(application->next->next->next, kHIDElementMaskInput)->cookie, 4u);
    EXPECT_FALSE(hid_GetDeviceElement(application, kHIDElementMaskFeature | kHIDElementMaskOutput));
    EXPECT_EQ(hid_GetDeviceElement(application->next->next, kHIDElementMaskCollection), nullptr);
    EXPECT_EQ(hid_GetDeviceElement(application, kHIDElementMaskAll), application);
    // The temporary tree lives until the end of the whole expression, so usage is read before the
    // records go.
    EXPECT_EQ(
        hid_GetDeviceElement(treeOf(testdescriptors::touchScreen(1, 10)).head(), kHIDElementMaskFeature)->usage, 0x55);
}

// An entry is skipped on its own and the ones after it are still read. Usage 0 is refused on page
// 0x0D but accepted on page 0xFF00, so cookies 3 and 4 remain.
TEST(HIDElementTest, EntriesOfOtherMakerPagesWithoutUsagesOrWithoutTypeAreLeftOut)
{
    const HIDElementList mouse = treeOf(testdescriptors::mouse());
    EXPECT_EQ(cookiesAlong(mouse.head(), &recElement::next), (Cookies {1, 2, 3, 4, 5, 6, 7}))
        << "page 0xFF01 is not ours";

    auto entry = [](Value::Dictionary d) { return Value(std::move(d)); };
    const Value::Dictionary properties {{"Elements",
        Value::array({
            entry({{"UsagePage", 0x0D}, {"Usage", 0x42}, {"ElementCookie", 1}}), // no type
            entry({{"Type", 2}, {"UsagePage", 0x0D}, {"Usage", 0}, {"ElementCookie", 2}}), // no usage
            entry({{"Type", 1}, {"UsagePage", 0xFF00}, {"Usage", 0}, {"ElementCookie", 3}, {"ReportID", 18}}),
            entry({{"Type", 2}, {"UsagePage", 0x0D}, {"Usage", 0x42}, {"ElementCookie", 4}, {"IsRelative", true}}),
            Value("not a dictionary"),
        })}};
    const HIDElementList tree = createElements(properties);
    EXPECT_EQ(cookiesAlong(tree.head(), &recElement::next), (Cookies {3, 4}));
    EXPECT_EQ(tree.head()->reportID, 18);
    EXPECT_EQ(tree.head()->next->relative, 1);
    EXPECT_FALSE(createElements({}).head());
    EXPECT_FALSE(createElements({{"Elements", Value::array({})}}).head());
}

TEST(HIDElementTest, CollectionsDeeperThanTheParserAllowsAreCutAndRecordsCanBeFreedFromAnyOne)
{
    Value nested = Value::dictionary({{"Type", 2}, {"UsagePage", 9}, {"Usage", 1}});
    // Wraps from the inside out, so the last dictionary made is the top one. The input element
    // lies below 40 collections and is never reached.
    for (int depth = 0; depth < 40; ++depth)
        nested =
            Value::dictionary({{"Type", 513}, {"UsagePage", 1}, {"Usage", 2}, {"Elements", Value::array({nested})}});
    HIDElementList tree = createElements({{"Elements", Value::array({nested})}});
    EXPECT_EQ(tree.size(), 33u) << "the top collection and 32 levels below it";

    HIDElementList pen = treeOf(testdescriptors::penDigitizer());
    recElement* vendor = pen.head()->next->next->next->next->next->next->next;
    // Frees cookie 8 and, with it, 9. Two links led to 8, the flat one from 7 and the sibling one
    // from 2, and both must end there or they would point at freed records.
    pen.freeAllElements(vendor);
    EXPECT_EQ(cookiesAlong(pen.head(), &recElement::next), (Cookies {1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(cookiesAlong(pen.head()->child, &recElement::sibling), (Cookies {2}));
}
