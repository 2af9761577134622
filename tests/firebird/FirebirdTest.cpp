/*
 * Exercises database creation, probing and dropping against real Firebird files. Each test starts
 * from its own temporary database and checks outcomes on two sides: the result returned by the
 * call, and what is then on disk or readable through SQL. The administration calls take a path and
 * credentials directly, so they need no open Qt connection.
 */
#include "common/firebird/FirebirdAdmin.h"
#include "tests/support/TempFirebirdDatabase.h"

#include <QSqlQuery>
#include <QThread>
#include <gtest/gtest.h>
#include <ibase.h>

using tess::FirebirdAdmin;
using tess::test::TempFirebirdDatabase;

TEST(TempFirebirdDatabase, CreatesAnIso88591DatabaseThatTwoConnectionsShare) {
    TempFirebirdDatabase db;
    ASSERT_TRUE(db.IsCreated()) << db.Error().toStdString();
    QSqlDatabase first = db.Open();
    ASSERT_TRUE(first.isOpen()) << db.Error().toStdString();
    ASSERT_TRUE(db.Execute(
        {"CREATE TABLE T (A VARCHAR(16))", QString::fromUtf8("INSERT INTO T VALUES ('Entrée')")}));

    // Opened after the insert, so finding the row here shows it was committed, and the accented
    // letter shows the text survives the passage between connections.
    QSqlDatabase second = db.Open();
    QSqlQuery query(second);
    ASSERT_TRUE(query.exec("SELECT A FROM T"));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), QString::fromUtf8("Entrée"));

    QSqlQuery info(first);
    // System names are stored in blank-padded columns, so the name is trimmed before the exact
    // comparison.
    ASSERT_TRUE(info.exec("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE"));
    ASSERT_TRUE(info.next());
    EXPECT_EQ(info.value(0).toString(), "ISO8859_1");
    ASSERT_TRUE(info.exec("SELECT MON$PAGE_SIZE, MON$SQL_DIALECT FROM MON$DATABASE"));
    ASSERT_TRUE(info.next());
    EXPECT_EQ(info.value(0).toInt(), 16384);
    EXPECT_EQ(info.value(1).toInt(), 3);
}

TEST(FirebirdAdmin, CreateRefusesAnExistingFileAndDropRemovesIt) {
    TempFirebirdDatabase db;
    ASSERT_TRUE(db.IsCreated());
    EXPECT_FALSE(FirebirdAdmin::CreateDatabase(db.Path(), "SYSDBA", "masterkey").ok);
    // The refused creation must leave the existing database intact and still attachable.
    EXPECT_TRUE(FirebirdAdmin::ProbeAttach(db.Path(), "SYSDBA", "masterkey").ok);
    ASSERT_TRUE(FirebirdAdmin::DropDatabase(db.Path(), "SYSDBA", "masterkey").ok);
    EXPECT_FALSE(QFile::exists(db.Path()));
    const auto missing = FirebirdAdmin::ProbeAttach(db.Path(), "SYSDBA", "masterkey");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.failure, FirebirdAdmin::Failure::FileMissing)
        << missing.message.toStdString();
}

// A user or password over 255 bytes cannot be written in the attachment block (its length
// travels in one byte): it is refused before any call, with the client's own error, and no file
// is made or dropped. 255 bytes still reach the engine, which judges them.
TEST(FirebirdAdmin, RefusesAUserOrPasswordOver255BytesBeforeAnyCall) {
    TempFirebirdDatabase db;
    ASSERT_TRUE(db.IsCreated());
    // A path where nothing exists yet, so a refused creation cannot be blamed on an existing file.
    const QString newFile = db.Folder() + "/NEW.FDB";
    const struct {
        const char* what;
        QString user;
        // The limit counts encoded bytes, not characters: 128 letters at U+00E9 take two bytes
        // each in UTF-8, giving 256, one over.
        QString password;
    } refused[] = {
        {"user of 256 bytes", QString(256, 'U'), "masterkey"},
        {"password of 256 bytes", "SYSDBA", QString(256, 'p')},
        {"128 two-byte characters", "SYSDBA", QString(128, QChar(0xE9))},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        const FirebirdAdmin::Result results[] = {
            FirebirdAdmin::ProbeAttach(db.Path(), c.user, c.password),
            FirebirdAdmin::CreateDatabase(newFile, c.user, c.password),
            FirebirdAdmin::DropDatabase(db.Path(), c.user, c.password),
        };
        for (const FirebirdAdmin::Result& result : results) {
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(result.code, isc_bad_dpb_content) << result.message.toStdString();
            EXPECT_EQ(result.failure, FirebirdAdmin::Failure::Other);
        }
        // Checked after all three calls, since creation would have left the new file and the drop
        // would have removed the existing one.
        EXPECT_FALSE(QFile::exists(newFile));
        EXPECT_TRUE(QFile::exists(db.Path()));
    }
    // Only the error code is compared, because the engine may still turn this user down for
    // reasons of its own.
    const auto longest = FirebirdAdmin::ProbeAttach(db.Path(), QString(255, 'U'), "masterkey");
    EXPECT_NE(longest.code, isc_bad_dpb_content) << longest.message.toStdString();
}
