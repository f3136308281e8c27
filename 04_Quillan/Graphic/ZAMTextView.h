#pragma once

// The editable rich-text view that a text object puts over itself for in-place editing. Its text
// is laid out exactly as the object lays it out (72 dpi, one point per unit, no margins, at the
// object's width); every change is handed to the object it edits. The view never becomes
// narrower or lower than the size it had when editing began; it grows downward with its text up
// to its maximum height. It draws a thin frame in the knob colour around itself. On a canvas drawn
// at a scale the view shows its frame and text at that scale, over the pixels the object covers;
// its frame and text stay in the object's points.

#include "04_Quillan/Graphic/ZAMText.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

#include <QTextEdit>
#include <QTextFormat>

#include <memory>

inline constexpr double ZAMTextViewUnlimited = 10000000.0;

class ZAMTextView : public QTextEdit, public ZAMTextEditingView {
    Q_OBJECT

public:
    // A view with the frame (in its superview's points) whose text is laid out at the frame's width.
    explicit ZAMTextView(const platform::Rect& frame, QWidget* parent = nullptr);
    ~ZAMTextView() override;

    platform::Rect frame() const { return m_frame; }
    // The scale the canvas draws its points at; the widget covers the frame at that scale.
    double drawScale() const { return m_drawScale; }
    void setDrawScale(double scale);
    void setFrame(const platform::Rect& frame) override;
    // Marks the superview for redrawing; a height above the beginning height gives (beginning
    // width, height), one below it the beginning size; an equal height changes nothing.
    void setFrameSize(platform::Size size);

    void setBeginningSize(platform::Size size) { m_beginningSize = size; }
    platform::Size beginningSize() const { return m_beginningSize; }
    const platform::Color& textBGColor() const override { return m_textBGColor; }
    void setTextBGColor(const platform::Color& color) { m_textBGColor = color; }
    // The colour the view itself is filled with while editing.
    void setViewBackgroundColor(const platform::Color& color);
    platform::Color viewBackgroundColor() const;

    // Limits of the frame size when the view grows with its text.
    void setMinSize(platform::Size size) { m_minSize = size; }
    void setMaxSize(platform::Size size) { m_maxSize = size; }
    platform::Size minSize() const { return m_minSize; }
    platform::Size maxSize() const { return m_maxSize; }

    // The view's text as rich text, and replacing it (the insertion point goes to the end).
    platform::AttributedString attributedString() const override;
    void setAttributedString(const platform::AttributedString& text) override;
    // The attributes of newly typed text.
    platform::StringAttributes typingAttributes() const;
    void setTypingAttributes(const platform::StringAttributes& attributes);
    void moveInsertionPointToEnd();

    // Hands every change of the text to the object; detaching stops it. A view that goes while
    // attached leaves its object's list of views.
    void attachToText(const std::shared_ptr<ZAMText>& text);
    void detachFromText() override;
    std::shared_ptr<ZAMText> attachedText() const override { return m_text.lock(); }

    // The colour of the frame around the view.
    static platform::Color frameColor();

Q_SIGNALS:
    // The attributes of newly typed text changed (the insertion point moved into other attributes,
    // or they were set).
    void typingAttributesDidChange();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void applyFrameToWidget();
    bool isScaled() const { return m_drawScale != 1.0; }
    // Paints the text scaled, its insertion point and selection included.
    void paintScaled();
    // Hands a mouse event to the editor at the point of the text under it.
    void passUnscaled(QMouseEvent* event);
    void fitHeightToText();
    // The attributes of the characters of a format; the exact attributes they were set with when
    // the format still shows them.
    platform::StringAttributes attributesOfFormat(
        const QTextCharFormat& format, const QTextBlockFormat& paragraph) const;
    // A format that only names the attributes, and one that also shows them.
    QTextCharFormat indexFormat(const platform::StringAttributes& attributes);
    QTextCharFormat formatOfAttributes(const platform::StringAttributes& attributes);
    void connectDocument();

    platform::Rect m_frame;
    double m_drawScale = 1.0;
    platform::Size m_beginningSize;
    platform::Size m_minSize;
    platform::Size m_maxSize {ZAMTextViewUnlimited, ZAMTextViewUnlimited};
    platform::Color m_textBGColor = platform::Color::clearColor();
    platform::Color m_viewBackgroundColor = platform::Color::whiteColor();
    std::weak_ptr<ZAMText> m_text;
    // Attributes the view's formats were made from, indexed by a property of the format.
    std::vector<platform::StringAttributes> m_knownAttributes;
    bool m_loading = false;
};
