// The text object's editing view is a widget: it is made here, in the library of the widgets, so that
// the drawing objects stay free of Qt Widgets.

#include "04_Quillan/Graphic/ZAMText.h"
#include "04_Quillan/Graphic/ZAMTextView.h"

using platform::Color;
using platform::Rect;
using platform::Size;

std::unique_ptr<ZAMTextView> ZAMText::newEditingViewWithSuperviewBounds(const Rect& superviewBounds)
{
    const Rect frame = editingViewFrame(superviewBounds);
    auto view = std::make_unique<ZAMTextView>(frame);
    m_beginningSize = m_bounds.size;
    view->setBeginningSize(m_bounds.size);

    view->setAttributedString(contents());
    view->attachToText(std::static_pointer_cast<ZAMText>(shared_from_this()));
    m_editingViews.push_back(view.get());

    view->setReadOnly(false);
    view->moveInsertionPointToEnd();
    const bool clear = m_backgroundColor == Color::clearColor();
    view->setViewBackgroundColor(clear ? Color::whiteColor() : m_backgroundColor);
    view->setTextBGColor(m_backgroundColor);

    view->setMinSize(Size(frame.width(), 0.0));
    view->setMaxSize(Size(frame.width(), superviewBounds.height() - frame.minY()));

    if (contents().empty()) {
        platform::StringAttributes typing = view->typingAttributes();
        typing.font = platform::Font::userFontOfSize(kDefaultFontSize);
        typing.foregroundColor = Color::colorWithColorType(0);
        view->setTypingAttributes(typing);
    }

    m_editting = true;
    setSelected(false);
    return view;
}
