// The text tool window, its colour panel and menus, and the canvas's link to them.

#include "04_Quillan/ToolBar/ZAMTextEditWindowController.h"

#include "04_Quillan/App/QuillanApplication.h"
#include "04_Quillan/Document/ZAMDocument.h"
#include "04_Quillan/Graphic/ZAMTextView.h"
#include "04_Quillan/GraphicCanvas/GraphicCanvasView.h"
#include "04_Quillan/ToolBar/ZAMQuickToolBarManager.h"
#include "04_Quillan/ToolBar/ZAMToolWindowPictures.h"

#include "platform/ui/WindowObservation.h"
#include "platform/ui/WindowSystem.h"

#include <QFontDatabase>
#include <QPaintEvent>
#include <QPainter>
#include <QTextCursor>

#include <algorithm>
#include <cmath>

using platform::Color;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

// The frames of the layout, standard and small.
struct TextToolFrames {
    Size window;
    Rect fontMenu, sizeMenu, bold, italic, underline, bgColor, textColor, finish;
};
// The values follow the order of the members, so reordering TextToolFrames would shift every
// frame. The three trait buttons and the two colour buttons touch each other (298, 338, 378, 418,
// 470), and the finish button ends at 522 + 40 = 562, leaving the same 15 points as on the left.
// In the small form both margins are 12.
const TextToolFrames kStandard {{577, 50}, {15, 5, 210, 40}, {228, 5, 60, 40}, {298, 5, 40, 40}, {338, 5, 40, 40},
    {378, 5, 40, 40}, {418, 5, 52, 40}, {470, 5, 52, 40}, {522, 19, 40, 26}};
const TextToolFrames kSmall {{460, 40}, {12, 4, 168, 32}, {182, 4, 48, 32}, {238, 4, 32, 32}, {270, 4, 32, 32},
    {302, 4, 32, 32}, {334, 4, 41, 32}, {375, 4, 41, 32}, {416, 16, 32, 20}};

// The slot stays empty until sharedWindowController fills it, and it is empty again after the
// release.
std::unique_ptr<ZAMTextEditWindowController>& sharedTextEditWindowSlot()
{
    static std::unique_ptr<ZAMTextEditWindowController> shared;
    return shared;
}

// Names that differ just in case count as equal here, so a stable sort leaves them in the order in
// which they came.
bool caseInsensitiveLess(const std::string& a, const std::string& b)
{
    return QString::compare(QString::fromStdString(a), QString::fromStdString(b), Qt::CaseInsensitive) < 0;
}

// Merges the format over the selection: each character keeps what the format does not set.
void mergeOverSelection(ZAMTextView& view, const QTextCharFormat& format)
{
    // textCursor returns a copy, but merging through it changes the document itself; the view's
    // own selection is not moved. Callers check for a selection first.
    QTextCursor cursor = view.textCursor();
    cursor.mergeCharFormat(format);
}

} // namespace

// ==== Font catalogue =================================================================================

std::vector<std::string> ZAMTextFontCatalog::families() const
{
    // The names come in the database's order; buildFontMenu sorts them for display.
    std::vector<std::string> names;
    for (const QString& family : QFontDatabase::families())
        names.push_back(family.toStdString());
    return names;
}

bool ZAMTextFontCatalog::hasBoldFace(const std::string& family) const
{
    const QString name = QString::fromStdString(family);
    const QStringList styles = QFontDatabase::styles(name);
    // One style of at least bold weight is enough, so a family whose heavy face is heavier than
    // bold counts too. An unknown family has no styles and gives false.
    return std::any_of(styles.begin(), styles.end(),
        [&](const QString& style) { return QFontDatabase::weight(name, style) >= QFont::Bold; });
}

bool ZAMTextFontCatalog::hasItalicFace(const std::string& family) const
{
    const QString name = QString::fromStdString(family);
    const QStringList styles = QFontDatabase::styles(name);
    // As with bold, one italic style is enough and an unknown family gives false.
    return std::any_of(
        styles.begin(), styles.end(), [&](const QString& style) { return QFontDatabase::italic(name, style); });
}

// ==== Pop-up button ==================================================================================

ZAMTextPopUpButton::ZAMTextPopUpButton() : platform::PenAwareNode(this)
{
    // Without a focus policy of its own the menu does not take the keyboard focus from the text
    // being edited when it is clicked.
    setFocusPolicy(Qt::NoFocus);
}

void ZAMTextPopUpButton::showPopup()
{
    // The callback runs before the list opens, so whatever it closes is gone by the time the list
    // appears. It may be unset.
    if (willPopUp)
        willPopUp();
    QComboBox::showPopup();
}

void ZAMTextPopUpButton::paintEvent(QPaintEvent*)
{
    // The combo box is drawn entirely by drawRect instead of the widget style, and picture uses
    // the same routine, so the two look alike.
    QPainter painter(this);
    drawRect(painter, QRectF(rect()));
}

QImage ZAMTextPopUpButton::picture()
{
    // The image starts transparent because a new QImage has undefined contents.
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawRect(painter, QRectF(rect()));
    return image;
}

