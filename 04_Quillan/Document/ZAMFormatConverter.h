#pragma once

// Translates between a document and the native document folder: "content.xml" beside an
// "images" folder of PNG pictures. Writing turns the pages and their drawing objects into the
// folder before every save through the conversion engine; reading builds pages and objects from
// the folder after every open. One converter serves one write or one read.
//
// Reading is forgiving: an element that cannot be used is dropped and an unusable setting falls
// back to a default, both noted by element name and reported together as error 3010 once the
// file was read to its end. Only a missing file (3006), a syntax error (3007), an unsupported
// version (3003), wrong root attributes or a document without pages (3009) stop the reading.
//
// The converter runs on the thread that calls it; its delegate is called on that thread.

#include "04_Quillan/Graphic/ZAMGraphic.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"

#include "base/WriteFailure.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class OXMWrittenPictures;
class ZAMDocument;
class ZAMGrouping;
class ZAMImage;
class ZAMLink;
class ZAMPage;
class ZAMText;
class ZAMVideo;

// Receives the share of the work done (0 to 1) while a converter writes or reads.
class ZAMFormatConverterDelegate {
public:
    virtual ~ZAMFormatConverterDelegate() = default;
    virtual void updateZAMFormatProgressRate(double rate) = 0;
};

// One element of "content.xml" as the writer builds it: attributes in the order they were set.
struct ZAMNativeElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<ZAMNativeElement> children;

    explicit ZAMNativeElement(std::string elementName = {}) : name(std::move(elementName)) {}
    // The value of an attribute, none when it is not set.
    const std::string* attribute(std::string_view attributeName) const;
    // Sets (or replaces) an attribute.
    void setAttribute(std::string_view attributeName, std::string value);
};

class ZAMFormatConverter {
public:
    // Error domains and codes of the writer and the reader.
    static constexpr const char* kConvertFromZAMDocumentErrorDomain = "ConvertFromZAMDocument";
    static constexpr const char* kConvertFromZAMFormatErrorDomain = "ConvertFromZAMFormat";
    enum ErrorCode : long {
        NoWritePermissionError = 3000,
        OutOfSpaceError = 3001,
        WriteFailedError = 3002,
        UnsupportedVersionError = 3003,
        NoContentFileError = 3006,
        SyntaxError = 3007,
        InvalidFileError = 3009,
        PartlyReadError = 3010,
        WrongPasswordError = 3012,
    };
    // Keys of the lists that come with error 3010, and of the number of pages beyond the document's
    // limit that were not read.
    static constexpr const char* kIllegalGraphicItemKey = "IllegalGraphicItem";
    static constexpr const char* kInvalidSettingValueKey = "InvalidSettingValue";
    static constexpr const char* kSkippedPageCountKey = "SkippedPageCount";

    // An element's attributes as the parser hands them over: views that last while the element is read.
    using Attributes = std::map<std::string_view, std::string_view, std::less<>>;

    // Without a folder path a fresh folder is
    // made in the user's private temporary folder ("TavorinTemp/<UUID>"). The delegate is not
    // owned.
    ZAMFormatConverter(std::optional<std::filesystem::path> zipFilePath,
        std::optional<std::filesystem::path> nativeDirectory, ZAMFormatConverterDelegate* delegate);
    ~ZAMFormatConverter();
    ZAMFormatConverter(const ZAMFormatConverter&) = delete;
    ZAMFormatConverter& operator=(const ZAMFormatConverter&) = delete;

    const std::filesystem::path& nativeDirectoryPath() const { return m_zamNativeDirectory; }
    // Makes a fresh folder as the constructor does without one and hands its path back.
    static bool createZAMNativeDirectory(std::filesystem::path* path);

    // --- Writing --------------------------------------------------------------------------------
    // The error code of a failed write of the user's file: 3001 for a full disk or quota, 3000 where the place
    // may not be written to (no permission, a read-only file system), 3002 for anything else.
    static long writeErrorCodeFor(base::WriteFailure failure);
    // Empties the folder and writes the document into it: the pictures first, then "content.xml"
    // atomically. A picture or "content.xml" that cannot be written stops the write with error
    // 3000 (no permission, a read-only file system), 3001 (disk full) or 3002 in the domain "ConvertFromZAMDocument".
    bool convertFromZAMDocument(const ZAMDocument& document, platform::Error* error);

    // Planned progress units: the root, each page and each drawing object (group members too).
    static std::int32_t totalRowFromZAMDocument(const ZAMDocument& document);
    static std::int32_t totalRowFromZAMGraphic(const ZAMGraphic& graphic);

