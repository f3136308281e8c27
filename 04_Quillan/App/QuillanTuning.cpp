#include "04_Quillan/App/QuillanTuning.h"

#include <array>

std::atomic<double> GraphicCanvasThresholdDragLength {20.0};
std::atomic<double> GestureOperatorThresholdRotateAngle {7.0};
std::atomic<double> GestureOperatorThresholdResizeLength {15.0};

namespace {

// Every value as the program starts with it. The atomics are initialised as constants, before
// any code of the program runs, so reading them here gives their defaults.
const std::array<double, 6> kStartValues {GraphicCanvasThresholdDragLength, GestureOperatorThresholdRotateAngle,
    GestureOperatorThresholdResizeLength, kDoubleClickThreshold_Time, kDoubleClickThreshold_X, kDoubleClickThreshold_Y};
const bool kStartDumpHIDEventLog = kDumpHIDEventLog;

} // namespace

void restoreTuningDefaults()
{
    GraphicCanvasThresholdDragLength = kStartValues[0];
    GestureOperatorThresholdRotateAngle = kStartValues[1];
    GestureOperatorThresholdResizeLength = kStartValues[2];
    kDoubleClickThreshold_Time = kStartValues[3];
    kDoubleClickThreshold_X = kStartValues[4];
    kDoubleClickThreshold_Y = kStartValues[5];
    kDumpHIDEventLog = kStartDumpHIDEventLog;
}
