/*
 * Exercises the background chooser through its public buttons, actions and window calls, with
 * fakes answering for the edit window, application, camera, usage counter and file panel. The
 * fakes write what they are asked into logs, so a test can check the order of calls as well as
 * their number, while the painters of two pages show which background really arrived. Choices that
 * need a picture finish in two steps: the test triggers the action, then answers the open panel or
 * posts the camera's notification. Several tests destroy the chooser between those steps to prove
 * that late callbacks are harmless. The last test leaves the fakes aside and drives the Qt file
 * dialog panel directly.
 */
#include "04_Quillan/Graphic/ZAMBGSelectWindowController.h"

#include "ObjectTestSupport.h"

#include "platform/foundation/TestEnvironment.h"
#include "platform/graphics/Color.h"

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fstream>

using platform::Color;
using platform::Image;
using platform::Rect;
using platform::Size;

namespace {

using object_test::ensureApplication;

// What the fakes were asked, in order.
using Log = std::vector<std::string>;

// A page that owns its painter and hands it its own address. FakeEditWindow keeps the pages in a
// fixed array, so that address stays the same as long as the painter lives.
class FakePage : public ZAMBGPainterOwner {
public:
    Size documentPageSize() const override { return Size(128, 80); }
    int documentPageType() const override { return 0; }
    ZAMBGPainter painter {this};
};

class FakeEditWindow : public ZAMBGSelectEditWindow {
public:
    // Returns null once a test clears hasPage, which is how a window without a page is played.
    ZAMBGPainter* currentPageBGPainter() override { return hasPage ? &pages[current].painter : nullptr; }
    void currentPageBackgroundDidChange() override { ++backgroundChanges; }
    void updateBackground() override { ++updates; }
    void noteDocumentDidChange() override { ++notes; }
    void makeKeyWindow() override { log.push_back("edit window key"); }

    std::array<FakePage, 2> pages;
    std::size_t current = 0;
    bool hasPage = true;
    int backgroundChanges = 0;
    int updates = 0;
    int notes = 0;
    Log log;
};

// Writes into the log and frame list of the FakeApplication that made it, so it must be destroyed
// before that application. Its destructor leaves the entry by which tests see when the chooser
// lets go of its shield.
class FakeShield : public ZAMBGSelectShield {
public:
    FakeShield(Log& log, std::vector<Rect>& frames) : m_log(log), m_frames(frames) {}
    ~FakeShield() override { m_log.push_back("shield closed"); }
    void setFrame(const Rect& frame) override { m_frames.push_back(frame); }

private:
    Log& m_log;
    std::vector<Rect>& m_frames;
};

// The chooser's window: the widget stays a top-level window of its own.
class FakeFrame : public ZAMBGSelectWindowFrame {
public:
    explicit FakeFrame(std::unique_ptr<QWidget> content) : content(std::move(content)) {}
    // Showing and hiding the real widget lets tests read the chooser's state from isVisible() on
    // its window.
    void orderFront() override { content->show(); }
    void orderOut() override { content->hide(); }
    void setTitle(const std::string& text) override { title = text; }
    std::unique_ptr<QWidget> content;
    std::string title;
};

// Lives as long as the file panel is open; the entry from its destructor marks where in the
// closing sequence it goes away.
class FakePanelShield : public ZAMBGSelectPanelShield {
public:
    explicit FakePanelShield(Log& log) : m_log(log) {}
    ~FakePanelShield() override { m_log.push_back("panel shield closed"); }
    QWidget* windowForSheet() override { return &host; }
    QWidget host;

private:
    Log& m_log;
};

// Plays the application and screen side. All its calls that matter for order share one log,
// including those of the shields it creates. Its raw pointers to the window frame and the panel
// host only observe objects that the caller owns, so they may be used only while the caller still
// holds them.
class FakeApplication : public ZAMBGSelectApplication {
public:
    int penMode() override { return pen; }
    void setPenMode(int mode) override
    {
        pen = mode;
        log.push_back("pen mode " + std::to_string(mode));
    }
    // Sets the same value as pen mode 0 but logs a different entry. A test that starts from pen
    // mode 0 can therefore tell a restored mode from mouse mode only by the log.
    void setMouseMode() override
    {
        pen = 0;
        log.push_back("mouse mode");
    }
    int currentZAMMode() override { return mode; }
    void hideAllWindows() override { log.push_back("hide all windows"); }
    void showAllWindows() override { log.push_back("show all windows"); }
    void showMenuBarAndDock(bool show) override { log.push_back(show ? "menu bar shown" : "menu bar hidden"); }
    Rect targetFrame() override { return frame; }
    void centerWindow(QWidget&) override { log.push_back("centred"); }
    void moveInsideScreenIfNeeds(QWidget&) override { log.push_back("moved inside"); }
    std::unique_ptr<ZAMBGSelectWindowFrame> windowFrameWithLevel(std::unique_ptr<QWidget> content, int level) override
    {
        windowLevel = level;
        auto made = std::make_unique<FakeFrame>(std::move(content));
        windowFrame = made.get();
        return made;
    }
    std::unique_ptr<ZAMBGSelectShield> showShieldWindowWithLevel(int level, std::function<void()> clicked) override
    {
        // The callback is kept here and not in the shield, so it can still be called after the
        // shield, or the chooser, is gone.
        shieldClicked = std::move(clicked);
        log.push_back("shield level " + std::to_string(level));
        return std::make_unique<FakeShield>(log, shieldFrames);
    }
    std::unique_ptr<ZAMBGSelectPanelShield> showPanelShieldWindow() override
    {
        log.push_back("panel shield");
        auto shield = std::make_unique<FakePanelShield>(log);
        panelHost = &shield->host;
        return shield;
    }
    void alertImageFileReadError() override { log.push_back("alert cannot open image"); }
    std::string localizedString(const std::string& key) override
    {
        // The desktop key gets an empty text to play a string that has no translation; any other
        // key gets a text that names it, so a mixed-up key shows in the comparison.
        return key == "STR_TOOLTIP_BACKGROUND_DESKTOP" ? std::string() : "text of " + key;
    }
    std::filesystem::path navLastPath() override { return lastFolder; }

