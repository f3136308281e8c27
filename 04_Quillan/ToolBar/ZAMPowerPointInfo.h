#pragma once

// What the presentation program "Microsoft PowerPoint" tells about its running show, asked
// through scripts (ZAMPowerPointInfo), and the last good answer (ZAMSSInfo), handed out again when
// a script times out. The program cannot be scripted on this system: the production runner
// answers nothing and nothing is frontmost, so every query answers NO. Main thread only.

#include "platform/graphics/Geometry.h"
#include "platform/ipc/ScriptRunner.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

inline constexpr const char* kZAMPowerPointBundleIdentifier = "com.microsoft.Powerpoint";

// The scripts, as the presentation program takes them.
extern const char* const kZAMSlideNumberScript;
extern const char* const kZAMPowerPointInfoScript;
extern const char* const kZAMPresenterViewScript;
extern const char* const kZAMPointerColorScript;
// Red, green and blue in 0..255.
std::string ZAMPenColorScript(int red, int green, int blue);

class ZAMSSInfo {
public:
    void resetInfo();
    void setInfo(bool isPresentation, const std::optional<std::string>& version, bool isFullScreen,
        const platform::Rect& windowBounds, const platform::Size& slideSize, std::int32_t showType);
    // Each place may be absent; the version's place is left alone when none is stored.
    void getInfo(bool* isPresentation, std::optional<std::string>* version, bool* isFullScreen,
        platform::Rect* windowBounds, platform::Size* slideSize, std::int32_t* showType) const;
    bool isPresentation() const { return m_isPresentation; }
    void setIsPresentation(bool presentation) { m_isPresentation = presentation; }
    std::int32_t showType() const { return m_showType; }
    void setShowType(std::int32_t showType) { m_showType = showType; }

private:
    bool m_isPresentation = false;
    std::optional<std::string> m_version;
    bool m_isFullScreen = false;
    platform::Rect m_windowBounds;
    platform::Size m_slideSize;
    std::int32_t m_showType = 0;
};

class ZAMPowerPointInfo {
public:
    // The frontmost program's bundle identifier; none when there is none (always here).
    using FrontmostQuery = std::function<std::optional<std::string>()>;

    ZAMPowerPointInfo(std::shared_ptr<platform::ScriptRunner> runner, FrontmostQuery frontmost);

    // The presentation program is frontmost; otherwise the remembered answer is cleared.
    bool isActivePowerPoint();
    // A slide is shown (the slide-number script).
    bool isPresentationInternal();
    // Runs the queries; each place may be absent. YES with the places filled, or NO.
    bool getPowerPointInfoVersion(std::optional<std::string>* version, bool* isFullScreen, platform::Rect* windowBounds,
        platform::Size* slideSize, std::int32_t* showType);

    platform::ScriptRunner& runner() const { return *m_runner; }
    const ZAMSSInfo& prevInfo() const { return m_prevInfo; }

private:
    // The remembered answer into the places; its presenting flag.
    bool rememberedAnswer(std::optional<std::string>* version, bool* isFullScreen, platform::Rect* windowBounds,
        platform::Size* slideSize, std::int32_t* showType) const;

    std::shared_ptr<platform::ScriptRunner> m_runner;
    FrontmostQuery m_frontmost;
    ZAMSSInfo m_prevInfo;
    // Whether the last slide-number query answered from the remembered answer (a time-out).
    bool m_answeredFromMemory = false;
};
