#pragma once

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <locale>
#include <string>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "conversion/framework/COXMToolsInterface.h"
#include "conversion/framework/OXMLog.h"

namespace frameworktest {

namespace fs = boost::filesystem;

// A private folder for one test, removed afterwards.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/convframework-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        m_path = pattern;
    }
    ~TemporaryFolder()
    {
        boost::system::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// Tools object of the tests: hands in a working folder and installs itself for its lifetime.
class TestTools : public COXMToolsInterface {
public:
    explicit TestTools(fs::path working) : m_working(std::move(working)) { setSharedInterface(this); }
    ~TestTools() override { setSharedInterface(nullptr); }
    fs::path getWorkingPath() override { return m_working; }

private:
    fs::path m_working;
};

inline void writeFile(const fs::path& file, const std::string& content)
{
    fs::create_directories(file.parent_path());
    std::ofstream stream(file.string(), std::ios::binary);
    stream << content;
}

inline std::string readFile(const fs::path& file)
{
    std::ifstream stream(file.string(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

// Runs the helper tables once in the "C" locale and once in a comma-decimal locale.
class LocaleTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        OXMSetLoggingEnabled(false);
        const std::string name = GetParam();
        if (name == "C") {
            return;
        }
        try {
            std::locale::global(std::locale(name));
        } catch (const std::runtime_error&) {
            GTEST_SKIP() << name << " is not installed";
        }
        if (std::setlocale(LC_ALL, name.c_str()) == nullptr) {
            std::locale::global(std::locale::classic());
            GTEST_SKIP() << name << " is not installed";
        }
    }
    void TearDown() override
    {
        std::locale::global(std::locale::classic());
        std::setlocale(LC_ALL, "C");
    }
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
