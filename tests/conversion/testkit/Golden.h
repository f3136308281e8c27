#pragma once

// Comparison of produced text with a golden file under tests/fixtures/. With QUILLAN_UPDATE_GOLDEN=1 in the
// environment the golden file is rewritten with the produced text instead (review the difference before
// committing it).

#include <string>

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

namespace testkit {

// The folder of the test fixtures in the source tree.
boost::filesystem::path fixturesFolder();
// fixturesFolder() / relativePath.
boost::filesystem::path fixturePath(const std::string& relativePath);

// Success when the text equals the golden file byte for byte; otherwise the first differing offset with
// the text around it on both sides.
::testing::AssertionResult matchesGolden(const std::string& actual, const std::string& relativePath);

} // namespace testkit
