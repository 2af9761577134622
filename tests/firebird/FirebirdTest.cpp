#include "common/firebird/FirebirdAdmin.h"
#include "tests/support/TempFirebirdDatabase.h"

#include <QSqlQuery>
#include <QThread>
#include <gtest/gtest.h>

using tess::FirebirdAdmin;
using tess::test::TempFirebirdDatabase;

TEST(TempFirebirdDatabase, CreatesAnIso88591DatabaseThatTwoConnectionsShare) {
    TempFirebirdDatabase db;
    ASSERT_TRUE(db.IsCreated()) << db.Error().toStdString();
    QSqlDatabase first = db.Open();
    ASSERT_TRUE(first.isOpen()) << db.Error().toStdString();
    ASSERT_TRUE(db.Execute(
        {"CREATE TABLE T (A VARCHAR(16))", QString::fromUtf8("INSERT INTO T VALUES ('Entrée')")}));

    QSqlDatabase second = db.Open();
    QSqlQuery query(second);
    ASSERT_TRUE(query.exec("SELECT A FROM T"));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), QString::fromUtf8("Entrée"));

    QSqlQuery info(first);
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
    EXPECT_TRUE(FirebirdAdmin::ProbeAttach(db.Path(), "SYSDBA", "masterkey").ok);
    ASSERT_TRUE(FirebirdAdmin::DropDatabase(db.Path(), "SYSDBA", "masterkey").ok);
    EXPECT_FALSE(QFile::exists(db.Path()));
    const auto missing = FirebirdAdmin::ProbeAttach(db.Path(), "SYSDBA", "masterkey");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.failure, FirebirdAdmin::Failure::FileMissing)
        << missing.message.toStdString();
}
