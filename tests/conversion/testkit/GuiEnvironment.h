#pragma once

// The application object of the graphics system for a whole test program: the platform's fonts and
// pictures need it, as in the application. Register it once per program at namespace scope:
//   const auto* const kGuiEnvironment = testkit::addGuiEnvironment("engine-tests");
// Programs that use it link Qt's Gui module themselves; the kit does not.

#include "conversion/testkit/ApplicationEnvironment.h"

#include <QGuiApplication>

#include <string>
#include <utility>

namespace testkit {

inline ::testing::Environment* addGuiEnvironment(std::string programName)
{
    return addApplicationEnvironment<QGuiApplication>(std::move(programName));
}

} // namespace testkit
