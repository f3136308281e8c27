// The tuning file "overwrites.ini": one key, one separator character and a number per line.

#include "04_Quillan/App/QuillanAppDelegate.h"
#include "04_Quillan/App/QuillanTuning.h"

#include "platform/foundation/Numbers.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

struct TuningKey {
    const char* key;
    void (*store)(double value);
};

// In the order the keys are tried.
const std::array kTuningKeys {
    TuningKey {"ThresholdDragLength", [](double value) { GraphicCanvasThresholdDragLength = value; }},
    TuningKey {"ThresholdRotateAngle", [](double value) { GestureOperatorThresholdRotateAngle = value; }},
    TuningKey {"ThresholdResizeLength", [](double value) { GestureOperatorThresholdResizeLength = value; }},
    TuningKey {"ThresholdDoubleClickTime", [](double value) { kDoubleClickThreshold_Time = value; }},
    TuningKey {"ThresholdDoubleClickX", [](double value) { kDoubleClickThreshold_X = value; }},
    TuningKey {"ThresholdDoubleClickY", [](double value) { kDoubleClickThreshold_Y = value; }},
    TuningKey {"DumpHIDEventLog", [](double value) { kDumpHIDEventLog = value != 0.0; }},
};

// The number at the start of the text as a scanner reads it, locale-free; 0.0 when there is none
// (also for infinities and NaN, which no threshold can be).
double leadingNumber(std::string_view text)
{
    const std::optional<double> value = platform::parseLeadingDouble(text);
    return value && std::isfinite(*value) ? *value : 0.0;
}

void applyTuningLine(std::string_view line)
{
    // A line of a file with CRLF line ends.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    for (const TuningKey& tuning : kTuningKeys) {
        const std::string_view key(tuning.key);
        if (!line.starts_with(key))
            continue;
        // A key alone has no separator and no value: it is ignored.
        if (line.size() == key.size())
            return;
        // The one character after the key is the separator, whatever it is.
        const double value = leadingNumber(line.substr(key.size() + 1));
        qInfo("%s : %s", tuning.key, platform::formatFixed(value).c_str());
        tuning.store(value);
        return;
    }
}

} // namespace

void QuillanAppDelegate::applyTuningText(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        applyTuningLine(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}

void QuillanAppDelegate::readTuningFile(const std::filesystem::path& folder)
{
    if (folder.empty())
        return;
    std::ifstream file(folder / kTuningFileName, std::ios::binary);
    if (!file)
        return;
    std::ostringstream content;
    content << file.rdbuf();
    if (file.bad())
        return;
    const std::string text = content.str();
    // The file is read as ASCII: a file with other bytes cannot be read and changes nothing.
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; }))
        return;
    applyTuningText(text);
}
