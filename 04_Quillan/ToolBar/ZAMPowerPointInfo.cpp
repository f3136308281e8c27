/*
 * Finds out by script whether a slide show is running and what its window, slide size and show
 * type are. A full query first checks which program is frontmost, then runs the slide-number
 * script, then the details script, and last, when the caller wants the show type, the
 * presenter-view script. Each complete answer is stored in m_prevInfo, which stands in when a
 * script times out. A definite no from either of the first two checks clears that memory, so an
 * ended show is not reported again.
 */
#include "04_Quillan/ToolBar/ZAMPowerPointInfo.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

using platform::Rect;
using platform::ScriptRunner;
using platform::Size;
using platform::Value;

// Opens a tell block that the script using it must close with "end tell". It is a macro so that
// the compiler can join it to the neighbouring string literals.
#define ZAM_TELL_POWERPOINT "tell application \"Microsoft PowerPoint\"\n"

// Gives the number of the slide being shown, or -1 when there is none; isPresentationInternal()
// tests for that -1.
const char* const kZAMSlideNumberScript = "set slideNo to -1\n"
                                          "with timeout of 3 seconds\n" ZAM_TELL_POWERPOINT
                                          "\ttell active presentation to set currentSlide to slide (current show "
                                          "position of its slide show window's slide show view)\n"
                                          "\t\tif currentSlide is {} then\n"
                                          "\t\t\tset slideNo to -1\n"
                                          "\t\telse\n"
                                          "\t\t\tset slideNo to slide number of currentSlide\n"
                                          "\t\tend if\n"
                                          "\tend tell\n"
                                          "end timeout\n"
                                          "return slideNo\n";

// The order of the returned list is a contract: getPowerPointInfoVersion() reads the six items by
// index, so a change here must be made there too.
const char* const kZAMPowerPointInfoScript =
    ZAM_TELL_POWERPOINT "with timeout of 3 seconds\n"
                        "\tset theVersion to version\n"
                        "\tset isFullScreen to is full screen of slide show window of active presentation\n"
                        "\tset theBounds to bounds of slide show window of active presentation\n"
                        "\tset theWidth to width of slide master of active presentation\n"
                        "\tset theHeight to height of slide master of active presentation\n"
                        "\tset showType to show type of slide show settings of active presentation\n"
                        "end timeout\n"
                        "end tell\n"
                        "return {theVersion, isFullScreen, theBounds, theWidth, theHeight, showType}";

// Returns a list of one item, and the reader checks for exactly that length before it takes the
// flag.
const char* const kZAMPresenterViewScript =
    ZAM_TELL_POWERPOINT "with timeout of 3 seconds\n"
                        "\tset isPresenterMode to active of presenter view window \"Microsoft PowerPoint\"\n"
                        "end timeout\n"
                        "end tell\n"
                        "return {isPresenterMode}";

const char* const kZAMPointerColorScript =
    ZAM_TELL_POWERPOINT "with timeout of 3 seconds\n"
                        "  set theWindow to run slide show slide show settings of active presentation\n"
                        "  set theView to slide show view of theWindow\n"
                        "  set rgbcolor to pointer color of theView\n"
                        "end timeout\n"
                        "end tell\n"
                        "return rgbcolor";

// The numbers go into the script text as given, so the caller keeps them in range; 255, 0, 0 ends
// as "{255, 0, 0}". The pointer is made a pen before its colour is set.
std::string ZAMPenColorScript(int red, int green, int blue)
{
    return ZAM_TELL_POWERPOINT "with timeout of 3 seconds\n"
                               "\tset theWindow to run slide show slide show settings of active presentation\n"
                               "\tset theView to slide show view of theWindow\n"
                               "\tset pointer type of theView to slide show pointer pen\n"
                               "\tset pointer color of theView to {" +
        std::to_string(red) + ", " + std::to_string(green) + ", " + std::to_string(blue) +
        "}\n"
        "end timeout\n"
        "end tell";
}

#undef ZAM_TELL_POWERPOINT

// --- ZAMSSInfo -----------------------------------------------------------------------------------------

void ZAMSSInfo::resetInfo()
{
    *this = ZAMSSInfo();
}

void ZAMSSInfo::setInfo(bool isPresentation, const std::optional<std::string>& version, bool isFullScreen,
    const Rect& windowBounds, const Size& slideSize, std::int32_t showType)
{
    m_isPresentation = isPresentation;
    m_version = version;
    m_isFullScreen = isFullScreen;
    m_windowBounds = windowBounds;
    m_slideSize = slideSize;
    m_showType = showType;
}

// A stored version is copied only when there is one, so a caller that reuses its variable must
// clear it first, as rememberedAnswer() does.
void ZAMSSInfo::getInfo(bool* isPresentation, std::optional<std::string>* version, bool* isFullScreen,
    Rect* windowBounds, Size* slideSize, std::int32_t* showType) const
{
    if (isPresentation)
        *isPresentation = m_isPresentation;
    if (version && m_version)
        *version = m_version;
    if (isFullScreen)
        *isFullScreen = m_isFullScreen;
    if (windowBounds)
        *windowBounds = m_windowBounds;
    if (slideSize)
        *slideSize = m_slideSize;
    if (showType)
        *showType = m_showType;
}

// --- ZAMPowerPointInfo ---------------------------------------------------------------------------------

