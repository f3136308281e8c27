#pragma once

#include "04_Quillan/CursorController/HIDArrangerSeam.h"
#include "04_Quillan/CursorController/MergeModule.h"

#include <atomic>
#include <deque>

// What the pen and touch channels share: a queue of arranged records under one lock, an event flag that tells
// the channel's worker a record came, the aborted flag and the seam's corrected flag.
template <typename Record>
class CArrangerChannel {
public:
    // Holding: waits at most 100 ms for a record and answers whether one came. Not holding: waits until a record
    // comes (YES) or the channel is aborted (NO). Answers YES at once while aborted.
    bool WaitForUpdate(bool holding)
    {
        if (m_aborted)
            return true;
        if (holding)
            return m_event.Wait(kSeamHoldMilliseconds);
        while (!m_event.Wait(1000)) {
            if (m_aborted)
                return false;
        }
        return true;
    }

    // With the channel locked: takes the front record (0), or answers -1 when the queue is empty.
    int GetArrangedData(Record* record)
    {
        if (m_queue.empty())
            return -1;
        *record = m_queue.front();
        m_queue.pop_front();
        return 0;
    }

    // With the channel locked.
    std::size_t GetQueueDataCount() const { return m_queue.size(); }
    void Lock() { m_lock.Lock(); }
    void Unlock() { m_lock.Unlock(); }
    void SetBoundaryCorrectedFlag(bool flag) { boundary_corrected_flag = flag; }
    bool BoundaryCorrectedFlag() const { return boundary_corrected_flag; }
    void Start() { m_aborted = false; }
    bool IsAborted() const { return m_aborted; }

    // The merge of one position of two side-by-side displays.
    static void GetPosOnMultiDisplay(std::uint8_t display, std::uint16_t* x, std::uint16_t*)
    {
        *x = mergedSeamX(display, *x);
    }

protected:
    // Clears the corrected flag and, locked, marks the channel aborted and empties the queue; Update drops
    // records from then on. The worker is woken, so that it sees the abort at once rather than at the end of its
    // wait.
    void AbortChannel()
    {
        boundary_corrected_flag = false;
        Lock();
        m_aborted = true;
        m_queue.clear();
        Unlock();
        m_event.Set();
    }

    // With the channel locked: queues a record and wakes the worker.
    void Queue(const Record& record)
    {
        m_queue.push_back(record);
        m_event.Set();
    }

    std::atomic<bool> m_aborted {false};
    MergeModuleEventFlag m_event;
    MergeModuleLock m_lock;
    std::deque<Record> m_queue;
    std::atomic<bool> boundary_corrected_flag {false};
};
