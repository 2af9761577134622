#include "centralisation/SiteOutage.h"

#include "centralisation/ServiceLog.h"

#include <QMutexLocker>

namespace tess {

SiteOutage::SiteOutage(const ServiceLog& log, std::chrono::milliseconds quietPeriod)
    : log_(log), quietPeriod_(quietPeriod) {
    endTimer_.setSingleShot(true);
    // A coarse timer may fire a little early; the end is then still ahead and the timer is
    // started again for what is left, so that a quiet site's outage always gets its end line.
    endTimer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&endTimer_, &QTimer::timeout, &endTimer_, [this] {
        const std::chrono::milliseconds left = EndIfQuiet();
        if (left > std::chrono::milliseconds(0))
            endTimer_.start(left + std::chrono::milliseconds(1));
    });
}

void SiteOutage::EventGivenUp(FirebirdFailure failure, const QString& message, bool frame) {
    QMutexLocker lock(&mutex_);
    failure_ = failure;
    lastGivenUp_ = Clock::now();
    processedSinceGivenUp_ = false;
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
    {
        QMutexLocker lock(&mutex_);
        processedSinceGivenUp_ = true;
    }
    const std::chrono::milliseconds left = EndIfQuiet();
    // No event may come for long after this one (a quiet site, a controller that had one event
    // left): the end is logged all the same once the quiet period is over.
    if (left > std::chrono::milliseconds(0))
        QMetaObject::invokeMethod(
            &endTimer_, [this, left] { endTimer_.start(left + std::chrono::milliseconds(1)); },
            Qt::QueuedConnection);
}

std::chrono::milliseconds SiteOutage::EndIfQuiet() {
    QMutexLocker lock(&mutex_);
    if (!underWay_.load() || !processedSinceGivenUp_)
        return std::chrono::milliseconds(0);
    const auto quiet = Clock::now() - lastGivenUp_;
    if (quiet < quietPeriod_)
        return std::chrono::ceil<std::chrono::milliseconds>(quietPeriod_ - quiet);
    underWay_.store(false);
    refusing_.store(false);
    processedSinceGivenUp_ = false;
    log_.WriteText(EndText, ServiceLog::Information, QString::number(refused_.exchange(0)));
    return std::chrono::milliseconds(0);
}

FirebirdFailure SiteOutage::Failure() const {
    QMutexLocker lock(&mutex_);
    return failure_;
}

} // namespace tess
