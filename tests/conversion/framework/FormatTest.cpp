/*
 * Formats one list of texts twice, first in the locale the test starts with and then under a
 * global German one, and expects the same result, without grouped digits or a decimal comma.
 */
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/framework/OXMFormat.h"
#include "conversion/testkit/ScopedLocale.h"

namespace {

// Texts the conversion core formats: file names, attribute values, messages.
std::vector<std::string> formattedTexts()
{
    return {
        OXMFormat("page_%03d.svg", 1234),
        OXMFormat("%03d", 1002),
        OXMFormat("0 0 %1% %2%", 1920, 1080),
        OXMFormat("%1% ended:%2%", "COXMEngine::read()", 1),
        OXMFormat("Zip() returns invalid %1%", -10400),
        OXMFormat("%1%", 0.5),
    };
}

TEST(FormatTest, TextsAreFormattedInTheClassicLocaleWhateverTheGlobalOne)
{
    const std::vector<std::string> expected = {
        "page_1234.svg", "1002", "0 0 1920 1080", "COXMEngine::read() ended:1", "Zip() returns invalid -10400", "0.5"};
    EXPECT_EQ(formattedTexts(), expected);

    testkit::ScopedLocale locale("de_DE.UTF-8");
    if (!locale.active())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    std::ostringstream grouped;
    grouped << 1234 << ' ' << 0.5;
    // Makes sure the German locale is really in force; otherwise the comparison below would pass
    // without testing anything.
    ASSERT_EQ(grouped.str(), "1.234 0,5") << "the global locale groups digits and writes a decimal comma";
    EXPECT_EQ(formattedTexts(), expected);
}

} // namespace
