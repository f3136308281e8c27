#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

// Points $HOME at a fresh scratch folder for one test and removes it afterwards, so that the
// settings code never touches the real user's files.
class ScratchHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* home = std::getenv("HOME"))
            m_savedHome = home;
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
        std::error_code ignored;
        std::filesystem::remove_all(m_home, ignored);
    }

    const std::filesystem::path& home() const { return m_home; }

private:
    std::filesystem::path m_home;
    std::optional<std::string> m_savedHome;
};
