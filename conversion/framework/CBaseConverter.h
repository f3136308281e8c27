#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <boost/property_tree/ptree.hpp>

#include "conversion/framework/OXMTypes.h"

class CFileCreator;

// One conversion job and the root of every file-format converter. The read pipeline imports a foreign file
// into the native document folder (set up, unpack, convert to native, tear down); the write pipeline
// exports the native document folder into a foreign file (set up, convert from native, pack, tear down).
// Format converters override unzip, convertToZAM, convertFromZAM and zip.
//
// The working folder is the one the installed tools object hands in (COXMToolsInterface); inside it
// "process1" receives the unpacked package or the foreign build, "process2" the native build or the packed
// target, and "data" is the engine's native document folder.
class CBaseConverter {
public:
    using path = boost::filesystem::path;
    using ptree = boost::property_tree::ptree;

    CBaseConverter();
    CBaseConverter(const CBaseConverter&) = delete;
    CBaseConverter& operator=(const CBaseConverter&) = delete;
    virtual ~CBaseConverter();

    // Runs readSetup, unzip, convertToZAM and readTeardown, stopping at the first step that answers false.
    // Errors of the steps are logged and raised again unchanged. Both pipelines remove "process1" and
    // "process2" when they end, whether they succeed or fail, so that no unpacked package stays behind.
    virtual bool readProcess();
    virtual bool readSetup();
    virtual bool unzip();
    virtual bool convertToZAM();
    virtual bool readTeardown();
    // Runs writeSetup, convertFromZAM, zip and writeTeardown, stopping at the first step that answers false;
    // the target file is replaced only by a complete package that passed the zip step's package check
    // (setPackageCheck). Errors are logged and raised again.
    virtual bool writeProcess();
    virtual bool writeSetup();
    virtual bool convertFromZAM();
    virtual bool zip();
    virtual bool writeTeardown();

    // Native element builders: each fills the attributes of one native element into the tree, in a fixed
    // order, and answers false (tree untouched) when a required value is empty.
    virtual bool makeRootPTree(ptree& tree, const std::string& version, const std::string& application,
        const std::string& os, const std::string& date, const std::string& width, const std::string& height,
        const std::string& screen);
    virtual bool makePagePTree(
        ptree& tree, const std::string& bgColor, const std::string& bgType, const std::vector<std::string>& bgImages);
    virtual bool makePolylinePTree(ptree& tree, const std::string& points, const std::string& stroke,
        const std::string& strokeWidth, const std::string& dashArray, const std::string& lineCap,
        const std::string& lineShapeStart, const std::string& lineShapeEnd, const std::string& transform,
        const std::string& infinity, bool lineStyle);
    virtual bool makeImagePTree(ptree& tree, const std::string& x, const std::string& y, const std::string& width,
        const std::string& height, const std::string& image, const std::string& transform, const std::string& infinity);
    virtual bool makeLinkPTree(ptree& tree, const std::string& x, const std::string& y, const std::string& width,
        const std::string& height, const std::string& text, const std::string& fill, const std::string& link,
        const std::string& transform, const std::string& infinity);
    virtual bool makeVideoPTree(ptree& tree, const std::string& x, const std::string& y, const std::string& width,
        const std::string& height, const std::string& link, const std::string& transform, const std::string& infinity);
    virtual bool makePTreeFromRect(ptree& tree, const std::string& x, const std::string& y, const std::string& width,
        const std::string& height, const std::string& transform, const std::string& infinity);
    virtual bool makeEllipsePTree(ptree& tree, const std::string& x, const std::string& y, const std::string& width,
        const std::string& height, const std::string& stroke, const std::string& strokeWidth,
        const std::string& dashArray, const std::string& lineCap, const std::string& fill,
        const std::string& ellipseType, const std::string& transform, const std::string& infinity, bool lineStyle);
    virtual bool makeLinePTree(ptree& tree, const std::string& x1, const std::string& x2, const std::string& y1,
        const std::string& y2, const std::string& stroke, const std::string& strokeWidth, const std::string& dashArray,
        const std::string& lineCap, const std::string& lineShapeStart, const std::string& lineShapeEnd,
        const std::string& transform, const std::string& infinity, bool lineStyle);
    virtual bool makeRectPTree(ptree& tree, const std::string& x, const std::string& y, const std::string& width,
        const std::string& height, const std::string& fill, const std::string& rectangleType, const std::string& stroke,
        const std::string& strokeWidth, const std::string& dashArray, const std::string& lineCap,
        const std::string& lineJoin, const std::string& transform, const std::string& infinity, bool lineStyle);
    virtual bool makeTextPTree(ptree& tree, const std::string& x, const std::string& y, const std::string& width,
        const std::string& height, const std::string& text, const std::string& bgColor, const std::string& transform,
        const std::string& infinity, bool flag);

    virtual bool convertRectWithPoints(const std::string& points, OXMNumberMap& rect);
    // Copies a picture of the unpacked package ("process1") into the native build ("process2/images").
    // False when the reference would leave either folder or a needed folder cannot be made.
    virtual bool copyImageToZAM(const std::string& relativePath);
    // Copies a picture of the native folder into the foreign build ("process1/data"). False when the
    // reference would leave either folder or a needed folder cannot be made.
    virtual bool copyImageFromZAM(const std::string& relativePath);

    // Works off the queued copies (relative to the two base folders; references that would leave their
    // folder are refused) and then runs the queued creators ("file create error" when one fails).
    bool convertCallback(const path& sourceBase, const path& destinationBase);
    // Copies a regular file over an existing one. A missing source, or one that is not a regular file,
    // copies nothing and answers true; a destination that is a link or the source itself answers false.
    bool copyFile(const path& from, const path& to);

