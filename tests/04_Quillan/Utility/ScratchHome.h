#pragma once

#include <gtest/gtest.h>

#include "platform/foundation/PropertyList.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

// Points $HOME at a fresh scratch folder for one test (and drops $XDG_CONFIG_HOME, so the user's
// folder settings do not apply) and removes it afterwards: the settings code never touches the
// real user's files.
class ScratchHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* home = std::getenv("HOME"))
            m_savedHome = home;
        if (const char* config = std::getenv("XDG_CONFIG_HOME"))
            m_savedConfigHome = config;
        ::unsetenv("XDG_CONFIG_HOME");
        std::string pattern = (std::filesystem::temp_directory_path() / "quillan-home-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_home = pattern;
        ::setenv("HOME", m_home.c_str(), 1);
    }

    void TearDown() override
    {
        if (m_savedHome)
            ::setenv("HOME", m_savedHome->c_str(), 1);
        else
            ::unsetenv("HOME");
        if (m_savedConfigHome)
            ::setenv("XDG_CONFIG_HOME", m_savedConfigHome->c_str(), 1);
        std::error_code ignored;
        std::filesystem::remove_all(m_home, ignored);
    }

    const std::filesystem::path& home() const { return m_home; }

    static std::string fileText(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static void writeText(const std::filesystem::path& path, const std::string& text)
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    static void writePlist(const std::filesystem::path& path, const platform::Value& root,
                           platform::PropertyListFormat format)
    {
        const auto data = platform::PropertyList::dataFromPropertyList(root, format, nullptr);
        ASSERT_TRUE(data);
        writeText(path, std::string(data->begin(), data->end()));
    }

private:
    std::filesystem::path m_home;
    std::optional<std::string> m_savedHome;
    std::optional<std::string> m_savedConfigHome;
};
