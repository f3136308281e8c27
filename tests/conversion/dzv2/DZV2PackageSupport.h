#pragma once

// Pieces of the new-format converter and reader tests: page texts, a fixture with a drawing tools object
// and the engine's converters of both whiteboard formats, and native "content.xml" read back as pages of
// elements with a comparison that allows for the precision the format keeps.

#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

#include "conversion/engine/COXMConverterTable.h"
#include "conversion/engine/COXMToolsMac.h"
#include "conversion/framework/OXMTypes.h"
#include "conversion/testkit/FactorySlotGuard.h"
#include "conversion/testkit/ScopedTools.h"
#include "conversion/testkit/TestDocuments.h"
#include "conversion/testkit/TestFiles.h"

namespace dzv2test {

namespace fs = boost::filesystem;

// Root attributes of a page file as the writers give them.
inline const std::string kPageRoot = R"x(version="1.2" width="1280pt" height="800pt")x";

// A page file: the XML declaration, a line break and the root "svg" holding the elements.
std::string svgPage(const std::string& elements, const std::string& rootAttributes = kPageRoot);
using testkit::parseXML;
using testkit::pngBytes;

// A drawing tools object that also records the background pictures it is asked to draw.
class RecordingTools : public COXMToolsMac {
public:
    struct Background {
        fs::path file;
        OXMAttrMap size;
        OXMAttrMap placement;
    };
    bool createBGImage(const path& file, const OXMAttrMap& size, const OXMAttrMap& placement) override;
    using COXMToolsMac::createBGImage;
    // One at a time, so that the record keeps the order of the queue.
    std::size_t concurrentFileCreations() override { return 1; }

    std::vector<Background> m_backgrounds;
};

// Fixture: logging off, a private folder with the working folder "work" handed in by a recording drawing
// tools object (which also receives the engine's results), the factory slots restored, and the engine's
// converters of ".dzv" and ".dzv2" registered for the test only.
class DZV2PackageTest : public ::testing::Test {
protected:
    DZV2PackageTest();

    const fs::path& folder() const { return m_folder.path(); }
    fs::path work() const { return m_folder / "work"; }
    // The engine's native document folder.
    fs::path data() const { return work() / "data"; }
    RecordingTools& recorder() { return *m_recorder; }

    // Opens the package through the engine (COXMEngine::read) into data(); the result code.
    int open(const fs::path& package, const std::string& password = "");
    // Saves data() through the engine (COXMEngine::write) to the target; the result code.
    int save(const fs::path& target);

private:
    testkit::TempFolder m_folder {"dzv2"};
    std::shared_ptr<RecordingTools> m_recorder = std::make_shared<RecordingTools>();
    testkit::ScopedTools m_tools;
    testkit::FactorySlotGuard m_factories;
    COXMConverterTable::ScopedRegistration m_dzv {".dzv", nullptr};
    COXMConverterTable::ScopedRegistration m_dzv2 {".dzv2", nullptr};
};

// A native document as "content.xml" holds it: the root's attributes and the pages, each with its
// attributes and its drawing elements in document order (a group followed by its members).
struct NativeElement {
    std::string name;
    OXMAttrMap attributes;
};
struct NativePage {
    OXMAttrMap attributes;
    std::vector<NativeElement> elements;
};
struct NativeContent {
    OXMAttrMap root;
    std::vector<NativePage> pages;
};
NativeContent readNativeContent(const fs::path& file);

// Whether two attribute texts agree up to the precision the format keeps: equal once lower-cased and with
// every number taken out, and the numbers equal within the tolerance.
::testing::AssertionResult sameValue(const std::string& expected, const std::string& actual, double tolerance = 0.01);
// The same for two element lists: names in order, the same attribute names, each value by sameValue.
::testing::AssertionResult sameElements(
    const std::vector<NativeElement>& expected, const std::vector<NativeElement>& actual);

} // namespace dzv2test
