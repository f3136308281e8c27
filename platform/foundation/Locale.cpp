/*
 * Asks Qt for the user's languages and reads tables of localized texts. A file is loaded whole,
 * then a reader walks it with a single position, skipping blanks and comments between tokens,
 * while the parser asks in turn for key, equals sign, text and semicolon. Whatever was read before
 * the first damaged entry stays in the table. Lookups fall back to a given text or to the key
 * itself.
 */
#include "platform/foundation/Locale.h"

#include "platform/foundation/Bundle.h"

#include <QLocale>

#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>

namespace platform {

std::vector<std::string> preferredLanguages()
{
    std::vector<std::string> languages;
    for (const QString& language : QLocale::system().uiLanguages())
        languages.push_back(language.toStdString());
    return languages;
}

namespace {

// Reads the strings file's tokens: quoted texts and the punctuation between them.
class StringsReader {
public:
    // Keeps a reference, so the text must outlive the reader.
    explicit StringsReader(const std::string& text) : m_text(text) {}

    // The next character after blanks and comments; none at the end.
    std::optional<char> peek()
    {
        // Goes round again after each comment, since blanks or another comment may follow. The
        // position never passes the end of the text, because compare() throws for a start beyond
        // it; a search that finds nothing is therefore set to the size.
        for (;;) {
            while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at])))
                ++m_at;
            if (m_text.compare(m_at, 2, "//") == 0) {
                m_at = m_text.find('\n', m_at);
                if (m_at == std::string::npos)
                    m_at = m_text.size();
            } else if (m_text.compare(m_at, 2, "/*") == 0) {
                const auto end = m_text.find("*/", m_at + 2);
                m_at = end == std::string::npos ? m_text.size() : end + 2;
            } else {
                break;
            }
        }
        if (m_at >= m_text.size())
            return std::nullopt;
        return m_text[m_at];
    }

    bool take(char expected)
    {
        // At the end peek() gives none, which equals no character. On a mismatch the character
        // stays for the next call.
        if (peek() != expected)
            return false;
        ++m_at;
        return true;
    }

    std::optional<std::string> quoted()
    {
        if (!take('"'))
            return std::nullopt;
        std::string value;
        // Reads characters directly and not through peek(), so blanks and "//" inside quotes
        // belong to the text.
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (c == '"')
                return value;
            if (c == '\\' && m_at < m_text.size()) {
                const char escaped = m_text[m_at++];
                // Any other escaped character stands for itself, which covers \" and \\; \q gives
                // q.
                value += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
            } else {
                value += c;
            }
        }
        // The text ended before the closing quote, so the piece read so far is dropped.
        return std::nullopt;
    }

private:
    const std::string& m_text;
    std::size_t m_at = 0;
};

} // namespace

LocalizedStrings::LocalizedStrings(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (in)
        *this = parse(std::string(std::istreambuf_iterator<char>(in), {}));
}

LocalizedStrings LocalizedStrings::parse(const std::string& text)
{
    LocalizedStrings table;
    StringsReader reader(text);
    while (reader.peek()) {
        const std::optional<std::string> key = reader.quoted();
        if (!key || !reader.take('='))
            break;
        const std::optional<std::string> value = reader.quoted();
        if (!value || !reader.take(';'))
            break;
        // Stored only once the semicolon is seen, so a half-read entry never gets in. A repeated
        // key keeps its last text.
        table.m_texts[*key] = *value;
    }
    return table;
}

std::string LocalizedStrings::localizedString(const std::string& key) const
{
    return localizedString(key, key);
}

std::string LocalizedStrings::localizedString(const std::string& key, const std::string& value) const
{
    const auto found = m_texts.find(key);
    // A key present with an empty text gives that empty text, not the fallback.
    return found == m_texts.end() ? value : found->second;
}

const LocalizedStrings& LocalizedStrings::main()
{
    // Built on the first call, and the language makes that safe when threads call together. Later
    // changes to the file are not seen.
    static const LocalizedStrings table(mainBundleResourcesFolder() / "Localizable.strings");
    return table;
}

} // namespace platform
