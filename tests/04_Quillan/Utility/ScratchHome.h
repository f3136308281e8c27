#pragma once

#include <gtest/gtest.h>

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/TestEnvironment.h"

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
        m_homeVariable.emplace("HOME", m_home.path().string());
        m_configVariable.emplace("XDG_CONFIG_HOME", std::nullopt);
    }

    void TearDown() override
    {
        m_configVariable.reset();
        m_homeVariable.reset();
    }

    const std::filesystem::path& home() const { return m_home.path(); }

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

    static void writePlist(
        const std::filesystem::path& path, const platform::Value& root, platform::PropertyListFormat format)
    {
        const auto data = platform::PropertyList::dataFromPropertyList(root, format, nullptr);
        ASSERT_TRUE(data);
        writeText(path, std::string(data->begin(), data->end()));
    }

private:
    ScratchFolder m_home {"quillan-home"};
    std::optional<ScopedEnvironment> m_homeVariable;
    std::optional<ScopedEnvironment> m_configVariable;
};
