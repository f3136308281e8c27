/*
 * Keeps the frame in which the application lays out its windows in step with the connected screens
 * and the arrangement setting. The setting passes through targetScreenFrom, which falls back to 0
 * when the screens do not fit, and updateFrame turns the result into m_frame. Screen-change
 * notifications run the same path through updateScreenIfNeed, which then tells the application,
 * posts its own notification and may show an alert. setSharedManager must install an instance
 * before start() runs, because start() calls into the application. Only the frame is guarded by a
 * mutex.
 */
#include "04_Quillan/App/ZAMScreenManager.h"

#include "04_Quillan/App/QuillanApplication.h"
#include "04_Quillan/App/QuillanApplicationClass.h"
#include "04_Quillan/App/ZAMScreenHelpers.h"
#include "04_Quillan/Graphic/ZAMBGSelectWindowController.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"

#include "platform/ui/ScreenProvider.h"

#include <cmath>

namespace {

std::unique_ptr<ZAMScreenManager>& sharedInstance()
{
    // Callers get a reference to the pointer itself, so setSharedManager can replace or clear the
    // instance through it.
    static std::unique_ptr<ZAMScreenManager> manager;
    return manager;
}

platform::Rect firstScreenFrame()
{
    const std::optional<platform::ScreenInfo> first = firstScreen();
    return first ? first->frame : platform::Rect();
}

} // namespace

ZAMScreenManager& ZAMScreenManager::sharedManager()
{
    if (!sharedInstance())
        setSharedManager(std::make_unique<ZAMScreenManager>(ZAMPreferenceManager::sharedManager()));
    return *sharedInstance();
}

void ZAMScreenManager::setSharedManager(std::unique_ptr<ZAMScreenManager> manager)
{
    // The base class holds a plain pointer to the old manager. It is cleared before the assignment
    // below destroys that manager, so it does not dangle in between.
    if (sharedInstance())
        ZAMScreenFrameProviding::setSharedManager(nullptr);
    sharedInstance() = std::move(manager);
    if (!sharedInstance())
        return;
    // Registered before start(), so code that start() reaches already finds this manager from both
    // access points.
    ZAMScreenFrameProviding::setSharedManager(sharedInstance().get());
    sharedInstance()->start();
}

ZAMScreenManager::ZAMScreenManager(ZAMPreferenceManager& preferences)
    : m_preferences(preferences),
      m_mainDisplayID(platform::ScreenProvider::shared().mainDisplayID()),
      m_lifetime(std::make_shared<ZAMScreenManager*>(this))
{
    // The arrangement comes first because updateFrame derives the frame from it.
    m_displayArrangement = targetScreenFromSetting();
    updateFrame();
}

ZAMScreenManager::~ZAMScreenManager()
{
    *m_lifetime = nullptr;
    // A token of 0 means start() never ran for this manager, so there is nothing to remove.
    if (m_observation)
        platform::NotificationCenter::defaultCenter().removeObserver(m_observation);
}

void ZAMScreenManager::start()
{
    QuillanApplicationClass::displayArrangementDidChange();
    m_observation = platform::NotificationCenter::defaultCenter().addObserver(
        platform::kApplicationDidChangeScreenParametersNotification,
        [lifetime = std::weak_ptr(m_lifetime)](const platform::Notification& notification) {
            // The shared cell holds the manager's address and the destructor empties it. The lock
            // covers a cell already freed, the second test a cell already emptied.
            if (auto self = lifetime.lock(); self && *self)
                (*self)->screenDidChange(notification);
        });
}

// --- Frame and arrangements ----------------------------------------------------------------------------

platform::Rect ZAMScreenManager::frame() const
{
    std::lock_guard lock(m_frameMutex);
    return m_frame;
}

void ZAMScreenManager::setFrame(const platform::Rect& frame)
{
    std::lock_guard lock(m_frameMutex);
    m_frame = frame;
}

platform::Rect ZAMScreenManager::sizeRect() const
{
    return platform::Rect(platform::Point(), frame().size);
}

platform::Point ZAMScreenManager::locationInFrame(platform::Point point) const
{
    // Only arrangement 1 shifts the point: with the frame starting at x 1920, x 2000 becomes 80. y
    // stays as it is.
    return m_displayArrangement == 1 ? platform::Point(point.x - frame().minX(), point.y) : point;
}

