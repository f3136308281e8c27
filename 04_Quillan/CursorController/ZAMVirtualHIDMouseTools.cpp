// The virtual mouse's tools: the current tool, the saved tools and the codes derived from them.
// Setters reach every sibling, so all contacts of one touch unit carry one tool.

#include "04_Quillan/CursorController/ZAMVirtualHIDMouse.h"

#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/Graphic/ZAMBezierPath.h"
#include "04_Quillan/Graphic/ZAMCirclePath.h"
#include "04_Quillan/Graphic/ZAMGraphic.h"
#include "04_Quillan/Graphic/ZAMLinePath.h"
#include "04_Quillan/Graphic/ZAMRectanglePath.h"
#include "04_Quillan/Graphic/ZAMText.h"
#include "04_Quillan/Graphic/ZAMTrianglePath.h"

#include <cmath>
#include <limits>

using platform::Color;

namespace {

// About 2.2e-16, used as an absolute tolerance. From 1 upwards neighbouring doubles lie at least
// this far apart, so there only equal values pass.
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

template <class Base>
bool isKind(const ZAMGraphic* graphic)
{
    // The cast also accepts subclasses, and a null graphic gives false.
    return dynamic_cast<const Base*>(graphic) != nullptr;
}

} // namespace

// Answers whether a tool, known only by its class name, is the base or derives from it. Equal
// names settle it at once; otherwise a temporary object is made and tested by its type.
bool penClassIsKindOf(const ZAMPenClass& penClass, std::string_view base)
{
    if (penClass.empty())
        return false;
    if (penClass == base)
        return true;
    // The eraser marker has no subclasses; drawing classes are asked through an object of theirs.
    if (penClass == ZAMEraser::className || base == ZAMEraser::className)
        return false;
    const std::shared_ptr<ZAMGraphic> graphic = ZAMGraphicClassRegistry::makeGraphic(penClass);
    const ZAMGraphic* object = graphic.get();
    // A name for which the registry makes no object is of no kind but its own, which the
    // comparison of names has already answered.
    if (!object)
        return false;
    if (base == "ZAMGraphic")
        return true;
    if (base == "ZAMBezierPath")
        return isKind<ZAMBezierPath>(object);
    if (base == "ZAMLinePath")
        return isKind<ZAMLinePath>(object);
    if (base == "ZAMCirclePath")
        return isKind<ZAMCirclePath>(object);
    if (base == "ZAMRectanglePath")
        return isKind<ZAMRectanglePath>(object);
    if (base == "ZAMTrianglePath")
        return isKind<ZAMTrianglePath>(object);
    if (base == "ZAMText")
        return isKind<ZAMText>(object);
    // A base without a test above matches only its own name, so a new base class needs a line here
    // before its subclasses are recognised.
    return false;
}

void ZAMVirtualHIDMouse::setPenClass(const ZAMPenClass& penClass, bool updateCursor)
{
    // Saves the tool only on the step from another tool to the eraser. Setting the eraser twice
    // would otherwise save the eraser as the tool that toggleEraser returns to.
    if (penClassIsKindOf(penClass, ZAMEraser::className) && !penClassIsKindOf(this->penClass(), ZAMEraser::className)) {
        m_prevPenClass = m_penClass;
        m_prevPenColor = m_penColor;
        m_prevPenWidth = m_penSize;
        m_prevPenFillColor = m_penFillColor;
        m_prevPenFixedAspect = m_penFixedAspect;
    }
    forEachSibling([&](ZAMVirtualHIDMouse& sibling) { sibling.m_penClass = penClass; });
    if (updateCursor)
        updateCursorShape();
}

ZAMPenClass ZAMVirtualHIDMouse::penClass() const
{
    // The stored class is left as it is and shows again when the mode changes. Until then the
    // empty name makes cursor choice and isHighlighterColor act as if there were no tool.
    if (m_deviceType == kDeviceTypeTouch && QuillanApplicationClass::currentZAMMode() == 2)
        return {};
    return m_penClass;
}

