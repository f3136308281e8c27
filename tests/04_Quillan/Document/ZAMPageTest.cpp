/*
 * Tests a document page: its list of graphics, its undo history, its background and its cached
 * thumbnail. The page takes its size from the document it is created with, so the fixture sizes
 * page type 0 first. Changes made through orderGraphics and insertImage can be undone, whereas
 * writing to graphics() directly records nothing and leaves the cached thumbnail stale. Several
 * tests use that direct way to set up a page without adding undo steps.
 */
#include "DocumentTestSupport.h"

#include "04_Quillan/Document/ZAMPage.h"
#include "04_Quillan/Graphic/ZAMImage.h"
#include "04_Quillan/Graphic/ZAMRectanglePath.h"

#include <gtest/gtest.h>

using namespace document_test;

namespace {

class ZAMPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because the tests draw with Qt, which wants an application object.
        ensureGuiApplication();
        document.setPageSizePageType(0, platform::Size(1280, 800));
    }

    ZAMDocument document;
};

TEST_F(ZAMPageTest, NewPageIsEmptyWhiteWithALimitedHistory)
{
    ZAMPage page(&document);
    EXPECT_TRUE(page.graphics().empty());
    EXPECT_TRUE(page.webWindows().empty());
    EXPECT_EQ(page.backgroundType(), 1);
    EXPECT_EQ(page.undoManager().levelsOfUndo(), 200u);
    EXPECT_FALSE(page.undoManager().canUndo());
    EXPECT_EQ(page.bgPainter().owner(), &page);
    EXPECT_EQ(page.documentPageSize(), platform::Size(1280, 800));
}

TEST_F(ZAMPageTest, OrderingIsUndoneAndRedoneExactly)
{
    ZAMPage page(&document);
    auto first = filledRectangle(platform::Rect(0, 0, 10, 10));
    auto second = filledRectangle(platform::Rect(20, 0, 10, 10));
    // Assigned directly, so the starting list is not itself an undo step.
    page.graphics() = {first};
    const ZAMGraphicList before = page.graphics();

    // The group makes the change one step, which undo then takes back as a whole.
    page.undoManager().beginUndoGrouping();
    page.orderGraphics({first, second});
    page.undoManager().endUndoGrouping();
    EXPECT_EQ(page.graphics(), (ZAMGraphicList {first, second}));

    ASSERT_TRUE(page.undoManager().undo());
    EXPECT_EQ(page.graphics(), before);
    ASSERT_TRUE(page.undoManager().redo());
    EXPECT_EQ(page.graphics(), (ZAMGraphicList {first, second}));
    // A second undo after the redo shows that redoing records its own way back.
    ASSERT_TRUE(page.undoManager().undo());
    EXPECT_EQ(page.graphics(), before);
}

TEST_F(ZAMPageTest, InsertingAPictureIsOneUndoStep)
{
    ZAMPage page(&document);
    auto first = filledRectangle(platform::Rect(0, 0, 10, 10));
    page.graphics() = {first};
    const auto before = first->property();

    QImage bitmap(200, 100, QImage::Format_ARGB32);
    bitmap.fill(Qt::green);
    page.insertImage(platform::Image(bitmap));
    ASSERT_EQ(page.graphics().size(), 2u);
    const auto image = std::dynamic_pointer_cast<ZAMImage>(page.graphics()[1]);
    // The cast gives null for any other kind of graphic, so the checks below need this one to
    // hold.
    ASSERT_NE(image, nullptr);
    // Centred on the 1280 x 800 page at its own size.
    EXPECT_EQ(image->bounds(), platform::Rect(540, 350, 200, 100));
    // No group is opened here: insertImage forms its single step by itself.
    EXPECT_EQ(page.undoManager().undoCount(), 1u);

    ASSERT_TRUE(page.undoManager().undo());
    EXPECT_EQ(page.graphics(), (ZAMGraphicList {first}));
    EXPECT_EQ(first->property(), before);
    ASSERT_TRUE(page.undoManager().redo());
    // Redo brings back the very same object, not a new picture made from the bitmap.
    EXPECT_EQ(page.graphics(), (ZAMGraphicList {first, image}));
    EXPECT_EQ(page.graphics()[1]->bounds(), platform::Rect(540, 350, 200, 100));

    // No picture and a picture without pixels are both ignored, leaving neither an object nor an
    // empty undo step.
    page.insertImage(std::nullopt);
    page.insertImage(platform::Image());
    EXPECT_EQ(page.graphics().size(), 2u);
    EXPECT_EQ(page.undoManager().undoCount(), 1u);
}

TEST_F(ZAMPageTest, TheHistoryKeepsTwoHundredSteps)
{
    ZAMPage page(&document);
    ZAMGraphicList list;
    for (int step = 0; step < 250; ++step) {
        list.push_back(filledRectangle(platform::Rect(step, 0, 1, 1)));
        page.undoManager().beginUndoGrouping();
        page.orderGraphics(list);
        page.undoManager().endUndoGrouping();
    }
    EXPECT_EQ(page.undoManager().undoCount(), 200u);
    int undone = 0;
    while (page.undoManager().undo())
        ++undone;
    EXPECT_EQ(undone, 200);
    // Of 250 steps the oldest 50 have dropped out of the history, so undoing stops at the list
    // that step 50 left: 50 rectangles.
    EXPECT_EQ(page.graphics().size(), 50u);
}

