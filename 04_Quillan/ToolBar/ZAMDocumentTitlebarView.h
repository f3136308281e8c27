#pragma once

// The view of the document title-bar window along the top of the target frame: the application's
// 16-point icon and the document's title, cut at its end with an ellipsis when it is too long,
// on the title-bar colours. Pens over it show the arrow. Flipped (origin top left). Main thread
// only.

#include "04_Quillan/CursorController/ZAMVirtualHIDMouseObserving.h"
#include "04_Quillan/Window/ZAMDocumentTitleBarWindowController.h"

#include "platform/graphics/Image.h"

#include <QLabel>

#include <memory>
#include <optional>
#include <string>

class ZAMPresentationToolServices;

class ZAMDocumentTitlebarView : public ZAMDocumentTitlebarViewing, public ZAMVirtualHIDMouseObserving {
public:
    static constexpr double kIconSide = 16.0;
    static constexpr double kInset = 4.0;
    // The room the title field leaves at the right for the title bar's button.
    static constexpr double kRightRoom = 32.0;

    ZAMDocumentTitlebarView(
        const platform::Rect& frame, std::shared_ptr<ZAMPresentationToolServices> services = nullptr);
    ~ZAMDocumentTitlebarView() override;

    // Makes the title-bar windows made from now on use this view.
    static void installAsTitlebarView();

    void setupTitlebarView() override;
    void setTitleString(const std::string& title) override;
    const std::string& titleString() const { return m_title; }
    // What the title field shows now.
    std::string displayedTitle() const;
    platform::Rect titleFieldFrame() const;
    bool hasIcon() const;

    std::uint32_t answeredOperations() const override { return ChangeToArrow; }
    bool hitTestLocation(ZAMVirtualHIDMouse& pen, platform::Point location) override;
    bool changeToArrow(ZAMVirtualHIDMouse&) override { return true; }

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateTitleField();

    std::shared_ptr<ZAMPresentationToolServices> m_services;
    // The title bar's back pattern; kept for its controller, nothing draws it.
    std::optional<platform::Image> m_backPattern;
    std::unique_ptr<QLabel> m_titleField;
    std::unique_ptr<platform::PenAwareNode> m_titleNode;
    std::unique_ptr<QLabel> m_iconView;
    std::unique_ptr<platform::PenAwareNode> m_iconNode;
    std::string m_title;
};
