/*
 * Drives a real canvas with pen presses and lets tests observe what it does to its surroundings.
 * CanvasTest builds the two fakes, the window and the canvas; its pen helpers turn canvas points
 * into screen points and call the canvas's handlers directly. The canvas asks the controller for
 * the page and draw scale, and the services for modes, pens and windows. Those answers come mostly
 * from public fields a test may set beforehand, while requests end up in counters, fields or the
 * shared journal. The journal and the mice belong to the base fixture, so its set-up must run
 * before the canvas is built.
 */
#pragma once

// The canvas on the shell under test: a page of a fake edit-window controller, services that write
// what the canvas asks of the tool bar, camera and pens into the journal, and the canvas filling a
// shown window. Pens act on it through the pen-aware protocol with canvas points.

#include "04_Quillan/CursorController/VirtualMouseTestSupport.h"
#include "04_Quillan/Document/ZAMPage.h"
#include "04_Quillan/Graphic/ZAMGraphic.h"
#include "04_Quillan/GraphicCanvas/GraphicCanvasView.h"

#include <memory>
#include <string>

namespace canvas_test {

using namespace std::chrono_literals;
using platform::Point;
using platform::Rect;

class FakeCanvasController : public GraphicCanvasWindowControlling {
public:
    // The page is made from a null pointer and document() answers null as well, so canvas tests
    // run without a whiteboard document.
    FakeCanvasController() : page(std::make_unique<ZAMPage>(nullptr)) {}
    ZAMPage* currentPage() const override { return page.get(); }
    ZAMDocument* document() const override { return nullptr; }
    double drawScale() const override { return scale; }
    bool isCameraAnnotation() const override { return cameraAnnotation; }
    bool existLoupeWindow() const override { return loupe; }
    void showLoupeWindow() override { ++loupeShown; }
    void noteDocumentDidChange() override { ++changes; }

    // A test may put a new page here between cases; currentPage() then hands out the new one, and
    // pointers or references into the old page are dead.
    std::unique_ptr<ZAMPage> page;
    double scale = 1.0;
    bool cameraAnnotation = false;
    bool loupe = false;
    int loupeShown = 0;
    int changes = 0;
};

class FakeCanvasServices : public GraphicCanvasServices {
public:
    // The mice come as a reference to the base fixture's pointer, so a lookup uses whatever object
    // that pointer names at the time of the call. Journal and pointer must both outlive the
    // services.
    explicit FakeCanvasServices(shell_test::Journal& journal, mouse_test::TestMice*& mice)
        : m_journal(journal), m_mice(mice)
    {
    }

    std::int32_t currentZAMMode() const override { return mode; }
    ZAMVirtualHIDMouse* virtualMouseFromIdentifier(std::int64_t identifier) const override
    {
        // The cast yields null both for an unknown identifier and for a mouse of another class.
        return dynamic_cast<ZAMVirtualHIDMouse*>(m_mice->virtualMouseFromIdentifier(identifier));
    }
    std::vector<ZAMVirtualHIDMouse*> kyrnoPens() const override
    {
        std::vector<ZAMVirtualHIDMouse*> pens;
        for (auto* pen : m_mice->kyrnoPens())
            pens.push_back(dynamic_cast<ZAMVirtualHIDMouse*>(pen));
        return pens;
    }
    platform::Rect screenFrame() const override { return Rect(0, 0, 1920, 1080); }
    void showQuickToolBarWindowWithLocation(Point location, ZAMVirtualHIDMouse& pen) override
    {
        note("quickToolBar " + mouse_test::hex(pen.identifier()) + " " + mouse_test::describe(location));
    }
    bool toolBarWindowShown() const override { return toolBarShown; }
    void showToolBarWindow() override { note("showToolBar"); }
    void setLastOperationUser(ZAMVirtualHIDMouse& pen) override
    {
        note("lastUser " + mouse_test::hex(pen.identifier()));
    }
    void setHasCameraWindowFocus(bool) override {}
    int rightClickBehavior() const override { return rightClick; }
    void mouseModeButton(ZAMVirtualHIDMouse&) override { note("mouseModeButton"); }
    void deleteButton(ZAMVirtualHIDMouse&) override { note("deleteButton"); }
    void cancelMagnifier() override { ++magnifierCancels; }
    // Exactly one target can be given a special kind; others count as Other. With the defaults a
    // null target matches the null buttonTarget, which still gives Other.
    GraphicCanvasButtonWindow buttonWindowOfTarget(ZAMVirtualHIDMouseObserving* target) const override
    {
        return target == buttonTarget ? buttonKind : GraphicCanvasButtonWindow::Other;
    }
    void closeGraphicMenu() override { tell("closeGraphicMenu"); }
    void showGraphicMenu(Point screenPoint, ZAMVirtualHIDMouse& pen, GraphicCanvasView&,
        const std::shared_ptr<ZAMGraphic>& owner) override
    {
        // Shared ownership keeps the pointer returned by graphicMenuOwner() valid even if the
        // object leaves the page. closeGraphicMenu() does not reset it; the next menu replaces it.
        menuOwner = owner;
        tell("showGraphicMenu " + mouse_test::hex(pen.identifier()) + " " + mouse_test::describe(screenPoint));
    }
    const ZAMGraphic* graphicMenuOwner() const override { return menuOwner.get(); }
    int penMode() const override { return penModeValue; }
    bool isCameraAnnotationMode() const override { return cameraAnnotationMode; }
    void breakUserOperationOfCurrentDocumentWindow(bool) override { tell("breakDocumentWindow"); }
    void breakUserOperationToCurrentEditWindows() override { tell("breakEditWindows"); }
    bool isAllPenMagnifier(const ZAMVirtualHIDMouse&) const override { return allPenMagnifier; }
    void setAllPenMagnifier(ZAMVirtualHIDMouse&, bool magnify) override { allPenMagnifier = magnify; }
    // Switching on also drops the pen mode to 0, but switching off leaves it there. A caller that
    // wants the former pen mode back has to call setPenMode() itself, which in turn does not touch
    // clickMouseMode.
    void setMouseMode(bool mouseMode) override
    {
        clickMouseMode = mouseMode;
        if (mouseMode)
            penModeValue = 0;
    }
    void setPenMode(int penMode, bool) override { penModeValue = penMode; }
    void showKeyboardWindowForEditText(QWidget&) override { tell("showKeyboard"); }
    void closeKeyboardWindow() override { tell("closeKeyboard"); }

