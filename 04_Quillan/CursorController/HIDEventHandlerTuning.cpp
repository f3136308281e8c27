// The handler's tuning values with their defaults; the tuning file sets them at start-up.
#include "04_Quillan/CursorController/HIDEventHandler.h"

std::atomic<double> kDoubleClickThreshold_Time {0.15};
std::atomic<double> kDoubleClickThreshold_X {10.0};
std::atomic<double> kDoubleClickThreshold_Y {10.0};
std::atomic<bool> kDumpHIDEventLog {false};
