#pragma once

#include "tests/sitedb/TempSiteDatabase.h"
#include "workstation/link/TransferRecordSteps.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QStringList>
#include <memory>

namespace tess::test {

// What a source site holds for a round trip.
struct SiteShape {
    int controllers = 3; // controllers 1 to n, each with readers, modules and outputs
    int users = 12;      // users 1 to n, each with three identifiers
    bool full = false;   // every group, schedule and holiday table full (else a few rows each)
};

// A source site filled with a whole site's parameters and an empty site to read them back
// into, each with its second connection for the member statements, and the operators in a
// table of their own on the source (standing in for the application database).
class TransferSites {
public:
    TransferSites();
    ~TransferSites();

    bool Ready() const { return ready_; }
    const QString& Error() const { return error_; }

    // Empties both sites' parameter tables (the default rows of a new site too), then fills
    // the source.
    bool Fill(const SiteShape& shape);
    // Empties the target again, keeping its controller rows.
    bool ClearTarget(int controllers);

    QSqlDatabase& Source() { return source_->Connection(); }
    QSqlDatabase& Target() { return target_->Connection(); }
    TransferDatabases SourceDatabases();
    TransferDatabases TargetDatabases();

    // The identifier rows the source users stand for, and those of a site.
    static QStringList ExpectedIdentifiers(QSqlDatabase& source);
    static QStringList Identifiers(QSqlDatabase& db);
    // The user rows of a site, over the columns a controller keeps.
    static QStringList UserRows(QSqlDatabase& db);

    static QDateTime FixedClock() { return QDateTime(QDate(2026, 5, 4), QTime(10, 20, 30)); }
    static bool Exec(QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

private:
    bool Empty(QSqlDatabase& db, bool keepControllers);
    bool AddControllers(QSqlDatabase& db, int count);

    std::unique_ptr<TempSiteDatabase> source_;
    std::unique_ptr<TempSiteDatabase> target_;
    QSqlDatabase sourceMember_;
    QSqlDatabase targetMember_;
    bool ready_ = false;
    QString error_;
};

} // namespace tess::test