    // The element of one drawing object, counted as one progress unit after its members. None
    // for a class the folder has no element for, and after a picture could not be written (the
    // write then fails with that error).
    std::optional<ZAMNativeElement> convertFromGraphic(const ZAMGraphic& graphic);
    ZAMNativeElement createGroupingElement(const ZAMGrouping& group);
    ZAMNativeElement createBezierElement(const ZAMGraphic& graphic) const;
    ZAMNativeElement createRectangleElement(const ZAMGraphic& graphic) const;
    ZAMNativeElement createCircleElement(const ZAMGraphic& graphic) const;
    ZAMNativeElement createLineElement(const ZAMGraphic& graphic) const;
    ZAMNativeElement createTriangleElement(const ZAMGraphic& graphic) const;
    // The picture goes to "images/graphicimage_<n>.png". None for an image without a picture.
    std::optional<ZAMNativeElement> createImageElement(const ZAMImage& image);
    ZAMNativeElement createTextElement(const ZAMText& text) const;
    ZAMNativeElement createLinkElement(const ZAMLink& link) const;
    ZAMNativeElement createVideoElement(const ZAMVideo& video) const;

    // The text of "content.xml" for a root element: the XML declaration, one element per line,
    // empty elements in their short form.
    static std::string serializedDocument(const ZAMNativeElement& root);

    // Deletes every ".DS_Store" below the folder; NO at the first that cannot be deleted.
    static bool removeDSStoreWithDirectory(const std::filesystem::path& folder);

    // --- Reading --------------------------------------------------------------------------------
    // Builds pages and objects of the document from the folder. YES when the file was read to
    // its end (the slot may then hold error 3010, also when pages beyond the 999 a document holds
    // were left out); NO with the error in the slot otherwise. A slot that already holds an error
    // (a non-empty domain) stops the reading at the root. A "content.xml" as large as the
    // conversion core's cap of XML files or larger is refused with 3007 before it is read.
    bool convertFromZAMFormat(ZAMDocument& document, platform::Error* error);
    // Elements of the opened file whose settings the conversion engine replaced before it wrote the native
    // folder (an unusable page size of an IWB file): they count as elements with invalid settings of the
    // next read, which therefore ends with error 3010. Call before convertFromZAMFormat.
    void addConvertedInvalidSettings(const std::vector<std::string>& elementNames);
    // Page background pictures that the conversion wrote into the folder: the read takes each from there
    // instead of decoding its file, while the file is the one written. Call before convertFromZAMFormat.
    void setWrittenPictures(std::shared_ptr<const OXMWrittenPictures> pictures)
    {
        m_writtenPictures = std::move(pictures);
    }
    // Hands a ready error to the reporting path without reading (the wrong-password error).
    void setConvertError(platform::Error* error);
    // The lists of the last read: dropped elements and elements with invalid settings.
    const std::vector<std::string>& illegalGraphicItems() const { return m_illegalGraphicItem; }
    const std::vector<std::string>& invalidSettingValues() const { return m_invalidSettingValue; }
    // The user information of error 3010: each non-empty list under its key, and the number of
    // pages left out when there were any.
    platform::Value::Dictionary errorUserInfo() const;
    // The reader's state: 0 before the root, 1 in the root, 2 in a page, 3 in a drawing element,
    // 4 finished, 5 finished with an error.
    std::int32_t status() const { return m_status; }
    // Whether the pages of a file whose root holds only pages are read side by side on several threads
    // (the default), with the same outcome as one after the other; and whether the last read did so.
    void setReadsPagesSideBySide(bool sideBySide) { m_readsPagesSideBySide = sideBySide; }
    bool pagesWereReadSideBySide() const { return m_pagesWereReadSideBySide; }

    // Element readers: a new drawing object, or none when the element is dropped.
    std::shared_ptr<ZAMGraphic> parseToGrouping(const Attributes& attributes, std::string_view elementName);
    std::shared_ptr<ZAMGraphic> parseToBezier(const Attributes& attributes, std::string_view elementName);
    std::shared_ptr<ZAMGraphic> parseToRectangle(const Attributes& attributes, std::string_view elementName);
    std::shared_ptr<ZAMGraphic> parseToCircle(const Attributes& attributes, std::string_view elementName);
    std::shared_ptr<ZAMGraphic> parseToLine(const Attributes& attributes, std::string_view elementName);
    std::shared_ptr<ZAMGraphic> parseToTriangle(const Attributes& attributes, std::string_view elementName);
    std::shared_ptr<ZAMGraphic> parseToImage(const Attributes& attributes, std::string_view elementName);
    std::shared_ptr<ZAMGraphic> parseToText(const Attributes& attributes, std::string_view elementName);
    std::shared_ptr<ZAMGraphic> parseToLink(const Attributes& attributes, std::string_view elementName);
    std::shared_ptr<ZAMGraphic> parseToVideo(const Attributes& attributes, std::string_view elementName);

