#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "conversion/framework/CBaseConverter.h"

class CFFUnzippedContent;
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
    CCFFConverter();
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

    // Direct IWB import (conversion/legacy): walks a parsed IWB "content.xml" itself and builds the native
    // tree, one "zam:page" per page with its elements and "zam:g" groups. Element arguments are element
    // nodes (attributes under "<xmlattr>"); iwb is the document's "iwb" node with the element and group
    // records. Picture references that would leave the package or the native build folder are refused.

    // Checks the document's "iwb" node; false after a logged "element not exists", "attribute not exists"
    // or "<name> not exists.".
    bool parserForElementIwb(const ptree& document);
    // Converts every child of the page set into a "zam:page" of the root and sets the root's width and
    // height from setupPageSize. False when no page size was found or a page failed (later pages go on).
    bool parserForElementSvgPageset(const ptree& pageSet, const ptree& iwb, ptree& root);
    // The largest page width and height of the pages (or of their background elements), fitted to the
    // display; false when none was found.
    bool setupPageSize(const ptree& pageSet, const ptree& iwb);
    bool getPageSizeFromSvgPage(const ptree& page, std::string& width, std::string& height);
    bool getPageSize(const ptree& element, const ptree& iwb, std::string& width, std::string& height);
    bool isBackgroundElement(const ptree& iwb, const std::string& id);
    // Raises the page width and height to the given ones where they are larger.
    bool updatePageSize(const std::string& width, const std::string& height);
    // Converts the page's elements; false at the first element that failed.
    bool parserForElementSvgPage(const ptree& page, const ptree& iwb, ptree& nativePage);
    // The first element record whose "ref" is the id.
    bool getElementTree(const std::string& id, const ptree& iwb, ptree& record);

    // "angle", "cx", "cy" of the first "rotate" term; "tx", "ty" of the first "translate" term (0 where
    // missing).
    OXMNumberMap rotateFromTransform(const std::string& transform);
    OXMNumberMap translateFromTransform(const std::string& transform);
    std::string convertTransformToRotate(const std::string& transform);
    // The box ("x", "y" moved so that its centre lands where the transform puts it; "width", "height" as
    // given) and the point list moved the same way ("x,y " per point; a coordinate that is no number raises
    // std::invalid_argument).
    OXMAttrMap convertTransformToTranslate(const std::string& transform, const std::string& x, const std::string& y,
        const std::string& width, const std::string& height);
    std::string convertTransformToTranslate(const std::string& transform, const std::string& points);
    // Page backgrounds from a picture of the package. A picture that is refused or missing is left out
    // (logged) and the result is true.
    bool convertToBGStretchedImage(const std::string& picturePath, ptree& nativePage);
    bool convertToBGRepeatedImage(const std::string& picturePath, ptree& nativePage);
    OXMAttrMap calculateScaledToFitRect(const std::string& width, const std::string& height);
    bool convertToBGImage(const std::string& picturePath, const std::string& x, const std::string& y,
        const std::string& width, const std::string& height, ptree& nativePage);
    // Appends the styled runs of the span and of its nested spans and line breaks to the text runs.
    bool convertTextTspan(const ptree& span, const ptree& iwb, ptree& nativePage);

    // Element converters: true when the native element (or page background) was made.
    bool convertToRect(const ptree& element, const ptree& iwb, ptree& nativePage);
    bool convertToPolyLine(const ptree& element, const ptree& iwb, ptree& nativePage);
    bool convertToPolygon(const ptree& element, const ptree& iwb, ptree& nativePage);
    bool convertToLine(const ptree& element, const ptree& iwb, ptree& nativePage);
    bool convertToCircle(const ptree& element, const ptree& iwb, ptree& nativePage, bool isCircle);
    bool convertToCircleImage(const ptree& element, const ptree& iwb, ptree& nativePage, bool isCircle);
    bool convertToImage(const ptree& element, const ptree& iwb, ptree& nativePage);
    bool convertToVideo(const ptree& element, const ptree& iwb, ptree& nativePage);
    bool convertToLink(const ptree& element, const ptree& iwb, ptree& nativePage);
    bool convertToText(const ptree& element, const ptree& iwb, ptree& nativePage);

    // The index of the first group record that still lists the id, or -1; nothing for a null index.
    void detectGroupElement(const std::string& id, std::int32_t* index);
    // Puts the element on the page collector, or into its group, which joins the collector as "zam:g"
    // when its last listed member has arrived.
    void addElementToRootPage(std::int32_t index, const std::string& name, const ptree& element, const std::string& id);
    // The box of a blank-separated list of x,y pairs.
    bool convertRectWithPoints(const std::string& points, OXMNumberMap& rect) override;
    // Copies a picture of the unpacked package to the same relative place in the native build folder.
    // False, logged, for a reference that is refused or names no file.
    bool copyImageToZAM(const std::string& relativePath) override;

    // Direct IWB export (conversion/legacy): walks a native tree itself and builds pieces of an IWB tree
    // below the package folder "process1/data"; the records are left in m_elementRecords and
    // m_groupRecords for the caller.

    // Sets the "viewbox" of the "svg:svg" tree from the root's width and height; false without them.
    bool parserForElementZam(const ptree& root, ptree& svg);
    // One "svg:page" per "zam:page" of the document's "zam" root, with its background; stops at the first
    // page that fails.
    bool parserForElementZamPages(const ptree& document, ptree& pageSet);
    bool parserForElementZamPage(const ptree& nativePage, ptree& page);
    bool convertToCffGroup(const ptree& group, ptree& page);
    // Page backgrounds as an "svg:image" of a picture in "images" of the package folder. A source picture
    // that is refused or missing gives false with nothing made.
    bool convertToCffBGImage(const std::string& source, const std::string& name, const std::string& width,
        const std::string& height, ptree& page);
    bool convertToCffBGImages(const std::vector<std::string>& sources, const std::string& name,
        const std::string& width, const std::string& height, ptree& page);
    bool convertToCffBGPatternImage(const std::string& bgType, std::int32_t screen, const std::string& name,
        const std::string& width, const std::string& height, ptree& page);

    // Element converters: true when the IWB element was made and added to the page.
    bool convertToCffPolyLine(const ptree& element, ptree& page);
    bool convertToCffImage(const ptree& element, ptree& page, bool background);
    bool convertToCffVideo(const ptree& element, ptree& page);
    bool convertToCffLink(const ptree& element, ptree& page);
    bool convertToCffCircle(const ptree& element, ptree& page);
    bool convertToCffLine(const ptree& element, ptree& page);
    bool convertToCffPolygon(const ptree& element, ptree& page);
    // Always true: a text never stops its page.
    bool convertToCffText(const ptree& element, ptree& page);
    bool convertToCffRect(const ptree& element, ptree& page);

    // Builders of the IWB elements: each replaces the output tree and answers true, or refuses (tree
    // untouched) when a required value is empty.
    bool makeSvgPolylinePTree(ptree& out, const std::string& id, const std::string& points, const std::string& stroke,
        const std::string& strokeOpacity, const std::string& strokeWidth, const std::string& strokeDasharray,
        const std::string& strokeLinecap, const std::string& transform);
    bool makeSvgImagePTree(ptree& out, const std::string& id, const std::string& x, const std::string& y,
        const std::string& width, const std::string& height, const std::string& href, const std::string& transform);
    bool makeSvgVideoPTree(ptree& out, const std::string& id, const std::string& x, const std::string& y,
        const std::string& width, const std::string& height, const std::string& href, const std::string& transform);
    bool makeSvgLinkPTree(ptree& out, const std::string& id, const std::string& x, const std::string& y,
        const std::string& width, const std::string& height, const std::string& fill, const std::string& href,
        const std::string& transform);
    bool makeSvgCirclePTree(ptree& out, const std::string& id, const std::string& cx, const std::string& cy,
        const std::string& rx, const std::string& ry, const std::string& type, const std::string& fill,
        const std::string& fillOpacity, const std::string& stroke, const std::string& strokeOpacity,
        const std::string& strokeWidth, const std::string& strokeDasharray, const std::string& strokeLinecap,
        const std::string& transform);
    bool makeSvgLinePTree(ptree& out, const std::string& id, const std::string& x1, const std::string& y1,
        const std::string& x2, const std::string& y2, const std::string& stroke, const std::string& strokeOpacity,
        const std::string& strokeWidth, const std::string& strokeDasharray, const std::string& strokeLinecap,
        const std::string& transform);
    bool makeSvgPolygonPTree(ptree& out, const std::string& id, const std::string& points, const std::string& fill,
        const std::string& fillOpacity, const std::string& stroke, const std::string& strokeOpacity,
        const std::string& strokeWidth, const std::string& strokeDasharray, const std::string& strokeLinecap,
        const std::string& strokeLinejoin, const std::string& transform);
    bool makeSvgTextareaPTree(ptree& out, const std::string& id, const std::string& x, const std::string& y,
        const std::string& width, const std::string& height, const std::string& fill, const std::string& fontFamily,
        const std::string& fontSize, const std::string& fontStretch, const std::string& fontStyle,
        const std::string& fontWeight, const std::string& transform);
    bool makeSvgRectPTree(ptree& out, const std::string& id, const std::string& x, const std::string& y,
        const std::string& width, const std::string& height, const std::string& fill, const std::string& fillOpacity,
        const std::string& stroke, const std::string& strokeOpacity, const std::string& strokeWidth,
        const std::string& strokeDasharray, const std::string& strokeLinecap, const std::string& strokeLinejoin,
        const std::string& transform);

    // Native point list to x,y pairs separated by blanks.
    std::string convertPointForCFF(const std::string& points);
    std::string convertTriangleToPoints(const std::string& x, const std::string& y, const std::string& width,
        const std::string& height, const std::string& triangleType);
    std::string convertRectToPoints(
        const std::string& x, const std::string& y, const std::string& width, const std::string& height);
    // The text area of a link, with the next identifier.
    bool makeSvgLinkTextAreaPtree(ptree& out, const std::string& x, const std::string& y, const std::string& width,
        const std::string& height, const std::string& fill, const std::string& text, const std::string& transform);
    // "svg:tspan" and "svg:tbreak" children of the text area, one per run with text.
    bool convertToCFFTextSpan(const std::vector<OXMAttrMap>& runs, ptree& textArea);
    // Copies a file of the native folder to the same relative place in the package folder; false for a
    // reference that is refused or a folder that cannot be made.
    bool copyMediaFromZAM(const std::string& relativePath);

    // "annotation.<n>" with the next number.
    std::string getAnnotationIdentifier();
    // Records the id as a member of the top-level group being converted.
    void appendGroupElementTree(const std::string& id);

    // Records of the direct export, in the order they were made: element records (attributes only) and
    // group records ("element" children with "ref").
    std::vector<ptree> m_elementRecords;
    std::vector<ptree> m_groupRecords;

