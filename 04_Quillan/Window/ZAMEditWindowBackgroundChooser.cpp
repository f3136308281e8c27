#include "04_Quillan/Window/ZAMEditWindowBackgroundChooser.h"

#include "04_Quillan/App/QuillanApplication.h"
#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/App/QuillanCameraInterfaces.h"
#include "04_Quillan/App/ZAMScreenHelpers.h"
#include "04_Quillan/App/ZAMScreenManager.h"
#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Document/ZAMPage.h"
#include "04_Quillan/Graphic/ZAMBGSelectWindowController.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"
#include "04_Quillan/Window/ZAMAlert.h"
#include "04_Quillan/Window/ZAMEditWindowController.h"
#include "04_Quillan/Window/ZAMShieldWindow.h"

#include <QWidget>

#include <cmath>

namespace {

class EditWindowSide final : public ZAMBGSelectEditWindow {
public:
    explicit EditWindowSide(ZAMEditWindowController& controller) : m_controller(controller) {}
    ZAMBGPainter* currentPageBGPainter() override
    {
        ZAMPage* page = m_controller.currentPage();
        return page ? &page->bgPainter() : nullptr;
    }
    void currentPageBackgroundDidChange() override
    {
        if (ZAMDocument* document = m_controller.document())
            document->updateChangeCount(platform::DocumentChangeType::Done);
    }
    void updateBackground() override { m_controller.updateBackground(); }
    void noteDocumentDidChange() override { m_controller.noteDocumentDidChange(); }
    void makeKeyWindow() override { m_controller.editWindow().window().makeKeyWindow(); }

private:
    ZAMEditWindowController& m_controller;
};

class Shield final : public ZAMBGSelectShield {
public:
    explicit Shield(int level) : m_window(ZAMShieldWindow::showShieldWindowWithLevel(level)) {}
    ~Shield() override { ZAMShieldWindow::releaseShieldWindow(std::move(m_window)); }
    void setFrame(const platform::Rect& frame) override
    {
        if (m_window)
            m_window->setFrame(frame);
    }

private:
    std::unique_ptr<ZAMBorderlessWindow> m_window;
};

class PanelShield final : public ZAMBGSelectPanelShield {
public:
    PanelShield() : m_shield(ShieldWindow::initAndShowShieldWindowLevelForPrint(0, nullptr)) {}
    ~PanelShield() override
    {
        if (m_shield)
            m_shield->closeAndRelease();
    }
    QWidget* windowForSheet() override
    {
        ZAMBorderlessWindow* host = m_shield ? m_shield->windowForSheet(nullptr) : nullptr;
        return host ? host->window().widget() : nullptr;
    }

private:
    std::shared_ptr<ShieldWindow> m_shield;
};

// The top-left corner in Qt's coordinates of a screen rectangle.
QPoint qtTopLeft(const platform::Rect& rect)
{
    const platform::Point topLeft = CGScreenPointFromNSScreenPoint(platform::Point(rect.minX(), rect.maxY()));
    return QPoint(static_cast<int>(std::lround(topLeft.x)), static_cast<int>(std::lround(topLeft.y)));
}

class ApplicationSide final : public ZAMBGSelectApplication {
public:
    int penMode() override { return QuillanApplicationClass::penMode(); }
    void setPenMode(int penMode) override { QuillanApplicationClass::setPenMode(penMode); }
    void setMouseMode() override { QuillanApplicationClass::setMouseMode(); }
    int currentZAMMode() override { return QuillanApplicationClass::currentZAMMode(); }
    void hideAllWindows() override { QuillanApplicationClass::hideAllWindows(nullptr); }
    void showAllWindows() override { QuillanApplicationClass::showAllWindows(); }
    void showMenuBarAndDock(bool show) override { QuillanApplicationClass::showMenuBarAndDock(show); }
    platform::Rect targetFrame() override { return ZAMScreenManager::sharedManager().frame(); }
    void centerWindow(QWidget& window) override
    {
        const platform::Rect frame = targetFrame();
        const QPoint topLeft = qtTopLeft(frame);
        window.move(topLeft.x() + static_cast<int>((frame.width() - window.width()) / 2),
            topLeft.y() + static_cast<int>((frame.height() - window.height()) / 2));
    }
    void moveInsideScreenIfNeeds(QWidget& window) override
    {
        const platform::Rect frame = targetFrame();
        const QRect area(qtTopLeft(frame), QSize(static_cast<int>(frame.width()), static_cast<int>(frame.height())));
        QRect placed = window.frameGeometry();
        placed.moveRight(std::min(placed.right(), area.right()));
        placed.moveBottom(std::min(placed.bottom(), area.bottom()));
        placed.moveLeft(std::max(placed.left(), area.left()));
        placed.moveTop(std::max(placed.top(), area.top()));
        window.move(placed.topLeft());
    }
    std::unique_ptr<ZAMBGSelectShield> showShieldWindowWithLevel(int level) override
    {
        return std::make_unique<Shield>(level);
    }
    std::unique_ptr<ZAMBGSelectPanelShield> showPanelShieldWindow() override { return std::make_unique<PanelShield>(); }
    void alertImageFileReadError() override { ZAMEditWindowServices().alertImageFileReadError(); }
    std::string localizedString(const std::string& key) override { return ZAMAlert::localized(key); }
    std::filesystem::path navLastPath() override { return ZAMPreferenceManager::navLastPath(false); }
};

// The camera window as the application installed it; before its first showing none is shown.
class CameraSide final : public ZAMBGSelectCamera {
public:
    bool isShowWindow() override { return camera() && camera()->isShowWindow(); }
    bool isShowFullScreenWindow() override { return camera() && camera()->isShowFullScreenWindow(); }
    void showCameraWindowWithModeTitle(int mode, const std::string& title) override
    {
        ZAMCameraWindowOpening::showCameraWindowWithModeTitle(mode, title);
    }
    void setCameraDocumentStatus(int status) override
    {
        if (ZAMCameraShellControlling* shown = camera())
            shown->setCameraDocumentStatus(status);
    }
    void closeCameraWindow() override
    {
        if (ZAMCameraShellControlling* shown = camera())
            shown->closeCameraWindow();
    }

private:
    static ZAMCameraShellControlling* camera()
    {
        return dynamic_cast<ZAMCameraShellControlling*>(ZAMCameraWindowControlling::sharedWindowController());
    }
};

class UsageSide final : public ZAMGAUsageCounter {
public:
    void measureControlUsageCount(int slot, int eventType) override
    {
        if (QuillanApplication* application = QuillanApplication::sharedApplication())
            if (auto* counter = dynamic_cast<ZAMGAUsageCounter*>(application->services().usage.get()))
                counter->measureControlUsageCount(slot, eventType);
    }
};

} // namespace

