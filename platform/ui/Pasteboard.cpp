/*
 * Reads and writes the system clipboard through Qt under the application's own type names. Writing
 * is a sequence: declareTypes() empties the clipboard and keeps the names, then setData() adds one
 * type at a time by rebuilding the whole clipboard object. Reading asks the clipboard afresh on
 * each call and caches nothing, so it also sees what other programs put there. The other RTF names
 * are treated as RTF both when listing types and when fetching data.
 */
#include "platform/ui/Pasteboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <algorithm>
#include <memory>

namespace platform {

namespace {

// Other names under which programs put RTF on the clipboard.
constexpr const char* kOtherRTFTypes[] = {"application/rtf", "text/richtext"};

QClipboard* clipboard()
{
    return qGuiApp ? QGuiApplication::clipboard() : nullptr;
}

const QMimeData* clipboardData()
{
    QClipboard* board = clipboard();
    return board ? board->mimeData() : nullptr;
}

// The clipboard's data as a copy we can add to: Qt takes a whole new object on every change.
std::unique_ptr<QMimeData> copyOfClipboardData()
{
    // Each format is fetched as bytes, so the copy no longer depends on the clipboard's own
    // object, which is replaced once the copy is set.
    auto copy = std::make_unique<QMimeData>();
    if (const QMimeData* current = clipboardData())
        for (const QString& format : current->formats())
            copy->setData(format, current->data(format));
    return copy;
}

} // namespace

Pasteboard& Pasteboard::generalPasteboard()
{
    static Pasteboard pasteboard;
    return pasteboard;
}

void Pasteboard::declareTypes(const std::vector<std::string>& types)
{
    m_declared = types;
    if (QClipboard* board = clipboard())
        board->clear();
}

bool Pasteboard::setData(const std::string& type, const Bytes& data)
{
    QClipboard* board = clipboard();
    // Names are compared exactly with the last declaration: after declaring only "text/rtf", data
    // for "application/rtf" are refused.
    if (!board || std::find(m_declared.begin(), m_declared.end(), type) == m_declared.end())
        return false;
    // Types set earlier must be carried over, or setting the second declared type would drop the
    // first. Setting one type twice keeps the later data.
    std::unique_ptr<QMimeData> mime = copyOfClipboardData();
    mime->setData(QString::fromStdString(type),
        QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())));
    // The clipboard takes ownership of the object, hence release().
    board->setMimeData(mime.release());
    return true;
}

bool Pasteboard::setString(const std::string& text)
{
    return setData(kPasteboardTypeString, Bytes(text.begin(), text.end()));
}

std::vector<std::string> Pasteboard::types() const
{
    std::vector<std::string> found;
    if (const QMimeData* mime = clipboardData())
        for (const QString& format : mime->formats()) {
            std::string type = format.toStdString();
            for (const char* other : kOtherRTFTypes)
                if (type == other)
                    type = kPasteboardTypeRTF;
            // Two formats can fold into one name: "application/rtf" and "text/richtext" both
            // become "text/rtf", listed once, at the place of the first.
            if (std::find(found.begin(), found.end(), type) == found.end())
                found.push_back(type);
        }
    return found;
}

bool Pasteboard::hasType(const std::string& type) const
{
    const std::vector<std::string> offered = types();
    return std::find(offered.begin(), offered.end(), type) != offered.end();
}

std::optional<Bytes> Pasteboard::dataForType(const std::string& type) const
{
    const QMimeData* mime = clipboardData();
    if (!mime)
        return std::nullopt;
    // The requested name is tried first, so data under "text/rtf" win over those under the other
    // RTF names.
    std::vector<QString> names {QString::fromStdString(type)};
    if (type == kPasteboardTypeRTF)
        for (const char* other : kOtherRTFTypes)
            names.push_back(QString::fromLatin1(other));
    for (const QString& name : names)
        if (mime->hasFormat(name)) {
            // A format that is present but holds no bytes gives empty Bytes, not nullopt.
            const QByteArray data = mime->data(name);
            return Bytes(data.begin(), data.end());
        }
    return std::nullopt;
}

std::optional<std::string> Pasteboard::string() const
{
    const QMimeData* mime = clipboardData();
    if (!mime || !mime->hasText())
        return std::nullopt;
    return mime->text().toStdString();
}

std::optional<Image> Pasteboard::image() const
{
    // Data that do not decode to a valid picture do not end the search: an unreadable TIFF falls
    // through to PNG, then to Qt's image.
    for (const char* type : {kPasteboardTypeTIFF, kPasteboardTypePNG})
        if (const std::optional<Bytes> data = dataForType(type))
            if (std::optional<Image> picture = Image::imageWithData(*data); picture && picture->isValid())
                return picture;
    const QMimeData* mime = clipboardData();
    if (mime && mime->hasImage()) {
        const QImage bitmap = qvariant_cast<QImage>(mime->imageData());
        if (!bitmap.isNull())
            return Image(bitmap);
    }
    return std::nullopt;
}

Bytes Pasteboard::TIFFRepresentation(const Image& image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.isValid() || !image.bitmap().save(&buffer, "TIFF"))
        return {};
    return Bytes(data.begin(), data.end());
}

} // namespace platform