void ZAMTextPopUpButton::drawRect(QPainter& painter, const QRectF& rect) const
{
    // The pen, brush, font and render hint changed below are undone by the matching restore, so
    // the caller's painter comes back as it was.
    painter.save();
    painter.fillRect(rect, Qt::white);
    // The arrow: a small triangle of the arrow picture's width.
    const double arrow = rect.height() < 40 ? 12 : 16;
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    // The title stops where the arrow begins when the layout runs left to right. A menu of 210 x
    // 40 has an arrow 16 wide, so the title takes 5 to 189 and the arrow 189 to 205; a menu of 168
    // x 32 has an arrow 12 wide and a title 146 wide.
    const QRectF title(rect.x() + 5, rect.y(), rect.width() - (10 + arrow), rect.height());
    QFont font = this->font();
    font.setPixelSize(18);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // A family name too long for the title loses its end to an ellipsis instead of running under
    // the arrow.
    const QString text = QFontMetricsF(font).elidedText(currentText(), Qt::ElideRight, title.width());
    painter.drawText(title, Qt::AlignVCenter | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft), text);
    const QRectF arrowRect = rightToLeft ? QRectF(rect.x() + 2, rect.y(), arrow, rect.height())
                                         : QRectF(rect.right() - arrow - 5, rect.y(), arrow, rect.height());
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(80, 84, 88));
    // The painter's y axis points down, so the tip is below the base: at height 40 with arrow 16
    // the middle is 20, the base lies at y 16 and the tip at y 24.
    const double mid = arrowRect.center().y();
    const QPointF triangle[] = {{arrowRect.left(), mid - arrow / 4}, {arrowRect.right(), mid - arrow / 4},
        {arrowRect.center().x(), mid + arrow / 4}};
    painter.drawPolygon(triangle, 3);
    // Smoothing is meant for the slanted sides of the triangle; the border below is drawn without
    // it so that its one-pixel lines stay sharp.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(150, 156, 162), 1));
    painter.setBrush(Qt::NoBrush);
    // The two shifts by one cancel at the top, leaving a rectangle one pixel smaller in width and
    // height. A pen of width 1 draws the right and bottom lines at the far coordinates, so a 210 x
    // 40 button needs 209 x 39 to keep them inside.
    painter.drawRect(QRectF(rect.x(), rect.y() + 1, rect.width() - 1, rect.height() - 1).adjusted(0, -1, 0, -1));
    painter.restore();
}

// ==== Colour panel ===================================================================================

namespace {

// The cell of a swatch button: drawn as the window kit's text colour swatch (the pen colour of
// its tag) with the button's state.
class ZAMTextColorSwatchCell : public ZAMButtonCell {
public:
    // Bezel and image are each drawn by a fresh swatch cell, so this cell's own fields remain the
    // single source of its state.
    void drawBezelWithFrame(QImage& canvas, const Rect& frame) const override
    {
        swatch().drawBezelWithFrame(canvas, frame);
    }
    void drawImageWithFrame(QImage& canvas, const Rect& frame) const override
    {
        swatch().drawImageWithFrame(canvas, frame);
    }

private:
    // Copies the fields that the drawing is to reflect. A cell field that should influence the
    // swatch has to be added here, or the swatch is drawn with that field's default.
    ZAMTextColorButtonCell swatch() const
    {
        ZAMTextColorButtonCell cell;
        cell.state = state;
        cell.highlighted = highlighted;
        cell.enabled = enabled;
        cell.tag = tag;
        cell.showsStateByChangingBackground = showsStateByChangingBackground;
        cell.image = image;
        return cell;
    }
};

} // namespace

// The window starts outside the usual screen area at -500, -500; showSubPanel moves it beside the
// pressed button before it is shown.
ZAMTextEditColorPanelController::ZAMTextEditColorPanelController(std::shared_ptr<ZAMToolWindowServices> services)
    : m_services(std::move(services)),
      m_window(std::make_unique<ZAMBorderlessWindow>(Rect(-500, -500, 162, 162), 0, kWindowLevel, true)),
      m_backgroundView(std::make_unique<ZAMToolBarImageView>())
{
    m_window->showOnlyWhatIsDrawn();
    platform::PenAwareNode& content = m_window->contentView();
    content.addSubview(*m_backgroundView);
    for (std::size_t index = 0; index < m_colorButtons.size(); ++index) {
        auto cell = std::make_unique<ZAMTextColorSwatchCell>();
        // The tag is the button's index and doubles as the colour type: the target passes it to
        // Color::colorWithColorType when the swatch is pressed.
        cell->tag = static_cast<long>(index);
        m_colorButtons[index] = std::make_unique<ZAMButton>(std::move(cell));
        m_colorButtons[index]->setAction([this](ZAMButton& sender) { colorButton(&sender); });
        content.addSubview(*m_colorButtons[index]);
    }
    m_noneButton = std::make_unique<ZAMButton>();
    // This tag sets the button apart from the swatches, whose tags count up from 0; the target's
    // select methods test for it.
    m_noneButton->cell().tag = kNoneTag;
    m_noneButton->setAction([this](ZAMButton& sender) { colorButton(&sender); });
    content.addSubview(*m_noneButton);
    m_window->window().setLevel(kWindowLevel);
    m_window->window().setJoinsAllSpaces(true);
    updateControls();
    localizeControls();
}

