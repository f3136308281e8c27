#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <boost/property_tree/ptree.hpp>

#include "conversion/framework/CBaseConverter.h"

class CXMLReaderFactory;
class CXMLWriterFactory;

// Converter of the old whiteboard format ".dzv": a zip package (optionally protected with the traditional
// zip password) of SVG pages at its top level, read in byte-wise order of their names, with their pictures
// beside them. The format is only imported, into the native document folder; the packing and the
// write-side file queue serve the new whiteboard format, whose converter derives from this one and
// overrides isSupportExtension and the two conversions.
class CDZVConverter : public CBaseConverter {
public:
    // Elements deeper than this in a page file fail the import before the page is parsed.
    static constexpr std::size_t kMaxElementDepth = 256;

    CDZVConverter();
    // Removes the current reader and writer factories, whichever they are.
    ~CDZVConverter() override;

    // Unpacks the source into "process1" with the user's password; "Z_DATA_ERROR" when a protected
    // package's data does not inflate (wrong or missing password), "Unzip() returns invalid <n>" for any
    // other failure, "file not exists:<folder>" when no page lies at the top of the package.
    bool unzip() override;
    bool convertToZAM() override;
    bool convertFromZAM() override;
    // Packs "process1/data" into "process2" under the target's file name (new whiteboard format).
    bool zip() override;

    // Reads every page file into the reader tree, converts it and writes "content.xml" and the pictures
    // into "process2".
    virtual bool convertToZAM_Refactor();
    // The old format is never written: false.
    virtual bool convertFromZAM_Refactor();
    // True for ".dzv" exactly.
    virtual bool isSupportExtension(const boost::filesystem::path& extension);

    // Works off the queued copies and creators of a write, the created files directly in destinationRoot.
    // References that would leave their folder are refused and logged.
    bool convertCallbackForWriteProcess(
        const boost::filesystem::path& sourceRoot, const boost::filesystem::path& destinationRoot);

protected:
    // The top-level page files of the folder (regular files or links to them ending in ".svg"), in
    // byte-wise order of their paths.
    static std::vector<boost::filesystem::path> listPageFiles(const boost::filesystem::path& folder);
    // The page files of the unpacked package in the order in which they become pages: listPageFiles here.
    virtual std::vector<boost::filesystem::path> pageFilesInReadingOrder(const boost::filesystem::path& folder);
    // Reads a page file into a property tree: "xml file error" without an XML declaration, "element depth
    // error" when elements nest deeper than kMaxElementDepth; the XML library's errors otherwise.
    static void readPageFile(const boost::filesystem::path& file, boost::property_tree::ptree& tree);
    // Raises "element depth error" when elements of the XML text nest deeper than the limit.
    static void checkElementDepth(const std::string& text, std::size_t limit);
    // The reader factory of the package's page files (the old-format readers).
    virtual std::unique_ptr<CXMLReaderFactory> createReaderFactory();
    // The writer factory that turns the reader tree into the native document (the native writers).
    virtual std::unique_ptr<CXMLWriterFactory> createWriterFactory();

private:
    bool hasEncryptedEntry(const boost::filesystem::path& archive) const;
};

// Registers CDZVConverter as the engine's converter of the extension ".dzv"; called once at start-up.
void CDZVRegisterConverter();
