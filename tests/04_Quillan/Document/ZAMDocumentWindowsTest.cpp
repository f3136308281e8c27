#include "04_Quillan/Document/ZAMProgress.h"
#include "04_Quillan/Document/ZAMSavePanel.h"

#include "DocumentTestSupport.h"

#include <QComboBox>
#include <QFileDialog>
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

    // The chooser is the only type chooser: the dialog's own type row is hidden.
    real.dialog()->show();
    int choosers = 0;
    for (const QComboBox* box : real.dialog()->findChildren<QComboBox*>())
        choosers += box->isVisible() && box->count() > 0 && box->itemText(0).toStdString() == "ZAM" ? 1 : 0;
    EXPECT_EQ(choosers, 1);
    for (const char* name : {"fileTypeCombo", "fileTypeLabel"}) {
        const auto* row = real.dialog()->findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_TRUE(row && !row->isVisible()) << name;
    }
    real.dialog()->hide();
    // A sheet that blocks no other window of the program, so that the on-screen keyboard typing into it
    // takes presses.
    EXPECT_EQ(real.dialog()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(real.dialog()->parentWidget(), nullptr);

    // Placed across the middle of the screen in its upper part, a tenth of the screen's height below its
    // top: the lower part stays free for the keyboard.
    const platform::Rect screen(0, 0, 1920, 1080);
    const std::optional<platform::Rect> frame = real.placeOnScreen(screen);
    ASSERT_TRUE(frame);
    EXPECT_NEAR(frame->midX(), screen.midX(), 1);
    EXPECT_EQ(frame->maxY(), 972 + ZAMFileDialogSavePanel::kBorderAllowance);
    EXPECT_EQ(frame->height(),
        real.dialog()->height() + 2 * ZAMFileDialogSavePanel::kBorderAllowance +
            ZAMFileDialogSavePanel::kTitleBarAllowance);
    EXPECT_GT(frame->minY(), 1080 / 3.0) << "above the middle of the keyboard at a third of the screen";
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