    int pen = 1;
    int mode = 2;
    Rect frame {0, 0, 1920, 1080};
    int windowLevel = 0;
    FakeFrame* windowFrame = nullptr;
    std::function<void()> shieldClicked;
    std::vector<Rect> shieldFrames;
    QWidget* panelHost = nullptr;
    std::filesystem::path lastFolder = "/home/teacher/Pictures";
    Log log;
};

// Keeps a log of its own, so the order between camera calls and application calls is not checked.
class FakeCamera : public ZAMBGSelectCamera {
public:
    bool isShowWindow() override { return shown; }
    bool isShowFullScreenWindow() override { return fullScreen; }
    void showCameraWindowWithModeTitle(int mode, const std::string& title) override
    {
        log.push_back("camera mode " + std::to_string(mode) + " titled " + title);
    }
    void setCameraDocumentStatus(int status) override { log.push_back("camera status " + std::to_string(status)); }
    void closeCameraWindow() override
    {
        // Clears both flags, as a closed camera shows neither window, so a later step has to set
        // one again to have something to close.
        shown = fullScreen = false;
        log.push_back("camera closed");
    }

    bool shown = false;
    bool fullScreen = false;
    Log log;
};

class RecordingUsage : public ZAMGAUsageCounter {
public:
    void measureControlUsageCount(int slot, int eventType) override { counts.emplace_back(slot, eventType); }
    std::vector<std::pair<int, int>> counts;
};

// Behaves like a sheet that returns at once and reports later: the completion is stored until the
// test calls answer().
class FakeOpenPanel : public ZAMBGSelectOpenPanel {
public:
    void beginSheetModalForWindow(QWidget* sheetHost, const std::vector<std::string>& types,
        const std::filesystem::path& startFolder, Completion done) override
    {
        host = sheetHost;
        allowedTypes = types;
        folder = startFolder;
        completion = std::move(done);
    }
    void answer(int result, const std::filesystem::path& file)
    {
        // The stored completion is emptied before it runs. A second answer without a new panel
        // then fails the assertion, and a panel opened from inside the completion would not be
        // wiped afterwards.
        auto done = std::exchange(completion, nullptr);
        ASSERT_TRUE(done) << "no panel is open";
        done(result, file);
    }

