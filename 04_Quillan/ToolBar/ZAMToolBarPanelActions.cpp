// The bar's tool-box and edit-tools buttons: their panels beside them.

#include "04_Quillan/ToolBar/ZAMToolBarWindowController.h"

#include "04_Quillan/ToolBar/ZAMSubToolBarPanelController.h"
#include "04_Quillan/ToolBar/ZAMToolBoxPanelController.h"

using platform::Rect;
using namespace ZAMToolBarLayout;

void ZAMToolBarWindowController::toolboxButton(ZAMActionSender* sender)
{
    closeZAMSubPanel();
    prepareChangeTools();
    unselectAllWithSender(sender);
    ZAMVirtualHIDMouseInterface* pen = m_services->virtualHIDMouseWithSender(sender);
    // Without a pen every quick tool bar closes.
    m_services->closeQuickToolBarControl(pen);
    if (m_toolBoxPanelController) {
        m_toolBoxPanelController->updatePanelSize(m_whiteboardToolBarSizeType);
        showSubPanel(*m_toolBoxPanelController, button(kToolboxButton)->frame());
    }
    if (pen) {
        m_services->setLastOperationUser(pen);
        updatePenSettingsButton();
    }
}

void ZAMToolBarWindowController::editToolsButton(ZAMActionSender* sender)
{
    closeZAMSubPanel();
    prepareChangeTools();
    unselectAllWithSender(sender);
    ZAMVirtualHIDMouseInterface* pen = m_services->virtualHIDMouseWithSender(sender);
    m_services->closeQuickToolBarControl(pen);
    ZAMSubToolBarPanelController& panel = ZAMSubToolBarPanelController::sharedController(*this);
    panel.close();
    if (!pen)
        return;
    m_services->setLastOperationUser(pen);
    // The press turned the button off: it closed the panel.
    if (button(kEditToolsButton)->state() != 1)
        return;
    panel.updatePanelSize(m_whiteboardToolBarSizeType);
    // Beside the button: level with the bar's bottom (vertical) or its right end (horizontal).
    Rect anchor = button(kEditToolsButton)->frame();
    const platform::Size panelSize = panel.windowObject().frame().size;
    if (isVertical())
        anchor.origin.y = panelSize.height - anchor.height();
    else
        anchor.origin.x = m_window->frame().width() - panelSize.width;
    showSubPanel(panel, anchor);
}

void ZAMToolBarWindowController::cancelToolBoxMagnifier()
{
    if (auto* toolBox = dynamic_cast<ZAMToolBoxPanelController*>(m_toolBoxPanelController.get()))
        toolBox->cancelMagnifier();
}
