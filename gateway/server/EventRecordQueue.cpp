#include "gateway/server/EventRecordQueue.h"

namespace tess {

EventRecordQueue::EventRecordQueue(int intervalMs, std::function<void()> forwardOldest,
                                   QObject* parent)
    : QObject(parent), forwardOldest_(std::move(forwardOldest)) {
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &EventRecordQueue::Tick);
}

void EventRecordQueue::Append(const QByteArray& record) {
    records_.push_back(record);
    if (timer_.isActive())
        return;
    // No drain runs: this record goes at once and the drain waits an interval for the next.
    timer_.start();
    forwardOldest_();
}

void EventRecordQueue::Clear() {
    timer_.stop();
    records_.clear();
}

void EventRecordQueue::RemoveOldest() {
    if (!records_.empty())
        records_.pop_front();
}

void EventRecordQueue::Tick() {
    if (records_.empty()) {
        timer_.stop();
        return;
    }
    forwardOldest_();
}

} // namespace tess
