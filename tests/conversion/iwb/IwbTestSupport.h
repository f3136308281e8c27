#pragma once

// Helpers of the IWB tests: IWB documents written from the format's element vocabulary, packages made
// from them, a reader factory that records picture requests, and a stand-in for the native writer.

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <boost/filesystem.hpp>
#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

#include "conversion/engine/COXMTools.h"
#include "conversion/framework/CBaseConverter.h"
#include "conversion/framework/COXMToolsInterface.h"
#include "conversion/framework/CXMLDocument.h"
#include "conversion/framework/CXMLPage.h"
#include "conversion/framework/CXMLShape.h"
#include "conversion/framework/CXMLWriterFactory.h"
#include "conversion/framework/FrameworkTestSupport.h"
#include "conversion/iwb/CCFFDocumentReader.h"
#include "conversion/iwb/CCFFReaderFactory.h"

namespace iwbtest {

namespace fs = boost::filesystem;

using frameworktest::readFile;
using frameworktest::TemporaryFolder;
using frameworktest::writeFile;
// Hands in a working folder and installs itself as the tools interface for its lifetime.
using WorkingFolderTools = frameworktest::TestTools;

// Relative paths of every file and folder below the root ("/" separated, folders end with "/").
std::vector<std::string> entriesBelow(const fs::path& root);

// Spelling of the records and of the root's namespace declarations.
enum class Spelling { plain, prefixed };

// An IWB "content.xml": root "iwb" with "version" and "xmlns:svg", the records, and "svg:svg" with the
// view box and a page set of the given pages ("svg:page" elements).
std::string iwbDocument(
    const std::string& pages, const std::string& records = {}, const std::string& viewBox = "0 0 1280 800");
// One "svg:page" of the given size holding the elements.
std::string iwbPage(const std::string& elements, const std::string& width = "1280", const std::string& height = "800");
// An element record ("element" or "iwb:element") with the attributes (name="value" text).
std::string elementRecord(Spelling spelling, const std::string& attributes);
// A group record listing the ids.
std::string groupRecord(Spelling spelling, const std::vector<std::string>& ids);

// Packs the files (relative name -> content) into a package with the zip wrappers.
void makePackage(const fs::path& package, const std::map<std::string, std::string>& files);
// Writes an archive whose entry names are taken as they are (also names that climb out).
void makeRawPackage(const fs::path& package, const std::vector<std::pair<std::string, std::string>>& entries);

// A picture request that a reader queued.
struct PictureRequest {
    std::string kind; // "polygon", "ellipse", "repeated", "fixed"
    CFileCreatorDelegate* delegate = nullptr;
    std::string source;
    OXMAttrMap params;
    OXMAttrMap placement;
};

// The IWB reader factory with its picture requests recorded instead of queued.
class RecordingReaderFactory : public CCFFReaderFactory {
public:
    void requestPolygonImage(CCFFPolygonReader* reader, const OXMAttrMap& params) override;
    void requestEllipseImage(CCFFCircleImageReader* reader, const OXMAttrMap& params) override;
    void requestBGRepeatedImage(CFileCreatorDelegate* page, const std::string& href, const OXMAttrMap& size) override;
    void requestBGFixedImage(CFileCreatorDelegate* page, const std::string& href, const OXMAttrMap& size,
        const OXMAttrMap& placement) override;

    std::vector<PictureRequest> requests;
};

// A tools object that keeps the notes of what the import replaced instead of logging them.
class NoteRecordingTools : public COXMTools {
public:
    // Installs a new one as the process's tools object.
    static std::shared_ptr<NoteRecordingTools> install();
    void logReadNote(const std::string& message) override { notes.push_back(message); }

    std::vector<std::string> notes;
};

// What an import handed on: the native text of each page its conversion handed on, in page order, the notes and
// the elements read in part that the tools recorded, and the error that ended it (empty when none did).
struct ConvertedPages {
    // Takes the notes and the elements read in part from the tools.
    void takeNotes(NoteRecordingTools& tools);

    std::vector<std::string> texts;
    std::vector<std::string> notes;
    std::vector<std::string> partlyRead;
    std::string error;
};
// Converts the document's pages through the page pipeline (CFFPagePipeline) with that many worker threads, with
// the native writer's texts.
ConvertedPages convertPages(CCFFDocumentReader& document, std::size_t workers);

// A converter whose queues the tests can look at.
class QueueConverter : public CBaseConverter {
public:
    using CBaseConverter::m_copyFiles;
    using CBaseConverter::m_fileCreators;
};

// Installs a recording IWB reader factory for one test and reads IWB documents with it.
class ReaderFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Parses the content document into a reader document (raises what the import would raise).
    std::unique_ptr<CXMLDocument> read(const std::string& content);
    // Parses and converts; the document's pages hold the native attributes.
    std::unique_ptr<CXMLDocument> convert(const std::string& content);
    // The native element of the page's shape at the index.
    static const CXMLShape& shape(const CXMLDocument& document, std::size_t page, std::size_t index);

    RecordingReaderFactory* m_factory = nullptr;
    QueueConverter m_converter;
};

// Stand-in for the native writer: writes every node whose element name is set as an element of that
// name with its attributes ("isNative" left out), pages as "zam:page", the root as "zam".
class TreeWriterFactory : public CXMLWriterFactory {
public:
    std::unique_ptr<CXMLDocument> createDocumentWriter(CXMLDocument* readerDocument) override;
};

// Finds the native elements of a written native tree in document order: (page index, name, attributes).
struct NativeElement {
    std::size_t page = 0;
    std::string name;
    OXMAttrMap attributes;
};
std::vector<NativeElement> nativeElements(const boost::property_tree::ptree& root);

} // namespace iwbtest
