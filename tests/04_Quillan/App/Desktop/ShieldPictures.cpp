// The picture under a dimming shield, and shields while a compositing manager comes and goes.

#include "DesktopTest.h"

#include "04_Quillan/Graphic/ZAMGrouping.h"

#include <QStyleHints>

std::shared_ptr<platform::Window> DesktopTest::shownAlert(int milliseconds)
{
    std::shared_ptr<platform::Window> alert;
    waitUntil(
        [&] {
            alert = nullptr;
            for (const auto& window : platform::WindowSystem::shared().orderedWindows())
                if (window->level() == 999 && window->widget()->windowHandle()->isExposed())
                    alert = window;
            QAbstractButton* first = alert ? alertButton(*alert->widget(), 0) : nullptr;
            return first && shownOnScreen(*first);
        },
        milliseconds);
    return alert;
}

std::vector<QPoint> DesktopTest::desktopPointsIn(const QRect& area)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    std::vector<QRect> ours;
    for (const auto& window : platform::WindowSystem::shared().orderedWindows()) {
        const QRect frame = window->widget() ? window->widget()->geometry() : QRect();
        if (window->role() != platform::WindowRole::Shield && !frame.contains(screen))
            ours.push_back(frame.adjusted(-12, -12, 12, 12));
    }
    std::vector<QPoint> points;
    for (int y = area.top() + 4; y < area.bottom() - 3; y += 16)
        for (int x = area.left() + 4; x < area.right() - 3; x += 16)
            if (std::none_of(ours.begin(), ours.end(), [&](const QRect& frame) { return frame.contains(x, y); }))
                points.emplace_back(x, y);
    return points;
}

bool DesktopTest::showsDimmed(const std::vector<QPoint>& points, QColor colour, std::string& seen)
{
    const QImage picture = screenPicture();
    const QColor dimmed(colour.red() / 2, colour.green() / 2, colour.blue() / 2);
    int off = 0;
    for (const QPoint& at : points)
        if (!nearly(picture.pixelColor(at), dimmed, 10) && ++off == 1)
            seen = picture.pixelColor(at).name().toStdString() + " at " + std::to_string(at.x()) + "," +
                std::to_string(at.y()) + " (wanted " + dimmed.name().toStdString() + ")";
    // A stroke's or a notice's few pixels aside.
    return !points.empty() && off * 20 <= static_cast<int>(points.size());
}

