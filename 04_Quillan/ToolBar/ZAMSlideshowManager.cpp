/*
 * Reacts to the start and end of a slide show and steers the presentation program's pointer and
 * pen. slideshowDidStart and slideshowDidEnd keep m_isPresentation, which gates the pointer
 * commands. A colour change starts in setColor, which reads the show's state, saves the pen mode
 * in a guard and then either runs a script or lets setPenColorIndex build a ColorSequence. Delayed
 * work holds m_lifetime weakly, so it can tell that the manager has gone.
 */
#include "04_Quillan/ToolBar/ZAMSlideshowManager.h"

#include "04_Quillan/ToolBar/ZAMSlideshowToolBarController.h"
#include "04_Quillan/Utility/ZAMPreferenceManager.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <vector>

using namespace std::chrono_literals;
using platform::MouseEventType;
using platform::Point;
using platform::Rect;

namespace {

// Mac virtual key codes name keys, not characters, so the 0 of kKeyA is a real key and not "none".
constexpr std::uint16_t kKeyA = 0, kKeyP = 35, kKeyE = 14, kKeyEscape = 53, kKeyReturn = 36, kKeyRight = 124,
                        kKeyDown = 125, kKeyUp = 126;

// The leading integer of a text, as the platform's integer reading of a string: spaces, a sign,
// digits; 0 without digits.
long leadingInteger(const std::string& text)
{
    return std::strtol(text.c_str(), nullptr, 10);
}

// Empty parts are kept and there is at least one part: "16.9" gives "16" and "9", and an empty
// text gives one empty part. Callers can therefore test the number of parts.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type end = text.find(separator, start);
        // Without a further separator end is npos, and the huge length makes substr take the rest
        // of the text.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

} // namespace

Point ZAMPenControlLocation(const Rect& windowBounds, const platform::Size& slideSize)
{
    const double W = windowBounds.width(), H = windowBounds.height(), w = slideSize.width, h = slideSize.height;
    // A window wider in proportion than the slide shows it at full height with bars at the sides.
    // For 1920 x 1080 and a 720 x 540 slide the shown width is 1440, so the point is (240 + 50,
    // 1080 - 20) = (290, 1060). The tests for zero heights protect both divisions.
    if (h > 0 && H > 0 && W / H > w / h) {
        const int shownWidth = static_cast<int>(w * H / h);
        return Point(static_cast<int>((W - shownWidth) * 0.5) + 50, static_cast<int>(H) - 20);
    }
    // Otherwise the slide fills the width with bars above and below: 1024 x 768 with a 960 x 540
    // slide shows 576 high, so y is 96 + 576 - 20 = 652.
    const int shownHeight = w > 0 ? static_cast<int>(h * W / w) : 0;
    return Point(50, static_cast<int>((H - shownHeight) * 0.5) + shownHeight - 20);
}

// The synthesized steps of a pen-colour change, run one after the other on timers. It holds the
// restore guard: when the sequence ends, stops, or its manager goes, the guard's owner lets go and
// the pen mode and the cursor switch come back.
class ZAMSlideshowManager::ColorSequence : public std::enable_shared_from_this<ColorSequence> {
public:
    ColorSequence(ZAMSlideshowManager& manager, std::shared_ptr<void> restore)
        : m_manager(manager), m_lifetime(manager.m_lifetime), m_restore(std::move(restore))
    {
    }

    // `checksFrontmost`: a click or key batch, which goes only to the presentation program.
    void add(bool checksFrontmost, std::function<void()> act, std::chrono::milliseconds waitAfter = 0ms)
    {
        m_steps.push_back({checksFrontmost, std::move(act), waitAfter});
    }
    // Runs steps in one pass until one asks for a wait, then continues from a timer. Between
    // passes the timer's closure is what keeps the sequence alive, so returning without scheduling
    // lets it be destroyed and releases the guard.
    void next()
    {
        const std::shared_ptr<ColorSequence> self = shared_from_this();
        while (m_index < m_steps.size()) {
            // Has to come before any use of m_manager, which is a plain reference and may be
            // dangling when a timer fires late.
            if (m_lifetime.expired())
                return;
            // The index moves on before the step acts, so the next pass starts at the following
            // step.
            const Step& step = m_steps[m_index++];
            if (step.checksFrontmost && !m_manager.powerPointInfo().isActivePowerPoint()) {
                // Jumping to the end drops the remaining steps for good, even if next were called
                // again.
                m_index = m_steps.size();
                return;
            }
            step.act();
            if (step.waitAfter > 0ms) {
                m_manager.services().scheduler().performAfterDelay(step.waitAfter, [self] { self->next(); });
                return;
            }
        }
    }

private:
    struct Step {
        bool checksFrontmost;
        std::function<void()> act;
        std::chrono::milliseconds waitAfter;
    };
    ZAMSlideshowManager& m_manager;
    std::weak_ptr<ZAMSlideshowManager*> m_lifetime;
    std::shared_ptr<void> m_restore;
    std::vector<Step> m_steps;
    std::size_t m_index = 0;
};

