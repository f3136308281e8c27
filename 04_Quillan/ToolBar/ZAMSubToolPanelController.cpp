/*
 * Gives the sub panels their window and their shared access to the tool bar's services and
 * pictures. A subclass passes its first content size to the constructor, adds its views to the
 * content and calls windowDidLoad itself; afterwards showing and closing just order the window in
 * and out, so its views are kept between showings.
 */
#include "04_Quillan/ToolBar/ZAMSubToolPanelController.h"

#include "04_Quillan/ToolBar/ZAMToolBarWindowController.h"

#include <QPixmap>
#include <QWidget>

using platform::Point;
using platform::Rect;
using platform::Size;

ZAMSubToolPanel::ZAMSubToolPanel(const Rect& contentRect)
    : ZAMBorderlessWindow(contentRect, 0, ZAMSubToolPanelController::kWindowLevel, {kClassName}, true)
{
    showOnlyWhatIsDrawn();
}

ZAMSubToolPanelController::ZAMSubToolPanelController(ZAMToolBarWindowController& toolBar, Size contentSize)
    : m_toolBar(toolBar), m_window(std::make_unique<ZAMSubToolPanel>(Rect(Point(), contentSize)))
{
}

ZAMSubToolPanelController::~ZAMSubToolPanelController() = default;

void ZAMSubToolPanelController::windowDidLoad()
{
    platform::Window& window = m_window->window();
    window.setLevel(kWindowLevel);
    window.setRole(platform::WindowRole::Panel);
    window.setJoinsAllSpaces(true);
    m_window->setMovableByWindowBackground(false);
    m_window->setIsNoCapture(true);
}

void ZAMSubToolPanelController::showWindow()
{
    m_window->window().orderFront();
}

void ZAMSubToolPanelController::close()
{
    m_window->window().orderOut();
}

void ZAMSubToolPanelController::selectCloseButton(ZAMActionSender* sender)
{
    // A sender that belongs to no pen leaves the last operating user unchanged.
    if (ZAMVirtualHIDMouseInterface* pen = services().virtualHIDMouseWithSender(sender))
        services().setLastOperationUser(pen);
    // The window is ordered out directly rather than through the virtual close, which would run
    // the subclass's side effects.
    m_window->window().orderOut();
}

ZAMToolBarServices& ZAMSubToolPanelController::services() const
{
    return m_toolBar.services();
}

bool ZAMSubToolPanelController::isSmall() const
{
    return services().toolPanelSize() == 0;
}

std::optional<platform::Image> ZAMSubToolPanelController::picture(const std::string& name) const
{
    return services().imageNamed(name);
}

std::optional<platform::Image> ZAMSubToolPanelController::picture(std::initializer_list<std::string_view> parts) const
{
    std::string name;
    for (const std::string_view part : parts) {
        // The separator is skipped while the name is still empty, so no name starts with "_".
        if (!name.empty())
            name += '_';
        name += part;
    }
    name += ".png";
    return picture(name);
}

void ZAMSubToolPanelController::setContentSize(Size size)
{
    // The origin is the bottom left corner, so a larger size grows the panel upwards and to the
    // right.
    m_window->setFrame(Rect(m_window->frame().origin, size));
}

QImage ZAMSubToolPanelController::picture() const
{
    QWidget* content = m_window->contentWidget();
    return content ? content->grab().toImage() : QImage();
}