struct ZAMEditWindowBackgroundChooser::Neighbours {
    explicit Neighbours(ZAMEditWindowController& controller) : editWindow(controller) {}
    EditWindowSide editWindow;
    ApplicationSide application;
    CameraSide camera;
    UsageSide usage;
    ZAMBGSelectFileDialogPanel openPanel;
};

ZAMEditWindowBackgroundChooser::ZAMEditWindowBackgroundChooser(ZAMEditWindowController& controller)
    : m_neighbours(std::make_unique<Neighbours>(controller))
{
    m_chooser = std::make_unique<ZAMBGSelectWindowController>(
        ZAMBGSelectWindowServices {m_neighbours->editWindow, m_neighbours->application, m_neighbours->camera,
            m_neighbours->usage, m_neighbours->openPanel, platform::NotificationCenter::defaultCenter()});
}

ZAMEditWindowBackgroundChooser::~ZAMEditWindowBackgroundChooser()
{
    m_chooser.reset();
}

void ZAMEditWindowBackgroundChooser::showWindow()
{
    m_chooser->showWindow();
}

void ZAMEditWindowBackgroundChooser::close()
{
    m_chooser->close();
}

std::unique_ptr<ZAMBackgroundChoosing> ZAMEditWindowServices::makeBackgroundChooser(ZAMEditWindowController& controller)
{
    return std::make_unique<ZAMEditWindowBackgroundChooser>(controller);
}