ZAMSlideshowManager::ZAMSlideshowManager(std::shared_ptr<ZAMSlideshowServices> services)
    : m_services(services ? std::move(services) : std::make_shared<ZAMSlideshowServices>()),
      m_lifetime(std::make_shared<ZAMSlideshowManager*>(this))
{
    // Made before the tool bar controller, which receives this manager and could ask for
    // powerPointInfo(). The closure shares ownership of the services instead of pointing at the
    // manager.
    m_powerPointInfo = std::make_unique<ZAMPowerPointInfo>(
        m_services->makeScriptRunner(), [services = m_services] { return services->frontmostBundleIdentifier(); });
    m_slideshowToolBarController = std::make_unique<ZAMSlideshowToolBarController>(*this);
}

ZAMSlideshowManager::~ZAMSlideshowManager()
{
    // From here on pending timers find the token expired, before the other members are torn down.
    m_lifetime.reset();
}

void ZAMSlideshowManager::showSlideshowToolBarWindowWithLocation(Point location, Point spot)
{
    // The max keeps a negative x from being converted to unsigned, which is undefined for a
    // floating-point value; -3 becomes code 0.
    if (m_isPresentation)
        m_slideshowToolBarController->showSlideshowToolBarWithLocation(
            static_cast<unsigned>(std::max(0.0, location.x)), spot);
}

void ZAMSlideshowManager::slideshowDidStart()
{
    // A repeated start must not run the rest, or the saved pen mode would be overwritten with the
    // mouse mode set by the first one.
    if (m_isPresentation)
        return;
    m_slideshowBeginning = true;
    const std::int32_t mode = m_services->currentZAMMode();
    if (m_services->preferences().slideshowTool() == 0) {
        // Read before setMouseMode changes it; slideshowDidEnd gives this value back.
        m_savePenMode = m_services->penMode();
        m_services->setMouseMode();
        m_services->hideAllWindows();
        m_slideshowToolBarController->showSlideshowToolBar();
    } else if (mode == 2) {
        if (m_services->isDocumentWindowMiniaturized()) {
            // The frontmost process has to be noted before forceActivateZAM brings this program
            // forward. An unknown process is kept as (0, 0).
            m_psnOfPowerPoint = m_services->frontmostProcessSerialNumber().value_or(std::make_pair(0u, 0u));
            m_services->forceActivateZAM();
            m_services->deminiaturizeDocumentWindow();
            // Giving the front back is left to the scheduler, and the closure holds only the weak
            // token, so a manager destroyed in the meantime is not touched.
            m_services->scheduler().performAfterDelay(0ms, [lifetime = std::weak_ptr(m_lifetime)] {
                if (const auto self = lifetime.lock())
                    (*self)->activatePP();
            });
        }
        m_services->switchZAMMode(3);
        m_services->setToolBarMouseMode(true);
    }
    m_isPresentation = true;
}

void ZAMSlideshowManager::slideshowDidEnd()
{
    // An end without a start leaves the pen mode and the windows alone, since nothing was saved
    // for it.
    if (m_isPresentation && m_services->preferences().slideshowTool() == 0) {
        m_services->setPenMode(m_savePenMode);
        m_slideshowToolBarController->closeSlideshowToolBar();
        m_services->showAllWindows();
    }
    m_isPresentation = false;
}

void ZAMSlideshowManager::activatePP()
{
    m_services->setFrontProcess(m_psnOfPowerPoint);
}

void ZAMSlideshowManager::sendKey(std::uint16_t keyCode, std::uint64_t flags)
{
    m_services->sendKeyEvent(keyCode, true, flags);
    m_services->sendKeyEvent(keyCode, false, flags);
}

