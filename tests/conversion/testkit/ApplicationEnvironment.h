#pragma once

// The Qt application object of a whole test program (core, gui or widgets), made before the first test
// and ended after the last: the platform's timers, fonts, pictures and widgets need it, as in the
// application. Register it once per program at namespace scope:
//   const auto* const kApplication = testkit::addApplicationEnvironment<QApplication>("platform_ui_tests");
// (GuiEnvironment.h has the shorthand of the graphics application.)
// A program of X11 tests (quillan_add_test ... XVFB) takes the display of the private Xvfb that the test
// fixture started (its number is in the file QUILLAN_XVFB_DISPLAY_FILE) before the application connects.
// Programs that use it link the Qt module of their application themselves; the kit does not. The waits on
// the event loop come with it (EventLoopWaits.h).

#include "conversion/testkit/EventLoopWaits.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

namespace testkit {

template <class Application>
class ApplicationEnvironment : public ::testing::Environment {
public:
    explicit ApplicationEnvironment(std::string programName) : m_name(std::move(programName)) {}

    void SetUp() override
    {
        useFixtureDisplay();
        if (!Application::instance())
            m_application = std::make_unique<Application>(m_argc, m_argv);
    }
    void TearDown() override { m_application.reset(); }

private:
    static void useFixtureDisplay()
    {
#ifdef QUILLAN_XVFB_DISPLAY_FILE
        std::ifstream in(QUILLAN_XVFB_DISPLAY_FILE);
        std::string number;
        if (!(in >> number))
            FAIL() << "the Xvfb fixture wrote no display number to " << QUILLAN_XVFB_DISPLAY_FILE;
        ::setenv("DISPLAY", (":" + number).c_str(), 1);
#endif
    }

    // The application keeps referring to the arguments, so they live as long as it does.
    std::string m_name;
    int m_argc = 1;
    char* m_argv[2] = {m_name.data(), nullptr};
    std::unique_ptr<Application> m_application;
};

// Hands the environment to GoogleTest, which owns it from then on.
template <class Application>
::testing::Environment* addApplicationEnvironment(std::string programName)
{
    return ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment<Application>(std::move(programName)));
}

} // namespace testkit