ZAMTextEditColorPanelController::~ZAMTextEditColorPanelController()
{
    // The views are taken out of the window's content before the members are destroyed, so the
    // content does not hold a view that is going away.
    for (auto& button : m_colorButtons)
        button->removeFromSuperview();
    m_noneButton->removeFromSuperview();
    m_backgroundView->removeFromSuperview();
}

void ZAMTextEditColorPanelController::setModeTarget(int mode, ZAMTextEditWindowController* target)
{
    // The mode decides the height of the panel and whether the no-colour button shows, so the
    // layout is done again at once. With a null target a press merely closes the panel.
    m_mode = mode;
    m_target = target;
    updateControls();
}

void ZAMTextEditColorPanelController::showWindow()
{
    m_window->window().orderFront();
}

void ZAMTextEditColorPanelController::close()
{
    m_window->window().orderOut();
}

void ZAMTextEditColorPanelController::colorButton(ZAMActionSender* sender)
{
    // A sender that is not a ZAMButton, a null one included, changes no colour, but the panel
    // still closes.
    const auto* button = dynamic_cast<ZAMButton*>(sender);
    if (m_target && button) {
        // The tag goes out unchanged; what the no-colour tag means is left to the target's select
        // methods.
        if (m_mode == kBackgroundColorMode)
            m_target->selectBGColor(button->cell().tag);
        else
            m_target->selectTextColor(button->cell().tag);
    }
    close();
}

void ZAMTextEditColorPanelController::localizeControls()
{
    for (std::size_t index = 0; index < m_colorButtons.size(); ++index)
        m_colorButtons[index]->setTooltipStringForVM(
            m_services->localizedString(Color::localizedStringKeyWithColorType(static_cast<long>(index)).value_or("")));
    const std::string none = m_services->localizedString("STR_TOOLTIP_NO_COLOR");
    m_noneButton->setTooltipStringForVM(none);
    m_noneButton->cell().title = none;
}

void ZAMTextEditColorPanelController::updateControls()
{
    const bool small = m_services->toolPanelSize() == 0;
    const char* letter = small ? "S" : "L";
    m_noneButton->setHidden(m_mode == kTextColorMode);
    // Outside the background mode the bottom row is dropped, so everything moves down by one
    // button side plus a gap of 1. Standard size: the background mode is 162 x 162 with swatch
    // rows at y 106 and 57 above the no-colour button at y 8; the text mode is 162 x 113 with its
    // rows at 57 and 8. Small size: 138 x 138 becomes 138 x 97.
    const double shift = m_mode == kBackgroundColorMode ? 0 : (small ? 41 : 49);
    const double width = small ? 138 : 162;
    const double height = width - shift;
    // Each layout puts the window back to its parking position, so a caller has to set the mode
    // first and place the panel afterwards.
    m_window->setFrame(Rect(-500, -500, width, height));
    m_backgroundView->setFrame(Rect(0, 0, width, height));
    m_backgroundView->setImage(toolWindowPicture(*m_services,
        std::string(m_mode == kTextColorMode ? "Text_BGColor_Background_" : "Text_Color_Background_") + letter +
            ".png"));
    const double side = small ? 40 : 48;
    const double columns[] = {8, small ? 49.0 : 57.0, small ? 90.0 : 106.0};
    const double rows[] = {(small ? 90 : 106) - shift, (small ? 49 : 57) - shift};
    // The swatches fill two rows of three, which is as many as the tables allow. Index 4 is column
    // 1, row 1: in the standard background mode its origin is (57, 57).
    for (std::size_t index = 0; index < m_colorButtons.size(); ++index)
        m_colorButtons[index]->setFrame(Rect(columns[index % 3], rows[index / 3], side, side));
    // The width spans the three columns with their two gaps of 1: 3 * 48 + 2 = 146, or 3 * 40 + 2
    // = 122 in the small size.
    m_noneButton->setFrame(Rect(8, 8, small ? 122 : 146, side));
    m_noneButton->setImage(toolWindowPicture(*m_services, std::string("Text_BGColor_NotFill_") + letter + ".png"));
}

// ==== Text tool window ===============================================================================

ZAMTextEditWindowController& ZAMTextEditWindowController::sharedWindowController()
{
    auto& shared = sharedTextEditWindowSlot();
    if (!shared)
        shared = std::make_unique<ZAMTextEditWindowController>();
    return *shared;
}

// Null before the first use, which lets a caller close the tool without creating it.
ZAMTextEditWindowController* ZAMTextEditWindowController::existingSharedWindowController()
{
    return sharedTextEditWindowSlot().get();
}

