/*
 * Writes a document as a native folder: one XML content file plus the PNG pictures it refers to by
 * name. convertFromZAMDocument empties the folder, sets the root attributes and then turns one
 * page at a time into a ZAMNativeElement tree, which is appended to a text buffer and handed to
 * the content file in parts. Pictures are saved while the elements are made, so the steps of a run
 * share the picture counters and the first write error. Once that error is set, further graphics
 * yield nothing, the page loop ends and the content file is removed. Progress is counted in rows
 * for the root, the pages and the graphics, including those inside groups.
 */
#include "04_Quillan/Document/ZAMFormatConverter.h"

#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMNativeFormat.h"
#include "04_Quillan/Document/ZAMPage.h"
#include "04_Quillan/Graphic/ZAMBezierPath.h"
#include "04_Quillan/Graphic/ZAMCirclePath.h"
#include "04_Quillan/Graphic/ZAMGrouping.h"
#include "04_Quillan/Graphic/ZAMImage.h"
#include "04_Quillan/Graphic/ZAMLinePath.h"
#include "04_Quillan/Graphic/ZAMLink.h"
#include "04_Quillan/Graphic/ZAMRectanglePath.h"
#include "04_Quillan/Graphic/ZAMText.h"
#include "04_Quillan/Graphic/ZAMTrianglePath.h"
#include "04_Quillan/Graphic/ZAMVideo.h"

#include "platform/foundation/WorkingDirectory.h"
#include "platform/graphics/RichText.h"

#include <QSysInfo>
#include <QUuid>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;
using namespace ZAMNativeFormat;

namespace {

// The writer's error code for a failure of the file system (an errno value).
long writeErrorCodeForErrno(int code)
{
    // Going through the failure kind lets an errno and a failed PNG save end in the same three
    // codes: no space, no write permission or a general write failure.
    return ZAMFormatConverter::writeErrorCodeFor(base::writeFailureOfErrno(code));
}

// The native text is handed to its file in parts of about this size.
constexpr std::size_t kContentChunkSize = std::size_t {1} << 20;

// The content file of the native folder, written in parts as its text is made. The folder is the
// converter's own work folder, so the file is written in place; a failed or abandoned write removes it.
class ContentFile {
public:
    // Mode "w" empties an existing file, and "e" keeps the descriptor from being inherited by
    // programs the process starts meanwhile.
    explicit ContentFile(fs::path path) : m_path(std::move(path)), m_file(std::fopen(m_path.c_str(), "wbe"))
    {
        // A failed open is only remembered: write() then writes nothing and close() returns the
        // code. EIO stands in when errno is 0, because 0 would mean success.
        if (!m_file)
            m_code = errno != 0 ? errno : EIO;
    }
    // A copy would close the same handle a second time and remove the same path.
    ContentFile(const ContentFile&) = delete;
    ContentFile& operator=(const ContentFile&) = delete;
    // Does nothing after close(), which leaves the handle null. On an earlier exit, such as an
    // exception while a page is converted, the partial file is closed and removed.
    ~ContentFile() { discard(); }

    // Appends the text and empties it (keeping its room for the next part).
    void write(std::string& text)
    {
        // After the first failure further parts are skipped, which keeps the first errno. The text
        // is emptied all the same, so the caller's buffer does not keep growing.
        if (m_file && m_code == 0 && std::fwrite(text.data(), 1, text.size(), m_file) != text.size())
            m_code = errno != 0 ? errno : EIO;
        text.clear();
    }

    // Closes the file: 0 when every byte was written, else the errno of the failure (the file is removed).
    int close()
    {
        if (m_file) {
            // fclose writes out what is still buffered, so a full disk may show only here. An
            // error from an earlier write takes precedence.
            if (std::fclose(m_file) != 0 && m_code == 0)
                m_code = errno != 0 ? errno : EIO;
            // With the handle null, the destructor neither closes it again nor removes the
            // finished file.
            m_file = nullptr;
            if (m_code != 0)
                std::remove(m_path.c_str());
        }
        // Also reached when the file never opened; the code is then the one set in the
        // constructor.
        return m_code;
    }

