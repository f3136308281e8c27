#pragma once

// The text tool window: while a text object is edited on a canvas, a small floating window at
// level 31 stands just above the text (below it when there is no room) with a font menu, a size
// menu, bold, italic and underline buttons, a background-colour and a text-colour button (each
// opening a small colour panel) and a finish button. Font, size and text colour apply to the
// selected characters (each keeps what the change does not touch) or, with nothing selected, to
// the typing attributes; the background colour applies to the whole text. The window follows the
// editing view's typing attributes while it is open.
//
// The editing view is held so that its destruction clears it: every action without one does
// nothing. Layouts are ours, built in code (window coordinates, origin bottom left). Main thread
// only.

#include "04_Quillan/ToolBar/ZAMToolWindowServices.h"
#include "04_Quillan/Window/ZAMButton.h"
#include "04_Quillan/Window/ZAMPanelViews.h"
#include "04_Quillan/Window/ZAMWindow.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/PenAwareNode.h"

#include <QComboBox>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class GraphicCanvasView;
class ZAMTextView;
class ZAMTextEditWindowController;

// The families of the installed fonts and their faces; the platform's font database by default.
class ZAMTextFontCatalog {
public:
    virtual ~ZAMTextFontCatalog() = default;
    virtual std::vector<std::string> families() const;
    virtual bool hasBoldFace(const std::string& family) const;
    virtual bool hasItalicFace(const std::string& family) const;
};

// A menu of the text tool: its selected title on white with a pull-down arrow and a frame line.
class ZAMTextPopUpButton : public QComboBox, public platform::PenAwareNode {
public:
    using platform::PenAwareNode::frame;
    using platform::PenAwareNode::isHidden;
    using platform::PenAwareNode::setFrame;
    using platform::PenAwareNode::setHidden;
    using platform::PenAwareNode::window;
    ZAMTextPopUpButton();

    // Runs before the menu pops up.
    std::function<void()> willPopUp;
    // The button as drawn.
    QImage picture();

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawRect(QPainter& painter, const QRectF& rect) const;
};

// The colour panel under the background-colour or text-colour button: six pen colours and, for
// the background, "none".
class ZAMTextEditColorPanelController {
public:
    static constexpr int kWindowLevel = 31;
    static constexpr int kTextColorMode = 0;
    static constexpr int kBackgroundColorMode = 1;
    static constexpr long kNoneTag = -1;

    explicit ZAMTextEditColorPanelController(std::shared_ptr<ZAMToolWindowServices> services);
    ~ZAMTextEditColorPanelController();
    ZAMTextEditColorPanelController(const ZAMTextEditColorPanelController&) = delete;
    ZAMTextEditColorPanelController& operator=(const ZAMTextEditColorPanelController&) = delete;

    ZAMBorderlessWindow& windowObject() const { return *m_window; }
    platform::Window& window() const { return m_window->window(); }
    int mode() const { return m_mode; }
    void setModeTarget(int mode, ZAMTextEditWindowController* target);
    void showWindow();
    void close();
    ZAMButton& colorButton(int index) const { return *m_colorButtons[static_cast<std::size_t>(index)]; }
    ZAMButton& noneButton() const { return *m_noneButton; }

    void colorButton(ZAMActionSender* sender);
    void localizeControls();
    void updateTooltip() { localizeControls(); }
    void updateControls();

private:
    std::shared_ptr<ZAMToolWindowServices> m_services;
    std::unique_ptr<ZAMBorderlessWindow> m_window;
    std::unique_ptr<ZAMToolBarImageView> m_backgroundView;
    std::array<std::unique_ptr<ZAMButton>, 6> m_colorButtons;
    std::unique_ptr<ZAMButton> m_noneButton;
    int m_mode = kTextColorMode;
    ZAMTextEditWindowController* m_target = nullptr;
};

class ZAMTextEditWindowController {
public:
    static constexpr int kWindowLevel = 31;
    // The font-manager trait tags of the bold and italic buttons.
    static constexpr long kBoldTrait = 2;
    static constexpr long kItalicTrait = 1;
    static constexpr std::array<const char*, 16> kSizeTitles {
        "8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"};

    // Where the edited text lies: the canvas window's frame (screen coordinates), the drawing
    // scale, the page height and the editing view's frame (page units, flipped over the page).
    struct TextPlacement {
        platform::Rect canvasWindow;
        double drawScale = 1.0;
        double pageHeight = 0.0;
        platform::Rect textFrame;
    };