void ZAMTextEditWindowController::releaseSharedWindowController()
{
    sharedTextEditWindowSlot().reset();
}

// Null services or fonts are replaced by default objects, so the rest of the class uses both
// without a check. The window's first size is a starting value; updateWindowSize at the end of the
// constructor applies the size setting.
ZAMTextEditWindowController::ZAMTextEditWindowController(
    std::shared_ptr<ZAMToolWindowServices> services, std::shared_ptr<ZAMTextFontCatalog> fonts)
    : m_services(services ? std::move(services) : std::make_shared<ZAMToolWindowServices>()),
      m_fonts(fonts ? std::move(fonts) : std::make_shared<ZAMTextFontCatalog>()),
      m_window(std::make_unique<ZAMBorderlessWindow>(Rect(0, 0, 577, 50), 0, kWindowLevel, true)),
      m_backgroundView(std::make_unique<ZAMToolBarImageView>()),
      m_fontMenu(std::make_unique<ZAMTextPopUpButton>()),
      m_sizeMenu(std::make_unique<ZAMTextPopUpButton>())
{
    m_window->showOnlyWhatIsDrawn();
    platform::PenAwareNode& content = m_window->contentView();
    content.addSubview(*m_backgroundView);
    content.addSubview(*m_fontMenu);
    content.addSubview(*m_sizeMenu);
    using Action = void (ZAMTextEditWindowController::*)(ZAMActionSender*);
    // Each button slot is paired with its handler, and the loop below makes, wires and adds the
    // buttons in this order.
    const std::pair<std::unique_ptr<ZAMButton>*, Action> made[] = {
        {&m_boldButton, &ZAMTextEditWindowController::boldButton},
        {&m_italicButton, &ZAMTextEditWindowController::italicButton},
        {&m_underlineButton, &ZAMTextEditWindowController::underlineButton},
        {&m_bgColorButton, &ZAMTextEditWindowController::bgColorButton},
        {&m_textColorButton, &ZAMTextEditWindowController::textColorButton},
        {&m_finishButton, &ZAMTextEditWindowController::finishButton}};
    for (const auto& [button, action] : made) {
        auto cell = std::make_unique<ZAMButtonCell>();
        cell->showsStateByChangingBackground = false;
        *button = std::make_unique<ZAMButton>(std::move(cell));
        (*button)->setAction([this, method = action](ZAMButton& sender) { (this->*method)(&sender); });
        (*button)->setNonactivate(true);
        content.addSubview(**button);
    }
    m_boldButton->cell().tag = kBoldTrait;
    m_italicButton->cell().tag = kItalicTrait;
    // activated is sent for a choice made by the user and not for setCurrentIndex, so
    // updateControls can move the menus without writing the value back into the text.
    QObject::connect(m_fontMenu.get(), qOverload<int>(&QComboBox::activated), m_fontMenu.get(),
        [this](int) { fontMenu(*m_fontMenu); });
    QObject::connect(m_sizeMenu.get(), qOverload<int>(&QComboBox::activated), m_sizeMenu.get(),
        [this](int) { sizeMenu(*m_sizeMenu); });
    // Either menu opening closes the colour panel.
    m_fontMenu->willPopUp = [this] { closeSubPanel(); };
    m_sizeMenu->willPopUp = [this] { closeSubPanel(); };

    platform::Window& window = m_window->window();
    window.setLevel(kWindowLevel);
    window.setJoinsAllSpaces(true);
    // The window can be dragged by its background. The colour panel is a separate window that
    // would stay behind, hence the observer further down that closes it.
    m_window->setMovableByWindowBackground(true);
    m_colorPanelController = std::make_unique<ZAMTextEditColorPanelController>(m_services);
    buildFontMenu();
    buildSizeMenu();
    const std::pair<QWidget*, const char*> tips[] = {{m_fontMenu.get(), "STR_TOOLTIP_TEXT_FONT"},
        {m_sizeMenu.get(), "STR_TOOLTIP_TEXT_FONT_SIZE"}, {m_boldButton.get(), "STR_TOOLTIP_TEXT_BOLD"},
        {m_italicButton.get(), "STR_TOOLTIP_TEXT_ITALIC"}, {m_underlineButton.get(), "STR_TOOLTIP_TEXT_UNDERLINE"},
        {m_bgColorButton.get(), "STR_TOOLTIP_TEXT_BG_COLOR"}, {m_textColorButton.get(), "STR_TOOLTIP_TEXT_COLOR"}};
    for (const auto& [control, key] : tips)
        control->setToolTip(QString::fromStdString(m_services->localizedString(key)));
    // A move of the window closes the colour panel.
    m_moveObservation = platform::observeWindowNotification(m_window->window(), platform::kWindowWillMoveNotification,
        [this](const platform::Notification&) { closeSubPanel(); });
    // Runs last because it needs the menus and buttons to exist: it gives them their frames and
    // pictures.
    updateWindowSize();
}

