#pragma once

#include "workstation/sitedb/SiteSchemaSettings.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

namespace tess::test {

// A new site database created the way `TdmSite` creates one (free name, file, whole script) in
// a temporary folder, with the connection the creation leaves open. Removed at the end.
// The script runs once per test program for each language and set of schema settings; each
// test gets a copy of that database under a free name of its own (see DatabaseTemplates).
class TempSiteDatabase {
public:
    static constexpr const char* User = "SYSDBA";
    static constexpr const char* Password = "masterkey";

    TempSiteDatabase();
    ~TempSiteDatabase();

    bool Create(int languageOffset,
                const SiteSchemaSettings& settings = SiteSchemaSettings::Defaults());

    // Folder of the site files, ending with a separator (the location `TdmSite` passes on).
    QString Location() const { return dir_.path() + '/'; }
    const QString& FileName() const { return fileName_; }
    QSqlDatabase& Connection() { return connection_; }
    // A new QIBASE connection (closed at the end) whose database name is still to be set.
    QSqlDatabase NewConnection();

    // First column of the first row, or an invalid value when the query fails or is empty.
    QVariant Scalar(const QString& sql, const QVariantList& values = {});
    // Runs one statement with bound values; false with LastError() on failure.
    bool Exec(const QString& sql, const QVariantList& values = {});
    const QString& LastError() const { return lastError_; }

private:
    // Prepares and runs a statement with bound values; a failure keeps its message.
    bool Run(QSqlQuery& query, const QString& sql, const QVariantList& values);

    QTemporaryDir dir_;
    QString fileName_;
    QSqlDatabase connection_;
    QStringList connectionNames_;
    QString lastError_;
};

} // namespace tess::test
