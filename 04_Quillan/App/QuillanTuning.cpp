#include "04_Quillan/App/QuillanTuning.h"

namespace {
constexpr double kDefaultDragLength = 20.0;
constexpr double kDefaultRotateAngle = 7.0;
constexpr double kDefaultResizeLength = 15.0;
constexpr double kDefaultDoubleClickTime = 0.15;
constexpr double kDefaultDoubleClickDistance = 10.0;
} // namespace

std::atomic<double> GraphicCanvasThresholdDragLength {kDefaultDragLength};
std::atomic<double> GestureOperatorThresholdRotateAngle {kDefaultRotateAngle};
std::atomic<double> GestureOperatorThresholdResizeLength {kDefaultResizeLength};
std::atomic<double> kDoubleClickThreshold_Time {kDefaultDoubleClickTime};
std::atomic<double> kDoubleClickThreshold_X {kDefaultDoubleClickDistance};
std::atomic<double> kDoubleClickThreshold_Y {kDefaultDoubleClickDistance};
std::atomic<bool> kDumpHIDEventLog {false};

void restoreTuningDefaults()
{
    GraphicCanvasThresholdDragLength = kDefaultDragLength;
    GestureOperatorThresholdRotateAngle = kDefaultRotateAngle;
    GestureOperatorThresholdResizeLength = kDefaultResizeLength;
    kDoubleClickThreshold_Time = kDefaultDoubleClickTime;
    kDoubleClickThreshold_X = kDefaultDoubleClickDistance;
    kDoubleClickThreshold_Y = kDefaultDoubleClickDistance;
    kDumpHIDEventLog = false;
}
