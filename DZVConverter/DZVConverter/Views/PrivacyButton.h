#pragma once

// The link that opens the privacy statement from the consent dialogs: the localized title
// "STR_LINK_PRIVACY_STATEMENT" in the link colour, underlined, set anew on every draw; the statement
// is the page of the first preferred language (by its two-letter code) among the resources, else
// the English one.

#include "04_Quillan/Utility/PrivacyStatementButton.h"

#include <QColor>
#include <QPushButton>

#include <memory>

#include <filesystem>
#include <string>
#include <vector>

class PrivacyButton : public QPushButton {
public:
    explicit PrivacyButton(QWidget* parent = nullptr);

    // The named colour "Link Color" of the resources is not available here: red 0.254, green 0.61, blue 1.0.
    static QColor linkColor();

    std::filesystem::path privacyStatementPath() const;
    // "ZAM_DZVConverter_PrivacyStatement_<first two characters>.html" of the first language whose page
    // exists in `resources` (a missing page is logged per language); the English page when none does.
    static std::filesystem::path privacyStatementPath(
        const std::vector<std::string>& languages, const std::filesystem::path& resources);

    // Opens privacyStatementPath; YES when it was handed to an application.
    bool openStatement();

    void setPreferredLanguages(std::vector<std::string> languages) { m_languages = std::move(languages); }
    void setResourcesFolder(std::filesystem::path folder) { m_resources = std::move(folder); }
    void setOpener(std::shared_ptr<PrivacyStatementOpening> opener) { m_opener = std::move(opener); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyleAsLink();

    std::shared_ptr<PrivacyStatementOpening> m_opener;
    std::vector<std::string> m_languages;
    std::filesystem::path m_resources;
};
