#pragma once

// Thresholds of pen and gesture input that the tuning file "overwrites.ini" may override at
// launch (QuillanAppDelegate::readTuningFile). They are written on the main thread at launch and
// read by the input threads and the canvas, hence atomics.

#include <atomic>

// Pen travel (points) before an operator starts.
extern std::atomic<double> GraphicCanvasThresholdDragLength;
// Two-finger rotation (degrees) and resize (points) thresholds.
extern std::atomic<double> GestureOperatorThresholdRotateAngle;
extern std::atomic<double> GestureOperatorThresholdResizeLength;
// Press steadying: time (seconds) and distances of a fresh press.
extern std::atomic<double> kDoubleClickThreshold_Time;
extern std::atomic<double> kDoubleClickThreshold_X;
extern std::atomic<double> kDoubleClickThreshold_Y;
// Logging of every HID event.
extern std::atomic<bool> kDumpHIDEventLog;

// Sets every tuning value back to its default (for tests).
void restoreTuningDefaults();
