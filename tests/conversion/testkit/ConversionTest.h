#pragma once

// Base fixture of the conversion tests: conversion logging off, a private test folder with a working
// folder "work" installed through a tools object that draws nothing, and the factory slots restored
// afterwards.

#include <memory>

#include <gtest/gtest.h>

#include "conversion/framework/OXMLog.h"
#include "conversion/testkit/FactorySlotGuard.h"
#include "conversion/testkit/ScopedTools.h"
#include "conversion/testkit/TestFiles.h"

namespace testkit {

class ConversionTest : public ::testing::Test {
protected:
    ConversionTest() : m_tools(m_folder / "work") { OXMSetLoggingEnabled(false); }

    // The test's own folder and the working folder inside it.
    const fs::path& folder() const { return m_folder.path(); }
    fs::path workingPath() const { return m_folder / "work"; }
    COXMTools& tools() { return m_tools.tools(); }
    ResultReceiver& results() { return m_tools.results(); }

private:
    TempFolder m_folder;
    ScopedTools m_tools;
    FactorySlotGuard m_factories;
};

} // namespace testkit
