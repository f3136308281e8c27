#pragma once

// Base fixture of the conversion tests: conversion logging off, a private test folder with a working
// folder "work" installed through a fake tools object, and the factory slots restored afterwards.

#include <memory>

#include <gtest/gtest.h>

#include "conversion/framework/OXMLog.h"
#include "conversion/testkit/FactorySlotGuard.h"
#include "conversion/testkit/FakeTools.h"
#include "conversion/testkit/TestFiles.h"

namespace testkit {

class ConversionTest : public ::testing::Test {
protected:
    ConversionTest() : m_tools(m_folder / "work") { OXMSetLoggingEnabled(false); }

    // The test's own folder and the working folder inside it.
    const fs::path& folder() const { return m_folder.path(); }
    fs::path workingPath() const { return m_folder / "work"; }
    FakeTools& tools() { return m_tools; }

private:
    TempFolder m_folder;
    FakeTools m_tools;
    FactorySlotGuard m_factories;
};

} // namespace testkit
