#pragma once

// The application object of the graphics system for a whole test program: the platform's fonts and
// pictures need it, as in the application. Register it once per program at namespace scope:
//   const auto* const kGuiEnvironment = testkit::addGuiEnvironment("engine-tests");
// Programs that use it link Qt's Gui module themselves; the kit does not.

#include <memory>
#include <string>
#include <utility>

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace testkit {

class GuiEnvironment : public ::testing::Environment {
public:
    explicit GuiEnvironment(std::string programName) : m_name(std::move(programName)) {}

    void SetUp() override
    {
        if (QGuiApplication::instance() == nullptr) {
            m_app = std::make_unique<QGuiApplication>(m_argc, m_argv);
        }
    }
    void TearDown() override { m_app.reset(); }

private:
    // The application keeps referring to the arguments, so they live as long as it does.
    std::string m_name;
    int m_argc = 1;
    char* m_argv[2] = {m_name.data(), nullptr};
    std::unique_ptr<QGuiApplication> m_app;
};

// Hands a GuiEnvironment to GoogleTest, which owns it from then on.
inline ::testing::Environment* addGuiEnvironment(std::string programName)
{
    return ::testing::AddGlobalTestEnvironment(new GuiEnvironment(std::move(programName)));
}

} // namespace testkit