    // Setting validators: store the value (or its default) in the property map and answer
    // whether the text was valid. None stands for a missing attribute.
    using Text = const std::string_view*;
    static bool validateAndSetPropertyStrokeWidth(Text text, platform::Value::Dictionary& property);
    static bool validateAndSetPropertyStrokeColor(Text text, platform::Value::Dictionary& property);
    static bool validateAndSetPropertyFillColor(Text text, platform::Value::Dictionary& property);
    static bool validateAndSetPropertyRotate(Text text, platform::Value::Dictionary& property);
    static bool validateAndSetPropertyInfinity(Text text, platform::Value::Dictionary& property);
    static bool validateAndSetPropertyStrokeDasharrayStrokeLinecap(
        Text dasharray, Text linecap, platform::Value::Dictionary& property);
    static bool validateAndSetPropertyStrokeLineshapeStartStrokeLineshapeEnd(
        Text start, Text end, platform::Value::Dictionary& property);

    // The background type of a page without "bg-image": by "bg-type" when present, else by
    // "bg-color" (white 1, black 2, dark green 3, else 0).
    static int convertBGTypeBgType(Text bgColor, Text bgType);

private:
    class ContentReading;
    class BesideCount;
    class PagesSideBySide;

    // What an element that was started in a page stands for, until its end tag.
    enum class OpenElement { Group, Graphic, Ignored };

    // Adds one done unit and tells the delegate the share done.
    void countProgressUnit();
    ZAMNativeElement createPageElement(const ZAMPage& page, bool twoScreens);
    // Bounds, stroke width, stroke, fill, the type attribute, transform and infinity.
    static ZAMNativeElement boxedShapeElement(
        const char* name, const ZAMGraphic& graphic, const char* typeAttribute, const char* typeValue);
    // Saves the picture as PNG under the next number of `nameFormat` in the "images" folder and
    // answers its reference; none (and the write failed) when it cannot be saved.
    std::optional<std::string> savePicture(const platform::Image& image, const char* nameFormat, std::int32_t& index);
    void putWriteError(long code, std::string description);