protected:
    // The IWB reader factory of an import.
    virtual std::unique_ptr<CXMLReaderFactory> createIWBReaderFactory();
    // The factories of the native side: the writer of an import and the reader of an export.
    virtual std::unique_ptr<CXMLWriterFactory> createNativeWriterFactory();
    virtual std::unique_ptr<CXMLReaderFactory> createNativeReaderFactory();
    // The IWB writer factory of an export.
    virtual std::unique_ptr<CXMLWriterFactory> createIWBWriterFactory();

    // Working state of the direct import: the page collector, the group records' member ids and the groups
    // being assembled, the picture counters and the text runs of the text area being converted.
    ptree m_rootPage;
    std::vector<std::vector<std::string>> m_groupRefs;
    std::vector<ptree> m_groupTrees;
    std::int32_t m_bgImageIndex = 0;
    std::int32_t m_diagramIndex = 0;
    OXMAttrMap m_defaultTextStyle;
    OXMAttrMap m_currentTextStyle;
    std::vector<OXMAttrMap> m_textRuns;
    // Working state of the direct export: identifiers handed out and the top-level group being converted.
    std::int32_t m_annotationCount = 0;
    std::vector<ptree> m_groupMembers;
    bool m_inGroup = false;

private:
    // Installs the factories of one step ("createDocument error" when one is missing) on empty queues.
    std::unique_ptr<CXMLFactoryScope> installFactories(
        std::unique_ptr<CXMLReaderFactory> reader, std::unique_ptr<CXMLWriterFactory> writer);
    // Empties the queues of file copies and creators, whose creators report to readers of one step only.
    void clearQueues();
    // Removes every file below the native folder other than "content.xml" that the written content does not
    // name (a picture copied or drawn for an element that was then left out).
    static void removeUnnamedFiles(const boost::filesystem::path& folder, const std::vector<std::string>& named);

    // "content.xml" as the unpacking read it, with the factories it was read with, for the conversion that
    // follows; none when the unpacking did not read it.
    std::unique_ptr<CFFUnzippedContent> m_unzippedContent;
    std::unique_ptr<CXMLFactoryScope> m_readFactories;
};

// Registers CCFFConverter as the engine's converter of the extension ".iwb"; called once at start-up.
void CCFFRegisterConverter();