    std::int32_t mode = 1;
    int rightClick = 3;
    bool toolBarShown = true;
    int magnifierCancels = 0;
    int penModeValue = 2;
    // The tool bar's click mode: the system mouse's (a clear canvas lets presses through).
    bool clickMouseMode = false;
    bool cameraAnnotationMode = false;
    bool allPenMagnifier = false;
    std::shared_ptr<ZAMGraphic> menuOwner;
    ZAMVirtualHIDMouseObserving* buttonTarget = nullptr;
    GraphicCanvasButtonWindow buttonKind = GraphicCanvasButtonWindow::Other;

private:
    // The two prefixes separate what concerns pens and the tool bar from requests to surrounding
    // windows, so a test can pick out one group by the start of the entry.
    void note(const std::string& entry) const { m_journal.note("canvas." + entry); }
    // What the canvas asks of the windows around it.
    void tell(const std::string& entry) const { m_journal.note("around." + entry); }
    shell_test::Journal& m_journal;
    mouse_test::TestMice*& m_mice;
};

// A canvas of 800 x 600 in a window whose bottom-left corner is at (100, 100) on the screen.
class CanvasTest : public mouse_test::VirtualMouseTest {
protected:
    // screen() has these numbers written into it: the top edge lies at 100 + 600 = 700, and canvas
    // y grows downwards while screen y grows upwards. Canvas point (10, 20) becomes screen point
    // (110, 680). Changing this frame means changing screen() and the canvas size in SetUp() too.
    static inline const Rect kWindowFrame {100, 100, 800, 600};

    void SetUp() override
    {
        // The base goes first because the steps below use its journal, mice and shownWindow().
        VirtualMouseTest::SetUp();
        services = std::make_unique<FakeCanvasServices>(journal, mice);
        canvasWindow = shownWindow({"ZAMCanvasWindow"}, kWindowFrame);
        // The canvas receives plain pointers, so controller and services must exist by now and
        // stay alive as long as it does.
        canvas = std::make_unique<GraphicCanvasView>(Rect(0, 0, 800, 600), &controller, services.get());
        canvasWindow->frameView().addSubview(*canvas);
    }
    void TearDown() override
    {
        // The canvas is taken down before its window, and both before the base fixture's parts.
        // The services stay until the fixture itself is destroyed, so the canvas can still call
        // them while it goes.
        canvas.reset();
        canvasWindow.reset();
        VirtualMouseTest::TearDown();
    }

    // The screen point of a canvas point.
    static Point screen(Point canvasPoint) { return Point(100 + canvasPoint.x, 700 - canvasPoint.y); }

    ZAMVirtualHIDMouse& penWithTool(std::uint64_t identifier, const std::string& tool, double size = 2.0,
        int type = ZAMVirtualHIDMouseInterface::kDeviceTypePen)
    {
        ZAMVirtualHIDMouse& made = pen(identifier, type);
        made.setPenClass(tool, false);
        made.setPenSize(size, false);
        return made;
    }

    void down(ZAMVirtualHIDMouse& pen, Point at, std::uint64_t modifier = 0)
    {
        // The call goes straight to the canvas; finding the window under the pen is not part of
        // these tests.
        canvas->penLeftDown(pen, screen(at), modifier);
    }
    void dragTo(ZAMVirtualHIDMouse& pen, Point at, std::uint64_t modifier = 0)
    {
        canvas->penLeftDrag(pen, screen(at), modifier);
    }
    void up(ZAMVirtualHIDMouse& pen, Point at, std::uint64_t modifier = 0)
    {
        canvas->penLeftUp(pen, screen(at), modifier);
    }
    // Press at the first point, drag through the others, release at the last.
    void stroke(ZAMVirtualHIDMouse& pen, std::vector<Point> points, std::uint64_t modifier = 0)
    {
        // The list must not be empty. The last of several points gets both a drag and the release:
        // {A, B} gives press A, drag B, release B, while a single point gives a press and a
        // release with no drag.
        down(pen, points.front(), modifier);
        for (std::size_t index = 1; index < points.size(); ++index)
            dragTo(pen, points[index], modifier);
        up(pen, points.back(), modifier);
    }

    ZAMGraphicList& pageGraphics() { return controller.page->graphics(); }

    // Members are destroyed in reverse order, so the canvas also goes before the window, the
    // services and the controller should TearDown() not have cleared it.
    FakeCanvasController controller;
    std::unique_ptr<FakeCanvasServices> services;
    std::shared_ptr<platform::Window> canvasWindow;
    std::unique_ptr<GraphicCanvasView> canvas;
};

} // namespace canvas_test