void ZAMSlideshowManager::setCursor()
{
    // Both conditions matter: keys go to whatever program is in front, so without them the
    // shortcut could land in another one. setPen and clearAnnotation follow the same rule.
    if (m_powerPointInfo->isActivePowerPoint() && m_isPresentation)
        sendKey(kKeyA, platform::EventModifierFlag::Command);
}

void ZAMSlideshowManager::setPen()
{
    if (m_powerPointInfo->isActivePowerPoint() && m_isPresentation)
        sendKey(kKeyP, platform::EventModifierFlag::Command);
}

void ZAMSlideshowManager::clearAnnotation()
{
    if (m_powerPointInfo->isActivePowerPoint() && m_isPresentation)
        sendKey(kKeyE, 0);
}

std::optional<std::string> ZAMSlideshowManager::getPowerPointVersionString()
{
    std::optional<std::string> version;
    if (!m_powerPointInfo->getPowerPointInfoVersion(&version, nullptr, nullptr, nullptr, nullptr))
        return std::nullopt;
    return version;
}

// Compares numbers, not text: "16.10" is not less than "16.9.0" because 10 is above 9, while
// "16.8.1" is. The third number is ignored, and a bare "16" gives false.
bool ZAMSlideshowManager::isLessThanVersion(const std::string& version, const std::string& targetVersion)
{
    const std::vector<std::string> mine = split(version, '.'), target = split(targetVersion, '.');
    if (mine.size() < 2 || target.size() < 2)
        return false;
    const long major = leadingInteger(mine[0]), targetMajor = leadingInteger(target[0]);
    return major < targetMajor || (major == targetMajor && leadingInteger(mine[1]) < leadingInteger(target[1]));
}

std::optional<platform::Color> ZAMSlideshowManager::color()
{
    if (!m_powerPointInfo->isActivePowerPoint() || !m_isPresentation)
        return std::nullopt;
    const platform::ScriptResult answer = m_powerPointInfo->runner().run(kZAMPointerColorScript);
    if (!answer.result)
        return std::nullopt;
    const std::vector<std::string> parts = split(answer.description, ' ');
    // Exactly six space-separated parts are accepted, and the colour is in the third to fifth.
    // Reading stops at the first non-digit, so "51," still counts as 51 and becomes 0.2.
    if (parts.size() != 6)
        return std::nullopt;
    const auto component = [&](std::size_t part) {
        return static_cast<std::uint16_t>(leadingInteger(parts[part])) / 255.0;
    };
    return platform::Color::colorWithDeviceRed(component(2), component(3), component(4), 1.0);
}

void ZAMSlideshowManager::setPenColorForPPT2008(const platform::Color& color)
{
    if (!color.isRGB())
        return;
    // The cast cuts the fraction off: 0.5 gives 127, not 128.
    const auto byte = [](double component) { return static_cast<int>(component * 255); };
    setPen();
    m_powerPointInfo->runner().run(
        ZAMPenColorScript(byte(color.redComponent()), byte(color.greenComponent()), byte(color.blueComponent())));
}

void ZAMSlideshowManager::setColor(const platform::Color& color, int index, std::function<void()> done)
{
    std::optional<std::string> version;
    bool fullScreen = false;
    Rect bounds;
    platform::Size slideSize;
    std::int32_t showType = 0;
    // Nothing has been changed yet at this point, so a refusal only has to report through done.
    if (!m_powerPointInfo->getPowerPointInfoVersion(&version, &fullScreen, &bounds, &slideSize, &showType) ||
        !fullScreen || showType != 1) {
        if (done)
            done();
        return;
    }
    // Taken before setMouseMode, so that the guard returns to the user's mode and not to mouse
    // mode.
    const int savedPenMode = m_services->penMode();
    m_services->setMouseMode();
    m_services->setDontMoveCursor(true);
    // The guard: whenever the change ends, the cursor switch and the pen mode come back.
    std::shared_ptr<void> restore(nullptr, [services = m_services, savedPenMode, done = std::move(done)](void*) {
        // A shared_ptr runs its deleter even for a null pointer, so this body runs once, when the
        // last owner lets go. It captures the services and not the manager, so it still works
        // after the manager is gone.
        services->setDontMoveCursor(false);
        services->setPenMode(savedPenMode);
        if (done)
            done();
    });
    const std::string currentVersion = version.value_or(std::string());
    // The dot in the prefix keeps a version such as "120.1" out. On this branch the guard stays
    // local, so done runs before setColor returns; on the other the sequence takes it over.
    if (currentVersion.rfind("12.", 0) == 0)
        setPenColorForPPT2008(color);
    else
        setPenColorIndex(index, ZAMPenControlLocation(bounds, slideSize), currentVersion.rfind("14.", 0) != 0,
            currentVersion, std::move(restore));
    // setPenColorIndex has already read the flag while building its steps, so clearing it here
    // only makes later changes in the same show skip the menu walk.
    m_slideshowBeginning = false;
}

