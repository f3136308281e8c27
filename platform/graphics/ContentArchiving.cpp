/*
 * Turns sizes, rectangles, pictures and rich text into dictionaries of named values and rebuilds
 * them from such dictionaries. Larger shapes lean on smaller ones: a rectangle and a picture store
 * their size through the size codec, in the same flat dictionary. Decoding treats its input as
 * untested: field types, finite numbers, run lengths and alignments are checked before a value is
 * built, and a failed check gives an empty optional. Encoding reports no errors.
 */
#include "platform/graphics/ContentArchiving.h"

#include <QBuffer>
#include <QImageWriter>

#include <cmath>

namespace platform {

namespace {

// Refuses NaN and infinity, so decoded sizes and font sizes are finite. Negative numbers and zero
// still pass.
std::optional<double> finiteField(const Value::Dictionary& fields, std::string_view key, Error* error)
{
    const Value* value = KeyedUnarchiver::requireField(fields, key, Value::Type::Real, error);
    if (!value)
        return std::nullopt;
    if (!std::isfinite(*value->asReal()))
        return KeyedUnarchiver::fail(error, "non-finite number in field " + std::string(key));
    return *value->asReal();
}

// Returns the stored integer without a range check. The run decoder tests length and alignment
// itself before it uses them.
std::optional<std::int64_t> integerField(const Value::Dictionary& fields, std::string_view key, Error* error)
{
    const Value* value = KeyedUnarchiver::requireField(fields, key, Value::Type::Integer, error);
    return value ? value->asInteger() : std::nullopt;
}

std::optional<bool> boolField(const Value::Dictionary& fields, std::string_view key, Error* error)
{
    const Value* value = KeyedUnarchiver::requireField(fields, key, Value::Type::Bool, error);
    return value ? value->asBool() : std::nullopt;
}

// Upper bound for archived alignments. An enumerator with a value above Justified would be refused
// on decoding until this constant is moved to it.
constexpr std::int64_t kLastAlignment = static_cast<std::int64_t>(TextAlignment::Justified);

} // namespace

Value::Dictionary ArchiveCodec<Size>::encode(const Size& size)
{
    return {{"width", Value(size.width)}, {"height", Value(size.height)}};
}

std::optional<Size> ArchiveCodec<Size>::decode(const Value::Dictionary& fields, Error* error)
{
    const auto width = finiteField(fields, "width", error);
    // Height is read only once width has been found, so testing height alone covers both fields.
    const auto height = width ? finiteField(fields, "height", error) : std::nullopt;
    if (!height)
        return std::nullopt;
    return Size(*width, *height);
}

Value::Dictionary ArchiveCodec<Rect>::encode(const Rect& rect)
{
    // The four numbers share one level, with no nested origin or size. Decoding hands this same
    // dictionary to the point and size codecs, so the key names must stay those the two codecs
    // read.
    Value::Dictionary fields = ArchiveCodec<Size>::encode(rect.size);
    fields.emplace("x", Value(rect.origin.x));
    fields.emplace("y", Value(rect.origin.y));
    return fields;
}

std::optional<Rect> ArchiveCodec<Rect>::decode(const Value::Dictionary& fields, Error* error)
{
    const auto origin = ArchiveCodec<Point>::decode(fields, error);
    const auto size = origin ? ArchiveCodec<Size>::decode(fields, error) : std::nullopt;
    if (!size)
        return std::nullopt;
    return Rect(*origin, *size);
}

Value::Dictionary ArchiveCodec<Image>::encode(const Image& image)
{
    // Stays empty when there is no bitmap or the PNG writer fails; the dictionary is built all the
    // same.
    Bytes png;
    if (image.isValid()) {
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        // Bytes are copied out only after a successful write, so a partly written PNG is not
        // archived.
        if (QImageWriter(&buffer, "png").write(image.bitmap()))
            png.assign(encoded.begin(), encoded.end());
    }
    Value::Dictionary fields = ArchiveCodec<Size>::encode(image.size());
    fields.emplace("png", Value(std::move(png)));
    return fields;
}

std::optional<Image> ArchiveCodec<Image>::decode(const Value::Dictionary& fields, Error* error)
{
    const Value* png = KeyedUnarchiver::requireField(fields, "png", Value::Type::Data, error);
    const auto size = png ? ArchiveCodec<Size>::decode(fields, error) : std::nullopt;
    if (!size)
        return std::nullopt;
    std::optional<Image> image = Image::imageWithData(*png->asData());
    if (!image)
        return KeyedUnarchiver::fail(error, "Image: the PNG data do not hold a picture");
    // The archived size replaces the one the image got from its data, so a picture whose size
    // differs from what its PNG implies comes back as it was.
    image->setSize(*size);
    return image;
}

Value::Dictionary ArchiveCodec<AttributedString>::encode(const AttributedString& text)
{
    Value::Array runs;
    for (const AttributedString::Run& run : text.runs()) {
        const StringAttributes& a = run.attributes;
        // Only the length of a run is stored, not its start. Runs follow one another without gaps,
        // so the decoder finds each start by adding up the lengths before it: lengths 5 and 3
        // start at 0 and 5.
        runs.push_back(Value(Value::Dictionary {
            {"length", Value(static_cast<std::int64_t>(run.range.length))},
            {"fontFamily", Value(a.font.family)},
            {"fontSize", Value(a.font.pointSize)},
            {"bold", Value(a.font.bold)},
            {"italic", Value(a.font.italic)},
            {"color", KeyedArchiver::encode(a.foregroundColor)},
            {"underline", Value(static_cast<std::int64_t>(a.underlineStyle))},
            {"alignment", Value(static_cast<std::int64_t>(a.paragraphStyle.alignment))},
        }));
    }
    return {{"string", Value(text.string())}, {"runs", Value(std::move(runs))}};
}

std::optional<AttributedString> ArchiveCodec<AttributedString>::decode(const Value::Dictionary& fields, Error* error)
{
    const Value* string = KeyedUnarchiver::requireField(fields, "string", Value::Type::String, error);
    const Value* runs = string ? KeyedUnarchiver::requireField(fields, "runs", Value::Type::Array, error) : nullptr;
    if (!runs)
        return std::nullopt;
    const QString characters = QString::fromStdString(*string->asString());
    AttributedString text;
    // UTF-16 units used up by the runs so far. It never exceeds the character count, which keeps
    // the unsigned subtraction in the length check from wrapping.
    std::size_t at = 0;
    for (const Value& entry : *runs->asArray()) {
        const Value::Dictionary* run = entry.asDictionary();
        if (!run)
            return KeyedUnarchiver::fail(error, "AttributedString: a run is not a dictionary");
        const auto length = integerField(*run, "length", error);
        const Value* family = KeyedUnarchiver::requireField(*run, "fontFamily", Value::Type::String, error);
        const auto size = finiteField(*run, "fontSize", error);
        const auto bold = boolField(*run, "bold", error);
        const auto italic = boolField(*run, "italic", error);
        // The entry may hold a colour or the archived form of no colour, so just its presence is
        // tested here, not one fixed type.
        const Value* color = run->count("color") ? &run->at("color") : nullptr;
        const auto underline = integerField(*run, "underline", error);
        const auto alignment = integerField(*run, "alignment", error);
        if (!length || !family || !size || !bold || !italic || !underline || !alignment)
            return std::nullopt;
        if (!color)
            return KeyedUnarchiver::fail(error, "AttributedString: a run has no colour entry");
        // The sign is tested first, which makes the unsigned cast sound. With 8 characters and 5
        // used, a length of 3 fits and 4 is refused; a zero length is refused too.
        if (*length <= 0 || static_cast<std::uint64_t>(*length) > static_cast<std::uint64_t>(characters.size()) - at)
            return KeyedUnarchiver::fail(error, "AttributedString: run lengths do not fit the characters");
        // Must come before the cast to TextAlignment below, so that no number outside the known
        // range becomes an enumerator.
        if (*alignment < 0 || *alignment > kLastAlignment)
            return KeyedUnarchiver::fail(error, "AttributedString: unknown alignment");
        // Two optionals are nested here: an empty outer one means decoding failed, while an empty
        // inner one is a valid run without a colour.
        auto foreground = KeyedUnarchiver::decode<std::optional<Color>>(*color, error);
        if (!foreground)
            return std::nullopt;
        StringAttributes attributes;
        attributes.font = Font {*family->asString(), *size, *bold, *italic};
        attributes.foregroundColor = *foreground;
        attributes.underlineStyle = static_cast<int>(*underline);
        attributes.paragraphStyle.alignment = static_cast<TextAlignment>(*alignment);
        text.appendString(characters.mid(static_cast<qsizetype>(at), static_cast<qsizetype>(*length)), attributes);
        at += static_cast<std::size_t>(*length);
    }
    // The runs must cover the text exactly: 8 characters with a single run of 5 are refused. An
    // empty string with no runs passes and gives an empty text.
    if (at != static_cast<std::size_t>(characters.size()))
        return KeyedUnarchiver::fail(error, "AttributedString: run lengths do not fit the characters");
    return text;
}

} // namespace platform