platform::Rect ZAMScreenManager::convertToScreen(const platform::Rect& rect) const
{
    // Moves the rectangle left by the frame's left edge whatever the arrangement, so x 2000 in a
    // frame starting at 1920 becomes 80. For a frame starting at 0 nothing changes.
    return rect.offsetBy(-frame().minX(), 0.0);
}

platform::Point ZAMScreenManager::upperLeftOriginToScreen(const platform::Rect& rect) const
{
    // Turns a top-left based rectangle into its bottom-left corner: in a frame 1080 high, y 100
    // and height 200 give 1080 - 100 - 200 = 780. The frame's own origin is not added.
    return platform::Point(rect.minX(), frame().height() - rect.minY() - rect.height());
}

platform::Rect ZAMScreenManager::targetScreenFrame(std::int32_t arrangement) const
{
    const platform::Rect first = firstScreenFrame();
    // For a first screen of 1920 x 1080 at x 0, case 1 gives the same size at x 1920 and case 2 a
    // frame 3840 wide at x 0. Whether a second screen exists is not checked here; targetScreenFrom
    // does that.
    switch (arrangement) {
    case 1: return first.offsetBy(first.width(), 0.0);
    case 2: return platform::Rect(first.origin, platform::Size(first.width() * 2.0, first.height()));
    default: return first;
    }
}

std::int32_t ZAMScreenManager::targetScreenFrom(std::int32_t wanted) const
{
    if (wanted != 1 && wanted != 2)
        return 0;
    if (hasSeparateSpaces())
        return 0;
    const std::vector<platform::ScreenInfo> screens = platform::ScreenProvider::shared().screens();
    if (screens.empty())
        return 0;
    const platform::Rect& first = screens.front().frame;
    for (const platform::ScreenInfo& screen : screens) {
        const platform::Rect& candidate = screen.frame;
        // The comparison is exact, so a neighbour one point lower or of another size does not
        // count, and the result falls to 0.
        if (candidate.size == first.size && candidate.minY() == first.minY() && candidate.minX() == first.maxX())
            return wanted;
    }
    return 0;
}

std::int32_t ZAMScreenManager::targetScreenFromSetting() const
{
    return targetScreenFrom(m_preferences.displayArrangement());
}

bool ZAMScreenManager::isValidDisplayArrangement(std::int32_t arrangement) const
{
    // An arrangement is valid when the check hands it back unchanged. 0 always passes; 3 comes
    // back as 0 and fails.
    return targetScreenFrom(arrangement) == arrangement;
}

bool ZAMScreenManager::updateFrame()
{
    const platform::Rect target = targetScreenFrame(m_displayArrangement);
    // m_frame is compared and written directly under one lock. Calling frame() or setFrame() here
    // would lock the same non-recursive mutex twice.
    std::lock_guard lock(m_frameMutex);
    if (target == m_frame)
        return false;
    m_frame = target;
    return true;
}

// --- Screen changes ------------------------------------------------------------------------------------

void ZAMScreenManager::screenDidChange(const platform::Notification&)
{
    updateScreenIfNeed(true);
}

void ZAMScreenManager::updateScreenIfNeed(bool showAlerts)
{
    const std::int32_t wanted = m_preferences.displayArrangement();
    const std::int32_t possible = targetScreenFrom(wanted);
    const std::int32_t former = m_displayArrangement;
    // Without a way to tell a new identifier of the same display apart, any new identifier counts.
    const std::uint32_t mainDisplay = platform::ScreenProvider::shared().mainDisplayID();
    const bool mainDisplayChanged = mainDisplay != m_mainDisplayID;
    // The arrangement is recorded before the privacy check below can return. The frame then stays
    // the old one, and a later call still finds the difference through updateFrame.
    if (possible != former)
        m_displayArrangement = possible;
    if (mainDisplayChanged)
        m_mainDisplayID = mainDisplay;
    if (!QuillanApplicationClass::isAllPrivacyItemAllowed())
        return;
    // Announced before updateFrame, so frame() still returns the former frame during this call. A
    // mere change of resolution skips it and gets only the announcement afterwards.
    if (mainDisplayChanged || possible != former)
        QuillanApplicationClass::displayArrangementWillChange();
    const bool frameChanged = updateFrame();
    if (!mainDisplayChanged && !frameChanged)
        return;
    QuillanApplicationClass::displayArrangementDidChange();
    platform::NotificationCenter::defaultCenter().postNotificationName(ZAMDidChangeScreenParametersNotification, this);
    // Alerts concern only the fall-back to the first screen alone; an arrangement of 1 or 2 in
    // force stays silent, as does a change while an alert is open.
    if (!showAlerts || possible != 0 || m_screenDidChangeAlertCount > 0)
        return;
    QuillanApplication* application = QuillanApplication::sharedApplication();
    ZAMAlertPresenting* alerts = application ? application->services().alerts.get() : nullptr;
    // The count rises only for an alert that is shown, so a missing alert never blocks the next.
    if (!alerts)
        return;
    const auto lifetime = std::weak_ptr(m_lifetime);
    // With 0 wanted, only the screen itself changed. Otherwise 1 or 2 was wanted and is not
    // possible now, which calls for the other alert unless the setting tested below turns it off.
    if (wanted == 0) {
        ++m_screenDidChangeAlertCount;
        alerts->alertScreenResolutionDidChange([lifetime] {
            if (auto self = lifetime.lock(); self && *self)
                (*self)->didAlertScreenResolutionDidChange();
        });
        return;
    }
    if (m_preferences.checkShowDisplayEnvironmentMessage() != 0)
        return;
    // Counted before the call, so an answer that arrives at once finds a count it can lower.
    ++m_screenDidChangeAlertCount;
    alerts->alertInvalidDisplayArrangement([lifetime](int checkBoxState) {
        if (auto self = lifetime.lock(); self && *self)
            (*self)->didAlertInvalidDisplayArrangement(checkBoxState);
    });
}