    void discard()
    {
        if (m_file) {
            // The result does not matter, as the file is removed next.
            std::fclose(m_file);
            m_file = nullptr;
            std::remove(m_path.c_str());
        }
    }

private:
    fs::path m_path;
    // Owned by this object; null when the open failed and after close() or discard().
    std::FILE* m_file = nullptr;
    // The errno of the first failure, 0 while there is none.
    int m_code = 0;
};

// The format must contain exactly one %d: "bgimage_%d.png" with index 3 gives "bgimage_3.png".
// Results longer than 63 characters are cut by the buffer.
std::string numberedName(const char* format, std::int32_t index)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, static_cast<int>(index));
    return buffer;
}

// The system's name and version, and the kernel's version in brackets: "Debian GNU/Linux 12(6.1.0-18-amd64)".
std::string systemVersionText()
{
    std::string name, version;
    std::ifstream release("/etc/os-release");
    std::string line;
    // The key must begin the line and be followed directly by '=', so PRETTY_NAME=... is not taken
    // for NAME. The size test comes before the index that looks for '='.
    auto value = [](const std::string& text, std::string_view key) -> std::optional<std::string> {
        if (!text.starts_with(key) || text.size() <= key.size() || text[key.size()] != '=')
            return std::nullopt;
        std::string result = text.substr(key.size() + 1);
        // Removes one pair of matching quotes. The size test keeps a value that is a single quote
        // from counting as both opening and closing.
        if (result.size() >= 2 && (result.front() == '"' || result.front() == '\'') && result.back() == result.front())
            result = result.substr(1, result.size() - 2);
        return result;
    };
    while (std::getline(release, line)) {
        if (auto found = value(line, "NAME"))
            name = *found;
        else if (auto foundVersion = value(line, "VERSION_ID"))
            version = *foundVersion;
    }
    // Each part missing from the file is taken from Qt on its own; when the file cannot be opened,
    // both are.
    if (name.empty())
        name = QSysInfo::productType().toStdString();
    if (version.empty())
        version = QSysInfo::productVersion().toStdString();
    return name + " " + version + "(" + QSysInfo::kernelVersion().toStdString() + ")";
}

// The local time as "yyyy/MM/dd HH:mm:ss".
std::string localDateText()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local {};
    // Fills the caller's own struct; localtime would return a shared one that another thread could
    // overwrite.
    localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M:%S", &local);
    return buffer;
}

// Shared by serializedDocument and the page-by-page write, so that both forms of the content begin
// alike.
constexpr const char* kXMLDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// The text with the characters that cannot stand in an attribute value as written replaced; runs of other
// characters go over whole.
void appendEscaped(std::string& out, std::string_view text)
{
    // Start of the text not yet copied. For "a<b", the run "a" is appended when '<' is met, then
    // "&lt;" is added, and the remaining run "b" goes over after the loop.
    std::size_t runStart = 0;
    for (std::size_t index = 0; index < text.size(); ++index) {
        // Unsigned, because UTF-8 bytes from 0x80 up could be negative as plain char and would
        // then be dropped as control characters.
        const auto c = static_cast<unsigned char>(text[index]);
        if (c >= 0x20 && c != '&' && c != '<' && c != '>' && c != '"')
            continue;
        out.append(text.data() + runStart, index - runStart);
        runStart = index + 1;
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        // Tab and line breaks become character references, since an XML parser turns raw ones
        // inside an attribute value into spaces.
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default:
            // Other control characters cannot stand in XML 1.0.
            break;
        }
    }
    out.append(text.data() + runStart, text.size() - runStart);
}

// The indented start tag with the attributes, without its closing ">" or "/>".
void appendStartTag(std::string& out, const ZAMNativeElement& element, int depth)
{
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += '<';
    out += element.name;
    // Attributes appear in the order in which they were first set.
    for (const auto& [name, value] : element.attributes) {
        out += ' ';
        out += name;
        out += "=\"";
        appendEscaped(out, value);
        out += '"';
    }
}

