#pragma once

// A key of the on-screen keyboard: its outline filled with the key gradient (the pressed one while
// latched), edged light and dark, and its cap: the text the key gives under the latched
// modifiers. The cap is looked up in the program's strings under the key code ("36" is Return),
// then in the keyboard layout in use, else it reads "?<code>". The cell's tag is the key code.

#include "04_Quillan/ToolBar/KEYDATA.h"
#include "04_Quillan/Window/ZAMButtonCell.h"

#include "platform/input/KeyCapTranslator.h"

#include <QPainterPath>

#include <cstdint>
#include <memory>
#include <string>

// The outline of a key shape: the union of its rectangles, halves kept.
QPainterPath keyShapePath(const ZAMKeyShape& shape);

class ZAMKeyboardButtonCell : public ZAMButtonCell {
public:
    // The caps come from the translator's layout; none: the strings alone.
    explicit ZAMKeyboardButtonCell(std::shared_ptr<const platform::KeyCapTranslator> translator = nullptr);

    void setShape(std::shared_ptr<const ZAMKeyShape> shape) { m_shape = std::move(shape); }
    const std::shared_ptr<const ZAMKeyShape>& shape() const { return m_shape; }
    void setModifierFlags(std::uint32_t flags) { m_modifierFlags = flags; }
    std::uint32_t modifierFlags() const { return m_modifierFlags; }
    void selected(bool select) { m_isSelected = select; }
    bool isSelected() const { return m_isSelected; }

    // The cap of the key code under the modifier state. With Fn, Return, Delete and the arrows
    // show keypad Enter, Forward Delete, Home, End, Page Down and Page Up.
    std::string stringForKeyCode(std::uint16_t keyCode, std::uint32_t modifierFlags) const;
    // From the layout in use: none without a translation, empty without a layout.
    std::optional<std::string> stringForKeyCode_LeopardOrLater(
        std::uint16_t keyCode, std::uint32_t modifierFlags) const;

    // The key face, only with a shape; the cap.
    void drawBezelWithFrame(QImage& canvas, const platform::Rect& frame) const override;
    void drawImageWithFrame(QImage&, const platform::Rect&) const override {}
    platform::Rect drawTitleWithFrame(QImage& canvas, const platform::Rect& frame) const override;
    // Where the cap stands on the key of the frame: the key's largest rectangle.
    platform::Rect capArea(const platform::Rect& frame) const;

    // The smallest font a cap shrinks to, and the room kept at its sides.
    static constexpr double kSmallestCapSize = 7;
    static constexpr double kCapMargin = 2;

private:
    std::shared_ptr<const ZAMKeyShape> m_shape;
    bool m_isSelected = false;
    std::uint32_t m_modifierFlags = 0;
    std::shared_ptr<const platform::KeyCapTranslator> m_translator;
};
