#pragma once

// The link-styled button that shows the privacy statement's title and finds the statement's page
// in the user's language among the program's resources. It never looks pressed and shows the
// pointing-hand cursor; the page is opened through an opener (the desktop's default application
// unless another is given).

#include <QPushButton>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Opens a page of the program's resources.
class PrivacyStatementOpening {
public:
    virtual ~PrivacyStatementOpening() = default;
    // YES when the page was handed to an application.
    virtual bool openPrivacyStatement(const std::filesystem::path& page) = 0;

    // The desktop's default application for the page.
    static std::shared_ptr<PrivacyStatementOpening> system();
};

class PrivacyStatementButton : public QPushButton {
public:
    explicit PrivacyStatementButton(QWidget* parent = nullptr);

    // Flat, borderless, not checkable, pointing-hand cursor over the whole button.
    void configure();
    // The title: the text as a link (blue, underlined), the text as tool tip; the button fits it.
    void setLinkURL(const std::string& text);

    // The statement's page for the user's preferred languages in the program's resources folder.
    std::filesystem::path getURLfromResourceHTMLFile() const;
    // "ZAM_DZVConverter_PrivacyStatement_<code>.html" of the first language tag with a "-" whose
    // part before its last "-" is a code of letters and "-" and whose page exists in `resources`;
    // the English page when none does.
    static std::filesystem::path getURLfromResourceHTMLFile(
        const std::vector<std::string>& languages, const std::filesystem::path& resources);

    // Opens getURLfromResourceHTMLFile through the opener; YES when it was opened.
    bool openPrivacyStatement();
    void setOpener(std::shared_ptr<PrivacyStatementOpening> opener) { m_opener = std::move(opener); }
    void setResourcesFolder(std::filesystem::path folder) { m_resources = std::move(folder); }
    void setPreferredLanguages(std::vector<std::string> languages) { m_languages = std::move(languages); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<PrivacyStatementOpening> m_opener;
    std::filesystem::path m_resources;
    std::vector<std::string> m_languages;
};
