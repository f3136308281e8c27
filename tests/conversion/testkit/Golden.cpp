/*
 * Compares produced text with a stored file, or overwrites that file when the environment asks for
 * it. The path is resolved below a folder fixed at compile time. A missing or differing file
 * becomes a failed assertion result, while read and write errors leave readFile() and writeFile()
 * as exceptions.
 */
#include "conversion/testkit/Golden.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <boost/filesystem/operations.hpp>

#include "conversion/testkit/TestFiles.h"

namespace testkit {

namespace {

// Only the exact value "1" counts: "0", "true" or an empty value leave the comparison on.
bool updateRequested()
{
    const char* value = std::getenv("QUILLAN_UPDATE_GOLDEN");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

std::string excerpt(const std::string& text, std::size_t offset)
{
    // Offset 100 shows bytes 60 to 159; offset 10 starts at 0, since the unsigned subtraction
    // would wrap.
    const std::size_t begin = offset > 40 ? offset - 40 : 0;
    return "\"" + text.substr(begin, 100) + "\"";
}

} // namespace

boost::filesystem::path fixturesFolder()
{
    return QUILLAN_FIXTURES_DIR;
}

boost::filesystem::path fixturePath(const std::string& relativePath)
{
    return fixturesFolder() / relativePath;
}

::testing::AssertionResult matchesGolden(const std::string& actual, const std::string& relativePath)
{
    const auto golden = fixturePath(relativePath);
    if (updateRequested()) {
        writeFile(golden, actual);
        return ::testing::AssertionSuccess() << "rewrote " << golden.string();
    }
    if (!boost::filesystem::exists(golden)) {
        return ::testing::AssertionFailure()
            << "golden file missing: " << golden.string() << " (QUILLAN_UPDATE_GOLDEN=1 writes it)";
    }
    const std::string expected = readFile(golden);
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    // The four-iterator form stops at the shorter text's end: golden "abc" against produced "abcd"
    // gives offset 3, still a valid start for both excerpts.
    const auto mismatch = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    const auto offset = static_cast<std::size_t>(mismatch.first - expected.begin());
    return ::testing::AssertionFailure() << "differs from " << golden.string() << " at byte " << offset << " (sizes "
                                         << expected.size() << " golden, " << actual.size()
                                         << " produced)\n  golden:   " << excerpt(expected, offset)
                                         << "\n  produced: " << excerpt(actual, offset);
}

} // namespace testkit
