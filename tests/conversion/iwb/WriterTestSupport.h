#pragma once

// Helpers of the IWB writer tests: native documents read by the real native reader and written by the IWB
// writer factory, with the converter's queues kept for inspection, and a tools object whose rich text the
// test gives.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "conversion/engine/COXMTools.h"
#include "conversion/framework/CFileCreator.h"
#include "conversion/testkit/FactorySlotGuard.h"
#include "conversion/testkit/ScopedTools.h"
#include "conversion/testkit/TestFiles.h"

namespace iwbwritertest {

// A tools object that answers the rich text of a Base64 text with the runs the test registered for it.
class FakeRichTextTools : public COXMTools {
public:
    OXMTextRunList createTextSettingsListFromBase64TextData(const std::string& text) override;

    std::map<std::string, OXMTextRunList> m_runs;
};

// What one export of a native document produced.
struct ExportOutcome {
    std::string content; // the written IWB "content.xml"
    std::vector<std::pair<std::string, std::string>> copies; // queued file copies
    std::vector<std::shared_ptr<CFileCreator>> creators; // queued file creators
};

// A native "content.xml" with the root's width 1280.000000 and height 800.000000, the extra root
// attributes and the pages ("zam:page" elements).
std::string nativeDocument(const std::string& pages, const std::string& rootAttributes = {});

// Reads the native text with the native reader factory and writes it with the IWB writer factory, as the
// export step does (the queued copies and creators are not run). The native folder holds the pictures the
// text refers to (none: no pictures).
ExportOutcome exportNative(const std::string& nativeContent, const boost::filesystem::path& nativeFolder = {});

// The fixture: a test folder with a working folder, the fake tools installed, the factory slots guarded.
class WriterTest : public ::testing::Test {
protected:
    WriterTest();

    std::shared_ptr<FakeRichTextTools> m_fake = std::make_shared<FakeRichTextTools>();
    testkit::TempFolder m_folder {"iwbwriter"};
    testkit::ScopedTools m_tools;
    testkit::FactorySlotGuard m_factories;
};

} // namespace iwbwritertest