ZAMTextEditWindowController::~ZAMTextEditWindowController()
{
    // The signal connection and the move observer both call back into this object, so they end
    // before anything they use is taken apart.
    stopFollowingTarget();
    m_window->window().windowSystem().notificationCenter().removeObserver(m_moveObservation);
    // The colour panel holds a plain pointer to this controller as its target, so it goes before
    // the controls do.
    m_colorPanelController.reset();
    for (ZAMButton* button : {m_boldButton.get(), m_italicButton.get(), m_underlineButton.get(), m_bgColorButton.get(),
             m_textColorButton.get(), m_finishButton.get()})
        button->removeFromSuperview();
    m_fontMenu->removeFromSuperview();
    m_sizeMenu->removeFromSuperview();
    m_backgroundView->removeFromSuperview();
}

bool ZAMTextEditWindowController::isSmall() const
{
    return m_services->toolPanelSize() == 0;
}

// Null when there is no text to work on. The text commands ask for the target each time and stop
// on null, so they may be called with no text being edited.
ZAMTextView* ZAMTextEditWindowController::targetTextView() const
{
    return m_targetTextView.data();
}

void ZAMTextEditWindowController::stopFollowingTarget()
{
    // The handle is emptied afterwards, so showing, closing and destroying can all call this
    // without regard to who came first.
    if (m_typingObservation)
        QObject::disconnect(m_typingObservation);
    m_typingObservation = {};
}

// --- Showing and placement ---------------------------------------------------------------------------------

void ZAMTextEditWindowController::showWindow(GraphicCanvasView* sender)
{
    // A null sender, or a text edit view of another type, gives a null target, and the window is
    // then centred instead of placed at the text.
    auto* view = sender ? dynamic_cast<ZAMTextView*>(sender->textEditView()) : nullptr;
    std::optional<TextPlacement> placement;
    if (view) {
        TextPlacement where;
        // Without an edit window the scale is 1. Without a document the canvas's own height stands
        // in for the page height.
        const GraphicCanvasWindowControlling* editWindow = sender->mainWindowController();
        where.drawScale = editWindow ? editWindow->drawScale() : 1.0;
        const ZAMDocument* document = editWindow ? editWindow->document() : nullptr;
        where.pageHeight = document ? document->pageSize().height : sender->bounds().height();
        if (const platform::Window* canvasWindow = sender->window())
            where.canvasWindow = canvasWindow->frame();
        where.textFrame = view->frame();
        placement = where;
    }
    showWindowWithTarget(view, placement);
}

void ZAMTextEditWindowController::showWindowWithTarget(
    ZAMTextView* target, const std::optional<TextPlacement>& placement)
{
    // Every quick tool bar closes; the previous target goes.
    if (QuillanApplication* application = QuillanApplication::sharedApplication())
        if (ZAMQuickToolBarManaging* quick = application->quickToolBarManager())
            quick->closeQuickToolBarControl(nullptr);
    // The old connection goes before the new target is stored, so at most one view is followed.
    // The connection also ends by itself when the target is destroyed, as the target is its
    // context object.
    stopFollowingTarget();
    m_targetTextView = target;
    // The new target's typing attributes are followed.
    if (target)
        m_typingObservation =
            QObject::connect(target, &ZAMTextView::typingAttributesDidChange, target, [this] { updateControls(); });
    // The size has to be settled before the placement, because originForText keeps the window on
    // the screen by the size it is given.
    updateWindowSize();
    updateControls();
    if (target && placement)
        m_window->setFrameOrigin(originForText(*placement, m_window->frame().size, m_services->targetFrame()));
    else
        m_services->centerOnTargetScreen(m_window->window());
    m_window->window().orderFront();
}

// Places the tool 10 points above the text, or below it when there is no room above. The text
// frame counts y down from the top of the page in unscaled units, while the result is a window
// origin with y up.
Point ZAMTextEditWindowController::originForText(const TextPlacement& placement, Size windowSize, const Rect& screen)
{
    const double scale = placement.drawScale;
    // Position and size are scaled together, since the canvas is shown at the draw scale; the gaps
    // and the window size below stay unscaled.
    const Rect text(placement.textFrame.minX() * scale, placement.textFrame.minY() * scale,
        placement.textFrame.width() * scale, placement.textFrame.height() * scale);
    double x = placement.canvasWindow.minX() + text.minX();
    // Subtracting from the scaled page height turns the y axis round. With the canvas window at
    // (100, 50), scale 1, page height 600 and a text frame of (30, 40, 200, 25), the text's top
    // edge is at 610 and the origin becomes (130, 620).
    double y = placement.canvasWindow.minY() + placement.pageHeight * scale - text.minY() + 10;
    if (x < 0)
        x = 0;
    // Keeps the right end visible: with the screen's right edge at 1920, a window 577 wide wanted
    // at x 1500 goes to 1343.
    if (x + windowSize.width > screen.maxX())
        x = screen.maxX() - windowSize.width;
    // Going back over the text height, the window height and both gaps of 10 puts the window's top
    // 10 points under the text. In the example above, with a screen height of 660, 620 + 50 is too
    // high, so y becomes 620 - 25 - 50 - 20 = 525; the window's top is at 575 and the text's
    // bottom at 585.
    if (y + windowSize.height > screen.height())
        y = y - text.height() - windowSize.height - 20;
    // Checked after the move below the text, since that move can push the origin under the bottom
    // edge.
    if (y < 0)
        y = 0;
    return Point(x, y);
}