void ZAMVirtualHIDMouse::setPenSize(double size, bool updateCursor)
{
    // Remembers the eraser's width for toggleEraser: an eraser set to 40 comes back at 40 after a
    // spell with the pen. The current class decides, so callers changing both set the class first.
    if (penClassIsKindOf(penClass(), ZAMEraser::className))
        m_prevPenEraserWidth = size;
    forEachSibling([size](ZAMVirtualHIDMouse& sibling) { sibling.m_penSize = size; });
    if (updateCursor)
        updateCursorShape();
}

void ZAMVirtualHIDMouse::setPenColor(const Color& color, bool updateCursor)
{
    forEachSibling([&](ZAMVirtualHIDMouse& sibling) { sibling.m_penColor = color; });
    // Callers that change several properties pass false and call updateCursorShape once at the
    // end, so no cursor is drawn from a half-changed tool.
    if (updateCursor)
        updateCursorShape();
}

// No colour means an unfilled figure. diagramType reads only whether a fill is present, so another
// fill colour leaves its code unchanged.
void ZAMVirtualHIDMouse::setPenFillColor(const std::optional<Color>& color, bool updateCursor)
{
    forEachSibling([&](ZAMVirtualHIDMouse& sibling) { sibling.m_penFillColor = color; });
    if (updateCursor)
        updateCursorShape();
}

void ZAMVirtualHIDMouse::setPenFixedAspect(bool fixedAspect, bool updateCursor)
{
    forEachSibling([fixedAspect](ZAMVirtualHIDMouse& sibling) { sibling.m_penFixedAspect = fixedAspect; });
    if (updateCursor)
        updateCursorShape();
}

// Does not redraw. The magnifier shows when the shape is next chosen, and the target is asked for
// its consent only in changeToTargetCursor.
void ZAMVirtualHIDMouse::setExecMagnifier(bool magnifier)
{
    forEachSibling([magnifier](ZAMVirtualHIDMouse& sibling) { sibling.m_execMagnifier = magnifier; });
}

// --- Saved tools ---------------------------------------------------------------------------------

void ZAMVirtualHIDMouse::backupDiagramSettings()
{
    // Each sibling saves its own current values in its own fields, and setDefaultDiagramSettings
    // brings them back in the same way.
    forEachSibling([](ZAMVirtualHIDMouse& sibling) {
        sibling.m_defaultDiagramPenClass = sibling.m_penClass;
        sibling.m_defaultDiagramPenSize = sibling.m_penSize;
        sibling.m_defaultDiagramPenColor = sibling.m_penColor;
        sibling.m_defaultDiagramPenFillColor = sibling.m_penFillColor;
        sibling.m_defaultDiagramPenFixedAspect = sibling.m_penFixedAspect;
    });
}

void ZAMVirtualHIDMouse::setDefaultDiagramSettings()
{
    forEachSibling([](ZAMVirtualHIDMouse& sibling) {
        // Written directly, not through setPenClass, so the tool saved for toggleEraser stays as
        // it was.
        sibling.m_penClass = sibling.m_defaultDiagramPenClass;
        sibling.m_penSize = sibling.m_defaultDiagramPenSize;
        sibling.m_penColor = sibling.m_defaultDiagramPenColor;
        sibling.m_penFillColor = sibling.m_defaultDiagramPenFillColor;
        sibling.m_penFixedAspect = sibling.m_defaultDiagramPenFixedAspect;
    });
    updateCursorShape();
}

// The member pointers name the pair of fields to fill, so pen and highlighter share this code. The
// class is not saved, because takeSavedPenTool sets ZAMBezierPath itself.
void ZAMVirtualHIDMouse::savePenTool(double ZAMVirtualHIDMouse::*size, Color ZAMVirtualHIDMouse::*color)
{
    forEachSibling([&](ZAMVirtualHIDMouse& sibling) {
        sibling.*size = sibling.m_penSize;
        sibling.*color = sibling.m_penColor;
    });
}