// Recurses once per nesting level, so groups within groups are indented further. An element
// without children becomes a single self-closing tag.
void appendElement(std::string& out, const ZAMNativeElement& element, int depth)
{
    appendStartTag(out, element, depth);
    if (element.children.empty()) {
        out += "/>\n";
        return;
    }
    out += ">\n";
    for (const auto& child : element.children)
        appendElement(out, child, depth + 1);
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += "</";
    out += element.name;
    out += ">\n";
}

void setBoundsAttributes(ZAMNativeElement& element, const platform::Rect& bounds)
{
    element.setAttribute("x", numberText(bounds.minX()));
    element.setAttribute("y", numberText(bounds.minY()));
    element.setAttribute("width", numberText(bounds.width()));
    element.setAttribute("height", numberText(bounds.height()));
}

// A graphic without a stroke colour is written as black, so the stroke attribute always has a
// value.
std::string strokeColorText(const ZAMGraphic& graphic)
{
    return colorText(graphic.strokeColor().value_or(platform::Color::blackColor()));
}

void setTransformAttributes(ZAMNativeElement& element, const ZAMGraphic& graphic)
{
    element.setAttribute("transform", rotationText(graphic.rotate()));
    element.setAttribute("infinity", "0");
}

// An unset style leaves its attribute out altogether instead of writing an empty value.
void setLineStyleAttributes(ZAMNativeElement& element, const ZAMGraphic& graphic)
{
    if (graphic.strokeDasharray())
        element.setAttribute("stroke-dasharray", *graphic.strokeDasharray());
    if (graphic.strokeLinecap())
        element.setAttribute("stroke-linecap", *graphic.strokeLinecap());
    if (graphic.strokeLineshapeStart())
        element.setAttribute("stroke-lineshape-start", *graphic.strokeLineshapeStart());
    if (graphic.strokeLineshapeEnd())
        element.setAttribute("stroke-lineshape-end", *graphic.strokeLineshapeEnd());
}

fs::path freshNativeDirectory()
{
    // Inside the process's own folder, so that it goes with the process at the latest.
    fs::path base = platform::processWorkingDirectory(nullptr);
    // An empty path means there is no folder of the process's own to use; the system's temporary
    // folder takes its place.
    if (base.empty())
        base = fs::temp_directory_path();
    QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // Fallback name made from the seconds since the epoch, so that the folder name is not empty.
    if (name.isEmpty()) {
        const auto seconds = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch());
        name = QString::fromStdString(numberText(seconds.count()));
    }
    const fs::path folder = base / "TavorinTemp" / name.toStdString();
    // A failure is dropped here. For a converter's own folder it comes to light in
    // convertFromZAMDocument, which creates the path again and reports the error.
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    return folder;
}

} // namespace

// The pointer leads into the element's own list, so use it before the attributes are changed. Null
// means the name is absent, which differs from a present but empty value.
const std::string* ZAMNativeElement::attribute(std::string_view attributeName) const
{
    for (const auto& [name, value] : attributes)
        if (name == attributeName)
            return &value;
    return nullptr;
}

// Replacing in place keeps a name from appearing twice in a tag, which XML forbids, and leaves the
// attribute at its first position. A new name goes to the end.
void ZAMNativeElement::setAttribute(std::string_view attributeName, std::string value)
{
    for (auto& [name, present] : attributes) {
        if (name == attributeName) {
            present = std::move(value);
            return;
        }
    }
    attributes.emplace_back(std::string(attributeName), std::move(value));
}

// Without a given folder, a new one with a unique name is made, so converters do not write over
// each other. A given folder is emptied by convertFromZAMDocument, so it must hold nothing that
// has to be kept. The delegate may be null; progress is then not reported.
ZAMFormatConverter::ZAMFormatConverter(
    std::optional<fs::path> zipFilePath, std::optional<fs::path> nativeDirectory, ZAMFormatConverterDelegate* delegate)
    : m_delegate(delegate), m_zipFilePath(std::move(zipFilePath))
{
    m_zamNativeDirectory = nativeDirectory ? std::move(*nativeDirectory) : freshNativeDirectory();
}

