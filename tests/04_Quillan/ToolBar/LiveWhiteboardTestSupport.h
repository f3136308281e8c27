#pragma once

// The program's own objects on the shell under test (in-memory windows, one 1920 x 1080 screen, the
// virtual clock, scripted pens): the main tool bar, the shared edit window controller with its canvas,
// the documents, the text tool window, the shields and the dialogs' windows, each with the services the
// program gives it. Only the pens' units, the companions, the alerts' presenter and the usage records
// are the shell's stand-ins. The tool bar's first showing opens the full-screen whiteboard, as at launch.

#include "04_Quillan/CursorController/VirtualMouseTestSupport.h"
#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMDocumentController.h"
#include "04_Quillan/Document/ZAMPage.h"
#include "04_Quillan/Graphic/ZAMText.h"
#include "04_Quillan/Graphic/ZAMTextView.h"
#include "04_Quillan/GraphicCanvas/GraphicCanvasView.h"
#include "04_Quillan/ToolBar/ZAMPresentationTools.h"
#include "04_Quillan/ToolBar/ZAMTextEditWindowController.h"
#include "04_Quillan/ToolBar/ZAMToolBarWindowController.h"
#include "04_Quillan/ToolBar/ZAMToolMenuWindowControllers.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"
#include "04_Quillan/Window/ZAMDialogWindows.h"
#include "04_Quillan/Window/ZAMDocumentTitleBarWindowController.h"
#include "04_Quillan/Window/ZAMEditWindowController.h"
#include "04_Quillan/Window/ZAMNotificationWindowController.h"
#include "04_Quillan/Window/ZAMSelectAreaWindowController.h"
#include "04_Quillan/Window/ZAMShieldServices.h"
#include "04_Quillan/Window/ZAMWBOperationAreaWindowController.h"

#include <QApplication>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

namespace live_test {

using namespace std::chrono_literals;
using platform::Point;
using platform::Rect;
using platform::Size;

class LiveWhiteboardTest : public mouse_test::VirtualMouseTest {
protected:
    void SetUp() override
    {
        VirtualMouseTest::SetUp();
        // The program's settings as a new user has them.
        ZAMPreferenceManager& settings = ZAMPreferenceManager::sharedManager();
        settings.setDefault();
        settings.setWhiteboardWindowRect(Rect());
        settings.setWhiteboardMode(0);
        settings.setCheckClearScreen(0);
        factory->toolBarMaker = [] { return std::make_unique<ZAMToolBarWindowController>(); };
        shieldService = std::make_shared<ZAMShieldServices>();
        dialogWindows = std::make_shared<ZAMDialogWindows>();
        ZAMEditWindowController::installSharedControllerMaker();
        installTextToolWindow();
        makeApplication(usage);
        launch();
        documents = application->documentController();
        ASSERT_TRUE(documents);
        whiteboard = documents->whiteboardDocument();
        ASSERT_TRUE(whiteboard) << "the bar's first showing opens the whiteboard";
        controller = std::dynamic_pointer_cast<ZAMEditWindowController>(ZAMDocument::currentDocumentWindowController());
        ASSERT_TRUE(controller);
        toolBar = dynamic_cast<ZAMToolBarWindowController*>(application->toolbarWindowController());
        ASSERT_TRUE(toolBar);
    }

    void TearDown() override
    {
        // As at the program's end: the edit windows and the shared windows go before the window system.
        GraphicCanvasTextToolControlling::setShared(nullptr);
        ZAMDocument::setSharedDocumentWindowControllerMaker(nullptr);
        if (const auto shared = ZAMDocument::sharedDocumentWindowController()) {
            if (documents)
                for (const auto& document : documents->documents())
                    document->removeWindowController(shared);
            ZAMDocument::setSharedDocumentWindowController(nullptr);
        }
        controller.reset();
        whiteboard.reset();
        ZAMWBOperationAreaWindowController::releaseSharedWindowController();
        ZAMNotificationWindowController::releaseSharedController();
        ZAMDocumentTitleBarWindowController::releaseSharedWindowController();
        ZAMCaptureMenuWindowController::releaseSharedController();
        ZAMSelectAreaWindowController::releaseSharedWindowController();
        releaseSharedToolWindows();
        ZAMPresentationTools::releaseSharedWindows();
        VirtualMouseTest::TearDown();
    }

