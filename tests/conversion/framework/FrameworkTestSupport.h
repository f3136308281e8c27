#pragma once

#include <optional>
#include <string>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "conversion/framework/COXMToolsInterface.h"
#include "conversion/framework/OXMLog.h"
#include "conversion/testkit/ScopedLocale.h"
#include "conversion/testkit/TestFiles.h"

namespace frameworktest {

namespace fs = boost::filesystem;

// Folders and files of the tests come from the conversion test kit.
using TemporaryFolder = testkit::TempFolder;
using testkit::readFile;
using testkit::writeFile;

// Tools object of the tests: hands in a working folder and installs itself for its lifetime; file creators run
// m_concurrentFileCreations at once.
class TestTools : public COXMToolsInterface {
public:
    explicit TestTools(fs::path working) : m_working(std::move(working)) { setSharedInterface(this); }
    ~TestTools() override { setSharedInterface(nullptr); }
    fs::path getWorkingPath() override { return m_working; }
    std::size_t concurrentFileCreations() override { return m_concurrentFileCreations; }

    std::size_t m_concurrentFileCreations = 1;

private:
    fs::path m_working;
};

// Runs the helper tables once in the "C" locale and once in a comma-decimal locale.
class LocaleTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        OXMSetLoggingEnabled(false);
        if (std::string(GetParam()) == "C") {
            return;
        }
        m_locale.emplace(GetParam());
        if (!m_locale->active()) {
            GTEST_SKIP() << GetParam() << " is not installed";
        }
    }

private:
    std::optional<testkit::ScopedLocale> m_locale;
};

inline std::string localeTestName(const ::testing::TestParamInfo<const char*>& info)
{
    return std::string(info.param) == "C" ? "CLocale" : "CommaDecimalLocale";
}

#define FRAMEWORK_LOCALE_SUITE(suite)                                                                                  \
    INSTANTIATE_TEST_SUITE_P(Locales, suite, ::testing::Values("C", "de_DE.UTF-8"), frameworktest::localeTestName)

} // namespace frameworktest

namespace frameworktest {
// The conversion core's log records are not wanted in the test output; the logging tests switch them on.
inline const bool kConversionLoggingOff = [] {
    OXMSetLoggingEnabled(false);
    return true;
}();
} // namespace frameworktest