ZAMFormatConverter::~ZAMFormatConverter() = default;

// The path may be null; the folder is made all the same.
bool ZAMFormatConverter::createZAMNativeDirectory(fs::path* path)
{
    fs::path folder = freshNativeDirectory();
    if (path)
        *path = std::move(folder);
    return true;
}

// --- Writing ------------------------------------------------------------------------------------

std::int32_t ZAMFormatConverter::totalRowFromZAMGraphic(const ZAMGraphic& graphic)
{
    // Must agree with convertFromGraphic, which counts one unit per graphic and one for the group
    // itself. A group of three plain graphics gives 1 + 3 = 4.
    std::int32_t rows = 1;
    if (const auto* group = dynamic_cast<const ZAMGrouping*>(&graphic))
        for (const auto& child : group->childGraphics())
            rows += totalRowFromZAMGraphic(*child);
    return rows;
}

std::int32_t ZAMFormatConverter::totalRowFromZAMDocument(const ZAMDocument& document)
{
    // Starts at 1 for the root element. Two pages holding three plain graphics between them give 1
    // + 2 + 3 = 6 rows.
    std::int32_t rows = 1;
    for (const auto& page : document.pages()) {
        rows += 1;
        for (const auto& graphic : page->graphics())
            rows += totalRowFromZAMGraphic(*graphic);
    }
    return rows;
}

void ZAMFormatConverter::countProgressUnit()
{
    // The rate is rows done by rows in total: the third of 6 rows reports 0.5. The test of the
    // total rules out a division by zero.
    ++m_processedRow;
    if (m_delegate && m_totalRow > 0)
        m_delegate->updateZAMFormatProgressRate(static_cast<double>(m_processedRow) / static_cast<double>(m_totalRow));
}

void ZAMFormatConverter::putWriteError(long code, std::string description)
{
    // Only the first error is kept, so the caller learns the cause and not a failure that followed
    // from it.
    if (!m_writeError)
        m_writeError = platform::makeError(kConvertFromZAMDocumentErrorDomain, code, std::move(description));
}

long ZAMFormatConverter::writeErrorCodeFor(base::WriteFailure failure)
{
    switch (failure) {
    case base::WriteFailure::NoSpace: return OutOfSpaceError;
    case base::WriteFailure::NotWritable: return NoWritePermissionError;
    default: return WriteFailedError;
    }
}

// Saves one picture and returns the reference to put into an attribute. The index is the caller's
// counter: at 1, "graphicimage_%d.png" gives graphicimage_1.png and leaves 2. On failure the
// counter stays, the error goes to m_writeError and nothing is returned.
std::optional<std::string> ZAMFormatConverter::savePicture(
    const platform::Image& image, const char* nameFormat, std::int32_t& index)
{
    const fs::path folder = m_zamNativeDirectory / kImagesFolderName;
    std::error_code error;
    // An existing folder is no error here, so this can run for each picture; a document without
    // pictures gets no such folder.
    fs::create_directories(folder, error);
    if (error) {
        putWriteError(
            writeErrorCodeForErrno(error.value()), "cannot create " + folder.string() + ": " + error.message());
        return std::nullopt;
    }
    const std::string name = numberedName(nameFormat, index);
    const int result = image.saveAsPNGFile(folder / name);
    if (result != 0) {
        putWriteError(
            writeErrorCodeFor(platform::Image::writeFailureOfResult(result)), "cannot save the picture " + name);
        return std::nullopt;
    }
    ++index;
    return std::string(kImageReferencePrefix) + name;
}

