/*
 * Draws a push button as a link and opens the privacy statement page that suits the user's
 * languages. The constructor takes the resources folder, the language list and the desktop opener
 * as defaults, and the setters can replace each of them before openPrivacyStatement is called.
 * That method picks the page by going through the languages in order and hands its path to the
 * opener. Painting changes only the style option, so the button's own pressed state and its click
 * handling stay as Qt keeps them.
 */
#include "04_Quillan/Utility/PrivacyStatementButton.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Locale.h"

#include <QDesktopServices>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QUrl>

#include <algorithm>
#include <cctype>

namespace {

class DesktopOpener : public PrivacyStatementOpening {
public:
    bool openPrivacyStatement(const std::filesystem::path& page) override
    {
        // fromLocalFile builds a file URL from a plain path, so a character such as "#" in a
        // folder name is not read as a part of the URL.
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(page.string())));
    }
};

std::filesystem::path pageOfLanguage(const std::filesystem::path& resources, const std::string& code)
{
    return resources / ("ZAM_DZVConverter_PrivacyStatement_" + code + ".html");
}

// Only codes of letters and "-" name a page, so no language tag reaches outside the folder.
bool isLanguageCode(const std::string& code)
{
    // The cast is needed because std::isalpha is undefined for negative values, which a plain char
    // holds for bytes above 127 where char is signed.
    return !code.empty() && std::all_of(code.begin(), code.end(), [](char c) {
        return c == '-' || std::isalpha(static_cast<unsigned char>(c));
    });
}

} // namespace

std::shared_ptr<PrivacyStatementOpening> PrivacyStatementOpening::system()
{
    return std::make_shared<DesktopOpener>();
}

PrivacyStatementButton::PrivacyStatementButton(QWidget* parent)
    : QPushButton(parent),
      m_opener(PrivacyStatementOpening::system()),
      m_resources(platform::mainBundleResourcesFolder()),
      m_languages(platform::preferredLanguages())
{
    configure();
}

void PrivacyStatementButton::configure()
{
    setFlat(true);
    setCheckable(false);
    // Keeps the Enter key in a dialog from pressing this button just because it has the focus.
    setAutoDefault(false);
    setStyleSheet("QPushButton { border: none; padding: 0px; background: transparent; }");
    setCursor(Qt::PointingHandCursor);
}

void PrivacyStatementButton::setLinkURL(const std::string& text)
{
    const QString title = QString::fromStdString(text);
    setText(title);
    setToolTip(title);
    QFont linkFont = font();
    linkFont.setUnderline(true);
    setFont(linkFont);
    // This replaces the whole style sheet set by configure, so the border, padding and background
    // rules have to be repeated here.
    setStyleSheet("QPushButton { border: none; padding: 0px; background: transparent; color: blue; "
                  "text-decoration: underline; }");
    setCursor(Qt::PointingHandCursor);
    // Comes last because the size hint depends on the text, the font and the style set above.
    adjustSize();
}

std::filesystem::path PrivacyStatementButton::getURLfromResourceHTMLFile() const
{
    return getURLfromResourceHTMLFile(m_languages, m_resources);
}

std::filesystem::path PrivacyStatementButton::getURLfromResourceHTMLFile(
    const std::vector<std::string>& languages, const std::filesystem::path& resources)
{
    for (const std::string& language : languages) {
        // Only the part after the last "-" is cut off: "en-US" gives "en" and "zh-Hant-TW" gives
        // "zh-Hant". A tag without "-", such as "fr", is passed over even if a page for it exists.
        const auto dash = language.rfind('-');
        if (dash == std::string::npos)
            continue;
        const std::string code = language.substr(0, dash);
        if (!isLanguageCode(code))
            continue;
        // With an error code the file test does not throw; a folder that can't be read counts as a
        // missing page and the next language is tried.
        std::error_code failed;
        if (const auto page = pageOfLanguage(resources, code); std::filesystem::is_regular_file(page, failed))
            return page;
    }
    // The English page is returned without a test that it exists, so a missing one shows up only
    // when it is opened.
    return pageOfLanguage(resources, "en");
}

bool PrivacyStatementButton::openPrivacyStatement()
{
    return m_opener && m_opener->openPrivacyStatement(getURLfromResourceHTMLFile());
}

void PrivacyStatementButton::paintEvent(QPaintEvent*)
{
    // Never a pressed look: drawn without the sunken state, which the click still needs.
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.state &= ~QStyle::State_Sunken;
    option.state |= QStyle::State_Raised;
    painter.drawControl(QStyle::CE_PushButton, option);
}
