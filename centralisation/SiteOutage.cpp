#include "centralisation/SiteOutage.h"

#include "centralisation/ServiceLog.h"

#include <QMutexLocker>

namespace tess {

SiteOutage::SiteOutage(const ServiceLog& log, std::chrono::milliseconds quietPeriod)
    : log_(log), quietPeriod_(quietPeriod) {}

void SiteOutage::EventGivenUp(FirebirdFailure failure, const QString& message, bool frame) {
    QMutexLocker lock(&mutex_);
    failure_ = failure;
    lastGivenUp_ = Clock::now();
    refusing_.store(true);
    if (frame)
        ++refused_;
    if (underWay_.exchange(true))
        return;
    log_.WriteText(StartText, ServiceLog::Error, message);
}

void SiteOutage::FrameRefused() {
    ++refused_;
}

void SiteOutage::EventProcessed() {
    // The common case, every event outside an outage: no lock taken.
    if (!underWay_.load())
        return;
    QMutexLocker lock(&mutex_);
    if (!underWay_.load() || Clock::now() - lastGivenUp_ < quietPeriod_)
        return;
    underWay_.store(false);
    refusing_.store(false);
    log_.WriteText(EndText, ServiceLog::Information, QString::number(refused_.exchange(0)));
}

FirebirdFailure SiteOutage::Failure() const {
    QMutexLocker lock(&mutex_);
    return failure_;
}

} // namespace tess