void ZAMVirtualHIDMouse::takeSavedPenTool(double ZAMVirtualHIDMouse::*size, Color ZAMVirtualHIDMouse::*color)
{
    setPenClass("ZAMBezierPath", false);
    forEachSibling([&](ZAMVirtualHIDMouse& sibling) {
        sibling.m_penSize = sibling.*size;
        sibling.m_penColor = sibling.*color;
        // Fill and fixed aspect may be left over from a diagram tool and are not saved with a pen,
        // so they are cleared.
        sibling.m_penFillColor.reset();
        sibling.m_penFixedAspect = false;
    });
    updateCursorShape();
}

void ZAMVirtualHIDMouse::backupPenSettings()
{
    savePenTool(&ZAMVirtualHIDMouse::m_defaultPenSize, &ZAMVirtualHIDMouse::m_defaultPenColor);
}

void ZAMVirtualHIDMouse::setDefaultPenSettings()
{
    takeSavedPenTool(&ZAMVirtualHIDMouse::m_defaultPenSize, &ZAMVirtualHIDMouse::m_defaultPenColor);
}

void ZAMVirtualHIDMouse::backupHighlightSettings()
{
    savePenTool(&ZAMVirtualHIDMouse::m_defaultHighlightPenSize, &ZAMVirtualHIDMouse::m_defaultHighlightPenColor);
}

// The highlighter has the same class as the pen; only the saved size and colour differ, and
// isHighlighterColor knows it by its alpha.
void ZAMVirtualHIDMouse::setDefaultHighlightSettings()
{
    takeSavedPenTool(&ZAMVirtualHIDMouse::m_defaultHighlightPenSize, &ZAMVirtualHIDMouse::m_defaultHighlightPenColor);
}

void ZAMVirtualHIDMouse::backupEraserSettings()
{
    // Takes the current size whatever the tool is, so this belongs before a change away from the
    // eraser, not after it.
    forEachSibling([](ZAMVirtualHIDMouse& sibling) { sibling.m_defaultEraserSize = sibling.m_penSize; });
}

void ZAMVirtualHIDMouse::setDefaultEraserSettings()
{
    // Goes through setPenClass so that the tool in use is saved for toggleEraser. The size is then
    // written directly and leaves m_prevPenEraserWidth alone.
    setPenClass(ZAMEraser::className, false);
    forEachSibling([](ZAMVirtualHIDMouse& sibling) { sibling.m_penSize = sibling.m_defaultEraserSize; });
    updateCursorShape();
}

void ZAMVirtualHIDMouse::toggleEraser()
{
    if (penClassIsKindOf(penClass(), ZAMEraser::className)) {
        // Copies: the setters below do not change the tool to return to, but they read it.
        const ZAMPenClass penClass = m_prevPenClass;
        const Color color = m_prevPenColor;
        const double width = m_prevPenWidth;
        const std::optional<Color> fill = m_prevPenFillColor;
        const bool fixedAspect = m_prevPenFixedAspect;
        // The class goes first: while the eraser was still current, setPenSize would record the
        // pen's width as the eraser's.
        setPenClass(penClass, false);
        setPenColor(color, false);
        setPenSize(width, false);
        setPenFillColor(fill, false);
        setPenFixedAspect(fixedAspect, false);
    } else {
        // Again the class goes first, since setPenClass saves the pen's size. With a pen of 3 and
        // an eraser of 35, the other order would save 35 as the pen's width.
        setPenClass(ZAMEraser::className, false);
        setPenSize(m_prevPenEraserWidth, false);
    }
    updateCursorShape();
    cursorUnhide();
}

// Changes only the saved colours of this mouse. The current colour stays until one of the
// setDefault settings methods takes them up.
void ZAMVirtualHIDMouse::setDefaultPenColor()
{
    const Color black = Color::colorWithColorType(0);
    m_defaultDiagramPenColor = black;
    // A diagram tool without a fill stays without one.
    if (m_defaultDiagramPenFillColor)
        m_defaultDiagramPenFillColor = black;
    m_defaultPenColor = black;
    // The alpha of 0.5 is what isHighlighterColor tests for, so the two must change together.
    m_defaultHighlightPenColor = Color::colorWithColorType(4).colorWithAlphaComponent(0.5);
}

