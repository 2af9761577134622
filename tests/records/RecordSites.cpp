/*
 * Keeps one pair of temporary site databases for the record tests and runs SQL on them. The pair
 * is created on first use and lives until the test environment registered here releases it after
 * the last test; in between, tests share its rows and must call Clear themselves. Failures are
 * reported, not thrown: Exec warns and returns false, Rows returns an error line, and Scalar an
 * invalid value.
 */
#include "tests/records/RecordSites.h"

#include "common/firebird/QueryRows.h"
#include "workstation/sitedb/SiteSchema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

namespace tess::test {

namespace {

// A static inside a function is built on first use, so it does not depend on the order in which
// the source files set up their globals. Instance and Release both work on this one pointer.
std::unique_ptr<RecordSites>& Sites() {
    static std::unique_ptr<RecordSites> sites;
    return sites;
}

// The sites go before the program ends: a connection still open at static destruction makes
// the embedded engine abort.
class RecordSitesEnvironment : public ::testing::Environment {
public:
    void TearDown() override { RecordSites::Release(); }
};

// The variable exists only so that the registration runs before main. GoogleTest takes ownership
// of the environment and deletes it.
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new RecordSitesEnvironment);

} // namespace

RecordSites& RecordSites::Instance() {
    // A call after Release would create a new pair, which nothing would then drop before the
    // program ends.
    if (!Sites())
        Sites() = std::make_unique<RecordSites>();
    return *Sites();
}

void RecordSites::Release() {
    Sites().reset();
}

RecordSites::RecordSites()
    : source_(std::make_unique<TempSiteDatabase>()), target_(std::make_unique<TempSiteDatabase>()) {
    // When the source fails, the target is not even created. The error text joins both messages,
    // so it names whichever one failed.
    ready_ = source_->Create(SiteSchema::FrenchOffset) && target_->Create(SiteSchema::FrenchOffset);
    if (!ready_)
        error_ = source_->LastError() + target_->LastError();
}

bool RecordSites::Clear() {
    static const char* const tables[] = {
        "CENTRALES",         "LECTEURS",           "T_VXM",
        "T_SORTIES_VXM",     "T_GRP_LECTEURS_GRL", "TJ_GRL_LEC",
        "T_GRP_SORTIES_GRS", "TJ_GRS_VXM",         "T_GRP_ASCENSEURS_GRA",
        "TJ_GRA_LEC",
    };
    for (QSqlDatabase* db : {&Source(), &Target()}) {
        // The first refused DELETE stops the work and leaves the remaining tables filled.
        for (const char* table : tables) {
            if (!Exec(*db, QStringLiteral("DELETE FROM ") + QLatin1String(table)))
                return false;
        }
    }
    return true;
}

bool RecordSites::Exec(QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery query(db);
    query.prepare(sql);
    // Values are bound by position, so their order must follow the question marks of the
    // statement.
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        return false;
    }
    return true;
}

QStringList RecordSites::Rows(QSqlDatabase& db, const QString& sql, const QVariantList& values,
                              bool nullAsEmpty) {
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    QStringList rows;
    // A failed statement gives a single error line, so it cannot pass for an empty table.
    if (!query.exec())
        return {QStringLiteral("error: ") + query.lastError().text()};
    // A read that breaks off midway marks the test as failed, but the rows read so far are still
    // returned.
    EXPECT_TRUE(QueryRows::Read(query, [&] {
        QStringList cells;
        for (int i = 0; i < query.record().count(); ++i) {
            const QVariant value = query.value(i);
            QString cell = !value.isNull() ? value.toString()
                           : nullAsEmpty   ? QString()
                                           : QStringLiteral("NULL");
            // Blanks at the end go from each cell whatever its column type, so texts that differ
            // only there compare as equal.
            while (cell.endsWith(QLatin1Char(' ')))
                cell.chop(1);
            cells << cell;
        }
        rows << cells.join(QLatin1Char('|'));
    })) << QueryRows::Error(query).toStdString();
    return rows;
}

QVariant RecordSites::Scalar(QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    // A failed statement and a result without rows both give an invalid QVariant.
    if (!query.exec() || !query.next())
        return {};
    return query.value(0);
}

bool RecordSites::CreateVxmOutputs(QSqlDatabase& db, int module, char letter) {
    for (int n = 1; n <= 8; ++n) {
        // Modules count from 0 and outputs from 1: module 0 gets outputs 1 to 8, module 2 gets 17
        // to 24. There is no transaction here, so outputs inserted before a failure stay unless
        // the caller rolls back.
        const int output = module * 8 + n;
        if (!Exec(db,
                  QStringLiteral("INSERT INTO T_SORTIES_VXM (NUM_SORT,VXM_ID,REF,LIBELLE) "
                                 "VALUES(?, ?, ?, ?)"),
                  {output, module, QString(QChar::fromLatin1(letter)),
                   QStringLiteral("Sortie %1").arg(output)}))
            return false;
    }
    return true;
}

} // namespace tess::test
