#pragma once

// Helpers of the old-format tests: SVG page texts, reader trees parsed from them, a converter that exposes
// its queues, and generated ".dzv" packages (plain or password-protected).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <boost/property_tree/ptree.hpp>

#include "conversion/dzv/CDZVConverter.h"
#include "conversion/dzv/CDZVDocumentReader.h"
#include "conversion/engine/COXMTools.h"
#include "conversion/framework/CXMLFactoryScope.h"
#include "conversion/framework/CXMLWriterFactory.h"

namespace dzvtest {

namespace fs = boost::filesystem;

// A private folder for one test, removed afterwards.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// Tools object of the tests: hands in the working folder and records the page backgrounds it is asked to
// draw (the picture the creator copied into place, the page size and the placement), writing a stand-in file.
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

// Installs a recording tools object with the working folder for as long as it lives.
class TestTools {
public:
    explicit TestTools(const fs::path& working);
    ~TestTools();
    TestTools(const TestTools&) = delete;
    TestTools& operator=(const TestTools&) = delete;
    RecordingTools& tools() { return *m_tools; }

private:
    std::shared_ptr<RecordingTools> m_tools;
};

void writeFile(const fs::path& file, const std::string& contents);
std::string readFile(const fs::path& file);

// Root attributes of a page file as the whiteboard wrote them.
inline const std::string kRootAttributes = R"(version="1.1" width="1280pt" height="800pt")";

// A page file: XML declaration, root "svg" with the attributes, the definitions and the page group.
std::string svgPage(const std::string& defs, const std::string& content,
                    const std::string& rootAttributes = kRootAttributes);
// A "path" element.
std::string pathElement(const std::string& d, const std::string& style, const std::string& transform = "");
// The style of a filled shape and of a stroke.
std::string filledStyle(const std::string& colour);
std::string strokeStyle(const std::string& colour, const std::string& width);

boost::property_tree::ptree parseXML(const std::string& text);

// The text of the standard error that the call raises; "no error" when it returns.
std::string errorOf(const std::function<void()>& call);

// A converter whose queues the tests can look at.
class ProbeConverter : public CDZVConverter {
public:
    using CBaseConverter::m_copyFiles;
    using CBaseConverter::m_fileCreators;
    using CDZVConverter::checkElementDepth;
    using CDZVConverter::listPageFiles;
};

// Writes the converted reader tree as a native element tree ("zam", "zam:page", drawing elements with their
// attributes, groups with their members); stands in for the native writers.
class TreeWriterFactory : public CXMLWriterFactory {
public:
    std::unique_ptr<CXMLDocument> createDocument() override;
    std::shared_ptr<CXMLPage> createPage() override;
    bool createShape(CXMLPage* page, CXMLShape* reader, std::shared_ptr<CXMLShape>& shape) override;
};

// A converter that writes through TreeWriterFactory.
class TreeConverter : public ProbeConverter {
protected:
    std::unique_ptr<CXMLWriterFactory> createWriterFactory() override
    {
        return std::make_unique<TreeWriterFactory>();
    }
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
// Writes a zip archive; with a password every entry is locked with the traditional zip scheme.
void writePackage(const fs::path& archive, const std::vector<PackageEntry>& entries,
                  const std::string& password = "");

// A small valid PNG picture of the given size.
std::string pngBytes(int width, int height);

} // namespace dzvtest