    GraphicCanvasView& canvas() const { return *controller->graphicCanvasView(); }
    ZAMPage& page() const { return *controller->currentPage(); }

    // A pen holding the tool, pressing and releasing as a user does (the release arrives 0.1 s late).
    ZAMVirtualHIDMouse& penWithTool(std::uint64_t identifier, const std::string& tool)
    {
        ZAMVirtualHIDMouse& made = pen(identifier);
        made.setPenClass(tool, false);
        made.setPenSize(2.0, false);
        return made;
    }
    void stroke(ZAMVirtualHIDMouse& mouse, Point from, Point to)
    {
        mouse.leftDown(display(from), 0);
        mouse.leftDrag(display(Point((from.x + to.x) / 2, (from.y + to.y) / 2)), 0);
        mouse.leftDrag(display(to), 0);
        mouse.leftUp(display(to), 0);
        advance(100ms);
    }
    // A pen's click in the middle of the control.
    void click(ZAMVirtualHIDMouse& mouse, const platform::PenAwareNode& control)
    {
        const Rect frame = control.convertRectToScreen(control.bounds());
        const Point middle(frame.midX(), frame.midY());
        mouse.leftDown(display(middle), 0);
        mouse.leftUp(display(middle), 0);
        advance(100ms);
    }
    // A text typed by a pen with the text tool at the point; the editor stays open. None when the
    // tap opened no editor.
    ZAMTextView* typeText(ZAMVirtualHIDMouse& writer, Point at, const std::string& text)
    {
        writer.setPenClass("ZAMText", false);
        stroke(writer, at, at);
        auto* view = static_cast<ZAMTextView*>(canvas().textEditView());
        if (view)
            view->setAttributedString(platform::AttributedString(text));
        return view;
    }
    // The texts of the page's text objects, back to front.
    std::vector<std::string> pageTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& graphic : page().graphics())
            if (auto* text = dynamic_cast<ZAMText*>(graphic.get()))
                texts.push_back(text->contents().string());
        return texts;
    }

    // Runs the action while the platform's panel it opens (running its own loop or left open) is
    // answered with Cancel as soon as it is up; `whileUp` looks at the program then. The dialog's
    // class, or empty when none came up; the shields that end on the next turn have ended.
    std::string cancelModalDialog(const std::function<void()>& action, const std::function<void()>& whileUp = {})
    {
        std::string dialogClass;
        const auto closeModal = [&] {
            // The platform's panels; the program's own modal windows (a save's progress) run on.
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal ||
                !(modal->inherits("QFileDialog") || modal->inherits("QPrintDialog") ||
                    modal->inherits("QPageSetupDialog")))
                return;
            dialogClass = modal->metaObject()->className();
            if (whileUp)
                whileUp();
            modal->close();
        };
        QTimer closer;
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, closeModal);
        closer.start();
        action();
        closer.stop();
        QCoreApplication::processEvents();
        closeModal();
        QCoreApplication::processEvents();
        advance(1ms);
        return dialogClass;
    }
    // A window of the class (its exact class) is shown.
    bool shownWindowOfClass(const std::string& className) const
    {
        for (const auto& window : windowSystem.windows())
            if (window->className() == className && window->isVisible())
                return true;
        return false;
    }

    ZAMDocumentController* documents = nullptr;
    std::shared_ptr<ZAMDocument> whiteboard;
    std::shared_ptr<ZAMEditWindowController> controller;
    ZAMToolBarWindowController* toolBar = nullptr;
};

} // namespace live_test
