/*
 * Sorts incoming records into one queue per channel and hands the arranged ones to the callback
 * from one worker thread per channel. UpdateHid runs on the caller's thread and only queues; the
 * pen and touch steps run on the workers, drain their queue and decide whether a release near the
 * seam is passed on, held or dropped. Start clears the aborted flags before the threads exist,
 * since an aborted channel answers every wait at once and the workers would spin.
 */
#include "04_Quillan/CursorController/CHIDArranger.h"

#include "04_Quillan/CursorController/HIDArrangerSeam.h"

namespace {

bool isPenPressed(const _HID& hid)
{
    return penFromHID(hid).status & (kHIDPenTip | kHIDPenSide);
}

} // namespace

CHIDArranger::~CHIDArranger()
{
    Abort();
}

void CHIDArranger::SetCallback(Callback callback)
{
    m_callback = std::move(callback);
}

void CHIDArranger::Start()
{
    m_aborted = false;
    m_firstPen.Start();
    m_secondPen.Start();
    m_touch.Start();
    for (int channel = 0; channel < kChannelCount; ++channel)
        StartThread(static_cast<Channel>(channel));
}

// Joins the workers, so it must not be called from the callback, which runs on one of them. The
// flag goes up first: a drain in progress then stops after its current record and frees the lock
// that the channel's own Abort needs.
void CHIDArranger::Abort()
{
    m_aborted = true;
    m_firstPen.Abort();
    m_secondPen.Abort();
    m_touch.Abort();
    for (int channel = 0; channel < kChannelCount; ++channel)
        StopThread(static_cast<Channel>(channel));
    // The workers are gone: what they kept can be cleared without racing them.
    for (WorkerState& worker : m_workers)
        worker = WorkerState();
}

void CHIDArranger::UpdateHid(const _HID* hid)
{
    if (m_aborted)
        return;
    switch (hid->reportId) {
    case kHIDReportIdFirstPen: m_firstPen.Update(penFromHID(*hid)); break;
    case kHIDReportIdSecondPen: m_secondPen.Update(penFromHID(*hid)); break;
    default: m_touch.Update(touchFromHID(*hid)); break;
    }
}

void CHIDArranger::StartThread(Channel channel)
{
    if (m_threads[channel].joinable())
        return;
    m_threadStop[channel] = false;
    m_threads[channel] = std::thread([this, channel] {
        while (!m_threadStop[channel]) {
            if (channel == kTouch)
                TouchThreadStep();
            else
                PenThreadStep(channel);
        }
    });
}

void CHIDArranger::StopThread(Channel channel)
{
    m_threadStop[channel] = true;
    if (m_threads[channel].joinable())
        m_threads[channel].join();
}

void CHIDArranger::Deliver(const _HID& hid)
{
    if (m_callback)
        m_callback(hid);
}

void CHIDArranger::PenThreadStep(Channel channel)
{
    CPenArranger& arranger = penArranger(channel);
    WorkerState& worker = m_workers[channel];
    // While a release is held, a false answer means the wait ran out with no follow-up, so the
    // lift was real and is delivered late. With none held it means the channel was aborted.
    if (!arranger.WaitForUpdate(worker.holding)) {
        if (worker.holding) {
            Deliver(worker.held);
            worker.lastDelivered = worker.held;
        }
        arranger.SetBoundaryCorrectedFlag(false);
        worker.holding = false;
        return;
    }
    arranger.Lock();
    _PEN pen;
    while (!m_aborted && arranger.GetArrangedData(&pen) == 0) {
        const _HID record = hidFromPen(pen);
        const bool pressed = isPenPressed(record);
        if (worker.holding) {
            // A press that follows drops the held release: the pen went on across the seam.
            if (!pressed) {
                Deliver(worker.held);
                worker.lastDelivered = worker.held;
            }
            arranger.SetBoundaryCorrectedFlag(false);
            worker.holding = false;
        } else if (isPenPressed(worker.lastDelivered) && !pressed && isInSeamBand(pen.x)) {
            // A release at merged x 0x7800 after a delivered press waits here. If a press at
            // 0x8010 comes next, only the press is delivered; if another release comes, both go
            // out in order.
            worker.held = record;
            worker.holding = true;
            continue;
        }
        Deliver(record);
        worker.lastDelivered = record;
    }
    arranger.Unlock();
}

void CHIDArranger::TouchThreadStep()
{
    WorkerState& worker = m_workers[kTouch];
    if (!m_touch.WaitForUpdate(worker.holding)) {
        if (worker.holding)
            Deliver(worker.held);
        m_touch.SetBoundaryCorrectedFlag(false);
        worker.holding = false;
        return;
    }
    m_touch.Lock();
    _TOUCH touch;
    while (!m_aborted && m_touch.GetArrangedData(&touch) == 0) {
        if (worker.holding) {
            // A finger that carries on under the held finger's id drops the held release.
            if (touch.finger[0].id != touchFromHID(worker.held).finger[0].id)
                Deliver(worker.held);
            m_touch.SetBoundaryCorrectedFlag(false);
            worker.holding = false;
        } else if (touch.validCount == 1 && !(touch.finger[0].status & (kHIDFingerTouching | kHIDFingerInRange)) &&
            isInSeamBand(touch.finger[0].x)) {
            // The touch channel forgets a lifted finger and gives the next contact the lowest free
            // id. A lone finger 0 that lifts at the seam so comes back as 0 on the other display,
            // and the id test above takes it for the same finger.
            worker.held = hidFromTouch(touch);
            worker.holding = true;
            continue;
        }
        Deliver(hidFromTouch(touch));
    }
    m_touch.Unlock();
}