    static ZAMTextEditWindowController& sharedWindowController();
    static ZAMTextEditWindowController* existingSharedWindowController();
    static void releaseSharedWindowController();

    explicit ZAMTextEditWindowController(
        std::shared_ptr<ZAMToolWindowServices> services = nullptr, std::shared_ptr<ZAMTextFontCatalog> fonts = nullptr);
    ~ZAMTextEditWindowController();
    ZAMTextEditWindowController(const ZAMTextEditWindowController&) = delete;
    ZAMTextEditWindowController& operator=(const ZAMTextEditWindowController&) = delete;

    // The canvas's editing view becomes the target (none for another sender) and the window shows
    // beside its text.
    void showWindow(GraphicCanvasView* sender);
    void showWindowWithTarget(ZAMTextView* target, const std::optional<TextPlacement>& placement);
    void close();
    // The window's origin beside the text inside the target frame.
    static platform::Point originForText(
        const TextPlacement& placement, platform::Size windowSize, const platform::Rect& screenFrame);

    ZAMBorderlessWindow& windowObject() const { return *m_window; }
    platform::Window& window() const { return m_window->window(); }
    ZAMTextView* targetTextView() const;
    ZAMTextEditColorPanelController& colorPanelController() const { return *m_colorPanelController; }
    ZAMTextPopUpButton& fontMenu() const { return *m_fontMenu; }
    ZAMTextPopUpButton& sizeMenu() const { return *m_sizeMenu; }
    ZAMButton& boldButton() const { return *m_boldButton; }
    ZAMButton& italicButton() const { return *m_italicButton; }
    ZAMButton& underlineButton() const { return *m_underlineButton; }
    ZAMButton& bgColorButton() const { return *m_bgColorButton; }
    ZAMButton& textColorButton() const { return *m_textColorButton; }
    ZAMButton& finishButton() const { return *m_finishButton; }

    void buildFontMenu();
    void buildSizeMenu();
    void updateControls();
    void updateWindowSize();
    void updatePanelColor();

    // Actions.
    void fontMenu(ZAMTextPopUpButton& sender);
    void sizeMenu(ZAMTextPopUpButton& sender);
    void boldButton(ZAMActionSender* sender);
    void italicButton(ZAMActionSender* sender);
    void underlineButton(ZAMActionSender* sender);
    void bgColorButton(ZAMActionSender* sender);
    void textColorButton(ZAMActionSender* sender);
    void finishButton(ZAMActionSender* sender);
    // From the colour panel: the pen colour of the tag, -1 for none.
    void selectBGColor(long tag);
    void selectTextColor(long tag);

    void showSubPanel(ZAMTextEditColorPanelController& panel, const platform::Rect& controlFrame);
    void closeSubPanel();

private:
    bool isSmall() const;
    // The text-colour button shows the colour of the target's typing attributes.
    void updateTextColorButtonPictures();
    void stopFollowingTarget();
    // Bold or italic toggled over the selection, or in the typing attributes.
    void toggleTrait(bool bold);

    std::shared_ptr<ZAMToolWindowServices> m_services;
    std::shared_ptr<ZAMTextFontCatalog> m_fonts;
    std::unique_ptr<ZAMBorderlessWindow> m_window;
    std::unique_ptr<ZAMToolBarImageView> m_backgroundView;
    std::unique_ptr<ZAMTextPopUpButton> m_fontMenu;
    std::unique_ptr<ZAMTextPopUpButton> m_sizeMenu;
    std::unique_ptr<ZAMButton> m_boldButton;
    std::unique_ptr<ZAMButton> m_italicButton;
    std::unique_ptr<ZAMButton> m_underlineButton;
    std::unique_ptr<ZAMButton> m_bgColorButton;
    std::unique_ptr<ZAMButton> m_textColorButton;
    std::unique_ptr<ZAMButton> m_finishButton;
    QPointer<ZAMTextView> m_targetTextView;
    QMetaObject::Connection m_typingObservation;
    platform::NotificationCenter::Token m_moveObservation {};
    std::unique_ptr<ZAMTextEditColorPanelController> m_colorPanelController;
};

// The canvas opens the text tool window when text editing starts and closes it when it ends.
void installTextToolWindow();
