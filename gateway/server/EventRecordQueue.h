#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>

namespace tess {

// The queue of event records waiting to be forwarded, drained on the main thread at the pace
// of one record per interval: the first record of a burst goes at once, the next ones one
// interval apart; once a tick finds the queue empty the drain stops, and the next record again
// goes at once. Everything runs on the thread that owns the queue, so the sockets the records
// go out on are never used from another thread and no record is left behind between an empty
// check and a new arrival.
class EventRecordQueue : public QObject {
    Q_OBJECT
public:
    // `forwardOldest` is called while the queue is not empty; it forwards the oldest record and
    // removes it (`RemoveOldest`).
    EventRecordQueue(int intervalMs, std::function<void()> forwardOldest,
                     QObject* parent = nullptr);

    void Append(const QByteArray& record);
    // Empties the queue and stops the drain.
    void Clear();

    bool IsEmpty() const { return records_.empty(); }
    int Size() const { return static_cast<int>(records_.size()); }
    const QByteArray& Oldest() const { return records_.front(); }
    void RemoveOldest();

    // True from a first record until a tick finds the queue empty.
    bool IsDraining() const { return timer_.isActive(); }
    int IntervalMs() const { return timer_.interval(); }
    // One step of the drain, as the interval's end runs it.
    void Tick();

private:
    std::deque<QByteArray> records_;
    QTimer timer_;
    std::function<void()> forwardOldest_;
};

} // namespace tess