// Writes the background only; the caller adds the graphics as children. The colour is always set,
// then either a pattern name or the pictures, never both.
ZAMNativeElement ZAMFormatConverter::createPageElement(const ZAMPage& page, bool twoScreens)
{
    ZAMNativeElement element(Element::page);
    const ZAMBGPainter& painter = page.bgPainter();
    element.setAttribute("bg-color", colorTextOrNone(painter.backgroundColor()));
    const int type = painter.backgroundType();
    if (isPatternWrittenByName(type)) {
        element.setAttribute("bg-type", std::string(*patternNameForType(type)));
        return element;
    }
    const ZAMBGImageListRef images = painter.backgroundImages();
    if (!images || images->empty())
        return element;
    // The second picture belongs to two-screen documents. With two pictures present, a
    // single-screen document writes min(1, 2) = 1 of them.
    const std::size_t count = std::min<std::size_t>(twoScreens ? 2 : 1, images->size());
    for (std::size_t position = 0; position < count; ++position) {
        auto reference = savePicture((*images)[position], "bgimage_%d.png", m_bgImageIndex);
        // savePicture has already stored the error, so the unfinished element may be returned:
        // convertFromZAMDocument checks the error before it writes the page.
        if (!reference)
            break;
        element.setAttribute(position == 0 ? "bg-image" : "bg-image2", std::move(*reference));
    }
    return element;
}

std::optional<ZAMNativeElement> ZAMFormatConverter::convertFromGraphic(const ZAMGraphic& graphic)
{
    // After a failure the remaining graphics are passed over, so no further pictures are saved for
    // a result that will be thrown away.
    if (m_writeError)
        return std::nullopt;
    // Derived classes first: a video is a link, a link is a text, images and texts are rectangles.
    std::optional<ZAMNativeElement> element;
    if (const auto* image = dynamic_cast<const ZAMImage*>(&graphic))
        element = createImageElement(*image);
    else if (const auto* video = dynamic_cast<const ZAMVideo*>(&graphic))
        element = createVideoElement(*video);
    else if (const auto* link = dynamic_cast<const ZAMLink*>(&graphic))
        element = createLinkElement(*link);
    else if (const auto* text = dynamic_cast<const ZAMText*>(&graphic))
        element = createTextElement(*text);
    else if (const auto* group = dynamic_cast<const ZAMGrouping*>(&graphic))
        element = createGroupingElement(*group);
    else if (dynamic_cast<const ZAMBezierPath*>(&graphic))
        element = createBezierElement(graphic);
    else if (dynamic_cast<const ZAMRectanglePath*>(&graphic))
        element = createRectangleElement(graphic);
    else if (dynamic_cast<const ZAMCirclePath*>(&graphic))
        element = createCircleElement(graphic);
    else if (dynamic_cast<const ZAMLinePath*>(&graphic))
        element = createLineElement(graphic);
    else if (dynamic_cast<const ZAMTrianglePath*>(&graphic))
        element = createTriangleElement(graphic);
    // Graphics that gave no element, such as an image without a picture, are counted too, because
    // the total includes them. A group is counted after its children.
    countProgressUnit();
    // When a picture inside a group fails, the group's element exists but lacks children; it is
    // dropped here.
    if (m_writeError)
        return std::nullopt;
    return element;
}

// Children go back through convertFromGraphic, so nested groups, progress and the stop after an
// error work as on the page. A child that gives no element is left out and the others keep their
// order.
ZAMNativeElement ZAMFormatConverter::createGroupingElement(const ZAMGrouping& group)
{
    ZAMNativeElement element(Element::group);
    element.setAttribute("transform", rotationText(group.rotate()));
    for (const auto& child : group.childGraphics())
        if (auto childElement = convertFromGraphic(*child))
            element.children.push_back(std::move(*childElement));
    return element;
}

