#pragma once

// Rich text in a box on a page. It shares the rectangle's frame, creation and handles; its stroke
// and fill are always black and its stroke width 1. The text is edited in place: the canvas asks
// for an editing view (ZAMTextView) that it puts over the object, and hands it back when editing
// ends; meanwhile the object draws nothing and its handles keep the size it had when editing
// began. A text with a clear background is hit only on its characters; the eraser removes it
// whole.

#include "04_Quillan/Graphic/ZAMRectanglePath.h"
#include "platform/graphics/AttributedString.h"

class ZAMText;
class ZAMTextView;

namespace ZAMTextProperty {
inline constexpr const char* text = "ZAMTextProperty.text";
inline constexpr const char* backgroundColor = "ZAMTextProperty.backgroundColor";
} // namespace ZAMTextProperty

// What text editing needs of the screen manager: the target frame (screen points), inside which
// an editing view is placed. The window layer installs its manager with setSharedManager.
class ZAMScreenFrameProviding {
public:
    virtual ~ZAMScreenFrameProviding() = default;
    virtual platform::Rect frame() const = 0;

    // The installed manager, or none before the window layer installs one.
    static ZAMScreenFrameProviding* sharedManager();
    static void setSharedManager(ZAMScreenFrameProviding* manager);
};

// An in-place editing view as the text object drives it. The view (ZAMTextView, a widget of the
// quillan_graphic_window library) hands every change of its text to the object it edits and leaves
// the object's list of views when it goes.
class ZAMTextEditingView {
public:
    virtual ~ZAMTextEditingView() = default;
    virtual platform::AttributedString attributedString() const = 0;
    virtual void setAttributedString(const platform::AttributedString& text) = 0;
    virtual void setFrame(const platform::Rect& frame) = 0;
    // The background the text gets when editing ends.
    virtual const platform::Color& textBGColor() const = 0;
    // The object the view edits; none once detached.
    virtual std::shared_ptr<ZAMText> attachedText() const = 0;
    // The view stops editing the object.
    virtual void detachFromText() = 0;
};

class ZAMText : public ZAMRectanglePath {
public:
    // Height of the layout area in which text is measured: text is never cut off below.
    static constexpr double kContainerExtent = 10000000.0;
    // Font size of the typing attributes of an empty text.
    static constexpr double kDefaultFontSize = 20.0;

    ZAMText();
    ~ZAMText() override;

    std::string_view className() const override { return "ZAMText"; }

    // The rectangle's update while dragging; attached editing views follow the bounds.
    void updateBounds(platform::Point point) override;
    // The point test (q in unrotated page coordinates, radius r): q must lie in the bounds (sizes
    // raised to 1) grown by r; then a text with a background is hit anywhere, a clear one only in
    // its character frames grown by r. The previous point and the line count play no part.
    bool hitTestRectangleFromRadiusDivLines(
        platform::Point point, platform::Point from, double radius, int divLines) const;

    // The fixed style: width 1 and black stroke and fill, whatever is passed.
    void setStrokeWidth(double width) override;
    void setStrokeColor(std::optional<platform::Color> color) override;
    void setFillColor(std::optional<platform::Color> color) override;

    // The rectangle's answer, narrowed to the point test with half the stroke width.
    int hitTestRadius(platform::Point point, double radius) const override;
    // Removed whole (an empty list) when the rectangle's erase and the point test with the eraser
    // radius both hit; else untouched. A text is never cut.
    std::optional<ZAMGraphicList> erasePrePtRadius(
        platform::Point point, platform::Point prePoint, double radius) override;

    void prepareOperaion() override;
    // The base's record plus the old text and background (both together) when either changed.
    // Rebuilds the character frames first.
    std::optional<ZAMUndoRecord> endOperation() override;

    void beginCreating(platform::Point point) override;
    void dragCreating(platform::Point point) override;
    void endCreating(platform::Point point) override;

