#pragma once

#include "workstation/events/THistoryFilter.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <vector>

namespace tess {

// The saved history filters of the open site (`T_HISTORIQUE_FIL`): list, read, insert, update
// and delete, each one statement with bound values in a transaction of its own (a write
// commits). The connection comes from a provider (the wizard hands `dmSite.IBDatabase1`) so it
// is read at each call, after the site may have been reopened. Every operation returns false
// with the database's message; a failed statement stores nothing.
class HistoryFilterStore {
public:
    using Provider = std::function<QSqlDatabase()>;

    // One row of the listing.
    struct Entry {
        qint32 id = 0;
        QString name;
        QDateTime created;
    };

    explicit HistoryFilterStore(Provider provider) : provider_(std::move(provider)) {}

    // Every saved filter, by increasing `FIL_ID`.
    bool List(std::vector<Entry>& entries, QString& error) const;
    // The filter `id`; `found` false (and `filter`, `name` untouched) when no row has it.
    bool Load(qint32 id, bool& found, THistoryFilter& filter, QString& name, QString& error) const;
    // A new filter created now; the table's trigger gives its number.
    bool Insert(const QString& name, const THistoryFilter& filter, QString& error) const;
    // Rewrites every column of filter `id` but its number and creation time; fails when no
    // such filter is left (deleted meanwhile), so that the change is not reported as stored.
    bool Update(qint32 id, const QString& name, const THistoryFilter& filter, QString& error) const;
    bool Delete(qint32 id, QString& error) const;

private:
    Provider provider_;
};

} // namespace tess
