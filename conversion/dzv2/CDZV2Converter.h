#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <boost/property_tree/ptree.hpp>

#include "conversion/dzv/CDZVConverter.h"

// Converter of the new whiteboard format ".dzv2" in both directions. The package is a flat zip (no folder
// entries, deflate level 1, archive comment "version2.0_0.0", optionally protected with the traditional zip
// password when read) of SVG pages named "page_" + the page number of at least three digits + ".svg",
// with their pictures and page backgrounds beside them.
//
// Reading unpacks the package, reads every top-level ".svg" file in page-number order into the new-format
// reader tree and writes the native "content.xml" and pictures; the unpacking and the read steps are the
// old-format converter's with the new-format readers. Writing reads the native folder, builds the SVG
// pages with the new-format writers, writes them with their pictures and packs them. A failed step leaves
// the target file as it was.
class CDZV2Converter : public CDZVConverter {
public:
    CDZV2Converter();
    ~CDZV2Converter() override;

    // Builds the package folder ("process1/data") from the native folder. File-system failures are logged
    // and answered with false; other failures are raised.
    bool convertFromZAM_Refactor() override;
    // True for ".dzv2" exactly.
    bool isSupportExtension(const boost::filesystem::path& extension) override;

    // The file name of the page with the number (counted from 1): "page_007.svg", "page_1000.svg".
    static std::string pageFileName(int number);
    // Orders page file names by the numbers they hold: digit runs compare by value, everything else byte by
    // byte, so "page_999.svg" comes before "page_1000.svg"; names of equal value keep byte-wise order.
    static bool pageNameLess(const std::string& left, const std::string& right);

    // Direct translation of one new-format page (conversion/legacy): the page size without a stroke scale,
    // and one native element per "polyline", "line", "polygon", "rect", "ellipse" and "image" of the "svg"
    // element. An element that cannot be converted is logged and skipped, and the result is false.
    bool setPageSize(const boost::property_tree::ptree& svg) override;
    bool parserForElementSvgSub(const boost::property_tree::ptree& svg, boost::property_tree::ptree& page) override;
    bool convertToPolyline(const boost::property_tree::ptree& element, boost::property_tree::ptree& page);
    bool convertToLine(const boost::property_tree::ptree& element, boost::property_tree::ptree& page);
    bool convertToPolygon(const boost::property_tree::ptree& element, boost::property_tree::ptree& page);
    bool convertToRect(const boost::property_tree::ptree& element, boost::property_tree::ptree& page);
    bool convertToEllipse(const boost::property_tree::ptree& element, boost::property_tree::ptree& page);
    // The page background for a background id, else a "zam:image".
    bool convertToImageOrBGImage(const boost::property_tree::ptree& element, boost::property_tree::ptree& page);
    // True when the id's first character is one of the letters of "background".
    bool isBackgroundImage(const std::string& id);

protected:
    // The top-level page files in the order of pageNameLess.
    std::vector<boost::filesystem::path> pageFilesInReadingOrder(const boost::filesystem::path& folder) override;
    std::unique_ptr<CXMLReaderFactory> createReaderFactory() override;
};

// Registers CDZV2Converter as the engine's converter of the extension ".dzv2"; called once at start-up.
void CDZV2RegisterConverter();