void ZAMVirtualHIDMouse::resetTouchDeviceSettings()
{
    if (m_deviceType != kDeviceTypeTouch)
        return;
    // Class before size, so that the tool in use is saved with its own width and not with 35.
    setPenClass(ZAMEraser::className, true);
    setPenSize(35.0, true);
}

void ZAMVirtualHIDMouse::copyCurrentSettingsFromVirtualMouse(ZAMVirtualHIDMouseInterface& other)
{
    const auto* source = dynamic_cast<const ZAMVirtualHIDMouse*>(&other);
    // Another kind of mouse, or this one itself, leaves the settings untouched.
    if (!source || source == this)
        return;
    // Copies the stored class, not penClass(), which may be empty for a touch device. Only this
    // mouse changes, neither its siblings nor the cursor on screen, so a caller that wants the new
    // shape must refresh it.
    m_penClass = source->m_penClass;
    m_penSize = source->m_penSize;
    m_penColor = source->m_penColor;
    m_penFillColor = source->m_penFillColor;
    m_penFixedAspect = source->m_penFixedAspect;
    m_defaultDiagramPenClass = source->m_defaultDiagramPenClass;
    m_defaultDiagramPenSize = source->m_defaultDiagramPenSize;
    m_defaultDiagramPenColor = source->m_defaultDiagramPenColor;
    m_defaultDiagramPenFillColor = source->m_defaultDiagramPenFillColor;
    m_defaultDiagramPenFixedAspect = source->m_defaultDiagramPenFixedAspect;
    m_defaultPenSize = source->m_defaultPenSize;
    m_defaultPenColor = source->m_defaultPenColor;
    m_defaultHighlightPenSize = source->m_defaultHighlightPenSize;
    m_defaultHighlightPenColor = source->m_defaultHighlightPenColor;
    m_prevPenClass = source->m_prevPenClass;
    m_prevPenColor = source->m_prevPenColor;
    m_prevPenWidth = source->m_prevPenWidth;
    m_prevPenFillColor = source->m_prevPenFillColor;
    m_prevPenFixedAspect = source->m_prevPenFixedAspect;
    m_prevPenEraserWidth = source->m_prevPenEraserWidth;
}

// --- Derived codes -------------------------------------------------------------------------------

int ZAMVirtualHIDMouse::diagramType() const
{
    // Triangle, rectangle and circle are 1, 2 and 3, and a fill adds 3, so a filled rectangle is
    // 5. A line is 0 with or without a fill, and other tools give 7.
    const int filled = m_penFillColor ? 3 : 0;
    if (penClassIsKindOf(m_penClass, "ZAMLinePath"))
        return 0;
    if (penClassIsKindOf(m_penClass, "ZAMCirclePath"))
        return 3 + filled;
    // Also true for ZAMText, a subclass of the rectangle, which therefore gets 2 or 5.
    if (penClassIsKindOf(m_penClass, "ZAMRectanglePath"))
        return 2 + filled;
    if (penClassIsKindOf(m_penClass, "ZAMTrianglePath"))
        return 1 + filled;
    return 7;
}

int ZAMVirtualHIDMouse::penWidthLevel() const
{
    for (std::size_t i = 0; i < kZAMPenWidthTable.size(); ++i)
        if (std::fabs(m_penSize - kZAMPenWidthTable[i]) < kEpsilon)
            return static_cast<int>(i);
    // A size that is not in the table gives the table's length, one past the last index, so
    // callers must check the result before using it as an index.
    return static_cast<int>(kZAMPenWidthTable.size());
}

bool ZAMVirtualHIDMouse::isHighlighterColor() const
{
    // Both conditions count: a diagram with alpha 0.5 is no highlighter, and neither is a pen with
    // alpha 1.
    return penClassIsKindOf(penClass(), "ZAMBezierPath") && std::fabs(m_penColor.alphaComponent() - 0.5) < kEpsilon;
}
