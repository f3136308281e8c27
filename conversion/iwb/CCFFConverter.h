#pragma once

#include <memory>

#include <boost/filesystem/path.hpp>

#include "conversion/framework/CBaseConverter.h"

class CXMLFactoryScope;
class CXMLReaderFactory;
class CXMLWriterFactory;

// The converter of IWB packages (".iwb": a zip archive with "content.xml" at its root and the media it
// references). An import unpacks the package, reads "content.xml" with the IWB reader factory into the
// document tree, copies the referenced media and draws the shape and background pictures, and writes the
// native "content.xml" with the native writer factory. An export reads the native folder with the native
// reader factory, builds the IWB tree with the IWB writer factory, writes "content.xml" (CDATA sections
// for span texts) and packs the folder.
class CCFFConverter : public CBaseConverter {
public:
    CCFFConverter() = default;
    // Deletes any current reader and writer factory.
    ~CCFFConverter() override;

    // Unpacks the source (extension exactly ".iwb", no password) into "process1"; raises
    // "invalid file extension:<path>", "Unzip() returns invalid <n>" or "file not exists:<path>".
    bool unzip() override;
    bool convertToZAM() override;
    bool convertFromZAM() override;
    // Packs "process1/data" into "process2" under the target's file name; raises
    // "Zip() returns invalid <n>" after removing "process2".
    bool zip() override;

    // The import conversion from "process1" into "process2"; raises on every failure.
    virtual bool convertToZAM_Refactor();
    // The export conversion from the native folder into "process1/data"; raises on failures other than
    // file-system errors.
    virtual bool convertFromZAM_Refactor();

    // Turns every "<CDATA>" ... "</CDATA>" element in the markup of the written file into CDATA sections;
    // the content of CDATA sections, comments and attribute values stays as it is. False when the file
    // cannot be read or rewritten; never raises.
    bool replaceCDATAElementName(const boost::filesystem::path& file);

protected:
    // The IWB reader factory of an import.
    virtual std::unique_ptr<CXMLReaderFactory> createIWBReaderFactory();
    // The factories of the native side: the writer of an import and the reader of an export.
    virtual std::unique_ptr<CXMLWriterFactory> createNativeWriterFactory();
    virtual std::unique_ptr<CXMLReaderFactory> createNativeReaderFactory();
    // The IWB writer factory of an export.
    virtual std::unique_ptr<CXMLWriterFactory> createIWBWriterFactory();

private:
    // Installs the factories of one step ("createDocument error" when one is missing) on empty queues.
    std::unique_ptr<CXMLFactoryScope> installFactories(
        std::unique_ptr<CXMLReaderFactory> reader, std::unique_ptr<CXMLWriterFactory> writer);
    // Empties the queues of file copies and creators, whose creators report to readers of one step only.
    void clearQueues();
};

// Registers CCFFConverter as the engine's converter of the extension ".iwb"; called once at start-up.
void CCFFRegisterConverter();