void ZAMTextEditWindowController::close()
{
    // The connection ends here so that a hidden window no longer refreshes its controls for each
    // change of the typing attributes.
    stopFollowingTarget();
    closeSubPanel();
    m_window->window().orderOut();
}

// --- Menus and controls ------------------------------------------------------------------------------------

void ZAMTextEditWindowController::buildFontMenu()
{
    // Emptying the menu first lets it be built again without doubling the entries.
    m_fontMenu->clear();
    std::vector<std::string> families = m_fonts->families();
    std::stable_sort(families.begin(), families.end(), caseInsensitiveLess);
    // Qt has no localized family names: the family name is the title.
    for (const std::string& family : families)
        m_fontMenu->addItem(QString::fromStdString(family), QString::fromStdString(family));
}

void ZAMTextEditWindowController::buildSizeMenu()
{
    m_sizeMenu->clear();
    // The titles are also the data: updateControls looks for a whole number written as text, and
    // sizeMenu turns the chosen title back into a number. A title with a unit would break both.
    for (const char* title : kSizeTitles)
        m_sizeMenu->addItem(QString::fromLatin1(title));
}

void ZAMTextEditWindowController::updateControls()
{
    ZAMTextView* target = targetTextView();
    // Without a target the menus and buttons keep what they last showed.
    if (!target)
        return;
    const platform::Font font = target->typingAttributes().font;
    // A family that is not in the menu is found at -1, which leaves the menu with no current entry
    // and an empty title.
    m_fontMenu->setCurrentIndex(m_fontMenu->findText(QString::fromStdString(font.family), Qt::MatchExactly));
    // The fraction is cut off before the search: 18.5 looks for "18". A size that is not offered
    // empties the title.
    m_sizeMenu->setCurrentIndex(
        m_sizeMenu->findText(QString::number(static_cast<int>(font.pointSize)), Qt::MatchExactly));
    m_fontMenu->update();
    m_sizeMenu->update();
    // A trait for which the family has no face of its own is disabled instead of being offered.
    m_boldButton->setEnabled(m_fonts->hasBoldFace(font.family));
    m_italicButton->setEnabled(m_fonts->hasItalicFace(font.family));
    updateTextColorButtonPictures();
}

void ZAMTextEditWindowController::updateTextColorButtonPictures()
{
    // The colour the next typed characters get; characters without one draw black.
    ZAMTextView* target = targetTextView();
    // With no target at all the picture shows colour type 0.
    const Color color = target ? target->typingAttributes().foregroundColor.value_or(Color::blackColor())
                               : Color::colorWithColorType(0);
    m_textColorButton->setImage(textColorButtonPicture(isSmall(), false, color));
    m_textColorButton->setAlternateImage(textColorButtonPicture(isSmall(), true, color));
}

void ZAMTextEditWindowController::updateWindowSize()
{
    const bool small = isSmall();
    const TextToolFrames& frames = small ? kSmall : kStandard;
    // The origin is kept, so a change of the size setting leaves the lower left corner in place.
    m_window->setFrame(Rect(m_window->frame().origin, frames.window));
    m_backgroundView->setFrame(Rect(Point(), frames.window));
    m_fontMenu->setFrame(frames.fontMenu);
    m_sizeMenu->setFrame(frames.sizeMenu);
    const std::pair<ZAMButton*, const char*> buttons[] = {{m_boldButton.get(), "Bold"},
        {m_italicButton.get(), "Italic"}, {m_underlineButton.get(), "Underline"}, {m_bgColorButton.get(), "BGColor"},
        {m_textColorButton.get(), "Color"}, {m_finishButton.get(), "Finish"}};
    // These frames are matched with the buttons above by index, so both lists need the same order.
    const Rect buttonFrames[] = {
        frames.bold, frames.italic, frames.underline, frames.bgColor, frames.textColor, frames.finish};
    const char* letter = small ? "S" : "L";
    for (std::size_t index = 0; index < std::size(buttons); ++index) {
        ZAMButton& button = *buttons[index].first;
        button.setFrame(buttonFrames[index]);
        // The stem, state and size letter make up the file name: the bold button in the standard
        // size gets "Text_Bold_Normal_L.png" and "Text_Bold_Press_L.png".
        const std::string stem = std::string("Text_") + buttons[index].second;
        button.setImage(toolWindowPicture(*m_services, stem + "_Normal_" + letter + ".png"));
        button.setAlternateImage(toolWindowPicture(*m_services, stem + "_Press_" + letter + ".png"));
    }
    m_backgroundView->setImage(toolWindowPicture(*m_services, std::string("Text_Background_") + letter + ".png"));
    // Has to follow the loop: it replaces the stock pictures that the text colour button has just
    // been given with ones in the current colour.
    updateTextColorButtonPictures();
}