ZAMNativeElement ZAMFormatConverter::createBezierElement(const ZAMGraphic& graphic) const
{
    // The cast is unchecked and relies on the dynamic_cast in convertFromGraphic; the line and
    // triangle methods depend on it in the same way.
    const auto& stroke = static_cast<const ZAMBezierPath&>(graphic);
    ZAMNativeElement element(Element::polyline);
    std::string points;
    // Room for about 24 characters per point, so that long strokes do not make the string grow
    // again and again.
    points.reserve(stroke.points().size() * 24);
    for (const auto& point : stroke.points()) {
        // The points form one flat list: (x1, y1) and (x2, y2) become "x1,y1,x2,y2", so a reader
        // has to take the numbers in pairs.
        if (!points.empty())
            points += ',';
        appendNumberText(points, point.x);
        points += ',';
        appendNumberText(points, point.y);
    }
    element.setAttribute("points", std::move(points));
    element.setAttribute("stroke-width", numberText(graphic.strokeWidth()));
    element.setAttribute("stroke", strokeColorText(graphic));
    setTransformAttributes(element, graphic);
    setLineStyleAttributes(element, graphic);
    return element;
}

// Common part of rectangles, ellipses and triangles; the type attribute tells the variants of a
// shape apart. Dash, cap and line-end styles are not written for these shapes.
ZAMNativeElement ZAMFormatConverter::boxedShapeElement(
    const char* name, const ZAMGraphic& graphic, const char* typeAttribute, const char* typeValue)
{
    ZAMNativeElement element(name);
    setBoundsAttributes(element, graphic.bounds());
    element.setAttribute("stroke-width", numberText(graphic.strokeWidth()));
    element.setAttribute("stroke", strokeColorText(graphic));
    // A filled shape's fill is written as its stroke colour, as the tool bar fills shapes.
    element.setAttribute("fill", graphic.fillColor() ? strokeColorText(graphic) : std::string("none"));
    element.setAttribute(typeAttribute, typeValue);
    setTransformAttributes(element, graphic);
    return element;
}

// The fixed-aspect setting decides between "square" and "rectangle", not a comparison of width and
// height. Circle and ellipse are told apart the same way.
ZAMNativeElement ZAMFormatConverter::createRectangleElement(const ZAMGraphic& graphic) const
{
    return boxedShapeElement(
        Element::rectangle, graphic, "rectangle-type", graphic.isFixedAspect() ? "square" : "rectangle");
}

ZAMNativeElement ZAMFormatConverter::createCircleElement(const ZAMGraphic& graphic) const
{
    return boxedShapeElement(Element::ellipse, graphic, "ellipse-type", graphic.isFixedAspect() ? "circle" : "ellipse");
}

// The two end points are written instead of the bounds, so the line keeps its direction, on which
// the separate start and end shapes depend.
ZAMNativeElement ZAMFormatConverter::createLineElement(const ZAMGraphic& graphic) const
{
    const auto& line = static_cast<const ZAMLinePath&>(graphic);
    ZAMNativeElement element(Element::line);
    element.setAttribute("x1", numberText(line.fromPoint().x));
    element.setAttribute("y1", numberText(line.fromPoint().y));
    element.setAttribute("x2", numberText(line.toPoint().x));
    element.setAttribute("y2", numberText(line.toPoint().y));
    element.setAttribute("stroke-width", numberText(graphic.strokeWidth()));
    element.setAttribute("stroke", strokeColorText(graphic));
    setTransformAttributes(element, graphic);
    setLineStyleAttributes(element, graphic);
    return element;
}

ZAMNativeElement ZAMFormatConverter::createTriangleElement(const ZAMGraphic& graphic) const
{
    const auto& triangle = static_cast<const ZAMTrianglePath&>(graphic);
    return boxedShapeElement(Element::triangle, graphic, "triangle-type", triangle.isUpper() ? "upper" : "lower");
}

// Nothing is returned in two different cases: without a picture no error is stored and the
// conversion goes on, while a failed save stores one and ends it.
std::optional<ZAMNativeElement> ZAMFormatConverter::createImageElement(const ZAMImage& image)
{
    // An image without a picture shows nothing and could not be read back: it is left out.
    if (!image.contents())
        return std::nullopt;
    auto reference = savePicture(*image.contents(), "graphicimage_%d.png", m_graphicimageIndex);
    if (!reference)
        return std::nullopt;
    ZAMNativeElement element(Element::image);
    setBoundsAttributes(element, image.bounds());
    element.setAttribute("image", std::move(*reference));
    setTransformAttributes(element, image);
    return element;
}

