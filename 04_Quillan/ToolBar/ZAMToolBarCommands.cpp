// The main tool bar's commands: save, page turns, captures, undo, redo, clear all and exit.

#include "04_Quillan/ToolBar/ZAMToolBarWindowController.h"

void ZAMToolBarWindowController::fullscreenCapture(ZAMActionSender*) {}

void ZAMToolBarWindowController::selectAreaCapture(ZAMActionSender*) {}

void ZAMToolBarWindowController::executeSelectAreaCapture(const platform::Rect&) {}

void ZAMToolBarWindowController::cancelSelectAreaCapture() {}
