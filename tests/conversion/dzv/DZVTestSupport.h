#pragma once

// Helpers of the old-format tests: a fixture with a recording tools object, SVG page texts, reader trees
// parsed from them, a converter that exposes its queues, and generated ".dzv" packages (plain or
// password-protected).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

#include "conversion/dzv/CDZVConverter.h"
#include "conversion/dzv/CDZVDocumentReader.h"
#include "conversion/engine/COXMTools.h"
#include "conversion/framework/CXMLFactoryScope.h"
#include "conversion/testkit/FactorySlotGuard.h"
#include "conversion/testkit/ScopedTools.h"
#include "conversion/testkit/TestDocuments.h"
#include "conversion/testkit/TestFiles.h"

namespace dzvtest {

namespace fs = boost::filesystem;
using testkit::readFile;
using testkit::writeFile;

// Tools object of the tests: records the page backgrounds it is asked to draw (the picture the creator
// copied into place, the page size and the placement) and writes a stand-in file for each.
class RecordingTools : public COXMTools {
public:
    struct Background {
        fs::path file;
        std::string picture; // the bytes found at the file before drawing
        OXMAttrMap size;
        OXMAttrMap placement;
    };
    bool createBGImage(const path& file, const OXMAttrMap& size, const OXMAttrMap& placement) override;
    using COXMTools::createBGImage;

    std::vector<Background> m_backgrounds;
};

// Fixture: conversion logging off, a private folder with the working folder "work" handed in by a
// recording tools object that also receives the engine's result codes, and the factory slots restored.
class DZVTest : public ::testing::Test {
protected:
    DZVTest();

    const fs::path& folder() const { return m_folder.path(); }
    fs::path work() const { return m_folder / "work"; }
    RecordingTools& recorder() { return *m_recorder; }
    testkit::ResultReceiver& results() { return m_tools.results(); }

private:
    testkit::TempFolder m_folder {"dzv"};
    std::shared_ptr<RecordingTools> m_recorder = std::make_shared<RecordingTools>();
    testkit::ScopedTools m_tools;
    testkit::FactorySlotGuard m_factories;
};

// Root attributes of a page file as the whiteboard wrote them.
inline const std::string kRootAttributes = R"(version="1.1" width="1280pt" height="800pt")";

// A page file: XML declaration, root "svg" with the attributes, the definitions and the page group.
std::string svgPage(
    const std::string& defs, const std::string& content, const std::string& rootAttributes = kRootAttributes);
// A "path" element.
std::string pathElement(const std::string& d, const std::string& style, const std::string& transform = "");
// The style of a filled shape and of a stroke.
std::string filledStyle(const std::string& colour);
std::string strokeStyle(const std::string& colour, const std::string& width);

// A page file holding one black line.
inline const std::string kLinePage = svgPage("", pathElement("M 0 0 L 10 10", strokeStyle("rgb(0%,0%,0%)", "1")));

using testkit::parseXML;

// The text of the standard error that the call raises; "no error" when it returns.
std::string errorOf(const std::function<void()>& call);

// A converter whose queues and helpers the tests can reach.
class ProbeConverter : public CDZVConverter {
public:
    using CBaseConverter::m_copyFiles;
    using CBaseConverter::m_fileCreators;
    using CDZVConverter::checkElementDepth;
    using CDZVConverter::listPageFiles;
};

// The reader tree of page texts, with the old-format reader factory installed while it lives.
class ReaderTree {
public:
    explicit ReaderTree(const std::vector<std::string>& pages, CBaseConverter* converter = nullptr);
    ~ReaderTree();

    CXMLDocument& document() { return *m_document; }
    CDZVPageReader& page(std::size_t index);
    // The document's conversion to native attributes.
    void convert();

private:
    CXMLFactoryScope m_factories;
    std::unique_ptr<CXMLDocument> m_document;
};

// Zip entries of a generated package.
struct PackageEntry {
    std::string name;
    std::string data;
};
// Writes a zip archive of deflated entries; with a password every entry is locked with the traditional
// zip scheme.
void writePackage(const fs::path& archive, const std::vector<PackageEntry>& entries, const std::string& password = "");
// Breaks the deflated data of the archive's first entry (a block of the reserved type).
void corruptFirstEntry(const fs::path& archive);

using testkit::pngBytes;

} // namespace dzvtest