void ZAMScreenManager::didAlertScreenResolutionDidChange()
{
    // The guard keeps the count from going below zero, which would let more than one alert through
    // later.
    if (m_screenDidChangeAlertCount > 0)
        --m_screenDidChangeAlertCount;
}

void ZAMScreenManager::didAlertInvalidDisplayArrangement(int checkBoxState)
{
    QuillanApplicationClass::didAlertInvalidDisplayArrangement(checkBoxState);
    if (m_screenDidChangeAlertCount > 0)
        --m_screenDidChangeAlertCount;
}

// --- Placement -----------------------------------------------------------------------------------------

void ZAMScreenManager::moveInsideScreenIfNeeds(platform::Window& window) const
{
    const platform::Rect area = frame();
    const platform::Rect current = window.frame();
    // The right edge is corrected first and the left edge last, so the left wins for an oversized
    // window. In a frame from 0 to 1920, a window 400 wide at x 1700 moves to 1520.
    double x = current.maxX() > area.maxX() ? area.maxX() - current.width() : current.minX();
    if (x < area.minX())
        x = area.minX();
    double y = current.maxY() > area.maxY() ? area.maxY() - current.height() : current.minY();
    if (y < area.minY())
        y = area.minY();
    if (x != current.minX() || y != current.minY())
        window.setFrameOrigin(platform::Point(x, y));
}

void ZAMScreenManager::centering(platform::Window& window, int placement) const
{
    // Stays an empty rectangle when no target screen is known; the free height is then negative
    // for a window of two points or more, which keeps its y.
    platform::Rect reference;
    if (placement == kTargetFrame) {
        reference = frame();
    } else if (placement == kFirstScreen) {
        reference = firstScreenFrame();
    } else if (const std::optional<platform::ScreenInfo> target = QuillanApplicationClass::targetScreen()) {
        reference = target->frame;
    }
    const platform::Rect current = window.frame();
    const double x = std::floor(reference.minX() + reference.width() * 0.5 - current.width() * 0.5);
    // Half the free height is cut to a whole number and raised by a quarter, which puts the window
    // above the middle. Heights 1080 and 400 give 340, then 340 * 5 / 4 = 425. A window taller
    // than the reference keeps its y.
    const auto freeHeight = static_cast<long long>((reference.height() - current.height()) * 0.5);
    const double y =
        freeHeight >= 0 ? std::floor(reference.minY() + static_cast<double>(freeHeight * 5 / 4)) : current.minY();
    window.setFrame(platform::Rect(x, y, current.width(), current.height()));
}

platform::Rect ZAMScreenManager::visibleFrame() const
{
    const std::optional<platform::ScreenInfo> first = firstScreen();
    const platform::Rect visible = first ? first->visibleFrame : platform::Rect();
    // Follows the same three cases as targetScreenFrame but starts from the visible frame, and is
    // worked out on each call instead of being kept in m_frame.
    switch (m_displayArrangement) {
    case 1: return visible.offsetBy(visible.width(), 0.0);
    case 2: return platform::Rect(visible.origin, platform::Size(visible.width() * 2.0, visible.height()));
    default: return visible;
    }
}