void ZAMTextEditWindowController::updatePanelColor()
{
    m_colorPanelController->updateTooltip();
    // Repaints the six swatches; the no-colour button does not depend on a pen colour.
    for (int index = 0; index < 6; ++index)
        m_colorPanelController->colorButton(index).update();
}

// --- Changing the text -------------------------------------------------------------------------------------

void ZAMTextEditWindowController::fontMenu(ZAMTextPopUpButton& sender)
{
    closeSubPanel();
    ZAMTextView* target = targetTextView();
    const int index = sender.currentIndex();
    // An index below 0 means that the menu has no current entry, so there is nothing to apply.
    if (!target || index < 0)
        return;
    const QString family = sender.itemData(index).toString();
    // With no selection the choice goes into the typing attributes and affects what is typed next;
    // with a selection it is merged over the selected characters. The size, trait, underline and
    // text colour commands split the same way.
    if (!target->textCursor().hasSelection()) {
        platform::StringAttributes attributes = target->typingAttributes();
        attributes.font.family = family.toStdString();
        target->setTypingAttributes(attributes);
        return;
    }
    // Just the family is set, so a selection that mixes 12 and 18 points or bold and plain text
    // keeps those differences.
    QTextCharFormat format;
    format.setFontFamilies({family});
    mergeOverSelection(*target, format);
}

void ZAMTextEditWindowController::sizeMenu(ZAMTextPopUpButton& sender)
{
    closeSubPanel();
    ZAMTextView* target = targetTextView();
    if (!target || sender.currentIndex() < 0)
        return;
    // The menu's title is the value, so "18" becomes 18.0.
    const double size = sender.currentText().toDouble();
    if (!target->textCursor().hasSelection()) {
        platform::StringAttributes attributes = target->typingAttributes();
        attributes.font.pointSize = size;
        target->setTypingAttributes(attributes);
        return;
    }
    QTextCharFormat format;
    format.setFontPointSize(size);
    mergeOverSelection(*target, format);
}

void ZAMTextEditWindowController::toggleTrait(bool bold)
{
    ZAMTextView* target = targetTextView();
    if (!target)
        return;
    platform::StringAttributes attributes = target->typingAttributes();
    // The new state is the opposite of the typing attributes and is used for a selection as well,
    // which makes a mixed selection uniform: if the typing font is not bold, a half-bold selection
    // becomes bold throughout.
    const bool on = !(bold ? attributes.font.bold : attributes.font.italic);
    if (!target->textCursor().hasSelection()) {
        (bold ? attributes.font.bold : attributes.font.italic) = on;
        target->setTypingAttributes(attributes);
        return;
    }
    // The format carries the one trait being switched, so making text bold leaves its italics
    // alone and the other way round.
    QTextCharFormat format;
    if (bold)
        format.setFontWeight(on ? QFont::Bold : QFont::Normal);
    else
        format.setFontItalic(on);
    mergeOverSelection(*target, format);
}

void ZAMTextEditWindowController::boldButton(ZAMActionSender*)
{
    closeSubPanel();
    toggleTrait(true);
}

void ZAMTextEditWindowController::italicButton(ZAMActionSender*)
{
    closeSubPanel();
    toggleTrait(false);
}

