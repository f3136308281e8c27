// The on-screen keyboard's layout reader on hand-built layouts and on the shipped one.

#include "04_Quillan/ToolBar/KEYDATA.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

using platform::Rect;
using platform::Size;

namespace {

// A layout built field by field; each field is written in the order asked.
class LayoutBytes {
public:
    explicit LayoutBytes(bool bigEndian = false) : m_bigEndian(bigEndian) {}
    LayoutBytes& field(int value)
    {
        const auto bits = static_cast<std::uint16_t>(value);
        const std::uint8_t high = bits >> 8, low = bits & 0xFF;
        m_bytes.push_back(m_bigEndian ? high : low);
        m_bytes.push_back(m_bigEndian ? low : high);
        return *this;
    }
    LayoutBytes& fields(std::initializer_list<int> values)
    {
        for (int value : values)
            field(value);
        return *this;
    }
    // The bounds (top, left, bottom, right) and the skipped rectangle.
    LayoutBytes& header(int top, int left, int bottom, int right)
    {
        return fields({top, left, bottom, right, 0, 0, 0, 0});
    }
    std::vector<std::uint8_t> bytes() const { return m_bytes; }

private:
    bool m_bigEndian;
    std::vector<std::uint8_t> m_bytes;
};

// One record of 24 x 20 keys (the point v 10, h 12) with three keys 12 units apart.
LayoutBytes threeKeys(bool bigEndian = false)
{
    LayoutBytes layout(bigEndian);
    layout.header(0, 0, 10, 36).field(1);
    layout.fields({0, 10, 12});
    layout.fields({2, 0, 0, 0, 1, 0, 12, 2, 0, 12});
    return layout;
}

std::vector<std::uint8_t> readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(ZAMKeyboardLayout, RectangularKeysArePlacedWithTheMarginsAndSizeThePanel)
{
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const auto layout = KCAP_parseLayout(threeKeys(bigEndian).bytes(), bigEndian);
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->contentSize, Size(72, 20));
        ASSERT_EQ(layout->keys.size(), 3u);
        for (int key = 0; key < 3; ++key) {
            EXPECT_EQ(layout->keys[key].keyCode(), key);
            // 24 apart, 24 x 20, 10 from the left and from the bottom.
            EXPECT_EQ(layout->keys[key].rect(), Rect(10 + 24 * key, 10, 24, 20));
            EXPECT_EQ(layout->keys[key].shape()->bounds(), Rect(0, 0, 24, 20));
        }
        // The three keys share their record's shape.
        EXPECT_EQ(layout->keys[0].shape(), layout->keys[2].shape());
        EXPECT_EQ(layout->frameSize, Size(72 + 20, 20 + 28));
    }
}

TEST(ZAMKeyboardLayout, TwoPointsMakeAnLShapeWhosePartsOverlap)
{
    LayoutBytes bytes;
    bytes.header(0, 0, 40, 30).field(1);
    bytes.fields({1, 20, 30, 40, 5});
    bytes.fields({0, 36, 0, 0});
    const auto layout = KCAP_parseLayout(bytes.bytes(), false);
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->keys.size(), 1u);
    const ZAMKeyShape& shape = *layout->keys[0].shape();
    ASSERT_EQ(shape.rects.size(), 2u);
    // Uncorrected: (0, 0, 60, 40) and (10, 40, 50, 40).
    EXPECT_EQ(shape.rects[0], Rect(0, 0, 60, 34));
    EXPECT_EQ(shape.rects[1], Rect(10.5, 34, 49.5, 46));
    EXPECT_EQ(layout->keys[0].rect(), Rect(10, 10, 60, 80));
    EXPECT_EQ(layout->frameSize, Size(80, 108));
}

TEST(ZAMKeyboardLayout, KeysMoveBySixteenBitStepsFromThePreviousKeyOfTheirRecord)
{
    // Bounds whose difference wraps in 16 bits (-32766 - 32760 is 10), a key above and left of the
    // first (negative steps), and a second record starting again from (0, 0).
    LayoutBytes bytes;
    bytes.header(32760, 0, -32766, 36).field(2);
    bytes.fields({0, 10, 12, 1, 0, 0, 0, 1, -10, -12});
    bytes.fields({0, 5, 5, 0, 2, 0, 30});
    const auto layout = KCAP_parseLayout(bytes.bytes(), false);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->contentSize.height, 20);
    ASSERT_EQ(layout->keys.size(), 3u);
    // Before the margins: (0, 0, 24, 20), (-24, 20, 24, 20) and (60, 10, 10, 10).
    EXPECT_EQ(layout->keys[0].rect(), Rect(34, 10, 24, 20));
    EXPECT_EQ(layout->keys[1].rect(), Rect(10, 30, 24, 20));
    EXPECT_EQ(layout->keys[2].rect(), Rect(94, 20, 10, 10));
    EXPECT_EQ(layout->frameSize, Size(70 + 24 + 20, 40 + 28));
}

TEST(ZAMKeyboardLayout, NoShapeRecordsGiveAnEmptyPanel)
{
    LayoutBytes bytes;
    bytes.header(0, 0, 10, 36).field(0);
    const auto layout = KCAP_parseLayout(bytes.bytes(), false);
    ASSERT_TRUE(layout);
    EXPECT_TRUE(layout->keys.empty());
    EXPECT_EQ(layout->frameSize, Size(20, 28));
}

