#pragma once

#include "04_Quillan/CursorController/CPenArranger.h"
#include "04_Quillan/CursorController/CTouchArranger.h"

#include <atomic>
#include <functional>
#include <thread>

// Merges the units' own records of two side-by-side displays and hands the arranged records, one by one, to a
// callback on one worker thread per channel: first pen (report id 16), second pen (17) and touch (18). A release
// near the seam is held back up to 100 ms, so that a pen or finger crossing the seam carries on without one.
class CHIDArranger {
public:
    using Callback = std::function<void(_HID)>;
    enum Channel { kFirstPen = 0, kSecondPen = 1, kTouch = 2, kChannelCount = 3 };

    CHIDArranger() = default;
    ~CHIDArranger();
    CHIDArranger(const CHIDArranger&) = delete;
    CHIDArranger& operator=(const CHIDArranger&) = delete;

    // Set before Start.
    void SetCallback(Callback callback);
    // Starts the three channels and their worker threads. Starting a started arranger does nothing.
    void Start();
    // Drops every record that waits or is held, and stops and joins the workers. Records that come before the
    // next Start are dropped.
    void Abort();
    bool IsAborted() const { return m_aborted; }
    // Routes the record by report id: 16 to the first pen, 17 to the second, any other to touch.
    void UpdateHid(const _HID* hid);

    CPenArranger& penArranger(int pen) { return pen == 0 ? m_firstPen : m_secondPen; }
    CTouchArranger& touchArranger() { return m_touch; }

private:
    // What one worker keeps between its steps; only that worker touches it while it runs.
    struct WorkerState {
        bool holding = false;
        _HID held;
        _HID lastDelivered;
    };
    void StartThread(Channel channel);
    void StopThread(Channel channel);
    void PenThreadStep(Channel channel);
    void TouchThreadStep();
    void Deliver(const _HID& hid);

    Callback m_callback;
    CPenArranger m_firstPen;
    CPenArranger m_secondPen;
    CTouchArranger m_touch;
    std::atomic<bool> m_aborted {false};
    std::atomic<bool> m_threadStop[kChannelCount] = {};
    WorkerState m_workers[kChannelCount];
    std::thread m_threads[kChannelCount];
};
