#pragma once

// Helpers of the tests of the direct conversion routines: a tools object that records its drawing requests
// and writes small stand-in pictures, XML text to and from property trees, a collector of log records, and a
// fixture with a private working folder.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

#include "conversion/engine/COXMTools.h"
#include "conversion/testkit/FactorySlotGuard.h"
#include "conversion/testkit/ScopedTools.h"
#include "conversion/testkit/TestFiles.h"

namespace legacytest {

namespace fs = boost::filesystem;
namespace pt = boost::property_tree;

// Draws nothing: every picture request is recorded ("<kind> <file name> key=value ...") and answered with a
// small text file in place of the picture. Rich text is written as readable runs, "key=value;...|..." in
// place of Base64, and read back from that form.
class RecordingTools : public COXMTools {
public:
    bool createPolygonImage(const path& file, const OXMAttrMap& params, OXMAttrMap& result) override;
    bool createEllipseImage(const path& file, const OXMAttrMap& params) override;
    std::string createBase64TextData(OXMTextRunList runs) override;
    OXMTextRunList createTextSettingsListFromBase64TextData(const std::string& text) override;
    bool createBGImage(const path& file, const OXMAttrMap& size, const OXMAttrMap& placement) override;
    bool createBGImage(const path& file, const OXMAttrMap& size, const OXMPathList& pictures) override;
    bool createBGRepeatedImage(const path& file, const OXMAttrMap& size) override;
    bool createBGPatternImage(
        const path& file, const OXMAttrMap& size, std::int32_t count, const std::string& bgType) override;

    std::vector<std::string> requests;

private:
    void record(const std::string& kind, const path& file, const OXMAttrMap& params);
};

// The runs in the readable form of RecordingTools.
std::string runsText(const OXMTextRunList& runs);

pt::ptree parseXML(const std::string& text);
// The tree as indented XML text.
std::string xmlText(const pt::ptree& tree);
// The element's attributes in document order as "name=value" pieces joined by blanks.
std::string attributesOf(const pt::ptree& element);

// Collects the records of the conversion log ("<severity> <message>" lines) and switches logging on while
// it lives.
class LogRecords {
public:
    LogRecords();
    ~LogRecords();
    LogRecords(const LogRecords&) = delete;
    LogRecords& operator=(const LogRecords&) = delete;
    std::string text();

private:
    struct Sink;
    std::unique_ptr<Sink> m_sink;
};

// A private folder with the working folder "work" installed through a RecordingTools, and the factory
// slots restored afterwards.
class LegacyTest : public ::testing::Test {
protected:
    LegacyTest();
    ~LegacyTest() override;

    fs::path workingPath() const { return m_folder / "work"; }
    // "work/process1" (the unpacked package, or the package built by an export) and "work/process2" (the
    // native build).
    fs::path process1() const { return workingPath() / "process1"; }
    fs::path process2() const { return workingPath() / "process2"; }
    // The test folder itself.
    const fs::path& folder() const { return m_folder.path(); }
    RecordingTools& tools() { return *m_tools; }

private:
    testkit::TempFolder m_folder;
    std::shared_ptr<RecordingTools> m_tools;
    testkit::ScopedTools m_scoped;
    testkit::FactorySlotGuard m_factories;
};

} // namespace legacytest
