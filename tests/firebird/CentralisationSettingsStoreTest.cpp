// The service's settings written by the control window: a write whose commit the engine refuses
// is told as not written and leaves no transaction open on the workstation's connection (the
// driver would keep it, with the lock of the site's one CONNEXION row, which every later write
// of the row would wait for).
#include "common/firebird/CentralisationSettingsStore.h"

#include "tests/support/TempFirebirdDatabase.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

namespace tess {
namespace {

TEST(CentralisationSettingsStoreTest, ASaveWhoseCommitIsRefusedIsToldAndLeavesNothingOpen) {
    test::TempFirebirdDatabase database;
    ASSERT_TRUE(database.IsCreated()) << database.Error().toStdString();
    // The port "9" refuses the commit of the transaction that wrote it.
    ASSERT_TRUE(
        database.Execute({"CREATE TABLE CONNEXION (MONIT_CENT VARCHAR(10), MONIT_PORT VARCHAR(10), "
                          "MONIT_SERV VARCHAR(1))",
                          "INSERT INTO CONNEXION VALUES ('NNNNNNNNNN', '3000', 'N')",
                          "CREATE EXCEPTION TEST_COMMIT_REFUSED 'commit refused'",
                          "CREATE TRIGGER TEST_REFUSE_COMMIT ON TRANSACTION COMMIT AS BEGIN "
                          "IF (EXISTS(SELECT 1 FROM CONNEXION WHERE MONIT_PORT = '9')) THEN "
                          "EXCEPTION TEST_COMMIT_REFUSED; END"}))
        << database.Error().toStdString();
    QSqlDatabase workstation = database.Open();
    QSqlDatabase other = database.Open();
    ASSERT_TRUE(workstation.isOpen() && other.isOpen()) << database.Error().toStdString();
    CentralisationSettingsStore store(workstation);

    EXPECT_FALSE(store.SaveSettings("ONNNNNNNNN", "9", true));
    {
        QSqlQuery query(other);
        ASSERT_TRUE(query.exec("SELECT (SELECT MONIT_PORT FROM CONNEXION), (SELECT COUNT(*) "
                               "FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID <> "
                               "CURRENT_CONNECTION) FROM RDB$DATABASE") &&
                    query.next());
        EXPECT_EQ(query.value(0).toString(), "3000");
        EXPECT_EQ(query.value(1).toInt(), 0) << "a transaction left open";
    }
    other.commit();
    // The connection serves on: the next save is written and read back.
    EXPECT_TRUE(store.SaveSettings("ONNNNNNNNN", "3001", true));
    CentralisationSettingsStore::Settings settings;
    ASSERT_EQ(store.LoadSettings(settings), CentralisationSettingsStore::Read::Loaded);
    EXPECT_EQ(settings.port, "3001");
    EXPECT_EQ(settings.monitoredControllers, "ONNNNNNNNN");
    EXPECT_EQ(settings.server, "O");
}

} // namespace
} // namespace tess