TEST_F(ZAMPageTest, CopyHasItsOwnObjectsPainterAndUnlimitedHistory)
{
    ZAMPage page(&document);
    auto rectangle = filledRectangle(platform::Rect(5, 5, 20, 20));
    // Selected before copying, because the selection must stay with the original and not pass to
    // the copy.
    rectangle->setSelected(true);
    page.graphics().push_back(rectangle);
    page.setBackgroundImages(4, std::nullopt);
    // Gives the original something to undo, so the copy's empty history is not just inherited from
    // an untouched page.
    page.orderGraphics(page.graphics());

    auto copy = page.copy();
    EXPECT_EQ(copy->owner(), &document);
    ASSERT_EQ(copy->graphics().size(), 1u);
    EXPECT_NE(copy->graphics()[0], rectangle);
    EXPECT_FALSE(copy->graphics()[0]->isSelected());
    EXPECT_TRUE(rectangle->isSelected());
    EXPECT_EQ(copy->graphics()[0]->property(), rectangle->property());
    // A limit of 0 means no limit, unlike the 200 steps of a page made directly.
    EXPECT_EQ(copy->undoManager().levelsOfUndo(), 0u);
    EXPECT_FALSE(copy->undoManager().canUndo());
    EXPECT_EQ(copy->backgroundType(), 4);
    // The copied painter must refer to the copy; with the old owner it would still belong to the
    // original page.
    EXPECT_EQ(copy->bgPainter().owner(), copy.get());
    EXPECT_NE(&copy->bgPainter(), &page.bgPainter());
}

TEST_F(ZAMPageTest, PictureBackgroundsMarkTheDocumentEditedColoursDoNot)
{
    ZAMPage page(&document);
    page.setBackgroundColor(platform::Color::colorWithCalibratedRed(0, 0, 1, 1));
    EXPECT_EQ(page.backgroundType(), 0);
    // A plain colour changes the background type to 0 but leaves the count alone; each of the two
    // picture calls below raises it by one.
    EXPECT_EQ(document.changeCount(), 0);
    page.setBackgroundImages(2, std::nullopt);
    EXPECT_EQ(document.changeCount(), 1);
    page.setBackgroundImage(20, platform::Image(QImage(4, 4, QImage::Format_ARGB32)));
    EXPECT_EQ(document.changeCount(), 2);
}

TEST_F(ZAMPageTest, ThumbnailFitsThePageBetweenGreyBands)
{
    ZAMPage page(&document);
    // A red square in the middle of the page and a black background.
    page.graphics().push_back(filledRectangle(platform::Rect(540, 300, 200, 200)));
    page.setBackgroundImages(2, std::nullopt);
    const QImage& thumbnail = page.thumbnailImage().bitmap();
    ASSERT_EQ(thumbnail.size(), QSize(164, 104));
    // 1280 x 800 in 164 x 104: scale 0.128, drawn 164 x 102.4 from y = 0.8.
    EXPECT_EQ(QColor(thumbnail.pixel(80, 0)).name(), QColor(128, 128, 128).name());
    EXPECT_EQ(QColor(thumbnail.pixel(5, 10)).name(), QColor(Qt::black).name());
    // Pixel (82, 52) is the middle of the thumbnail and so of the page, (640, 400), which lies
    // inside the red square. Pixel (5, 10) falls near (39, 72), where only the background is
    // drawn.
    EXPECT_EQ(QColor(thumbnail.pixel(82, 52)).name(), QColor(Qt::red).name());
    EXPECT_EQ(QColor(thumbnail.pixel(80, 103)).name(), QColor(128, 128, 128).name());
}

TEST_F(ZAMPageTest, ThumbnailIsRebuiltOnlyWhenStale)
{
    ZAMPage page(&document);
    // Held by value, so the old pixels stay available for comparison after the page has rebuilt
    // its thumbnail.
    const QImage first = page.thumbnailImage().bitmap();
    page.graphics().push_back(filledRectangle(platform::Rect(0, 0, 1280, 800)));
    // Adding to the list directly does not tell the page, so the cached picture is returned until
    // invalidateThumbnail is called.
    EXPECT_EQ(page.thumbnailImage().bitmap(), first);
    page.invalidateThumbnail();
    EXPECT_NE(page.thumbnailImage().bitmap(), first);
}

TEST_F(ZAMPageTest, ClearPageLeavesItsThumbnailAreaTransparent)
{
    ZAMPage page(&document);
    // No colour at all means nothing is painted behind the graphics. Only the page area turns
    // transparent; the grey band at row 0 stays opaque.
    page.setBackgroundColor(std::nullopt);
    const QImage& thumbnail = page.thumbnailImage().bitmap();
    EXPECT_EQ(qAlpha(thumbnail.pixel(80, 50)), 0);
    EXPECT_EQ(qAlpha(thumbnail.pixel(80, 0)), 255);
}

} // namespace
