#pragma once

// Calls that the document's threads hand to the main thread, run there in the order they came while the
// document lives (it owns this object, which goes with it, and joins its threads before). The calls pass
// through a mutex of ours; Qt's event queue only wakes the main thread with an event that carries nothing.
// So what a thread did before it handed a call visibly happens before the call runs, to ThreadSanitizer
// as well, which cannot see Qt's own locking.

#include <QObject>

#include <functional>
#include <mutex>
#include <vector>

class ZAMDocument;

class ZAMMainThreadCalls : public QObject {
public:
    using Call = std::function<void(ZAMDocument&)>;

    // Made on the main thread.
    explicit ZAMMainThreadCalls(ZAMDocument& document) : m_document(document) {}

    // Any thread: queues the call and wakes the main thread without waiting. Without an application
    // nothing runs the calls, and they are dropped.
    void post(Call call);

protected:
    void customEvent(QEvent* event) override;

private:
    ZAMDocument& m_document;
    std::mutex m_mutex;
    std::vector<Call> m_calls;
};
