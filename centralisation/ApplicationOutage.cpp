/*
 * Writes one log line when the database is lost and one when it returns, with both transitions
 * serialised by the mutex.
 */
#include "centralisation/ApplicationOutage.h"

#include "centralisation/OutageCause.h"
#include "centralisation/ServiceLog.h"

#include <QMutexLocker>

namespace tess {

ApplicationOutage::ApplicationOutage(const ServiceLog& log) : log_(log) {}

void ApplicationOutage::Lost(const QString& message) {
    QMutexLocker lock(&mutex_);
    // The exchange returns the earlier state: true means the start line is already written, so
    // repeated failed lookups add nothing.
    if (underWay_.exchange(true))
        return;
    missed_.store(0);
    // The cause in the log's language, then the client's own message.
    log_.WriteText(
        StartText, ServiceLog::Error,
        OutageCause::Told(message, [this](const QString& french) { return log_.Words(french); }));
}

void ApplicationOutage::Reattached() {
    QMutexLocker lock(&mutex_);
    if (!underWay_.exchange(false))
        return;
    log_.WriteText(EndText, ServiceLog::Information, QString::number(missed_.exchange(0)));
}

} // namespace tess