namespace {

// The whole rich text of a text object as Base64 RTF; a text never made is empty.
std::string richText(const ZAMText& text)
{
    if (!text.hasContents())
        return platform::base64RTFFromAttributedString(platform::AttributedString());
    // contents() only makes the text when there is none, so it reads the present one here.
    return platform::base64RTFFromAttributedString(const_cast<ZAMText&>(text).contents());
}

// hasContents() is asked first so that contents() does not create a text in a const graphic. A
// text that exists but is empty counts as none.
bool hasText(const ZAMText& text)
{
    return text.hasContents() && !const_cast<ZAMText&>(text).contents().empty();
}

} // namespace

// The text attribute is always written, even for an empty text, whereas a link leaves it out.
ZAMNativeElement ZAMFormatConverter::createTextElement(const ZAMText& text) const
{
    ZAMNativeElement element(Element::text);
    element.setAttribute("text", richText(text));
    setBoundsAttributes(element, text.bounds());
    element.setAttribute("transform", rotationText(text.rotate()));
    element.setAttribute("bg-color", colorTextOrNone(text.backgroundColor()));
    element.setAttribute("infinity", "0");
    return element;
}

// Target, text and picture are optional, and each is left out when unset. The background colour
// goes under "fill", where a text uses "bg-color". The picture's path is written as it stands; no
// file is copied into the folder.
ZAMNativeElement ZAMFormatConverter::createLinkElement(const ZAMLink& link) const
{
    ZAMNativeElement element(Element::link);
    if (link.linkPath())
        element.setAttribute("link", *link.linkPath());
    setBoundsAttributes(element, link.bounds());
    element.setAttribute("transform", rotationText(link.rotate()));
    element.setAttribute("fill", colorTextOrNone(link.backgroundColor()));
    element.setAttribute("infinity", "0");
    if (hasText(link))
        element.setAttribute("text", richText(link));
    if (link.imagePath())
        element.setAttribute("image", *link.imagePath());
    return element;
}

// Although a video is a link, its text, background colour and picture path are not written.
ZAMNativeElement ZAMFormatConverter::createVideoElement(const ZAMVideo& video) const
{
    ZAMNativeElement element(Element::video);
    if (video.linkPath())
        element.setAttribute("link", *video.linkPath());
    setBoundsAttributes(element, video.bounds());
    setTransformAttributes(element, video);
    return element;
}

// Holds the whole output in memory. convertFromZAMDocument uses it only for a document without
// pages, where the root becomes one self-closing tag.
std::string ZAMFormatConverter::serializedDocument(const ZAMNativeElement& root)
{
    std::string out = kXMLDeclaration;
    appendElement(out, root, 0);
    return out;
}

bool ZAMFormatConverter::removeDSStoreWithDirectory(const fs::path& folder)
{
    std::error_code error;
    fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
    // A folder that cannot be walked does not make the save fail.
    if (error)
        return true;
    for (const fs::recursive_directory_iterator end; walk != end; walk.increment(error)) {
        if (error)
            break;
        if (walk->path().filename() != ".DS_Store")
            continue;
        std::error_code removeError;
        // The first file that cannot be removed ends the walk, and the false becomes the result of
        // convertFromZAMDocument.
        if (!fs::remove(walk->path(), removeError) || removeError)
            return false;
    }
    return true;
}

