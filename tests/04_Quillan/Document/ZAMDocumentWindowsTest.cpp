#include "04_Quillan/Document/ZAMProgress.h"
#include "04_Quillan/Document/ZAMSavePanel.h"

#include "DocumentTestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class ZAMDocumentWindowsTest : public ::testing::Test {
protected:
    void SetUp() override { document_test::ensureGuiApplication(); }
};

TEST_F(ZAMDocumentWindowsTest, TheSavePanelCarriesTheFileTypeChooser)
{
    ZAMFileDialogSavePanel real;
    real.setAccessory("File type", {"ZAM", "JPG", "BMP"}, 2);
    EXPECT_EQ(real.selectedAccessoryIndex(), 2);
    EXPECT_EQ(real.accessoryView()->size(), QSize(440, 60));
    EXPECT_EQ(real.accessoryView()->label()->geometry(), QRect(20, 20, 160, 20));
    EXPECT_EQ(real.accessoryView()->popUpButton()->geometry(), QRect(200, 20, 230, 24));
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    real.setDirectory(folder);
    EXPECT_EQ(real.directory(), folder);
}

TEST_F(ZAMDocumentWindowsTest, TheProgressWindowStandsInFrontWhileItsLoopRuns)
{
    ZAMProgress progress;
    progress.setProgressTypeOpenDocument();
    progress.setProgressRate(0.25);
    bool seenRunning = false;
    QTimer::singleShot(0, [&] {
        seenRunning = progress.isVisible() && progress.isInModalSession();
        progress.stopModal();
    });
    progress.runModalSession();
    EXPECT_TRUE(seenRunning);
    EXPECT_FALSE(progress.isVisible());
    EXPECT_EQ(progress.message(), "STR_PROGRESS_READING");
    EXPECT_FALSE(progress.isCancelButtonVisible());
    EXPECT_DOUBLE_EQ(progress.progressRate(), 0.25);

    // A stop that comes before the loop makes the next session return at once.
    progress.setProgressTypeSaveDocument();
    EXPECT_EQ(progress.message(), "STR_PROGRESS_SAVING");
    EXPECT_DOUBLE_EQ(progress.progressRate(), 0.0);
    progress.stopModal();
    progress.runModalSession();
    EXPECT_FALSE(progress.isInModalSession());
}

} // namespace
