#include "04_Quillan/GraphicCanvas/GraphicCanvasServices.h"

#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"

std::int32_t GraphicCanvasServices::currentZAMMode() const
{
    return QuillanApplicationClass::currentZAMMode();
}

int GraphicCanvasServices::penMode() const
{
    return QuillanApplicationClass::penMode();
}

ZAMVirtualHIDMouse* GraphicCanvasServices::virtualMouseFromIdentifier(std::int64_t identifier) const
{
    return dynamic_cast<ZAMVirtualHIDMouse*>(QuillanApplicationClass::virtualMouseFromIdentifier(identifier));
}

std::vector<ZAMVirtualHIDMouse*> GraphicCanvasServices::kyrnoPens() const
{
    std::vector<ZAMVirtualHIDMouse*> pens;
    for (ZAMVirtualHIDMouseInterface* pen : QuillanApplicationClass::kyrnoPens())
        if (auto* mouse = dynamic_cast<ZAMVirtualHIDMouse*>(pen))
            pens.push_back(mouse);
    return pens;
}

platform::Rect GraphicCanvasServices::screenFrame() const
{
    const auto screen = QuillanApplicationClass::targetScreen();
    return screen ? screen->frame : platform::Rect();
}

void GraphicCanvasServices::showQuickToolBarWindowWithLocation(platform::Point location, ZAMVirtualHIDMouse& pen)
{
    QuillanApplicationClass::showQuickToolBarWindowWithLocation(location, &pen);
}

bool GraphicCanvasServices::toolBarWindowShown() const
{
    return QuillanApplicationClass::toolBarWindowShown();
}

void GraphicCanvasServices::showToolBarWindow()
{
    QuillanApplicationClass::showToolBarWindow();
}

void GraphicCanvasServices::setLastOperationUser(ZAMVirtualHIDMouse& pen)
{
    QuillanApplicationClass::setLastOperationUser(&pen);
}

void GraphicCanvasServices::setHasCameraWindowFocus(bool focus)
{
    QuillanApplicationClass::setHasCameraWindowFocus(focus);
}

int GraphicCanvasServices::rightClickBehavior() const
{
    return ZAMPreferenceManager::sharedManager().rightClickBehavior();
}

void GraphicCanvasServices::mouseModeButton(ZAMVirtualHIDMouse& pen)
{
    if (ZAMToolBarWindowControlling* toolBar = QuillanApplicationClass::toolbarWindowController())
        toolBar->mouseModeButton(&pen);
}

void GraphicCanvasServices::closeGraphicMenu()
{
    QuillanApplicationClass::closeGraphicMenu();
}

GraphicCanvasServices& GraphicCanvasServices::defaultServices()
{
    static GraphicCanvasServices services;
    return services;
}
