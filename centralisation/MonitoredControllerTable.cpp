/*
 * Holds the state of ten controllers in a fixed array, where number 1 is index 0 and number 10 is
 * index 9. SetController has to run before SetControllerMonitoring, which arms the alarm only on
 * an entry already monitored. Reset clears addresses too, so SetAddress must come after it.
 * ReadIdentificationAddresses only returns a map and leaves the table unchanged.
 */
#include "centralisation/MonitoredControllerTable.h"

#include "common/firebird/QueryRows.h"
#include "common/platform/ExceptionChain.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace tess {

void MonitoredControllerTable::Reset() {
    for (id_cent& entry : entries_)
        entry = id_cent();
}

void MonitoredControllerTable::SetController(int n, const QString& label, const QString& siteCode) {
    if (!IsControllerNumber(n))
        return;
    id_cent& entry = entries_[n - 1];
    entry.monitored = true;
    entry.label = label;
    entry.siteCode = siteCode;
}

void MonitoredControllerTable::SetAddress(int n, const QString& address) {
    if (IsControllerNumber(n))
        entries_[n - 1].address = address.trimmed();
}

void MonitoredControllerTable::SetControllerMonitoring(int n, QChar letter) {
    if (!IsControllerNumber(n))
        return;
    id_cent& entry = entries_[n - 1];
    if (letter == QLatin1Char('N')) {
        entry.monitored = false;
        return;
    }
    // An entry taken out by "N" stays out whatever letter follows, until SetController lists it
    // again.
    if (entry.monitored) {
        entry.alarmCounter = AlarmTicks;
        entry.alarmCounting = true;
    }
}

QMap<int, QString> MonitoredControllerTable::ReadIdentificationAddresses(const QSqlDatabase& site) {
    QSqlQuery query(site);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT NUM_CENT, ADRESSE_IP FROM IDENTIFICATION")))
        throw TessalineError(query.lastError().text());
    QMap<int, QString> addresses;
    // Cut short, the list would leave controllers without an address, whose connections the
    // peer check then refuses.
    if (!QueryRows::Read(query, [&] {
            // A repeated number keeps its last row. Trimming matters because MonitoredAt compares
            // addresses exactly.
            addresses.insert(query.value(0).toInt(), query.value(1).toString().trimmed());
        }))
        throw TessalineError(QueryRows::Error(query));
    return addresses;
}

const id_cent& MonitoredControllerTable::Entry(int n) const {
    if (IsControllerNumber(n))
        return entries_[n - 1];
    static const id_cent none;
    return none;
}

id_cent& MonitoredControllerTable::Entry(int n) {
    if (IsControllerNumber(n))
        return entries_[n - 1];
    // Wiped first, so nothing written through an earlier out-of-range reference is read back here.
    outside_ = id_cent();
    return outside_;
}

int MonitoredControllerTable::MonitoredAt(const QString& address) const {
    // Entries without an address hold an empty string, so an empty search would count them as
    // matches.
    if (address.isEmpty())
        return 0;
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [&](const id_cent& c) {
        return c.monitored && c.address == address;
    }));
}

} // namespace tess