// Builds the whole list of steps first and then starts it; the steps up to the first wait run
// inside this call.
void ZAMSlideshowManager::setPenColorIndex(int index, Point penButtonLocation, bool forceInitCursor,
    const std::string& currentVersion, std::shared_ptr<void> restore)
{
    auto sequence = std::make_shared<ColorSequence>(*this, std::move(restore));
    const std::shared_ptr<ZAMSlideshowServices> services = m_services;
    const Rect display = services->mainDisplayBounds();
    // Keeps points on the last pixel at most: on a 1920 x 1080 display (1950, 1100) becomes (1919,
    // 1079). The inner max stops the upper limit from falling below the lower one on a display
    // without size, where std::clamp is undefined.
    const auto clamped = [display](Point at) {
        return Point(std::clamp(at.x, display.minX(), std::max(display.minX(), display.maxX() - 1)),
            std::clamp(at.y, display.minY(), std::max(display.minY(), display.maxY() - 1)));
    };
    const auto move = [services, clamped](Point at) {
        return [services, at = clamped(at)] { services->postMouseEvent(MouseEventType::Moved, at); };
    };
    const auto click = [services](Point at) {
        return [services, at] {
            services->postMouseEvent(MouseEventType::LeftDown, at);
            services->postMouseEvent(MouseEventType::LeftUp, at);
        };
    };
    // The codes are moved into the closure because the step can run long after this call has
    // returned.
    const auto keys = [services](std::vector<std::uint16_t> codes) {
        return [services, codes = std::move(codes)] {
            for (std::uint16_t code : codes) {
                services->sendKeyEvent(code, true, 0);
                services->sendKeyEvent(code, false, 0);
            }
        };
    };

    // Noted before any step moves the pointer; the last step puts it back here.
    const Point remembered = services->cursorLocation();
    const bool old = isLessThanVersion(currentVersion, "16.9.0");
    if (m_slideshowBeginning) {
        // The pen menu is opened and walked through once per show, so that it opens where the
        // sequence expects it.
        const double x = penButtonLocation.x;
        double y = penButtonLocation.y;
        sequence->add(true, click(penButtonLocation), 100ms);
        sequence->add(false, move(Point(x + 100, y)), 50ms);
        for (int step = 0; step < 6; ++step)
            sequence->add(false, move(Point(x + 100, ++y)), 50ms);
        // With y at 1066 on a display 1080 high the steps go to 1071, 1076 and 1081, and the last
        // one ends the loop. Further steps would all be clamped to the bottom row and only add 50
        // ms each.
        for (int step = 0; step < 20; ++step) {
            y += 5;
            sequence->add(false, move(Point(x + 100, y)), 50ms);
            if (y > display.height())
                break;
        }
        sequence->add(true, keys({kKeyEscape}), 500ms);
    }
    // The step may use this because next checks the lifetime token before running it.
    if (forceInitCursor)
        sequence->add(
            true, [this] { setCursor(); }, 50ms);
    // No wait follows, so the click comes in the same pass. It is clamped like the move, so both
    // use the same point.
    sequence->add(false, move(penButtonLocation));
    sequence->add(true, click(clamped(penButtonLocation)), 300ms);
    std::vector<std::uint16_t> menu {kKeyRight};
    // For index 2 an old version gets Right, four Down, Right, two Down, Return; a newer one gets
    // Right, fifteen Down, Up, Right, two Down, Return. An unknown, empty version counts as newer.
    menu.insert(menu.end(), old ? 4 : 15, kKeyDown);
    if (!old)
        menu.push_back(kKeyUp);
    menu.push_back(kKeyRight);
    // The max turns a negative index into no Down keys; cast directly it would become an enormous
    // count.
    menu.insert(menu.end(), static_cast<std::size_t>(std::max(0, index)), kKeyDown);
    menu.push_back(kKeyReturn);
    sequence->add(true, keys(std::move(menu)));
    sequence->add(false, move(remembered));
    // Held weakly and set before the start, so isApplyingColor is true from the first step and
    // turns false by itself when the sequence is destroyed.
    m_colorSequence = sequence;
    sequence->next();
}