    bool isDrawingFill() const { return m_fillColor.has_value(); }
    // While creating: a framed, tinted box. Otherwise, while not editing: the background and the
    // text laid out in the bounds, clipped to them. Turned with the object.
    void draw(QPainter& painter) override;
    // The base's handles; while editing, of a rectangle with the beginning size at the origin.
    void transformHandlePoint(HandlePoints& points) const override;

    // "ZAMTextProperty.text" (the text's archive; no object when the text was never made) and
    // "ZAMTextProperty.backgroundColor". Values that are not such archives are ignored.
    void setProperty(const platform::Value::Dictionary& property) override;
    platform::Value::Dictionary property() const override;

    // The rectangle's resize; attached editing views follow.
    void resize(const platform::Rect& rect) override;

    // The size of the text laid out at the width of the bounds.
    platform::Size naturalSize() const;
    void makeNaturalSize();
    void setHeightToMatchContents() {}

    // The text; an empty one is made and kept on first use.
    platform::AttributedString& contents();
    // Replaces the whole text.
    void setContents(platform::AttributedString text);
    bool hasContents() const { return m_contents.has_value(); }

    // In-place editing. The view (made in ZAMTextEditing.cpp, in the quillan_graphic_window
    // library with the view) is placed at the object's bounds, kept inside the target frame of the screen
    // manager (the object itself stays), edits this object's text and grows downward within the
    // superview's bounds. The caller owns the view.
    std::unique_ptr<ZAMTextView> newEditingViewWithSuperviewBounds(const platform::Rect& superviewBounds);
    // Ends editing: a text grown taller than the box makes the box taller, the box is moved so
    // that its turned top-left corner stays in place, and the view's editing background becomes
    // the object's background. The view no longer edits this object.
    void finalizeEditingView(ZAMTextEditingView& view);

    // Scripting access.
    void willChangeScriptingContents() {}
    void didChangeScriptingContents() {}
    const platform::AttributedString& scriptingContents();
    void setScriptingContents(const platform::AttributedString& text);
    platform::AttributedString undoContents() { return contents(); }
    void setUndoContents(const platform::AttributedString& text) { setScriptingContents(text); }

    // The visible line boxes of the text in page coordinates: per line the union of its glyphs'
    // font boxes (spaces, tabs and line breaks left out). An empty text gives [(0, 0, 0, 0), bounds].
    void cacheCharFrames();
    const std::vector<platform::Rect>& charFrames() const;

    const platform::Color& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const platform::Color& color) { m_backgroundColor = color; }

    bool isCreating() const { return m_creating; }
    bool isEditting() const { return m_editting; }
    platform::Size beginningSize() const { return m_beginningSize; }

    // Called by an attached editing view after each change of its text: the view's text becomes
    // this object's text.
    void editingViewDidChangeText(const ZAMTextEditingView& view);
    // The view stops editing this object and leaves its list of views (also when the view goes).
    void detachEditingView(ZAMTextEditingView& view);

    // Colours of the platform's controls used while creating and editing.
    static platform::Color knobColor();
    static platform::Color selectedControlColor();

protected:
    std::shared_ptr<ZAMGraphic> newInstance() const override { return std::make_shared<ZAMText>(); }
    void copyInto(ZAMGraphic& copy) const override;

private:
    void followBounds(const platform::Rect& rect);
    // The box the editing view of newEditingViewWithSuperviewBounds gets (see there).
    platform::Rect editingViewFrame(const platform::Rect& superviewBounds) const;
    std::vector<platform::Rect> buildCharFrames() const;

    bool m_creating = false;
    bool m_editting = false;
    std::optional<platform::AttributedString> m_contents;
    mutable std::optional<std::vector<platform::Rect>> m_cachedCharFrames;
    platform::Color m_backgroundColor = platform::Color::clearColor();
    platform::Size m_beginningSize;
    bool m_operationPrepared = false;
    std::optional<platform::AttributedString> m_preOperateContents;
    std::optional<platform::Color> m_preOperateBackgroundColor;
    std::vector<ZAMTextEditingView*> m_editingViews;
};