TEST(ZAMKeyboardLayout, TruncatedOversizedAndHugeCountLayoutsAreRefusedWhole)
{
    const std::vector<std::uint8_t> whole = threeKeys().bytes();
    const auto cut = [&](std::size_t size) { return std::vector<std::uint8_t>(whole.begin(), whole.begin() + size); };
    LayoutBytes manyRecords;
    manyRecords.header(0, 0, 10, 36).field(257);
    LayoutBytes allRecords;
    allRecords.header(0, 0, 10, 36).field(0xFFFF);
    LayoutBytes manyPoints;
    manyPoints.header(0, 0, 10, 36).fields({1, 64});
    for (int point = 0; point < 65; ++point)
        manyPoints.fields({point, point});
    manyPoints.fields({0, 0, 0, 0});
    LayoutBytes manyKeys;
    manyKeys.header(0, 0, 10, 36).fields({1, 0, 10, 12, 256});
    for (int key = 0; key < 257; ++key)
        manyKeys.fields({key, 0, 0});
    LayoutBytes farKey;
    farKey.header(0, 0, 10, 36).fields({1, 0, 10, 12, 1, 0, 0, 0, 1, 0, 2100});
    LayoutBytes tallKey;
    tallKey.header(0, 0, 10, 36).fields({1, 0, 2100, 12, 0, 0, 0, 0});

    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"odd byte", {0}},
        {"inside the header", cut(17)},
        {"inside the points", cut(21)},
        {"before the key list", cut(24)},
        {"inside a key", cut(whole.size() - 1)},
        {"without the last key", cut(whole.size() - 6)},
        {"257 records", manyRecords.bytes()},
        {"65535 records", allRecords.bytes()},
        {"65 points", manyPoints.bytes()},
        {"257 keys", manyKeys.bytes()},
        {"a key 4200 points away", farKey.bytes()},
        {"a key 4200 points high", tallKey.bytes()},
    };
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.name);
        std::string error;
        // An exact copy, so that a read past its end is caught by the sanitizers.
        const std::vector<std::uint8_t> copy(refused.bytes);
        EXPECT_FALSE(KCAP_parseLayout(copy, false, &error));
        EXPECT_FALSE(error.empty());
    }
    // The limits themselves are taken.
    LayoutBytes mostKeys;
    mostKeys.header(0, 0, 10, 36).fields({1, 0, 10, 12, 255});
    for (int key = 0; key < 256; ++key)
        mostKeys.fields({key, 0, 0});
    const auto taken = KCAP_parseLayout(mostKeys.bytes(), false);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->keys.size(), 256u);
}

// The shipped layout against its readable table: every key of the table, each as wide as the
// table says, row by row.
TEST(ZAMKeyboardLayout, TheShippedLayoutGivesEveryKeyOfItsTable)
{
    const std::string folder = QUILLAN_SOURCE_DIR "/04_Quillan/ToolBar/resources/";
    const auto layout = KCAP_parseLayout(readFile(folder + "DEFKCAP.dat"), false);
    ASSERT_TRUE(layout);

    struct TableKey {
        int code;
        double width;
        int row;
    };
    std::vector<TableKey> table;
    std::ifstream text(folder + "DEFKCAP.txt");
    std::string line;
    int row = 0;
    while (std::getline(text, line)) {
        if (line.rfind("row ", 0) != 0)
            continue;
        std::istringstream keys(line.substr(line.find(':') + 1));
        std::string key;
        while (keys >> key)
            if (key[0] != '^')
                table.push_back({std::stoi(key), 2.0 * std::stoi(key.substr(key.find('/') + 1)), row});
        ++row;
    }
    ASSERT_EQ(row, 6);
    ASSERT_EQ(layout->keys.size(), table.size());

    // Keys come record by record; match them to the table by code, then order each code's keys.
    std::multimap<int, const KEYDATA*> byCode;
    for (const KEYDATA& key : layout->keys)
        byCode.emplace(key.keyCode(), &key);
    std::map<int, int> seen;
    for (const TableKey& expected : table) {
        SCOPED_TRACE(expected.code);
        auto [first, last] = byCode.equal_range(expected.code);
        std::vector<const KEYDATA*> keys;
        for (auto it = first; it != last; ++it)
            keys.push_back(it->second);
        std::sort(keys.begin(), keys.end(), [](auto* a, auto* b) { return a->rect().minX() < b->rect().minX(); });
        ASSERT_LT(seen[expected.code], static_cast<int>(keys.size()));
        const KEYDATA& key = *keys[seen[expected.code]++];
        EXPECT_EQ(key.rect().width(), expected.width);
        // Rows are 40 points high below the 24-point top row; Return reaches down one row more.
        const double top = layout->frameSize.height - 18 - (expected.row == 0 ? 0 : 24 + 40 * (expected.row - 1));
        EXPECT_EQ(key.rect().maxY(), top);
        EXPECT_EQ(key.rect().height(), expected.row == 0 ? 24 : expected.code == 36 ? 80 : 40);
    }
    EXPECT_EQ(layout->frameSize, Size(600 + 20, 224 + 28));
}

} // namespace
