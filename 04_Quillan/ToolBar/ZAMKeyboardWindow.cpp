/*
 * Builds the on-screen keyboard from a parsed layout and turns presses on its buttons into key
 * events. Modifier keys latch: a press flips a flag and gives the new modifier state to the cells,
 * while any other key is sent down and up with the latched flags and then releases them, Caps Lock
 * excepted. The flags live in the window and the cells hold copies, so a change to a flag must be
 * followed by updateButton or resetStickyKey. Window and cells share one key cap translator, whose
 * change handler repaints the keys.
 */
#include "04_Quillan/ToolBar/ZAMKeyboardWindow.h"

#include "04_Quillan/App/ZAMScreenHelpers.h"
#include "04_Quillan/ToolBar/ZAMKeyboardButtonCell.h"
#include "04_Quillan/Window/ZAMButton.h"

#include "platform/graphics/Color.h"
#include "platform/input/InputInjector.h"

#include <QPalette>

#include <algorithm>

using platform::Rect;
namespace Flag = platform::EventModifierFlag;

namespace {

// The first screen's origin; (0, 0) without screens.
platform::Point firstScreenOrigin()
{
    const std::optional<platform::ScreenInfo> first = firstScreen();
    return first ? first->frame.origin : platform::Point();
}

// The cast is unchecked. It holds because appendKey, which fills m_ButtonList, gives its buttons
// this kind of cell.
ZAMKeyboardButtonCell& keyCell(const ZAMButton& button)
{
    return static_cast<ZAMKeyboardButtonCell&>(button.cell());
}

} // namespace

std::unique_ptr<ZAMKeyboardWindow> ZAMKeyboardWindow::initWithLayout(std::span<const std::uint8_t> layout,
    bool bigEndian, std::shared_ptr<ZAMKeyboardServices> services, std::string* error)
{
    // If parsing fails no window is made, and the parser has been handed the caller's error string
    // to fill.
    const std::optional<ZAMKeyboardLayout> parsed = KCAP_parseLayout(layout, bigEndian, error);
    if (!parsed)
        return nullptr;
    return std::make_unique<ZAMKeyboardWindow>(*parsed, std::move(services));
}

ZAMKeyboardWindow::ZAMKeyboardWindow(const ZAMKeyboardLayout& layout, std::shared_ptr<ZAMKeyboardServices> services)
    : ZAMWindow(Rect(firstScreenOrigin(), platform::Size(100, 100)), kTitledWindowMask | kClosableWindowMask,
          kWindowLevel, {kClassName}, false),
      m_services(services ? std::move(services) : std::make_shared<ZAMKeyboardServices>())
{
    setMovableByWindowBackground(false);
    window().setRole(platform::WindowRole::Panel);
    // Keyboard windows are left out of screen captures by their class, not by this mark.
    setIsNoCapture(false);
    if (QWidget* content = contentWidget()) {
        QPalette palette = content->palette();
        palette.setColor(QPalette::Window, platform::Color::toolBarBackgroundColor().toQColor());
        content->setPalette(palette);
        // A Qt child widget does not paint its palette's background by itself; without this the
        // colour set above may not show.
        content->setAutoFillBackground(true);
    }
    // Must come before the keys are made, since appendKey hands this translator to each cell. The
    // handler is set after them, when there are buttons to repaint.
    m_translator = m_services->makeKeyCapTranslator();
    KCAP_makeKeyboardLayout(layout);
    if (m_translator)
        m_translator->setChangeHandler([this] { inputSourceDidChanged(); });
    setZAMTitlebar();
}

ZAMKeyboardWindow::~ZAMKeyboardWindow()
{
    // The handler captures this window, and the translator is shared and may outlive it, so a
    // later layout change must not call into a destroyed object.
    if (m_translator)
        m_translator->setChangeHandler(nullptr);
    // The buttons go before the window that holds their widgets.
    m_ButtonList.clear();
}

// The 100 by 100 frame given at construction is only a placeholder; the origin is kept and the
// size replaced. A layout 200 high gives a panel of 182 plus kTitleStripHeight.
void ZAMKeyboardWindow::KCAP_makeKeyboardLayout(const ZAMKeyboardLayout& layout)
{
    // The panel takes its size first: key frames are kept from the top of the content view.
    setFrame(
        Rect(frame().origin, platform::Size(layout.frameSize.width, layout.frameSize.height + kTitleStripHeight - 18)));
    for (const KEYDATA& key : layout.keys)
        appendKey(key.shape(), key.rect(), static_cast<std::uint16_t>(key.keyCode()));
}

void ZAMKeyboardWindow::appendKey(std::shared_ptr<const ZAMKeyShape> shape, const Rect& rect, int keyCode)
{
    auto cell = std::make_unique<ZAMKeyboardButtonCell>(m_translator);
    cell->setShape(std::move(shape));
    cell->selected(false);
    cell->tag = keyCode;
    auto button = std::make_unique<ZAMButton>(std::move(cell));
    // The cut leaves a gap to the next key: a key of 50 by 40 gets a button of 47 by 35. The floor
    // at 0 keeps a very small key from getting a negative size.
    button->setFrame(Rect(rect.minX(), rect.minY(), std::max(0.0, rect.width() - 3), std::max(0.0, rect.height() - 5)));
    button->setNonactivate(true);
    // A click must not move the keyboard focus to the button, or the text being typed into would
    // lose it.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAction([this](ZAMButton& sender) { press_button(sender); });
    platform::PenAwareNode& content = contentView();
    content.addSubview(*button);
    if (keyCode == kReturnKey) {
        // Return lies below every other key: the others come to the front again.
        for (const KeyButton& other : m_ButtonList)
            if (other.keycode != kReturnKey)
                content.addSubview(*other.button);
    }
    m_ButtonList.push_back({std::move(button), keyCode});
}