void DesktopTest::shieldPictures()
{
    // A dimming shield shows the screen as it is below it, dimmed, also where the step that brought
    // up its question has just hidden or changed windows of ours: a whiteboard left for the annotation
    // save question at the exit, the annotation tool bar become the mouse bar under the mouse-mode
    // offer. An xterm of its own colour fills the desktop below our windows.
    const auto strokeLands = [&](int y, int fromX, int toX, const std::string& where) {
        const auto page = editWindow().currentPage();
        const std::size_t before = page->graphics().size();
        dragAlongRow(y, fromX, toX);
        EXPECT_TRUE(waitUntil([&] { return page->graphics().size() > before; })) << "the stroke " << where;
    };
    QProcess xterm;
    ASSERT_TRUE(startColouredXterm(xterm, "400x150+0+0", "exec sleep 600"));
    const QColor desktop(kXtermBackground);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect left(0, 200, screen.width() / 3, screen.height() - 400);

    // Annotation: a stroke on the desktop; the whiteboard: a stroke on the page.
    enterMode(0);
    ASSERT_TRUE(waitUntil([&] { return nearly(screenPicture().pixelColor(left.center()), desktop, 4); }))
        << "the xterm fills the desktop";
    strokeLands(screen.height() - 300, screen.width() - 700, screen.width() - 300, "on the desktop");
    enterMode(1);
    const QPoint page = rootPoint(Point(editWindow().canvasWindow().frame().minX() + 400, 300));
    EXPECT_TRUE(waitUntil([&] { return pressGoesTo(page, nativeId(editWindow().canvasWindow().window())); }))
        << "the page takes the stroke, not " << windowNameAt(page);
    strokeLands(page.y(), page.x(), page.x() + 300, "on the page");

    // The exit button asks first for the annotation (the documents are asked for from the last one listed),
    // over the desktop again: its shield shows the desktop dimmed, not the page that was left.
    std::shared_ptr<platform::Window> alert;
    ASSERT_TRUE(clickUntil(*toolBar().button(ZAMToolBarLayout::kExitButton), [&] {
        return (alert = shownAlert(300)) != nullptr;
    })) << "the exit asks";
    const auto asks = [](const platform::Window& window, const QString& text) {
        for (const QLabel* label : window.widget()->findChildren<QLabel*>())
            if (label->isVisible() && label->text().contains(text))
                return true;
        return false;
    };
    ASSERT_TRUE(asks(*alert, "save the annotation before closing"));
    std::vector<QPoint> points = desktopPointsIn(left);
    ASSERT_GT(points.size(), 100u);
    std::string seen;
    EXPECT_TRUE(waitUntil([&] { return showsDimmed(points, desktop, seen); }))
        << "under the annotation question the desktop shows dimmed: " << seen
        << "; windows there: " << names(platform::x11::windowsAt(points.front().x(), points.front().y()))
        << "\n the window manager's whole stacking: " << wholeStacking();
    keepScreen("exit-annotation-question");
    QAbstractButton* cancel = alertButton(*alert->widget(), 1);
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(clickWidgetUntil(*cancel, [&] { return !alert->isVisible(); })) << "the exit is cancelled";
    EXPECT_TRUE(waitUntil([] { return ZAMShieldWindow::windowShowCount() == 0; })) << "the shield goes";
    ASSERT_EQ(QuillanApplicationClass::currentZAMMode(), 0) << "the exit's question leaves the annotation";

    // Mouse mode offers to clear the annotation, while the tool bar becomes the mouse bar: where the
    // annotation bar stood, the shield shows the desktop.
    EXPECT_TRUE(waitUntil([] { return shownOnScreen(*toolBar().window()->widget()); }))
        << "the annotation bar shows drawn";
    const QRect annotationBar = toolBar().window()->widget()->geometry();
    QuillanApplicationClass::switchZAMMode(3, nullptr);
    alert = shownAlert();
    ASSERT_NE(alert, nullptr) << "the mouse-mode offer";
    ASSERT_TRUE(waitUntil([&] { return toolBar().window()->widget()->geometry() != annotationBar; }))
        << "the mouse bar";
    points = desktopPointsIn(annotationBar);
    EXPECT_GT(points.size(), 10u) << "the annotation bar reaches beyond the offer and the mouse bar";
    EXPECT_TRUE(waitUntil([&] { return showsDimmed(points, desktop, seen); }))
        << "under the mouse-mode offer the desktop shows dimmed where the annotation bar stood: " << seen;
    keepScreen("mouse-mode-offer");
    cancel = alertButton(*alert->widget(), 1);
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(clickWidgetUntil(*cancel, [&] { return !alert->isVisible(); })) << "the offer closes";
    xterm.kill();
    xterm.waitForFinished(3000);
    enterMode(1);
}

namespace {

// xcompmgr, started and ended in turn; ended with the object.
class CompositorToggle {
public:
    CompositorToggle() = default;
    CompositorToggle(const CompositorToggle&) = delete;
    CompositorToggle& operator=(const CompositorToggle&) = delete;
    ~CompositorToggle() { end(); }
    void toggle()
    {
        if (m_process.state() == QProcess::NotRunning) {
            m_process.start("xcompmgr", {});
            m_process.waitForStarted(5000);
        } else {
            end();
        }
    }
    void end()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
};

// The front window of ours at the level that the X server shows; none when none does.
std::shared_ptr<platform::Window> exposedWindowAtLevel(int level)
{
    for (const auto& window : platform::WindowSystem::shared().orderedWindows())
        if (window->level() == level && window->widget()->windowHandle()->isExposed())
            return window;
    return nullptr;
}

} // namespace

