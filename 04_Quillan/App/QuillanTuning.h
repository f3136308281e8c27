#pragma once

// Thresholds of pen and gesture input that the tuning file "overwrites.ini" may override at
// launch (QuillanAppDelegate::readTuningFile). They are written on the main thread at launch and
// read by the input threads and the canvas, hence atomics. The pen event handler's press
// steadying values and its dump flag are its own (HIDEventHandler.h); the canvas's and the
// two-finger gesture's thresholds are defined here.

#include "04_Quillan/CursorController/HIDEventHandler.h"

#include <atomic>

// Pen travel (points) before an operator starts.
extern std::atomic<double> GraphicCanvasThresholdDragLength;
// Two-finger rotation (degrees) and resize (points) thresholds.
extern std::atomic<double> GestureOperatorThresholdRotateAngle;
extern std::atomic<double> GestureOperatorThresholdResizeLength;

// Sets every tuning value back to the one the program started with (for tests).
void restoreTuningDefaults();