bool ZAMFormatConverter::convertFromZAMDocument(const ZAMDocument& document, platform::Error* error)
{
    // The counters can start at 1 again because the old pictures are removed below. The stored
    // error must be cleared, or convertFromGraphic would skip all graphics of this run.
    m_bgImageIndex = 1;
    m_graphicimageIndex = 1;
    m_totalRow = totalRowFromZAMDocument(document);
    m_writeError.reset();

    // A fresh folder: pictures of an earlier write must not linger beside the new content.
    std::error_code folderError;
    fs::create_directories(m_zamNativeDirectory, folderError);
    if (!folderError) {
        // Only the entries go; the folder itself stays. The same error variable serves the
        // iterator and the removal, so a failure of either ends the loop and is reported below.
        for (fs::directory_iterator entries(m_zamNativeDirectory, folderError), end; !folderError && entries != end;
             entries.increment(folderError)) {
            fs::remove_all(entries->path(), folderError);
            if (folderError)
                break;
        }
    }
    if (folderError) {
        platform::setError(error,
            platform::makeError(kConvertFromZAMDocumentErrorDomain, writeErrorCodeForErrno(folderError.value()),
                "cannot prepare " + m_zamNativeDirectory.string() + ": " + folderError.message()));
        return false;
    }

    // Page type 1 means two screens. It selects the root's screen and version attributes and lets
    // createPageElement write a second background picture.
    const bool twoScreens = document.pageType() == 1;
    ZAMNativeElement root(Element::root);
    if (twoScreens) {
        root.setAttribute("screen", kTwoScreens);
        root.setAttribute("version", kVersionScreens);
    } else {
        root.setAttribute("version", kVersionSingleScreen);
    }
    root.setAttribute("xmlns:zam", kNamespaceName);
    root.setAttribute("application", kApplicationDisplayName);
    root.setAttribute("file-type", kFileType);
    root.setAttribute("os", systemVersionText());
    root.setAttribute("date", localDateText());
    root.setAttribute("width", numberText(document.pageSize().width));
    root.setAttribute("height", numberText(document.pageSize().height));
    // The unit that totalRowFromZAMDocument counts for the root.
    countProgressUnit();

    // The text is made page by page and goes to the file whenever a good part of it is ready: neither the
    // document's elements nor its whole text are ever held at once.
    const fs::path contentPath = m_zamNativeDirectory / kContentFileName;
    // A failed open is not noticed here; it comes out of close() at the end.
    ContentFile file(contentPath);
    std::string text;
    if (document.pages().empty()) {
        text = serializedDocument(root);
    } else {
        // The root is written in two halves, its start tag here and its end tag after the last
        // page, because the pages are never attached to it. Pages go in at depth 1, which gives
        // the layout appendElement would produce for a whole tree.
        text = kXMLDeclaration;
        appendStartTag(text, root, 0);
        text += ">\n";
        for (const auto& page : document.pages()) {
            ZAMNativeElement pageElement = createPageElement(*page, twoScreens);
            countProgressUnit();
            pageElement.children.reserve(page->graphics().size());
            for (const auto& graphic : page->graphics())
                if (auto element = convertFromGraphic(*graphic))
                    pageElement.children.push_back(std::move(*element));
            // Checked before the page is appended, so a page with missing pictures does not enter
            // the text.
            if (m_writeError)
                break;
            appendElement(text, pageElement, 1);
            // Tested after a whole page, so a part can exceed the chunk size by up to one page's
            // text. write() empties the string for the next part.
            if (text.size() >= kContentChunkSize)
                file.write(text);
        }
        text += "</";
        text += root.name;
        text += ">\n";
    }
    // Comes before the last write and the close, since close() would otherwise keep an incomplete
    // content file. Pictures saved so far stay in the folder.
    if (m_writeError) {
        file.discard();
        platform::setError(error, *m_writeError);
        return false;
    }
    // The rest after the last full part; for a small document this is the entire content.
    file.write(text);
    // Failures of the open, of any part and of the final flush all surface here, so success is not
    // known before this point.
    if (const int code = file.close(); code != 0) {
        platform::setError(error,
            platform::makeError(kConvertFromZAMDocumentErrorDomain, writeErrorCodeForErrno(code),
                "cannot write " + contentPath.string() + ": " + std::strerror(code)));
        return false;
    }
    return removeDSStoreWithDirectory(m_zamNativeDirectory);
}
