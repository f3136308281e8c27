// The bar's save, capture, undo, redo and clear-all commands as the tool box and the sub-tool bar
// call them, until the command set takes them over: they go where the bar's own buttons go.

#include "04_Quillan/ToolBar/ZAMToolBarWindowController.h"

using namespace ZAMToolBarLayout;

void ZAMToolBarWindowController::saveButton(ZAMActionSender* sender)
{
    m_services->toolBarCommand(kSaveButton, sender);
}

void ZAMToolBarWindowController::captureButton(ZAMActionSender* sender)
{
    m_services->toolBarCommand(kCaptureButton, sender);
}

void ZAMToolBarWindowController::undoButton(ZAMActionSender* sender)
{
    m_services->toolBarCommand(kUndoButton, sender);
}

void ZAMToolBarWindowController::redoButton(ZAMActionSender* sender)
{
    m_services->toolBarCommand(kRedoButton, sender);
}

void ZAMToolBarWindowController::deleteButton(ZAMActionSender* sender)
{
    m_services->toolBarCommand(kDeleteButton, sender);
}
