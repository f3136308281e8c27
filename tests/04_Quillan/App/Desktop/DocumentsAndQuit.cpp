// The whiteboard window's title through the documents it shows, the quit's one question, and the answers that
// let the program end after the scenarios.

#include "DesktopTest.h"

void DesktopTest::whiteboardWindowTitle()
{
    // The whiteboard window's title at the X server (WM_NAME and _NET_WM_NAME, which task bars and window
    // switchers show) is the display name of the document it shows: a new whiteboard's, and after a save as,
    // a new whiteboard and a file opened, each one's own; an IWB copy of the board, imported on its open, shows
    // its name and all its pages.
    enterMode(2);
    ZAMDocumentController& documents = *ZAMDocumentController::sharedDocumentController();
    const platform::Window& window = editWindow().editWindow().window();
    const auto expectTitle = [&](const std::string& title, const std::string& state) {
        std::string name;
        std::string netName;
        EXPECT_TRUE(waitUntil([&] {
            name = xProperty(nativeId(window), "WM_NAME");
            netName = xProperty(nativeId(window), "_NET_WM_NAME");
            return name == title && netName == title;
        })) << state
            << ": WM_NAME \"" << name << "\", _NET_WM_NAME \"" << netName << "\", wanted \"" << title << "\"";
    };
    expectTitle(documents.whiteboardDocument()->displayName(), "start");
    const std::filesystem::path first = home() / "first.zam";
    const std::filesystem::path second = home() / "second.zam";
    const std::filesystem::path lesson = home() / "lesson.iwb";
    const auto saveAs = [&](const std::filesystem::path& file) {
        ASSERT_TRUE(
            documents.whiteboardDocument()->saveToURLOfTypeForSaveOperation(file, "ZAM", ZAMSaveAsOperation, nullptr));
    };
    std::uint64_t pages = 0;
    const auto saveIWBCopy = [&] {
        pages = documents.whiteboardDocument()->countPages();
        ASSERT_TRUE(documents.whiteboardDocument()->saveToURLOfTypeForSaveOperation(
            lesson, "IWB", ZAMSaveToOperation, nullptr));
    };
    struct Step {
        const char* name;
        std::function<void()> take;
        std::string title;
    };
    const Step steps[] = {
        {"save-as", [&] { saveAs(first); }, "first.zam"},
        {"save-as-again", [&] { saveAs(second); }, "second.zam"},
        {"new", [&] { documents.openNewWhiteboardDocument(); }, "Untitled"},
        {"open", [&] { documents.openDocumentWithURL(first); }, "first.zam"},
        {"iwb-copy", saveIWBCopy, "first.zam"},
        {"open-iwb", [&] { documents.openDocumentWithURL(lesson); }, "lesson.iwb"},
    };
    for (const Step& step : steps) {
        step.take();
        expectTitle(step.title, step.name);
        EXPECT_EQ(documents.whiteboardDocument()->displayName(), step.title) << step.name;
        keepScreen(std::string("title-") + step.name);
    }
    EXPECT_EQ(documents.whiteboardDocument()->countPages(), pages) << "the IWB copy's pages";
    enterMode(1);
}

void DesktopTest::strokeOnTheWhiteboard()
{
    const Rect page = editWindow().canvasWindow().frame();
    const QPoint from = rootPoint(Point(page.minX() + 400, page.midY() - 200));
    const auto whiteboard = ZAMDocumentController::sharedDocumentController()->whiteboardDocument();
    ASSERT_NE(whiteboard, nullptr);
    dragAlongRow(from.y(), from.x(), from.x() + 200);
    ASSERT_TRUE(waitUntil([&] { return whiteboard->isDocumentEdited(); })) << "the stroke edits the whiteboard";
}

void DesktopTest::quitAsksOnce()
{
    // A stroke on the whiteboard, then the tool bar's exit button: one question at a time, the first about the
    // last document holding unsaved work (the annotation drawn over the xterm, else the whiteboard), which it
    // names by its board; its Cancel keeps the program running with no other question left on the screen.
    strokeOnTheWhiteboard();
    if (HasFatalFailure())
        return;
    const auto documents = ZAMDocumentController::sharedDocumentController()->documents();
    const auto unsaved = std::find_if(
        documents.rbegin(), documents.rend(), [](const auto& document) { return document->holdsUnsavedWork(); });
    ASSERT_NE(unsaved, documents.rend());
    const QString board = (*unsaved)->docType() == ZAMDocumentTypeAnnotation ? QStringLiteral("the annotation")
                                                                             : QStringLiteral("the whiteboard");
    const auto questions = [] {
        std::vector<std::shared_ptr<platform::Window>> shown;
        for (const auto& window : platform::WindowSystem::shared().orderedWindows())
            if (window->level() == 999)
                shown.push_back(window);
        return shown;
    };
    ASSERT_TRUE(clickUntil(*toolBar().button(ZAMToolBarLayout::kExitButton), [&] { return !questions().empty(); }))
        << "the exit button asks";
    const auto asked = questions();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(waitUntil([&] { return asked.front()->widget()->windowHandle()->isExposed(); }));
    bool named = false;
    for (const QLabel* label : asked.front()->widget()->findChildren<QLabel*>())
        named = named || label->text().contains(board);
    EXPECT_TRUE(named) << "the question names " << board.toStdString();
    expectStackingHolds("quit question");
    QAbstractButton* cancel = alertButton(*asked.front()->widget(), 1);
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(waitUntil([&] { return shownOnScreen(*cancel); })) << "the question shows drawn";
    keepScreen("quit-question");
    EXPECT_TRUE(clickWidgetUntil(*cancel, [&] { return !asked.front()->isVisible(); })) << "the question closes";
    // The alert hands its answer on just after it closes: the quit is cancelled then, with no other question.
    EXPECT_TRUE(waitUntil([] { return !QuillanApplicationClass::isTerminating(); })) << "the quit is cancelled";
    EXPECT_TRUE(questions().empty()) << "asked again";
    EXPECT_TRUE(waitUntil([&] { return toolBar().window()->isVisible(); })) << "the tool bar is back";
    keepScreen("quit-cancelled");
}

void DesktopTest::answerCloseQuestionsWithNo()
{
    // A question's No is the left end of its row of buttons (Yes, Cancel, No from the right).
    for (const auto& window : platform::WindowSystem::shared().orderedWindows()) {
        if (window->level() != 999 || !window->isVisible() || !window->widget())
            continue;
        QAbstractButton* no = nullptr;
        for (std::size_t fromRight = 0; QAbstractButton* button = alertButton(*window->widget(), fromRight);
             ++fromRight)
            no = button;
        if (no && no != alertButton(*window->widget(), 0))
            no->click();
    }
}
