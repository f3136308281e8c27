#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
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

    // Direct translation of one page (conversion/legacy): walks the property tree of a parsed SVG page
    // itself and adds native elements and the page attribute "bg-image" to a native page tree. Picture
    // references that would leave the unpacked package are refused.

    // Checks the document's "svg" element and sets the page size and the stroke scale; false after a
    // logged error or without "version".
    virtual bool parserForElementSvg(const boost::property_tree::ptree& document);
    // Page size "1280" by "800" and the stroke scale of the element's "width" and "height" ("pt" dropped);
    // raises "attribute not exists" without attributes.
    virtual bool setPageSize(const boost::property_tree::ptree& svg);
    // Clears the page state and converts the "defs" and "g" children of the "svg" element.
    virtual bool parserForElementSvgSub(const boost::property_tree::ptree& svg, boost::property_tree::ptree& page);

    bool parserForElementSvgDefs(const boost::property_tree::ptree& defs, boost::property_tree::ptree& page);
    // Converts the "path" and "use" children; always true.
    bool parserForElementSvgGraphic(const boost::property_tree::ptree& group, boost::property_tree::ptree& page);
    // Records a picture definition; false for a thumbnail, which is not recorded.
    bool makeImageSettingsFromImageTag(const boost::property_tree::ptree& image);
    bool parserForElementPattern(const boost::property_tree::ptree& pattern);
    bool updateImageSettingsFromPatternTag(
        const boost::property_tree::ptree& pattern, const std::string& id, const std::string& transform);
    // Records a group definition of "defs" under its id; false after a logged error.
    bool parserForElementGroup(const boost::property_tree::ptree& group, boost::property_tree::ptree& page);
    // Classifies the path by its commands and hands it to one element converter; always true.
    bool parserForElementPath(const boost::property_tree::ptree& path, boost::property_tree::ptree& page);
    // Places a copy of a defined group, or a template picture as the page background; false after a
    // logged error.
    bool parserForElementUse(const boost::property_tree::ptree& use, boost::property_tree::ptree& page);

    // Element converters of a classified path: style (blanks removed), coordinate list, SVG transform.
    bool convertToPolyLine(const std::string& style, const std::vector<std::string>& points,
        const std::string& transform, boost::property_tree::ptree& page);
    bool convertToLine(const std::string& style, const std::vector<std::string>& points, const std::string& transform,
        boost::property_tree::ptree& page);
    bool convertToTriangle(const std::string& style, const std::vector<std::string>& points,
        const std::string& transform, boost::property_tree::ptree& page);
    bool convertToCircle(const std::string& style, const std::vector<std::string>& points, const std::string& transform,
        boost::property_tree::ptree& page);
    bool convertToRectangleAndImage(const std::string& style, const std::vector<std::string>& points,
        const std::string& transform, boost::property_tree::ptree& page);
    // A "zam:image" of a picture of the unpacked package, copied into the native "images" folder. A picture
    // that is refused or missing is left out (logged) and the result is true.
    bool convertToImage(const std::string& name, const std::string& x, const std::string& y, const std::string& width,
        const std::string& height, const std::string& transform, const std::string& infinity,
        boost::property_tree::ptree& page);
    // The page background "bg-image": the picture drawn into the rectangle of a page-sized picture
    // "bgImage_<n>.png". A picture that is refused or missing is left out (logged) and the result is true.
    bool convertToBGImage(const std::string& reference, const std::string& x, const std::string& y,
        const std::string& width, const std::string& height, boost::property_tree::ptree& page);
    std::string convertARGBColor(const std::string& color, const std::string& opacity);
    std::string convertStroke(const std::string& stroke, const std::string& opacity);
    std::string convertFill(const std::string& fillRule, const std::string& fill, const std::string& opacity);
    std::string convertStrokeWidth(const std::string& width);
    std::string convertTriangleUpperFromPoints(const std::vector<std::string>& points);
    bool makeTrianglePTree(boost::property_tree::ptree& tree, const std::string& x, const std::string& y,
        const std::string& width, const std::string& height, const std::string& fill, const std::string& triangleType,
        const std::string& stroke, const std::string& strokeWidth, const std::string& transform,
        const std::string& infinity);

    // SVG geometry into the native model. A transform counts through the six values of its matrix; one that
    // is not six numbers counts as no transform.
    OXMAttrMap convertRectFromPoints(const std::vector<std::string>& points);
    std::vector<std::string> matrixFromTransform(const std::string& transform);
    void rotateFromTransform(const std::string& transform, std::string& result);
    void rotate(const std::string& transform, double& degree);
    void translatePoint(double tx, double ty, double& x, double& y);
    void scalePoint(double sx, double sy, double& x, double& y);
    void rotatePoint(double s, double c, double& x, double& y);
    void translatePoints(double tx, double ty, std::vector<std::string>& points);
    void scalePoints(double sx, double sy, std::vector<std::string>& points);
    void rotatePoints(double s, double c, std::vector<std::string>& points);
    void affineTransformPoint(const std::string& transform, double& x, double& y);
    void transformPoints(const std::string& transform, OXMAttrMap& center, const std::vector<std::string>& source,
        std::vector<std::string>& target);
    void transformRect(const std::string& transform, OXMAttrMap& center, std::string& x, std::string& y,
        std::string& width, std::string& height);
    void transformRect(const std::string& transform, OXMAttrMap& center, OXMAttrMap& rect);
    void transformRotate(const std::string& transform, OXMAttrMap& center, const std::vector<std::string>& source,
        std::vector<std::string>& target);
    // Rewrites the members of a native group in place; members of other kinds are dropped.
    void transformGroup(const std::string& transform, OXMAttrMap& center, boost::property_tree::ptree& group);
    // Rewrite one native element in place; an element without attributes stays as it was (logged).
    void transformLine(const std::string& transform, OXMAttrMap& center, boost::property_tree::ptree& element);
    void transformPolyLine(const std::string& transform, OXMAttrMap& center, boost::property_tree::ptree& element);
    void transformRectangle(const std::string& transform, OXMAttrMap& center, boost::property_tree::ptree& element);
    void centerPointFromRect(const std::string& x, const std::string& y, const std::string& width,
        const std::string& height, double* centerX, double* centerY);
    void centerPointFromRect(OXMAttrMap& rect, OXMAttrMap& center);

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

    // Working state of the direct translation: background pictures made so far, the attributes a marker
    // path hands on, the page's picture definitions, the group definition being read and those finished,
    // and the stroke scale of the page.
    std::int32_t m_bgImageCount = 0;
    OXMAttrMap m_carriedAttributes;
    std::vector<OXMAttrMap> m_imageSettings;
    bool m_inGroupDefinition = false;
    boost::property_tree::ptree m_groupBuffer;
    OXMAttrMap m_groupBounds;
    std::map<std::string, boost::property_tree::ptree> m_groupTemplates;
    std::map<std::string, OXMAttrMap> m_groupRects;
    double m_pageScale = 1.0;

private:
    bool hasEncryptedEntry(const boost::filesystem::path& archive) const;
};

// Registers CDZVConverter as the engine's converter of the extension ".dzv"; called once at start-up.
void CDZVRegisterConverter();
