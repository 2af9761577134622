#pragma once

#include "tests/sitedb/TempSiteDatabase.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <memory>

namespace tess::test {

// Two real site databases for the record tests: a source the builders read and an empty site
// the parsers write into, created once for the whole program (creating a site takes a while)
// and emptied of equipment rows before each test.
class RecordSites {
public:
    static RecordSites& Instance();
    // Drops both sites; called once the tests have run, while the engine is still up.
    static void Release();

    bool Ready() const { return ready_; }
    const QString& Error() const { return error_; }

    QSqlDatabase& Source() { return source_->Connection(); }
    QSqlDatabase& Target() { return target_->Connection(); }

    // Removes every controller, reader, module, output, group and member row of both sites.
    bool Clear();

    static bool Exec(QSqlDatabase& db, const QString& sql, const QVariantList& values = {});
    // The rows of a statement as text lines ("a|b|c"), trailing blanks of CHAR columns trimmed,
    // so two sites compare line by line. NULL shows as "NULL", or as an empty cell when an empty
    // text and NULL are to compare equal (a text slot carries both as a NUL alone).
    static QStringList Rows(QSqlDatabase& db, const QString& sql, const QVariantList& values = {},
                            bool nullAsEmpty = false);
    static QVariant Scalar(QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

    // The site module's creation of the eight outputs of a new module (labels "Sortie " and
    // the output number), as the module record's read-back calls it.
    static bool CreateVxmOutputs(QSqlDatabase& db, int module, char letter);

    RecordSites();

private:
    std::unique_ptr<TempSiteDatabase> source_;
    std::unique_ptr<TempSiteDatabase> target_;
    bool ready_ = false;
    QString error_;
};

} // namespace tess::test