    void addCopyFile(const std::string& source, const std::string& destination);
    void addFileCreator(std::shared_ptr<CFileCreator> creator);

    // What writeTeardown asks of the package it is about to put in place of the target, as it lies beside the
    // target: an empty answer when the package is what the zip step wrote, else what differs (the write then
    // fails and the target stays as it was). The zip step sets it; none checks nothing.
    using PackageCheck = std::function<std::string(const path& package)>;
    void setPackageCheck(PackageCheck check);
    // A fault hook for tests: called with the package beside the target after it was written there and
    // before it is checked and renamed over the target. None removes it.
    static void setStagedPackageHook(std::function<void(const path& package)> hook);

    path getReadSrcPath() const;
    void setReadSrcPath(const path& value);
    path getReadDstPath() const;
    void setReadDstPath(const path& value);
    path getWriteSrcPath() const;
    void setWriteSrcPath(const path& value);
    path getWriteDstPath() const;
    void setWriteDstPath(const path& value);
    std::string getReadSrcPassword() const;
    void setReadSrcPassword(std::string value);
    std::string getPageWidth() const;
    void setPageWidth(std::string value);
    std::string getPageHeight() const;
    void setPageHeight(std::string value);

    // Working folder / "process1".
    path getUnzipDstPath() const;
    path getConvertFromZAMDstPath() const;
    // Working folder / "process2".
    path getConvertToZAMDstPath() const;
    path getZipDstPath() const;

    // Twins of the free text and rectangle helpers.
    std::string convertHexValue(std::int32_t value);
    std::vector<std::string> splitWithSeparator(const std::string& text, const std::string& separator);
    std::string convertPointForZAM(const std::string& text);
    std::string convertPointForZAM(const std::vector<std::string>& items);
    std::vector<std::string> convertPointList(const std::string& text, const std::string& separator);
    std::string eraseSuffixString(const std::string& text, const std::string& suffix);
    std::string erasePrefixString(const std::string& text, const std::string& prefix);
    OXMAttrMap zeroRect();
    bool isZeroRect(OXMAttrMap& rect);
    OXMAttrMap unionRect(OXMAttrMap& a, OXMAttrMap& b);
    std::string convertEllipseX(const std::string& radius, const std::string& center);
    std::string convertEllipseY(const std::string& radius, const std::string& center);
    std::string convertEllipseWidth(const std::string& radius);
    std::string convertEllipseHeight(const std::string& radius);

    // Attribute values between the IWB form and the native form, for the direct conversion routines
    // (conversion/legacy). Colours: IWB "#RRGGBB" with an opacity from 0 to 1, native "#AARRGGBB"; numbers
    // they compute are written with six decimals.
    // "#" + the opacity times 255 as two lower-case hexadecimal digits (at least) + the colour without its
    // first character. The opacity is read strictly: std::invalid_argument or std::out_of_range.
    std::string convertARGBColor(const std::string& color, const std::string& opacity);
    // Drops the two characters after the first one; std::out_of_range for an empty colour.
    std::string convertRGBColor(const std::string& color);
    // The two characters after the first one read as hexadecimal, divided by 255; std::out_of_range for an
    // empty colour.
    std::string convertAlphaColor(const std::string& color);
    // Always "rotate(0.000000)".
    std::string convertTransformToZAM(const std::string& transform);
    // "translate(0,0) rotate(<angle text>,<cx>,<cy>)": the text between the first "(" and the last ")" of
    // the native rotation, about the centre of the rectangle (missing keys count as 0).
    std::string convertTransformFromZAM(const std::string& rotation, const OXMNumberMap& rect);
    // "cx", "cy", "rx", "ry" of the box; the texts are read strictly.
    OXMAttrMap convertEllipseRectToCffCircle(
        const std::string& x, const std::string& y, const std::string& width, const std::string& height);
    // The nearest native font size (ties keep the smaller one).
    std::string convertFontSizeToZAM(const std::string& size);

protected:
    // The two callbacks in one: works off the queued copies (relative to the two base folders; references
    // that would leave their folder are refused and logged), then runs the queued creators with their files
    // made in creatorFolder ("file create error" when one fails). Errors are logged under logName and raised.
    bool runFileQueues(
        const std::string& logName, const path& sourceBase, const path& destinationBase, const path& creatorFolder);
    // The queued creators with `atOnce` making their files side by side (the tools object allows it); the
    // delegates hear of the files in queue order.
    void makeFilesSideBySide(const path& sourceBase, const path& creatorFolder, std::size_t atOnce);

    std::vector<std::pair<std::string, std::string>> m_copyFiles;
    std::vector<std::shared_ptr<CFileCreator>> m_fileCreators;
    path m_readSrcPath;
    path m_readDstPath;
    path m_writeSrcPath;
    path m_writeDstPath;
    std::string m_readSrcPassword;
    std::string m_pageWidth;
    std::string m_pageHeight;

private:
    PackageCheck m_packageCheck;
    // The tools object's working folder; raises when none is set, so that nothing lands beside the
    // current folder.
    path workingPath() const;
    bool copyRegularFile(const path& from, const path& to, bool createParents);
    // Copies sourceBase / relativePath to destinationBase / relativePath after making the folders.
    bool copyPicture(const char* operation, const path& sourceBase, const path& destinationBase,
        std::initializer_list<path> folders, const std::string& relativePath);
};

// A copy of the zero-terminated source with every occurrence of the pattern (searched from the left, not
// overlapping) replaced, in a buffer of the C allocator that the caller releases with std::free. When the
// pattern does not occur, or is empty, the source pointer itself comes back and nothing is allocated.
const char* FindAndReplaceString(const char* source, const char* pattern, const char* replacement);