    // The two passes over "content.xml".
    bool parse(const std::filesystem::path& file);
    // The counting pass on a helper thread beside the reading pass, the share reported once the count is
    // known; the same outcome as the passes in turn. None when the passes are to run in turn.
    std::optional<bool> readWithCountBeside(const std::filesystem::path& file);
    // The pages read side by side, each from its own range of the file by a reader of its own; none (and
    // nothing changed) when the file is not split into pages or any page fails to read, so that the passes
    // read it and meet the failure as ever.
    std::optional<bool> readPagesSideBySide(const std::filesystem::path& file);
    // Reads one page's element from the text, as the reading pass does after the pages before it (state 1,
    // `m_pageCount` those pages); each element end also counted in `endsHeard`. True when it was read
    // without an error and the reader is back in state 1.
    bool readPageText(std::istream& text, std::atomic<std::int64_t>& endsHeard);
    // Tells the delegate the share done, only when it is above every share told before.
    void reportShare(double share);
    bool hasError() const { return m_error.has_value(); }
    // An error of the domain "ConvertFromZAMFormat" with the code's own description unless one is given.
    void putError(long code, std::string description = {});
    void didStartDocument();
    void didEndDocument();
    void didStartElement(std::string_view name, const Attributes& attributes);
    void didEndElement(std::string_view name);
    void parserForElementLevel1(std::string_view name, const Attributes& attributes);
    void parserForElementLevel2(std::string_view name, const Attributes& attributes);
    void parserForElementLevel3(std::string_view name, const Attributes& attributes);
    void didEndForElementLevel1(std::string_view name);
    void didEndForElementLevel2(std::string_view name);
    void didEndForElementLevel3(std::string_view name, OpenElement element);
    // Counts one change of the document: at once, or held for the coordinating reader while reading one page.
    void noteDocumentChange();
    // A closed group with its members: none without members, the member itself (the group's
    // rotation folded into it) for one, else a group of the members.
    std::shared_ptr<ZAMGraphic> closedGroup(const ZAMGraphic& group, ZAMGraphicList members) const;
    void addInvalidSetting(std::string_view elementName);
    void addIllegalItem(std::string_view elementName);
    // The properties shared by strokes and lines: stroke width and colour, line styles, rotation,
    // infinite duplicate.
    void parseLineStyle(
        const Attributes& attributes, std::string_view elementName, platform::Value::Dictionary& property);
    // The same settings given straight to a stroke, with the same invalid settings noted.
    void applyLineStyle(const Attributes& attributes, std::string_view elementName, ZAMGraphic& graphic);
    // The properties shared by rectangles, ellipses and triangles: bounds (none, and the element
    // dropped, without them), stroke width, stroke and fill colours, rotation, infinite duplicate.
    std::optional<platform::Value::Dictionary> parseBoxedShape(
        const Attributes& attributes, std::string_view elementName, bool& valid);
    // A rectangle or ellipse: "square" or "circle" in `typeAttribute` keeps the aspect.
    template <class Shape>
    std::shared_ptr<ZAMGraphic> parseKeepAspectShape(
        const Attributes& attributes, std::string_view elementName, const char* typeAttribute);
    // Bounds with a positive size and "link" for links and videos; none, and the element dropped,
    // without them.
    std::optional<platform::Value::Dictionary> parseLinkedBox(
        const Attributes& attributes, std::string_view elementName);
    // A text, link or video with the property plus its background (from `backgroundAttribute`,
    // unless none), rotation and infinite duplicate.
    template <class Content>
    std::shared_ptr<ZAMGraphic> contentObject(const Attributes& attributes, std::string_view elementName,
        platform::Value::Dictionary property, const char* backgroundAttribute);
    // The background of a text or link: "none" or colour text, else the clear colour (invalid).
    static bool validateAndSetPropertyBackgroundColor(Text text, platform::Value::Dictionary& property);
    // The picture a reference names inside the folder (backgrounds and image objects alike);
    // none when it names no loadable picture there.
    std::optional<platform::Image> bgImageFromPath(std::string_view reference) const;
    // "x", "y", "width", "height" as rectangle text, none when one is missing or out of range.
    static std::optional<std::string> boundsText(const Attributes& attributes, bool positiveSize);

    ZAMFormatConverterDelegate* m_delegate = nullptr;
    std::optional<std::filesystem::path> m_zipFilePath;
    std::filesystem::path m_zamNativeDirectory;
    std::shared_ptr<const OXMWrittenPictures> m_writtenPictures;
    std::int32_t m_bgImageIndex = 0;
    std::int32_t m_graphicimageIndex = 0;
    std::int32_t m_totalRow = 0;
    std::int32_t m_processedRow = 0;
    std::vector<std::string> m_illegalGraphicItem;
    std::vector<std::string> m_invalidSettingValue;
    // The first failure of the write under way.
    std::optional<platform::Error> m_writeError;

    // Reader state.
    ZAMDocument* m_document = nullptr;
    platform::Error* m_errorSlot = nullptr;
    std::optional<platform::Error> m_error;
    bool m_isPretreatment = false;
    std::int32_t m_status = 0;
    std::int32_t m_screen = 0;
    std::int32_t m_pageCount = 0;
    // Pages beyond the document's limit, left out.
    std::int32_t m_skippedPageCount = 0;
    ZAMGraphicList* m_pageGraphics = nullptr;
    std::shared_ptr<ZAMGraphic> m_grouping;
    ZAMGraphicList m_opeChildGraphics;
    std::vector<std::size_t> m_opeGroupingIndex;
    // The elements started in the page being read and not yet ended, innermost last.
    std::vector<OpenElement> m_openElements;
    // The pages read, handed to the document when the reading ends.
    std::vector<std::shared_ptr<ZAMPage>> m_readPages;
    // The count running beside the reading pass, and whether a share was held back waiting for it.
    BesideCount* m_besideCount = nullptr;
    bool m_progressHeldBack = false;
    // The highest share told to the delegate.
    double m_reportedShare = -1.0;
    bool m_readsPagesSideBySide = true;
    bool m_pagesWereReadSideBySide = false;
    // Set in the reader of one page read beside others: the document's changes it made, to be counted once the
    // pages are handed over.
    bool m_readsOnePage = false;
    std::int32_t m_heldDocumentChanges = 0;
};
