#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

namespace tess::test {

// A Firebird database file in a temporary folder, created empty (page size 16384, ISO8859_1,
// dialect 3) in embedded mode, and removed with its folder at the end of the test. The file is
// a copy of one empty database made once per test program, without forced writes.
class TempFirebirdDatabase {
public:
    static constexpr const char* User = "SYSDBA";
    static constexpr const char* Password = "masterkey";

    explicit TempFirebirdDatabase(const QString& fileName = QStringLiteral("TEST.FDB"),
                                  bool create = true);
    ~TempFirebirdDatabase();

    bool IsCreated() const { return created_; }
    const QString& Error() const { return error_; }
    QString Folder() const { return dir_.path(); }
    QString Path() const;

    // A new open QIBASE connection to the database (closed and removed at destruction).
    QSqlDatabase Open(const QString& connectionName = QString());
    // Runs statements, each in its own commit; false at the first failure (message in Error()).
    bool Execute(const QStringList& statements, const QString& connectionName = QString());

private:
    QTemporaryDir dir_;
    QString fileName_;
    bool created_ = false;
    QString error_;
    QStringList connections_;
};

} // namespace tess::test
