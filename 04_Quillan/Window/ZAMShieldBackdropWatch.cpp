#include "04_Quillan/Window/ZAMShieldBackdrop.h"

#include "04_Quillan/Window/ZAMWindow.h"

#include "platform/ui/CaptureBackend.h"
#include "platform/ui/WindowSystem.h"

#include <QCoreApplication>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QWidget>

#include <algorithm>

namespace {

// The watch alive, which shields and the shield services share.
std::weak_ptr<ZAMShieldBackdrop::Watch> s_watch;

// What our windows left is kept as long as a picture kept for reuse may be stale for it.
constexpr auto kLeftKept = ZAMShieldBackdrop::kPictureReuseTime + ZAMShieldBackdrop::kRepaintWait;

// Whether the top-level widget is a window of ours whose leaving leaves a stale picture: shields
// are what shows the pictures, cursors and tool tips pass too often to wait for each.
bool leavesStalePicture(const QWidget& widget)
{
    for (const auto& window : platform::WindowSystem::shared().windows())
        if (window->widget() == &widget)
            return window->role() != platform::WindowRole::Shield && window->role() != platform::WindowRole::Cursor &&
                window->role() != platform::WindowRole::ToolTip;
    return false;
}

} // namespace

ZAMShieldBackdrop::Watch::Time ZAMShieldBackdrop::Watch::now()
{
    return platform::TimerScheduler::main().clock().steadyNow();
}

std::shared_ptr<ZAMShieldBackdrop::Watch> ZAMShieldBackdrop::watchOurWindows()
{
    std::shared_ptr<Watch> watch = s_watch.lock();
    if (!watch) {
        watch = std::make_shared<Watch>();
        s_watch = watch;
    }
    return watch;
}

ZAMShieldBackdrop::Watch::Watch()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

ZAMShieldBackdrop::Watch::~Watch()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool ZAMShieldBackdrop::Watch::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::UpdateRequest && !m_seeThrough.empty() && watched->isWidgetType()) {
        noteRepaint(static_cast<const QWidget&>(*watched));
        return false;
    }
    if ((type != QEvent::Hide && type != QEvent::Move && type != QEvent::Resize) || !watched->isWidgetType())
        return false;
    const auto& widget = static_cast<const QWidget&>(*watched);
    // Hidden windows move and resize unseen.
    if (!widget.isWindow() || (type != QEvent::Hide && !widget.isVisible()) || !leavesStalePicture(widget))
        return false;
    QRect before = widget.geometry();
    if (type == QEvent::Move)
        before.moveTopLeft(static_cast<const QMoveEvent*>(event)->oldPos());
    else if (type == QEvent::Resize)
        before.setSize(static_cast<const QResizeEvent*>(event)->oldSize());
    // A window moved or resized shows at its new place once it has repainted there.
    QRegion left(before);
    if (type != QEvent::Hide)
        left += widget.geometry();
    noteLeft(left);
    return false;
}

void ZAMShieldBackdrop::Watch::noteLeft(const QRegion& area)
{
    const Time time = now();
    std::erase_if(m_left, [time](const auto& entry) { return time - entry.second > kLeftKept; });
    m_left.emplace_back(area, time);
    // The pictures shown now had the window as it was.
    if (std::ranges::any_of(alive(), [](const ZAMShieldBackdrop* each) { return each->showsPicture(); }))
        takeAgain(area);
}

void ZAMShieldBackdrop::noteTurnedSeeThrough(const QWidget& topLevel)
{
    if (const std::shared_ptr<Watch> watch = s_watch.lock())
        watch->noteSeeThrough(topLevel);
}

void ZAMShieldBackdrop::Watch::noteSeeThrough(const QWidget& topLevel)
{
    const Time time = now();
    // Windows gone, or that repainted since they turned a while ago, are done with.
    std::erase_if(m_seeThrough, [&](const SeeThrough& entry) {
        return !entry.window || entry.window == &topLevel || (entry.repainted && time - *entry.repainted > kLeftKept);
    });
    // A hidden window leaves nothing on the screen as it turns.
    if (!topLevel.isVisible())
        return;
    m_seeThrough.push_back({&topLevel, std::nullopt});
    noteLeft(QRegion(topLevel.geometry()));
}

void ZAMShieldBackdrop::Watch::noteRepaint(const QWidget& topLevel)
{
    for (SeeThrough& entry : m_seeThrough)
        if (entry.window == &topLevel && !entry.repainted)
            entry.repainted = now();
}

bool ZAMShieldBackdrop::Watch::repaintsSeeThrough(const QWidget& topLevel) const
{
    const Time time = now();
    return std::ranges::any_of(m_seeThrough, [&](const SeeThrough& entry) {
        return entry.window == &topLevel && (!entry.repainted || time - *entry.repainted <= kLeftKept);
    });
}

QRegion ZAMShieldBackdrop::Watch::leftSince(Time time) const
{
    QRegion left;
    for (const auto& [area, when] : m_left)
        if (when >= time)
            left += area;
    for (const SeeThrough& entry : m_seeThrough)
        if (entry.window && !entry.repainted && entry.window->isVisible())
            left += entry.window->geometry();
    return left;
}

void ZAMShieldBackdrop::Watch::takeAgain(const QRegion& area, bool fromNow)
{
    if (area.isEmpty())
        return;
    const Time time = now();
    const bool waiting = !m_stale.isEmpty();
    if (!waiting)
        m_firstStale = time;
    m_stale += area;
    // Taken once the area has stopped changing for kRepaintWait, or at the latest kPictureReuseTime
    // after it first changed.
    if (!waiting || fromNow || time - m_firstStale < kPictureReuseTime)
        m_retake = platform::TimerScheduler::main().scheduledTimer(kRepaintWait, false, [this] { takeStaleNow(); });
    for (ZAMShieldBackdrop* each : alive())
        each->applyLooks();
}

void ZAMShieldBackdrop::Watch::takeStaleNow()
{
    QRegion shielded;
    for (const ZAMShieldBackdrop* each : alive())
        if (!each->isClear())
            shielded += each->globalFrame();
    // Only what the shields cover is grabbed.
    const QRegion stale = std::exchange(m_stale, QRegion()) & shielded;
    const auto dimming = std::ranges::find_if(alive(), [](const ZAMShieldBackdrop* each) { return !each->isClear(); });
    std::optional<QImage> grab;
    const QRect grabbed = stale.boundingRect();
    if (!stale.isEmpty() && dimming != alive().end() && !(*dimming)->m_system.isCompositing()) {
        grab = platform::CaptureBackend::shared().grabRect((*dimming)->screenRectOfGlobal(grabbed));
        if (grab && !grab->isNull() && grab->size() != grabbed.size())
            grab = grab->scaled(grabbed.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // By index: a backdrop only draws here, but the list is read afresh at each step all the same.
    for (std::size_t index = 0; index < alive().size(); ++index) {
        ZAMShieldBackdrop* each = alive()[index];
        if (grab && !grab->isNull())
            each->takeAgain(*grab, grabbed, stale);
        // Shielded again where it was let through.
        each->applyLooks();
    }
}