    QWidget* host = nullptr;
    std::vector<std::string> allowedTypes;
    std::filesystem::path folder;
    Completion completion;
};

// The fill writes the raw pixel value into a premultiplied image. That is exact for the callers
// here, because qRgb gives an alpha of 255 and premultiplying by full alpha changes nothing.
Image solidPicture(int width, int height, QRgb colour)
{
    QImage bitmap(width, height, QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(colour);
    return Image(bitmap);
}

// Builds a chooser over fresh fakes for each test. The services are passed as the fixture's own
// members, so a test can change a fake at any time and the chooser meets the new answer on its
// next call.
class ZAMBGSelectWindowControllerTest : public ::testing::Test {
protected:
    ZAMBGSelectWindowControllerTest()
    {
        // The QApplication must exist before the controller creates its widgets. The fakes built
        // ahead of this body hold no widget by value, so this is early enough.
        ensureApplication();
        // The captures are static and would carry over from one controller to the next, so they
        // are cleared both here and in the destructor.
        ZAMBGSelectWindowController::setDesktopCaptureImages(std::nullopt);
        // Both pages start on their own colour, so that every choice shows as a change.
        for (FakePage& page : editWindow.pages)
            page.painter.setBackgroundColor(Color::colorWithCalibratedRed(0.5, 0.5, 0.5, 1.0));
        // The second page is made current so that code which simply took the first page would be
        // caught.
        editWindow.current = 1;
        controller = std::make_unique<ZAMBGSelectWindowController>(
            ZAMBGSelectWindowServices {editWindow, application, camera, usage, openPanel, notifications});
    }
    ~ZAMBGSelectWindowControllerTest() override { ZAMBGSelectWindowController::setDesktopCaptureImages(std::nullopt); }

    // Fixed to index 1 to match the constructor; a test that moves editWindow.current has to pick
    // its painter itself.
    ZAMBGPainter& currentPainter() { return editWindow.pages[1].painter; }
    ZAMBGPainter& otherPainter() { return editWindow.pages[0].painter; }

    FakeEditWindow editWindow;
    FakeApplication application;
    FakeCamera camera;
    RecordingUsage usage;
    FakeOpenPanel openPanel;
    platform::NotificationCenter notifications;
    // Declared last so that it is destroyed first, while the fakes it works with, and the logs its
    // shields write to, still exist.
    std::unique_ptr<ZAMBGSelectWindowController> controller;
};

// The usage slot of each background type 1 to 21: 6 x scheme + pattern, then 18, 19, 20.
constexpr int kExpectedSlots[] = {0, 6, 12, 4, 10, 16, 5, 11, 17, 1, 7, 13, 2, 8, 14, 3, 9, 15, 18, 19, 20};

TEST_F(ZAMBGSelectWindowControllerTest, EachChoiceAppliesItsTypeToTheCurrentPageOnlyAndCountsItsSlot)
{
    // One capture is stored so that the desktop choice, type 19, also has a picture for the check
    // on types from 4 up.
    ZAMBGSelectWindowController::setDesktopCaptureImages(std::vector<Image> {solidPicture(64, 40, qRgb(1, 2, 3))});
    for (int type = 1; type <= 21; ++type) {
        const int changesBefore = editWindow.backgroundChanges;
        // Clearing the colour puts the page back to type 0. Without it, the check for type 20
        // would still find type 19 from the turn before.
        currentPainter().setBackgroundColor(std::nullopt);
        controller->button(type)->click();

        ASSERT_FALSE(usage.counts.empty()) << type;
        // For example, type 8 reads index 7 and expects slot 11, which is scheme 1 times 6 plus
        // pattern 5.
        EXPECT_EQ(usage.counts.back(), (std::pair {kExpectedSlots[type - 1], 33})) << type;
        EXPECT_EQ(otherPainter().backgroundType(), 0) << type;
        if (type == 20 || type == 21) {
            // The file and camera choices apply once a picture arrives.
            EXPECT_EQ(currentPainter().backgroundType(), 0) << type;
            EXPECT_EQ(editWindow.backgroundChanges, changesBefore) << type;
            continue;
        }
        EXPECT_EQ(currentPainter().backgroundType(), type) << type;
        EXPECT_EQ(editWindow.backgroundChanges, changesBefore + 1) << type;
        // Types 1 to 3 are plain colours and need no picture.
        if (type >= 4) {
            EXPECT_TRUE(currentPainter().backgroundImage()) << "type " << type << " shows a picture";
        }
    }
    EXPECT_EQ(usage.counts.size(), 21u) << "one count per click";
    // The three notices go together: 19 of the 21 clicks apply something, so each counter ends at
    // 19.
    EXPECT_EQ(editWindow.updates, editWindow.backgroundChanges);
    EXPECT_EQ(editWindow.notes, editWindow.backgroundChanges);
    // The panel opened by type 20 is still waiting at this point; a cancel ends it before the
    // fixture is torn down.
    openPanel.answer(0, {});
}

// Calls the actions directly, without the buttons, to prove that each name is tied to the right
// type and slot.
TEST_F(ZAMBGSelectWindowControllerTest, NamedActionsApplyTheirTypes)
{
    using Action = void (ZAMBGSelectWindowController::*)();
    // The file and camera actions are left out because they change nothing until a picture
    // arrives; they have tests of their own.
    const std::pair<Action, int> actions[] = {
        {&ZAMBGSelectWindowController::selectBGColorWhiteAction, 1},
        {&ZAMBGSelectWindowController::selectBGColorBlackAction, 2},
        {&ZAMBGSelectWindowController::selectBGColorGreenAction, 3},
        {&ZAMBGSelectWindowController::selectBGGraphPaperAction, 4},
        {&ZAMBGSelectWindowController::selectBGGraphPaperBlackAction, 5},
        {&ZAMBGSelectWindowController::selectBGGraphPaperGreenAction, 6},
        {&ZAMBGSelectWindowController::selectBGMusicPaperAction, 7},
        {&ZAMBGSelectWindowController::selectBGMusicPaperBlackAction, 8},
        {&ZAMBGSelectWindowController::selectBGMusicPaperGreenAction, 9},
        {&ZAMBGSelectWindowController::selectBGHorizontalLineWhiteAction, 10},
        {&ZAMBGSelectWindowController::selectBGHorizontalLineBlackAction, 11},
        {&ZAMBGSelectWindowController::selectBGHorizontalLineGreenAction, 12},
        {&ZAMBGSelectWindowController::selectBGVerticalLineWhiteAction, 13},
        {&ZAMBGSelectWindowController::selectBGVerticalLineBlackAction, 14},
        {&ZAMBGSelectWindowController::selectBGVerticalLineGreenAction, 15},
        {&ZAMBGSelectWindowController::selectBGCrossWhiteAction, 16},
        {&ZAMBGSelectWindowController::selectBGCrossBlackAction, 17},
        {&ZAMBGSelectWindowController::selectBGCrossGreenAction, 18},
        {&ZAMBGSelectWindowController::selectBGDesktopAction, 19},
    };
    // The types rise by one per turn, so a type left over from the previous action can't satisfy
    // the check and no reset is needed in between.
    for (const auto& [action, type] : actions) {
        (controller.get()->*action)();
        EXPECT_EQ(currentPainter().backgroundType(), type);
        EXPECT_EQ(usage.counts.back().first, kExpectedSlots[type - 1]) << type;
    }
}

TEST_F(ZAMBGSelectWindowControllerTest, WithoutAPageNothingIsAppliedButTheClickCounts)
{
    editWindow.hasPage = false;
    controller->selectBGMusicPaperBlackAction();
    // The counters only go up, so a sum of zero means that each one is zero.
    EXPECT_EQ(editWindow.backgroundChanges + editWindow.updates + editWindow.notes, 0);
    EXPECT_EQ(usage.counts, (std::vector<std::pair<int, int>> {{11, 33}}));
}

TEST_F(ZAMBGSelectWindowControllerTest, DesktopChoiceAppliesTheStoredCaptures)
{
    // The fixture cleared the captures, so the type is applied with no pictures behind it.
    controller->selectBGDesktopAction();
    EXPECT_EQ(currentPainter().backgroundType(), 19);
    EXPECT_FALSE(currentPainter().backgroundImages()) << "no captures stored: no pictures";

    ZAMBGSelectWindowController::setDesktopCaptureImages(
        std::vector<Image> {solidPicture(64, 40, qRgb(10, 0, 0)), solidPicture(64, 40, qRgb(20, 0, 0))});
    // Moves the page off type 19 so that the second desktop choice starts from a different
    // background.
    controller->selectBGColorWhiteAction();
    controller->selectBGDesktopAction();
    ASSERT_TRUE(currentPainter().backgroundImages());
    ASSERT_EQ(currentPainter().backgroundImages()->size(), 2u);
    // The two captures differ only in their red value, so finding 20 at index 1 proves that their
    // order is kept.
    EXPECT_EQ(currentPainter().backgroundImages()->at(1).bitmap().pixel(0, 0), qRgb(20, 0, 0));
}

TEST_F(ZAMBGSelectWindowControllerTest, PictureWithTransparencyBecomesATypeTwentyBackgroundOnBlack)
{
    ScratchFolder folder {"bg-select-test"};
    const std::filesystem::path file = folder.path() / "photo.png";
    QImage picture(40, 20, QImage::Format_ARGB32);
    // The transparent area is white underneath. If the alpha were merely dropped, it would turn up
    // white instead of black.
    picture.fill(QColor(255, 255, 255, 0));
    {
        // The painter lives in its own block because it has to finish with the image before the
        // picture is saved.
        QPainter painter(&picture);
        // Source mode writes colour and alpha as given instead of blending. The picture ends up
        // with columns 0 to 19 transparent, 20 to 29 red and 30 to 39 half-transparent white,
        // which the checks sample at x = 5, 25 and 35.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(20, 0, 10, 20, QColor(255, 0, 0));
        painter.fillRect(30, 0, 10, 20, QColor(255, 255, 255, 128));
    }
    ASSERT_TRUE(picture.save(QString::fromStdString(file.string()), "PNG"));
    // With this mode the closing sequence ends by hiding the menu bar; under the fake's default
    // mode 2, as the cancel test shows, it does not.
    application.mode = 1;

    controller->selectBGImageAction();
    EXPECT_EQ(usage.counts, (std::vector<std::pair<int, int>> {{19, 33}})) << "counted before the panel answers";
    EXPECT_EQ(application.log, (Log {"centred", "hide all windows", "menu bar shown", "panel shield"}));
    // Compared while the panel is still open, since the shield that owns the host is destroyed
    // when the answer comes.
    EXPECT_EQ(openPanel.host, application.panelHost) << "the panel runs on the shield's sheet host";
    EXPECT_EQ(openPanel.allowedTypes, (std::vector<std::string> {"jpeg", "jpg", "bmp", "png"}));
    EXPECT_EQ(openPanel.folder, application.lastFolder);

    // Emptied so that the entries below belong to the answer alone and not to the opening.
    application.log.clear();
    openPanel.answer(1, file);
    EXPECT_EQ(currentPainter().backgroundType(), 20);
    EXPECT_EQ(otherPainter().backgroundType(), 0);
    const auto background = currentPainter().backgroundImage();
    ASSERT_TRUE(background);
    EXPECT_EQ(background->size(), Size(40, 20));
    const QImage& pixels = background->bitmap();
    // qRgb carries full alpha, so this also checks that the formerly transparent part is now
    // opaque.
    EXPECT_EQ(pixels.pixel(5, 10), qRgb(0, 0, 0)) << "transparent parts are black";
    EXPECT_EQ(pixels.pixel(25, 10), qRgb(255, 0, 0));
    // White at alpha 128 over black gives 255 x 128 / 255 = 128; the tolerance of 1 allows for
    // rounding during the blend.
    EXPECT_NEAR(qRed(pixels.pixel(35, 10)), 128, 1) << "half-transparent white over black";
    EXPECT_EQ(qAlpha(pixels.pixel(35, 10)), 255);
    // Full-screen whiteboard: the menu bar goes away again.
    EXPECT_EQ(application.log, (Log {"panel shield closed", "show all windows", "menu bar hidden"}));
}

// Covers the three ways a panel can end without a picture. All of them must undo the opening
// steps, and the two failed reads show their alert before the shield closes and the windows
// return.
TEST_F(ZAMBGSelectWindowControllerTest, CancelledOrUnreadableFileLeavesTheBackgroundAndRestoresTheWindows)
{
    ScratchFolder folder {"bg-select-test"};
    const std::filesystem::path notAPicture = folder.path() / "notes.png";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // panel hands over the file.
    std::ofstream(notAPicture) << "not a picture";
    struct Case {
        const char* what;
        int result;
        std::filesystem::path file;
        Log expected;
    };
    // Result 0 means cancelled and 1 means a file was chosen. The fake stays in its default mode
    // 2, so no menu bar entry is expected.
    const Case cases[] = {
        {"cancelled", 0, {}, {"panel shield closed", "show all windows"}},
        {"unreadable", 1, notAPicture, {"alert cannot open image", "panel shield closed", "show all windows"}},
        {"missing", 1, folder.path() / "gone.png",
            {"alert cannot open image", "panel shield closed", "show all windows"}},
    };
    for (const Case& c : cases) {
        controller->selectBGImageAction();
        application.log.clear();
        openPanel.answer(c.result, c.file);
        EXPECT_EQ(currentPainter().backgroundType(), 0) << c.what;
        EXPECT_EQ(editWindow.backgroundChanges, 0) << c.what;
        EXPECT_EQ(application.log, c.expected) << c.what;
    }
    // Each opening counts as a use, even though none of them led to a background.
    EXPECT_EQ(usage.counts.size(), 3u);
}

TEST_F(ZAMBGSelectWindowControllerTest, APanelAnsweringAfterTheChooserIsGoneDoesNothing)
{
    controller->selectBGImageAction();
    // The panel fake outlives the chooser and still holds its completion, so the answer below runs
    // a callback whose controller no longer exists.
    controller.reset();
    openPanel.answer(0, {});
    EXPECT_EQ(editWindow.backgroundChanges, 0);
}

TEST_F(ZAMBGSelectWindowControllerTest, CameraChoiceAppliesThePictureTheCameraPosts)
{
    controller->selectBGCameraAction();
    // The mode equals the fake application's default of 2, and the title is the localized tooltip
    // of the camera choice.
    EXPECT_EQ(camera.log, (Log {"camera mode 2 titled text of STR_TOOLTIP_BACKGROUND_CAMERA"}));
    EXPECT_EQ(usage.counts, (std::vector<std::pair<int, int>> {{20, 33}}));

    // Notifications without a picture under the key are ignored.
    const platform::Notification ignored[] = {
        {ZAMCameraBGImageDidCaptureNotification, nullptr, {}},
        {ZAMCameraBGImageDidCaptureNotification, nullptr, {{kZAMCamera_BGImageKey, 42}}},
        {ZAMCameraBGImageDidCaptureNotification, nullptr,
            {{kZAMCamera_BGImageKey, platform::Value(platform::Bytes {'n', 'o', 't', ' ', 'P', 'N', 'G'})}}},
        {ZAMCameraBGImageDidCaptureNotification, nullptr,
            {{"otherKey", ZAMCameraBGImageUserInfo(solidPicture(8, 8, qRgb(1, 1, 1))).at(kZAMCamera_BGImageKey)}}},
    };
    // The four cases are no data at all, a number under the key, bytes that don't decode as a
    // picture, and a good picture under a different key.
    for (const platform::Notification& notification : ignored)
        notifications.postNotification(notification);
    EXPECT_EQ(currentPainter().backgroundType(), 0);

    notifications.postNotificationName(
        ZAMCameraBGImageDidCaptureNotification, nullptr, ZAMCameraBGImageUserInfo(solidPicture(32, 24, qRgb(7, 8, 9))));
    EXPECT_EQ(currentPainter().backgroundType(), 21);
    ASSERT_TRUE(currentPainter().backgroundImage());
    EXPECT_EQ(currentPainter().backgroundImage()->bitmap().pixel(3, 3), qRgb(7, 8, 9));

    // A chooser that is gone no longer listens.
    controller.reset();
    notifications.postNotificationName(
        ZAMCameraBGImageDidCaptureNotification, nullptr, ZAMCameraBGImageUserInfo(solidPicture(32, 24, qRgb(1, 1, 1))));
    // The single change comes from the picture posted while the chooser was alive; the one posted
    // after the reset adds nothing.
    EXPECT_EQ(editWindow.backgroundChanges, 1);
}

TEST_F(ZAMBGSelectWindowControllerTest, ClosingRestoresThePenModeInForceWhenShown)
{
    // The frame is made with the controller, so its level, content and title can be checked before
    // the window is first shown.
    EXPECT_EQ(application.windowLevel, 103) << "the chooser's window stands above its shield";
    ASSERT_NE(application.windowFrame, nullptr);
    EXPECT_EQ(application.windowFrame->content.get(), controller->window());
    EXPECT_EQ(application.windowFrame->title, "text of STR_TOOLTIP_SELECT_BACKGROUND");
    // Closed by the controller, through the window's close, and by a click outside it on the shield.
    for (int penMode : {0, 1, 2}) {
        application.pen = penMode;
        application.log.clear();
        controller->showWindow();
        EXPECT_TRUE(controller->window()->isVisible());
        EXPECT_TRUE(controller->isShieldShown());
        EXPECT_EQ(application.pen, 0) << "pens work as mice while the chooser is shown";
        EXPECT_EQ(application.log, (Log {"shield level 102", "mouse mode"}));

        // A repeated show must not save the pen mode again. It is already 0 from the switch to
        // mouse mode, and saving that would lose the mode to be restored.
        controller->showWindow();
        EXPECT_EQ(application.log.size(), 2u) << "showing it again changes nothing";

        application.log.clear();
        // Each pen mode is paired with one way of closing, so a single loop covers three modes and
        // three routes, which must all end in the same state.
        if (penMode == 0) {
            controller->close();
        } else if (penMode == 1) {
            controller->window()->close(); // through the window's close
        } else {
            ASSERT_TRUE(application.shieldClicked);
            // Closing destroys the shield while this callback is running; the function itself
            // belongs to the fake application and so stays valid until it returns.
            application.shieldClicked();
        }
        EXPECT_FALSE(controller->window()->isVisible());
        EXPECT_FALSE(controller->isShieldShown());
        EXPECT_EQ(application.pen, penMode);
        // The shield goes first, then the pen mode returns. For mode 0 this entry is the only
        // proof of the restore, as mouse mode also leaves pen at 0.
        EXPECT_EQ(application.log, (Log {"shield closed", "pen mode " + std::to_string(penMode)}));
    }
    // Three copies of the entry, one for each closing: the edit window becomes key every time.
    EXPECT_EQ(editWindow.log, (Log(3, "edit window key")));

    // A chooser that is not shown leaves the pen mode alone.
    application.pen = 1;
    application.log.clear();
    controller->close();
    EXPECT_EQ(application.pen, 1);
    EXPECT_TRUE(application.log.empty());

    // A click on a shield that outlived its chooser does nothing.
    controller->showWindow();
    // A copy of the callback, taken while the chooser is shown, to be called after its owner is
    // destroyed.
    const std::function<void()> clicked = application.shieldClicked;
    controller.reset();
    // Destroying a chooser that is still shown writes entries of its own, so the log is emptied
    // before the late click.
    application.log.clear();
    clicked();
    EXPECT_TRUE(application.log.empty());
}

TEST_F(ZAMBGSelectWindowControllerTest, OpeningClosesTheCameraWindowFirst)
{
    // Only one of the two camera flags is set in each half of the test, so either one alone must
    // be enough to have the camera closed.
    camera.fullScreen = true;
    controller->showWindow();
    EXPECT_EQ(camera.log, (Log {"camera status 3", "camera closed"}));

    camera.shown = true;
    camera.log.clear();
    controller->close();
    // Closing the chooser also closes the camera window, but unlike opening it sends no status.
    EXPECT_EQ(camera.log, (Log {"camera closed"}));
}

TEST_F(ZAMBGSelectWindowControllerTest, ScreenChangeKeepsTheShieldOverTheTargetFrame)
{
    notifications.postNotificationName(ZAMDidChangeScreenParametersNotification);
    // While the chooser is hidden there is no shield to resize, yet its window is still brought
    // inside the screen.
    EXPECT_TRUE(application.shieldFrames.empty());
    EXPECT_EQ(application.log.back(), "moved inside");

    controller->showWindow();
    application.frame = Rect(0, 0, 3840, 1080);
    application.log.clear();
    notifications.postNotificationName(ZAMDidChangeScreenParametersNotification);
    // Exactly one new frame is expected, taken from the target frame as it is at the time of the
    // notification.
    EXPECT_EQ(application.shieldFrames, (std::vector<Rect> {Rect(0, 0, 3840, 1080)}));
    EXPECT_EQ(application.log, (Log {"moved inside"}));
    controller->close();
}

TEST_F(ZAMBGSelectWindowControllerTest, ControlsAreLocalizedAndTheWindowPaints)
{
    EXPECT_EQ(controller->button(8)->toolTip().toStdString(), "text of STR_TOOLTIP_BACKGROUND_MUSIC_STAFF_BLACK");
    EXPECT_EQ(controller->button(20)->toolTip().toStdString(), "text of STR_TOOLTIP_BACKGROUND_FILE");
    EXPECT_TRUE(controller->button(19)->toolTip().isEmpty()) << "a missing text stays empty";
    EXPECT_EQ(controller->bgImportImageText()->text().toStdString(), "text of STR_BTN_IMPORT_IMAGE");
    EXPECT_EQ(controller->window()->windowTitle().toStdString(), "text of STR_TOOLTIP_SELECT_BACKGROUND");
    for (int type = 1; type <= 18; ++type)
        EXPECT_FALSE(controller->button(type)->icon().isNull()) << type;
    // Types run from 1 to 21; a number on either side of that range gives null instead of a
    // neighbouring button.
    EXPECT_EQ(controller->button(0), nullptr);
    EXPECT_EQ(controller->button(22), nullptr);

    // grab() renders the widget into a pixmap without the window having to be shown.
    const QImage painted = controller->window()->grab().toImage();
    ASSERT_FALSE(painted.isNull());
    // The alpha bits are forced on because QColor::rgb() reports an opaque colour, leaving only
    // red, green and blue to be compared.
    EXPECT_EQ(painted.pixel(1, 1) | 0xFF000000u, Color::selectBGWindowBackgroundColor().toQColor().rgb());
}

TEST_F(ZAMBGSelectWindowControllerTest, CurrentTypeSwitchesOnlyItsButtonOn)
{
    controller->setCurrentBGTypeUIImage(3);
    // A second call has to switch the button of type 3 off again, not merely turn type 8 on.
    controller->setCurrentBGTypeUIImage(8);
    for (int type = 1; type <= 18; ++type)
        EXPECT_EQ(controller->button(type)->isChecked(), type == 8) << type;
    controller->setCurrentBGTypeUIImage(20);
    EXPECT_TRUE(controller->button(8)->isChecked()) << "other types change nothing";
}

// The file panel itself: a Qt file dialog that answers its completion.
TEST(ZAMBGSelectFileDialogPanelTest, AnswersTheChosenFileOrCancel)
{
    // No fixture runs for this test, so it makes sure of the QApplication itself before any dialog
    // is created.
    ensureApplication();
    ScratchFolder folder {"bg-select-panel"};
    const std::filesystem::path file = folder.path() / "board.png";
    ASSERT_TRUE(solidPicture(4, 4, qRgb(1, 2, 3)).bitmap().save(QString::fromStdString(file.string())));
    // Finds the dialog among the top-level widgets, as the panel hands out no pointer to it.
    // Hidden dialogs are skipped, so a dialog that was already answered but not yet deleted isn't
    // taken for the new one.
    auto openDialog = [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
                return dialog;
        // The cast gives both returns the same type, which the lambda needs to deduce its result.
        return static_cast<QFileDialog*>(nullptr);
    };

    ZAMBGSelectFileDialogPanel panel;
    std::vector<std::pair<int, std::filesystem::path>> answers;
    auto record = [&answers](int result, const std::filesystem::path& chosen) { answers.emplace_back(result, chosen); };

    // Returns while the dialog is still open, which lets the test operate it from the same thread.
    panel.beginSheetModalForWindow(nullptr, {"jpeg", "png"}, folder.path(), record);
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // The extensions are joined into one filter, so files of all the allowed types are listed
    // together.
    EXPECT_EQ(dialog->nameFilters(), QStringList {"*.jpeg *.png"});
    EXPECT_EQ(std::filesystem::path(dialog->directory().absolutePath().toStdString()), folder.path());
    dialog->selectFile(QString::fromStdString(file.string()));
    static_cast<QDialog*>(dialog)->accept(); // QFileDialog keeps its override protected

    panel.beginSheetModalForWindow(nullptr, {"png"}, {}, record);
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // Rejecting reports result 0 with an empty path, the same answer the fake panel gives for a
    // cancel.
    dialog->reject();

    EXPECT_EQ(answers, (std::vector<std::pair<int, std::filesystem::path>> {{1, file}, {0, {}}}));
    // Carries out pending deleteLater requests now, since the test enters no event loop that would
    // do so. The dialog pointer must not be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
