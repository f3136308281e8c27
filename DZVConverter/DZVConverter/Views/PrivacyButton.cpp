/*
 * Draws a push button as an underlined link and finds the privacy page that fits the user's
 * languages. The page is chosen anew each time openStatement runs, and the result is handed to the
 * opener. Painting first reapplies title and style, so the look is restored if either was changed.
 */
#include "DZVConverter/DZVConverter/Views/PrivacyButton.h"

#include "DZVConverter/DZVConverter/Extensions, Utilities/Logging.h"
#include "DZVConverter/DZVConverter/Extensions, Utilities/StringExtension.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Locale.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>
#include <cctype>
#include <system_error>

namespace fs = std::filesystem;

PrivacyButton::PrivacyButton(QWidget* parent)
    : QPushButton(parent),
      m_opener(PrivacyStatementOpening::system()),
      m_languages(platform::preferredLanguages()),
      m_resources(platform::mainBundleResourcesFolder())
{
    setFlat(true);
    // Keeps the button from becoming a dialog's default button when it gets the focus, so Enter
    // doesn't open the page by accident.
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    restyleAsLink();
}

QColor PrivacyButton::linkColor()
{
    return QColor::fromRgbF(0.254f, 0.61f, 1.0f, 1.0f);
}

fs::path PrivacyButton::privacyStatementPath() const
{
    return privacyStatementPath(m_languages, m_resources);
}

fs::path PrivacyButton::privacyStatementPath(const std::vector<std::string>& languages, const fs::path& resources)
{
    std::vector<fs::path> candidates;
    for (const std::string& language : languages) {
        // Shorter tags can't supply the two characters taken below.
        if (language.size() < 2)
            continue;
        // Only the first two characters count, so "fr-CA" looks for the "fr" page.
        const std::string code = language.substr(0, 2);
        // Only letters name a page, so no language tag reaches outside the folder.
        const bool letters =
            std::all_of(code.begin(), code.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
        const fs::path page = resources / ("ZAM_DZVConverter_PrivacyStatement_" + code + ".html");
        std::error_code error;
        if (letters && fs::is_regular_file(page, error))
            candidates.push_back(page);
        else
            VARNEL_LOG(Info, "localized privacy statement file not found (language code: " + code + ")");
    }
    // Candidates keep the order of preference: for "fr-CA" then "ja", with only a "ja" page
    // present, the "ja" page wins. The English fallback is returned without checking that it
    // exists.
    return candidates.empty() ? resources / "ZAM_DZVConverter_PrivacyStatement_en.html" : candidates.front();
}

bool PrivacyButton::openStatement()
{
    // Without an opener this returns false and no path is looked up.
    return m_opener && m_opener->openPrivacyStatement(privacyStatementPath());
}

void PrivacyButton::restyleAsLink()
{
    const QString title = QString::fromStdString(localized("STR_LINK_PRIVACY_STATEMENT"));
    // Set only when different, because this also runs from paintEvent and setting the text there
    // each time would request another repaint without end. The style sheet below is guarded for
    // the same reason.
    if (text() != title)
        setText(title);
    static const QString style = QStringLiteral("QPushButton { border: none; padding: 0px; background: transparent; "
                                                "color: %1; text-decoration: underline; }")
                                     .arg(linkColor().name());
    if (styleSheet() != style)
        setStyleSheet(style);
}

void PrivacyButton::paintEvent(QPaintEvent* /*event*/)
{
    restyleAsLink();
    // Never a pressed look: drawn without the sunken state.
    QStylePainter painter(this);
    QStyleOptionButton option;
    // This fills the option from the button's current state, so the sunken flag has to be cleared
    // after it.
    initStyleOption(&option);
    option.state &= ~QStyle::State_Sunken;
    painter.drawControl(QStyle::CE_PushButton, option);
}