void DesktopTest::compositorChanges()
{
    // Rounds of the clear-all question and the settings dialog, each opened and cancelled 50 ms after
    // it shows by a click as quick as XTest sends it, while xcompmgr starts and stops: the program notices
    // within a second, so the shields change their looks at every moment of their lives, the moments the
    // hand acts varied round by round.
    const Rect page = editWindow().canvasWindow().frame();
    const QPoint from = rootPoint(Point(page.minX() + 300, page.midY()));
    dragAlongRow(from.y(), from.x(), from.x() + 300);
    CompositorToggle compositor;
    const int holds[] = {50, 400, 900, 1300, 50, 700, 1100, 200};
    for (std::size_t round = 0; round < std::size(holds); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        compositor.toggle();
        std::shared_ptr<platform::Window> alert;
        ASSERT_TRUE(clickUntil(*toolBar().button(ZAMToolBarLayout::kDeleteButton), [&] {
            alert = shownAlert(100);
            return alert != nullptr;
        })) << "the clear-all question";
        handPause(50);
        QAbstractButton* cancel = alertButton(*alert->widget(), 1);
        ASSERT_NE(cancel, nullptr);
        ASSERT_TRUE(clickWidgetUntil(
            *cancel, [&] { return !alert->isVisible(); }, Pace::Quick))
            << "the question is cancelled";
        handPause(holds[round]);
        compositor.toggle();
        std::shared_ptr<platform::Window> settings = openFromToolBox(ZAMToolBoxPanelController::kSettings, "settings");
        ASSERT_NE(settings, nullptr);
        std::shared_ptr<platform::Window> dialog;
        for (const auto& window : platform::WindowSystem::shared().orderedWindows())
            if (window->level() == 103 && !dialog)
                dialog = window;
        ASSERT_NE(dialog, nullptr);
        handPause(50);
        cancel = buttonWithText(*dialog->widget(), "Cancel");
        ASSERT_NE(cancel, nullptr);
        ASSERT_TRUE(clickWidgetUntil(
            *cancel, [&] { return !dialog->isVisible(); }, Pace::Quick))
            << "the settings dialog is cancelled";
        handPause(holds[std::size(holds) - 1 - round]);
        EXPECT_TRUE(waitUntil([] { return ZAMShieldWindow::windowShowCount() == 0; })) << "the shields are gone";
    }
    compositor.end();
    // The program follows the desktop to its end: no compositing manager, and a question's shield
    // shows the page with its stroke, dimmed.
    EXPECT_TRUE(waitUntil([] { return !platform::WindowSystem::shared().isCompositing(); }))
        << "the program sees the compositing manager gone";
    std::shared_ptr<platform::Window> alert;
    ASSERT_TRUE(clickUntil(*toolBar().button(ZAMToolBarLayout::kDeleteButton), [&] {
        alert = shownAlert(100);
        return alert != nullptr;
    })) << "the clear-all question";
    const QPoint pagePoint = rootPoint(Point(page.minX() + 100, page.maxY() - 100));
    std::string seen;
    EXPECT_TRUE(waitUntil([&] { return showsDimmed({pagePoint}, QColor(Qt::white), seen); }))
        << "the page shows dimmed: " << seen;
    keepScreen("compositor-gone");
    QAbstractButton* cancel = alertButton(*alert->widget(), 1);
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(clickWidgetUntil(*cancel, [&] { return !alert->isVisible(); })) << "the question is cancelled";
}

