/*
 * Checks how the privacy button picks a page for the user's languages, hands it to an opener, and
 * draws itself. A scratch folder holds small pages for three languages, and a recording opener
 * takes the place of a browser, so a test can compare the chosen path with the expected one. The
 * drawing test renders the button into images and compares them pixel by pixel.
 */
#include "04_Quillan/Utility/PrivacyStatementButton.h"

#include "conversion/testkit/ApplicationEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include <fstream>

namespace {

// Registered during static initialisation, before the tests run, because a Qt widget needs an
// application object.
const auto* const kApplication = testkit::addApplicationEnvironment<QApplication>("quillan_privacy_statement_tests");

class RecordingOpener : public PrivacyStatementOpening {
public:
    bool openPrivacyStatement(const std::filesystem::path& page) override
    {
        opened.push_back(page);
        return true;
    }
    std::vector<std::filesystem::path> opened;
};

class PrivacyStatementButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // There is no French page, so the cases below can show a preferred language being passed
        // over.
        for (const char* code : {"en", "de", "zh-Hans"})
            std::ofstream(page(code)) << "<html></html>";
    }
    std::filesystem::path page(const std::string& code) const
    {
        return folder / ("ZAM_DZVConverter_PrivacyStatement_" + code + ".html");
    }

    QTemporaryDir scratch;
    // Initialised from scratch, so it must stay declared after it: members are built in the order
    // of declaration.
    std::filesystem::path folder = scratch.path().toStdString();
};

TEST_F(PrivacyStatementButtonTest, ThePageFollowsThePreferredLanguages)
{
    struct Case {
        std::vector<std::string> languages;
        const char* code;
    };
    // The first language with a page wins, and English is the fallback. "zh-Hans-CN" loses just
    // its last part and gives "zh-Hans"; "de-DE" gives "de".
    const Case cases[] = {
        {{"fr", "de-DE"}, "de"},
        {{"fr"}, "en"},
        {{"fr-FR", "zh-Hans-CN"}, "zh-Hans"},
        {{"de"}, "en"}, // a code without "-" is passed over
        {{}, "en"},
        // Only codes of letters and "-" name a page.
        {{"../../etc/passwd-x", "de-AT"}, "de"},
        {{"d.e-DE"}, "en"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrivacyStatementButton::getURLfromResourceHTMLFile(c.languages, folder), page(c.code))
            << testing::PrintToString(c.languages);
}

TEST_F(PrivacyStatementButtonTest, OpensThePageThroughTheOpener)
{
    PrivacyStatementButton button;
    auto opener = std::make_shared<RecordingOpener>();
    button.setOpener(opener);
    button.setResourcesFolder(folder);
    button.setPreferredLanguages({"fr", "de-DE"});
    EXPECT_TRUE(button.openPrivacyStatement());
    // Comparing the whole list also proves that the page was opened once.
    EXPECT_EQ(opener->opened, std::vector {page("de")});
}

TEST_F(PrivacyStatementButtonTest, LooksLikeALinkAndNeverPressed)
{
    PrivacyStatementButton button;
    button.setLinkURL("Privacy Statement");
    EXPECT_EQ(button.text(), "Privacy Statement");
    EXPECT_EQ(button.toolTip(), "Privacy Statement");
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(button.font().underline());
    EXPECT_GE(button.width(), button.fontMetrics().horizontalAdvance("Privacy Statement"));

    const auto render = [&button] {
        QImage image(button.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        button.render(&image);
        return image;
    };
    const QImage released = render();
    // Some blue text is drawn.
    bool blue = false;
    for (int y = 0; y < released.height() && !blue; ++y)
        for (int x = 0; x < released.width() && !blue; ++x) {
            const QColor color = released.pixelColor(x, y);
            // The limits on red and green keep the white background, whose blue is 255 too, from
            // counting as blue text.
            blue = color.blue() > 150 && color.red() < 100 && color.green() < 100;
        }
    EXPECT_TRUE(blue);
    button.setDown(true);
    // A usual push button would look sunken here; this one must give the same image, pixel for
    // pixel.
    EXPECT_EQ(render(), released);
    // The click still comes.
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&clicks] { ++clicks; });
    button.click();
    EXPECT_EQ(clicks, 1);
}

} // namespace