// Pressing Shift and then key 36 works like this: the first press only latches Shift and sends
// nothing; the second sends 36 down and up with the Shift flag, after which Shift is released.
void ZAMKeyboardWindow::press_button(ZAMButton& sender)
{
    const int keyCode = static_cast<int>(sender.cell().tag);
    const auto toggle = [&](bool& latched) {
        // Flipped before updateButton, which reads the flags back through modifierFlags() to
        // refresh the caps.
        latched = !latched;
        updateButton(keyCode, latched);
    };
    switch (keyCode) {
    case kCommandKey: toggle(m_with_cmdKey); return;
    case kShiftKey: toggle(m_with_shiftKey); return;
    case kCapsLockKey: toggle(m_with_capslockKey); return;
    case kOptionKey: toggle(m_with_optionKey); return;
    case kControlKey: toggle(m_with_controlKey); return;
    case kFunctionKey: toggle(m_with_functionKey); return;
    default: break;
    }
    // These are the event flags that travel with the key. They are a different set from the cap
    // flags of modifierFlags(), and the two must not be mixed.
    std::uint64_t flags = 0;
    if (m_with_shiftKey)
        flags |= Flag::Shift;
    if (m_with_capslockKey)
        flags |= Flag::CapsLock;
    if (m_with_cmdKey)
        flags |= Flag::Command;
    if (m_with_optionKey)
        flags |= Flag::Alternate;
    if (m_with_controlKey)
        flags |= Flag::Control;
    if (m_with_functionKey)
        flags |= Flag::Function;
    const auto code = static_cast<std::uint16_t>(keyCode);
    sendKeyEvent(code, true, flags);
    sendKeyEvent(code, false, flags);
    resetStickyKey();
}

void ZAMKeyboardWindow::sendKeyEvent(std::uint16_t keyCode, bool keyDown, std::uint64_t flags)
{
    // Checked for the down and for the up event alike, before the event is posted, so that the
    // edit window is already the key window when the key arrives.
    if (m_services->isCanvasKeyWindowWithoutTextEdit())
        m_services->makeEditWindowKeyWindow();
    m_services->sendKeyEvent(keyCode, keyDown, flags);
}

// The state the caps are drawn under. Command is not part of it, so latching Command lights its
// key but changes no cap.
std::uint32_t ZAMKeyboardWindow::modifierFlags() const
{
    namespace Modifier = platform::KeyCapModifier;
    std::uint32_t flags = 0;
    if (m_with_capslockKey)
        flags |= Modifier::CapsLock;
    if (m_with_shiftKey)
        flags |= Modifier::Shift;
    if (m_with_optionKey)
        flags |= Modifier::Option;
    if (m_with_controlKey)
        flags |= Modifier::Control;
    if (m_with_functionKey)
        flags |= Modifier::Function;
    return flags;
}

void ZAMKeyboardWindow::updateButton(int keyCode, bool select)
{
    const std::uint32_t flags = modifierFlags();
    // The modifiers go to all cells because one latch can change the cap of any key. If a layout
    // holds two keys with the same code, both are lit together.
    for (const KeyButton& key : m_ButtonList) {
        if (key.keycode == keyCode)
            keyCell(*key.button).selected(select);
        keyCell(*key.button).setModifierFlags(flags);
    }
    redisplay();
}

void ZAMKeyboardWindow::resetStickyKey()
{
    // Caps Lock is missing here on purpose of its latch: with Caps Lock and Shift on, one key
    // press leaves just Caps Lock, and its key stays lit. Clearing comes first so that the flags
    // read next are the new ones.
    m_with_cmdKey = m_with_shiftKey = m_with_optionKey = m_with_controlKey = m_with_functionKey = false;
    const std::uint32_t flags = modifierFlags();
    for (const KeyButton& key : m_ButtonList) {
        switch (key.keycode) {
        case kCommandKey:
        case kShiftKey:
        case kOptionKey:
        case kControlKey:
        case kFunctionKey: keyCell(*key.button).selected(false); break;
        default: break;
        }
        keyCell(*key.button).setModifierFlags(flags);
    }
    redisplay();
}

void ZAMKeyboardWindow::inputSourceDidChanged()
{
    // Repainting is enough, as the cells ask the shared translator for their text while drawing.
    redisplay();
}

ZAMButton* ZAMKeyboardWindow::buttonWithKeyCode(int keyCode) const
{
    // The first match in layout order is returned. The button still belongs to the window, so the
    // pointer must not be kept beyond it.
    for (const KeyButton& key : m_ButtonList)
        if (key.keycode == keyCode)
            return key.button.get();
    return nullptr;
}

QImage ZAMKeyboardWindow::picture() const
{
    QWidget* content = contentWidget();
    // Renders the content widget with its children, without the system's window frame; with no
    // content widget the image is null.
    return content ? content->grab().toImage() : QImage();
}

void ZAMKeyboardWindow::redisplay()
{
    // update() only schedules a repaint, and Qt merges repeated requests, so calling this after
    // every change costs little.
    for (const KeyButton& key : m_ButtonList)
        key.button->update();
}