namespace {

bool equalsIgnoringCase(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    // The casts are needed because std::tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::int32_t int32Of(const Value& value)
{
    return static_cast<std::int32_t>(value.integerValue());
}

// 1 to 3 for the show-type codes 0xD50001 to 0xD50003; 0 for any other.
std::int32_t showTypeOfCode(std::int64_t code)
{
    // The range is tested before the subtraction, so the narrowed result is always 1, 2 or 3:
    // 0xD50002 gives 2, while 0xD50004 gives 0.
    return code >= 0xD50001 && code <= 0xD50003 ? static_cast<std::int32_t>(code - 0xD50000) : 0;
}

} // namespace

// A null runner is replaced by a NullScriptRunner, so m_runner can be dereferenced everywhere
// without a check.
ZAMPowerPointInfo::ZAMPowerPointInfo(std::shared_ptr<ScriptRunner> runner, FrontmostQuery frontmost)
    : m_runner(runner ? std::move(runner) : std::make_shared<platform::NullScriptRunner>()),
      m_frontmost(std::move(frontmost))
{
}

bool ZAMPowerPointInfo::isActivePowerPoint()
{
    // An empty query counts as nothing being frontmost; calling an empty std::function would
    // throw.
    const std::optional<std::string> frontmost = m_frontmost ? m_frontmost() : std::nullopt;
    if (frontmost && equalsIgnoringCase(*frontmost, kZAMPowerPointBundleIdentifier))
        return true;
    m_prevInfo.resetInfo();
    return false;
}

bool ZAMPowerPointInfo::isPresentationInternal()
{
    // Cleared on every call, so that a time-out in an earlier query cannot mark this one as
    // answered from memory.
    m_answeredFromMemory = false;
    const platform::ScriptResult answer = m_runner->run(kZAMSlideNumberScript);
    if (answer.errorNumber == 0 && answer.result) {
        if (int32Of(*answer.result) != -1) {
            // Only the flag changes here. The other remembered fields keep their values until a
            // complete answer replaces them.
            m_prevInfo.setIsPresentation(true);
            return true;
        }
        m_prevInfo.resetInfo();
        return false;
    }
    // A time-out says nothing about the show, so the last known state is kept and returned. Other
    // errors fall through and clear it.
    if (answer.errorNumber == ScriptRunner::kTimeOutError) {
        m_answeredFromMemory = true;
        return m_prevInfo.isPresentation();
    }
    m_prevInfo.resetInfo();
    return false;
}

bool ZAMPowerPointInfo::rememberedAnswer(std::optional<std::string>* version, bool* isFullScreen, Rect* windowBounds,
    Size* slideSize, std::int32_t* showType) const
{
    // getInfo() leaves this place alone when no version is stored, so without this line the
    // caller's old text would pass for an answer.
    if (version)
        *version = std::nullopt;
    bool presenting = false;
    m_prevInfo.getInfo(&presenting, version, isFullScreen, windowBounds, slideSize, showType);
    return presenting;
}

bool ZAMPowerPointInfo::getPowerPointInfoVersion(std::optional<std::string>* version, bool* isFullScreen,
    Rect* windowBounds, Size* slideSize, std::int32_t* showType)
{
    // The frontmost check comes first, so no script is sent while another program is in front.
    if (!isActivePowerPoint())
        return false;
    if (!isPresentationInternal())
        return false;
    // The program has just failed to answer in time, so the details script is skipped and the
    // caller is spared a second wait.
    if (m_answeredFromMemory)
        return rememberedAnswer(version, isFullScreen, windowBounds, slideSize, showType);

    const platform::ScriptResult answer = m_runner->run(kZAMPowerPointInfoScript);
    // isPresentationInternal() has just set the presenting flag, so this returns true. The other
    // values are those of the last complete answer, or the defaults if there has been none.
    if (answer.errorNumber == ScriptRunner::kTimeOutError)
        return rememberedAnswer(version, isFullScreen, windowBounds, slideSize, showType);
    if (answer.errorNumber != 0 || !answer.result)
        return false;
    const Value::Array* items = answer.result->asArray();
    // Any other shape is refused before the first place is written, so the caller's variables stay
    // untouched.
    if (!items || items->size() != 6)
        return false;
    const std::string* versionText = (*items)[0].asString();
    const std::optional<std::string> readVersion =
        versionText ? std::optional<std::string>(*versionText) : std::nullopt;
    if (version)
        *version = readVersion;
    const bool fullScreen = (*items)[1].boolValue();
    if (isFullScreen)
        *isFullScreen = fullScreen;
    // Stays a default Rect when the bounds are not a list of at least four numbers; the query
    // still succeeds.
    Rect bounds;
    if (const Value::Array* numbers = (*items)[2].asArray(); numbers && numbers->size() >= 4)
        bounds = Rect(int32Of((*numbers)[0]), int32Of((*numbers)[1]), int32Of((*numbers)[2]), int32Of((*numbers)[3]));
    if (windowBounds)
        *windowBounds = bounds;
    const Size size(int32Of((*items)[3]), int32Of((*items)[4]));
    if (slideSize)
        *slideSize = size;
    std::int32_t type = showTypeOfCode((*items)[5].integerValue());
    // The presenter-view script is one more run, so it is sent only for callers that want the show
    // type. For the others the plain code of 0 to 3 is remembered.
    if (showType) {
        *showType = type;
        const platform::ScriptResult presenter = m_runner->run(kZAMPresenterViewScript);
        const Value::Array* view = presenter.result ? presenter.result->asArray() : nullptr;
        // Type 4 means that the presenter view is active and replaces the type from the settings.
        // On a time-out the remembered type is used instead, so a show last seen as 4 stays 4.
        if (view && view->size() == 1 && (*view)[0].boolValue())
            type = 4;
        else if (presenter.errorNumber == ScriptRunner::kTimeOutError)
            type = m_prevInfo.showType();
        *showType = type;
    }
    // Stored from the locals rather than through the caller's pointers, so the memory is complete
    // even when some places are absent.
    m_prevInfo.setInfo(true, readVersion, fullScreen, bounds, size, type);
    return true;
}
