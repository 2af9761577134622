#pragma once

#include "tests/support/TempFirebirdDatabase.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace tess::test {

// A site database as the creation script of an earlier release left it in the field, built
// from the schema description (`ExpectedSiteCatalogue.h` and the procedure and trigger bodies
// written here) and never from `SiteSchema`, so that the upgrade is checked against databases
// it did not make itself. Sample rows are written through the database's own triggers, as the
// programs of that release wrote them.
class FieldSiteDatabase {
public:
    enum class Kind {
        // The creation script as it stands, less the candidate free user numbers.
        Scripted,
        // The same without the command-key column `CONNEXION.CLE_QUORVANE`.
        Intermediate,
        // Also without `SITES.VERSION`, the supervision tables and their triggers, the saved
        // filters with their sequence and trigger, and the event-settings and report tables.
        Old,
    };

    // Users 1 (the default one) to 9 with gaps; readers 0, 1 and 64; controllers 1 and 2; two
    // SITES rows; one CONNEXION row.
    static const QList<int>& Users();
    static const QList<int>& Readers();
    static const QList<int>& Controllers();

    // The candidate free numbers (`SP_CREE_UTILISATEUR` aside).
    static QStringList FreeNumberObjects();

    explicit FieldSiteDatabase(Kind kind);

    // Creates the schema and the sample rows; false with the failing statement in Error().
    bool Build();
    const QString& Error() const { return error_; }

    Kind kind() const { return kind_; }
    // Folder of the file, ending with a separator, and the bare file name, as `OpenSite` takes
    // them.
    QString Location() const { return file_.Folder() + QLatin1Char('/'); }
    QString FileName() const;
    // A connection of its own, opened at the first call (close it before `OpenSite`).
    QSqlDatabase& Connection();

private:
    QStringList Schema() const;
    QStringList DefaultRows() const;
    QStringList Triggers() const;
    QStringList SampleRows() const;
    bool Run(const QStringList& statements);

    Kind kind_;
    TempFirebirdDatabase file_;
    QSqlDatabase connection_;
    QString error_;
};

} // namespace tess::test