void DesktopTest::quickCancelsInAnnotation()
{
    // Over the annotation, where the system mouse acts as a pen: the clear-all question and the settings dialog
    // cancelled at a quick hand's pace, 12 rounds, xcompmgr started and ended before each, every click 50 ms
    // after the step before it (once its control takes presses). The hand goes on to the tool box 50 ms after
    // the question's Cancel, before the question has gone: the pen holds a release back 0.1 s, so the press
    // reaches the question's shield still standing and the held release closes the question inside that press,
    // letting go of the shield Qt is delivering the press to.
    enterMode(0);
    const auto page = editWindow().currentPage();
    // The strokes on the page: a pen's strokes join one group.
    const auto strokes = [&] {
        std::size_t count = 0;
        for (const auto& graphic : page->graphics())
            count += graphic->className() == "ZAMGrouping"
                ? static_cast<const ZAMGrouping&>(*graphic).childGraphics().list().size()
                : 1;
        return count;
    };
    const std::size_t before = strokes();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (std::size_t stroke = 1; stroke <= 2; ++stroke) {
        dragAlongRow(screen.height() - 340 + 40 * static_cast<int>(stroke), screen.width() - 700, screen.width() - 400);
        ASSERT_TRUE(waitUntil([&] { return strokes() == before + stroke; })) << "stroke " << stroke;
    }
    // A view of ours clicked as quick as XTest sends it, once its window takes presses there.
    const auto clickView = [&](const platform::PenAwareNode& view, const std::function<bool()>& done) {
        const platform::Window* window = view.window();
        return clickUntil([&] { return middleOnRoot(view); }, done,
            window ? platform::QtWindowSystem::nativeWindowId(*window) : 0,
            window ? window->className() : std::string(), Pace::Quick);
    };
    ZAMButton& toolbox = *toolBar().button(ZAMToolBarLayout::kToolboxButton);
    ZAMToolBarSubPanel& box = *toolBar().toolBoxPanelController();
    CompositorToggle compositor;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        compositor.toggle();
        std::shared_ptr<platform::Window> alert;
        ASSERT_TRUE(clickView(*toolBar().button(ZAMToolBarLayout::kDeleteButton), [&] {
            return (alert = exposedWindowAtLevel(999)) != nullptr;
        })) << "the clear-all question";
        handPause(50);
        QAbstractButton* cancel = alertButton(*alert->widget(), 1);
        ASSERT_NE(cancel, nullptr);
        ASSERT_TRUE(clickUntil([&] { return cancel->mapToGlobal(cancel->rect().center()); }, [] { return true; },
            nativeId(*alert), "the question", Pace::Quick));
        handPause(50);
        // On to the tool box, wherever the press goes.
        clickAtRoot(middleOnRoot(toolbox), Pace::Quick);
        EXPECT_TRUE(waitUntil([&] { return !alert->isVisible() && ZAMShieldWindow::windowShowCount() == 0; }))
            << "the question and its shield go";
        compositor.toggle();
        // The press reached the tool box button when the shield had gone before it came. Else the hand clicks
        // the button again, past the double-click time (a second click there within it is a double click).
        if (!box.window() || !box.window()->isVisible()) {
            handPause(QGuiApplication::styleHints()->mouseDoubleClickInterval());
            ASSERT_TRUE(clickView(toolbox, [&] { return box.window() && box.window()->isVisible(); }))
                << "the tool box opens";
        }
        handPause(50);
        std::shared_ptr<platform::Window> dialog;
        ASSERT_TRUE(
            clickView(dynamic_cast<ZAMToolBoxPanelController&>(box).button(ZAMToolBoxPanelController::kSettings),
                [&] { return (dialog = exposedWindowAtLevel(103)) != nullptr; }))
            << "the settings dialog opens";
        handPause(50);
        cancel = buttonWithText(*dialog->widget(), "Cancel");
        ASSERT_NE(cancel, nullptr);
        ASSERT_TRUE(clickWidgetUntil(
            *cancel, [&] { return !dialog->isVisible(); }, Pace::Quick))
            << "the settings dialog is cancelled";
        handPause(50);
    }
    compositor.end();
    EXPECT_TRUE(waitUntil([] { return ZAMShieldWindow::windowShowCount() == 0; })) << "the shields are gone";
    keepScreen("annotation-after-quick-cancels");
    EXPECT_EQ(QuillanApplicationClass::currentZAMMode(), 0) << "the annotation stays";
    EXPECT_EQ(strokes(), before + 2) << "the cancelled questions kept both strokes";
    EXPECT_TRUE(waitUntil([] { return !platform::WindowSystem::shared().isCompositing(); }))
        << "the program sees the compositing manager gone";
}