void ZAMTextEditWindowController::underlineButton(ZAMActionSender*)
{
    closeSubPanel();
    ZAMTextView* target = targetTextView();
    if (!target)
        return;
    QTextCursor cursor = target->textCursor();
    if (!cursor.hasSelection()) {
        platform::StringAttributes attributes = target->typingAttributes();
        // A style other than none counts as underlined and is switched off; switching on gives a
        // single underline.
        attributes.underlineStyle =
            attributes.underlineStyle == platform::UnderlineNone ? platform::UnderlineSingle : platform::UnderlineNone;
        target->setTypingAttributes(attributes);
        return;
    }
    // The selection's first character decides: underlined, the underline goes from all of it.
    QTextCursor first(target->document());
    first.setPosition(cursor.selectionStart());
    // A cursor reports the format of the character before its position, so it has to stand one
    // past the start. For a selection from 5 to 9 it stands at 6 and reports character 5; at 5 it
    // would report the character in front of the selection.
    first.setPosition(cursor.selectionStart() + 1, QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setFontUnderline(!first.charFormat().fontUnderline());
    mergeOverSelection(*target, format);
}

void ZAMTextEditWindowController::bgColorButton(ZAMActionSender*)
{
    // The panel is hidden first because setting the mode moves and resizes its window.
    closeSubPanel();
    // The mode comes before the placement: it fixes the panel's height, which showSubPanel uses to
    // put it below the button.
    m_colorPanelController->setModeTarget(ZAMTextEditColorPanelController::kBackgroundColorMode, this);
    showSubPanel(*m_colorPanelController, m_bgColorButton->frame());
}

void ZAMTextEditWindowController::textColorButton(ZAMActionSender*)
{
    // Same order as for the background colour: hide, set the mode, then place. One panel serves
    // both buttons, so the mode left by the other one must be replaced.
    closeSubPanel();
    m_colorPanelController->setModeTarget(ZAMTextEditColorPanelController::kTextColorMode, this);
    showSubPanel(*m_colorPanelController, m_textColorButton->frame());
}

void ZAMTextEditWindowController::finishButton(ZAMActionSender*)
{
    closeSubPanel();
    // Finishing is requested through the services, not by closing this window here. When the
    // camera window is shown, its operation is ended as well.
    m_services->breakUserOperation();
    if (m_services->isCameraWindowShown())
        m_services->cameraBreakUserOperation();
}

void ZAMTextEditWindowController::selectBGColor(long tag)
{
    ZAMTextView* target = targetTextView();
    if (!target)
        return;
    // No colour means a white view behind the text while editing and a clear background for the
    // text itself. A swatch gives both the same colour. Either way the whole text box is affected,
    // not just a selection.
    if (tag == ZAMTextEditColorPanelController::kNoneTag) {
        target->setViewBackgroundColor(Color::whiteColor());
        target->setTextBGColor(Color::clearColor());
    } else {
        target->setViewBackgroundColor(Color::colorWithColorType(tag));
        target->setTextBGColor(Color::colorWithColorType(tag));
    }
    // The text is painted on the viewport of the scroll area, so that is the widget that needs the
    // repaint.
    target->viewport()->update();
}

void ZAMTextEditWindowController::selectTextColor(long tag)
{
    ZAMTextView* target = targetTextView();
    // Text always needs a colour, so the no-colour tag is ignored; its button is hidden in the
    // text colour mode.
    if (!target || tag == ZAMTextEditColorPanelController::kNoneTag)
        return;
    const Color color = Color::colorWithColorType(tag);
    if (!target->textCursor().hasSelection()) {
        platform::StringAttributes attributes = target->typingAttributes();
        attributes.foregroundColor = color;
        target->setTypingAttributes(attributes);
        return;
    }
    // Just the foreground is merged, so the font and underline of each selected character stay.
    QTextCharFormat format;
    format.setForeground(color.toQColor());
    mergeOverSelection(*target, format);
}

// --- Colour panel placement --------------------------------------------------------------------------------

void ZAMTextEditWindowController::showSubPanel(ZAMTextEditColorPanelController& panel, const Rect& controlFrame)
{
    // The control's frame is relative to the tool window, so the window's origin is added to get a
    // screen position.
    const Point p(m_window->frame().minX() + controlFrame.minX(), m_window->frame().minY() + controlFrame.minY());
    const Rect screen = m_services->targetFrame();
    const Size size = panel.window().frame().size;
    // Centres the panel on the control. With the tool window at (100, 400), the standard
    // background colour button starts at x 518 and is 52 wide; a panel 162 wide goes to 518 - 55 =
    // 463, and both centres are at 544.
    double x = p.x - (size.width - controlFrame.width()) / 2;
    if (x < 0)
        x = 0;
    if (x + size.width > screen.maxX())
        x = screen.maxX() - size.width;
    // The panel's top edge touches the control's bottom edge: in the same example y is 405 - 162 =
    // 243.
    double y = p.y - size.height;
    // With no room below, the panel goes on top of the control. A tool window at y 100 has the
    // control at 105; 105 - 162 is negative, so y becomes 105 + 40 = 145.
    if (y < 0)
        y = p.y + controlFrame.height();
    if (y + size.height > screen.height())
        y = screen.height() - size.height;
    panel.windowObject().setFrameOrigin(Point(x, y));
    // The tool window comes forward first and the panel after it, since both are ordered to the
    // front and the panel has to end up above.
    m_window->window().orderFront();
    panel.showWindow();
}

void ZAMTextEditWindowController::closeSubPanel()
{
    // The panel does not exist during the early part of the constructor or after the destructor
    // has released it.
    if (m_colorPanelController)
        m_colorPanelController->close();
}

// ==== The canvas's link ==============================================================================

namespace {

// Lets the canvas open and close the text tool through an interface, without knowing the window
// controller. It has no state of its own and goes through the shared controller each time.
class TextToolLink final : public GraphicCanvasTextToolControlling {
public:
    void showTextToolWindow(GraphicCanvasView& canvas) override
    {
        ZAMTextEditWindowController::sharedWindowController().showWindow(&canvas);
    }
    void closeTextToolWindow() override
    {
        // Closing looks for an existing controller, so a canvas that never opened the tool does
        // not create one just to hide it.
        if (ZAMTextEditWindowController* tool = ZAMTextEditWindowController::existingSharedWindowController())
            tool->close();
    }
};

} // namespace

void installTextToolWindow()
{
    // The interface is given a plain pointer, so the link is static and lasts as long as the
    // program. Calling this again installs the same object.
    static TextToolLink link;
    GraphicCanvasTextToolControlling::setShared(&link);
}
