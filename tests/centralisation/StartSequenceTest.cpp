// The start sequence on real databases: each failing step and its text, the controller table,
// the language of the log.
#include "common/platform/IniFile.h"
#include "tests/centralisation/ServiceFixture.h"
#include "tests/simulators/EventControllerSimulator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

namespace tess {
namespace {

using test::CommandClient;
using test::WaitFor;

class StartSequenceTest : public test::ServiceFixture {
protected:
    // Starts the service and waits for its first start sequence.
    bool RunFirstSequence() {
        MakeService();
        return WaitForSequences(1);
    }
    bool DatabasesOpen() {
        return service_->Database().Run([](DatabaseSession& session) {
            return session.cnxApplication().isOpen() || session.IBDatabase1().isOpen();
        });
    }
};

// Restarts asked one after the other coalesce: those that come while one is pending join it,
// those that come while its databases are opened and read ask for one more (which reads again
// what may have changed), and, once the controller server is open again, the next waits until
// the server has served as long as the last restart kept the controllers out. A controller
// that sends meanwhile is answered "BUSY" while a restart is pending, never left without an
// answer, and is served again within a second of the reopening.
TEST_F(StartSequenceTest, RestartsAskedOneAfterAnotherCoalesceAndLeaveTheServerServing) {
    // The service's own pace: a second between a restart asked and its first tick.
    parameters_.restartDelayMs = 1000;
    AddConnexion("O");
    ASSERT_TRUE(RunFirstSequence());
    ASSERT_TRUE(WaitFor([&] { return service_->ControllerServer().IsOpen(); }));
    CommandClient command(service_->CommandPort().Port());

    // Five while the first is pending: one sequence.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(command.Ask("R", 1), "R");
    test::EventControllerSimulator controller;
    ASSERT_TRUE(controller.ConnectTo(service_->ControllerServer().Port()));
    controller.SendPoll();
    ASSERT_TRUE(controller.WaitForAnswers(1));
    EXPECT_EQ(controller.ReceivedBytes(), QByteArray("BUSY")) << "pending: answered, not processed";
    ASSERT_TRUE(WaitForSequences(2, 20000));
    // One more asked while its databases were read would have come at once.
    const auto opened = [&] { return service_->ControllerServer().IsOpen(); };
    ASSERT_TRUE(WaitFor(opened, 20000));
    QElapsedTimer sinceReopening;
    sinceReopening.start();
    EXPECT_GT(service_->LastRestartMs(), 0);

    // Asked at once after the reopening: it waits while the server serves.
    ASSERT_EQ(command.Ask("R", 1), "R");
    EXPECT_TRUE(service_->IsRestartDeferred());
    EXPECT_FALSE(service_->IsStartTimerArmed());
    test::EventControllerSimulator served;
    ASSERT_TRUE(served.ConnectTo(service_->ControllerServer().Port()));
    served.SendPoll();
    ASSERT_TRUE(served.WaitForAnswers(1));
    EXPECT_EQ(served.ReceivedBytes(), QByteArray("ACK POLL"));
    RecordProperty("served_after_reopening_ms", static_cast<int>(sinceReopening.elapsed()));
    EXPECT_LT(sinceReopening.elapsed(), 1000 + service_->LastRestartMs());
    ASSERT_TRUE(WaitForSequences(3, 30000));
    EXPECT_GE(sinceReopening.elapsed(), service_->LastRestartMs());
    QTest::qWait(500);
    EXPECT_EQ(sequences_, 3) << "the restarts joined";
    EXPECT_EQ(CountLog("Commande relance centralisation"), 6);
}

// Each opening step that fails writes its text, leaves the databases and the server closed; a
// settings file in error is not tried again, a database that cannot be opened is, every few
// seconds, without a line more.
TEST_F(StartSequenceTest, EachFailingStepWritesItsTextAndLeavesEverythingClosed) {
    const QString missingSite = "ABSENT.FDB";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString line;
        bool retried;
    };
    const std::vector<Case> cases = {
        {"no DatabaseSite", [&] { WriteIni(site_.Location(), ""); },
         "Erreur paramètres Tessaline.ini", false},
        {"unreadable ini",
         [&] {
             QFile::remove(DataFolder() + "Tessaline.ini");
             QDir().mkpath(DataFolder() + "Tessaline.ini");
         },
         "Erreur lors du chargement du fichier .ini :\n", false},
        {"no site database", [&] { WriteIni(site_.Location(), missingSite); },
         "Erreur lors de l'ouverture de la base de données du site : ", true},
        // Last: the application database is not put back.
        {"no application database", [&] { QFile::remove(site_.Location() + "Tessaline.fdb"); },
         "Erreur lors de l'ouverture de la base de données Tessaline : ", true},
    };
    AddConnexion("O");
    const QByteArray ini = [&] {
        QFile file(DataFolder() + "Tessaline.ini");
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        sequences_ = 0;
        ASSERT_TRUE(RunFirstSequence());
        // Attempts that fail alike add no line.
        if (c.retried)
            ASSERT_TRUE(WaitForSequences(3));
        const QStringList lines = LogTexts();
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0], "Service Tessaline lancé");
        EXPECT_TRUE(lines[1].startsWith(c.line)) << lines[1].toStdString();
        EXPECT_FALSE(DatabasesOpen());
        EXPECT_FALSE(service_->ControllerServer().IsOpen());
        EXPECT_EQ(service_->IsStartTimerArmed(), c.retried);
        EXPECT_EQ(service_->Status().Bytes(), QByteArray("DDDDDDDDDDD"));

        // Back to the working state for the next case.
        service_.reset();
        QFile::remove(DataFolder() + "Tessaline.log");
        QDir(DataFolder() + "Tessaline.ini").removeRecursively();
        QFile::remove(DataFolder() + "Tessaline.ini");
        QFile file(DataFolder() + "Tessaline.ini");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ini);
    }
}

// Reads that fail once both databases opened (a column the statement names is gone) are a
// failed start: logged once with the database's message, the databases closed, tried again on
// the start timer without a line more, and the service starts by itself once they succeed.
TEST_F(StartSequenceTest, AStartWhoseReadsFailIsLoggedAndTriedAgainUntilTheyGoThrough) {
    struct Case {
        const char* name;
        const char* table;
        const char* column;
        QString line;
    };
    const std::vector<Case> cases = {
        {"CONNEXION", "CONNEXION", "MONIT_PORT", "Erreur BD Connexion : "},
        {"CENTRALES", "CENTRALES", "REGL_LIBELLE",
         "Erreur lors du raffraichissement des centrales : "},
    };
    AddConnexion("O");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rename = [&](const QString& from, const QString& to) {
            return site_.Exec(
                QString("ALTER TABLE %1 ALTER COLUMN %2 TO %3").arg(c.table, from, to));
        };
        ASSERT_TRUE(rename(c.column, QString(c.column) + "_GONE"))
            << site_.LastError().toStdString();
        sequences_ = 0;
        MakeService();
        ASSERT_TRUE(WaitForSequences(3));
        QStringList lines = LogTexts();
        ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[1].startsWith(c.line)) << lines[1].toStdString();
        EXPECT_TRUE(lines[1].contains(c.column)) << lines[1].toStdString();
        EXPECT_FALSE(service_->ControllerServer().IsOpen());
        EXPECT_TRUE(service_->IsStartTimerArmed());
        EXPECT_FALSE(DatabasesOpen());

        ASSERT_TRUE(rename(QString(c.column) + "_GONE", c.column))
            << site_.LastError().toStdString();
        ASSERT_TRUE(WaitFor([&] { return service_->ControllerServer().IsOpen(); }, 10000))
            << LogTexts().join('\n').toStdString();
        lines = LogTexts();
        ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
        EXPECT_EQ(lines[2], "Bases de données ouvertes, démarrage de la centralisation");
        EXPECT_EQ(lines[3], "Serveur centralisation lancé");
        service_.reset();
        QFile::remove(DataFolder() + "Tessaline.log");
    }
}

TEST_F(StartSequenceTest, ANineLetterMonitCentStopsAtTheMissingLetterAndKeepsTheServerClosed) {
    AddConnexion("O", "OOOOOOOOO");
    for (const int n : {1, 9, 10})
        ASSERT_TRUE(site_.Exec("INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE) VALUES (?, ?)",
                               {n, QString("C%1").arg(n)}));
    ASSERT_TRUE(RunFirstSequence());
    const QStringList lines = LogTexts();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith("Erreur BD Connexion : ")) << lines[1].toStdString();
    EXPECT_GT(lines[1].size(), QString("Erreur BD Connexion : ").size());
    EXPECT_FALSE(service_->ControllerServer().IsOpen());
    EXPECT_EQ(service_->Status().Server(), 'D');
    // Controllers 1 to 9 got their monitoring; 10 did not.
    const auto& table = service_->MonitoredControllers();
    EXPECT_EQ(table[0].alarmCounter, 30);
    EXPECT_EQ(table[8].alarmCounter, 30);
    EXPECT_TRUE(table[9].monitored);
    EXPECT_EQ(table[9].alarmCounter, 0);
    // The databases stay open: only the server is refused.
    EXPECT_TRUE(DatabasesOpen());
}

TEST_F(StartSequenceTest, APortThatIsNoNumberIsLoggedAndTheServerStaysClosed) {
    AddConnexion("O", "OOOOOOOOOO", "1x");
    ASSERT_TRUE(RunFirstSequence());
    const QStringList lines = LogTexts();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith("Erreur BD Connexion : ")) << lines[1].toStdString();
    EXPECT_FALSE(service_->ControllerServer().IsOpen());
}

TEST_F(StartSequenceTest, ANewSiteWithoutConnexionRowOpensNoServerAndLogsNothing) {
    ASSERT_TRUE(RunFirstSequence());
    EXPECT_EQ(LogTexts(), QStringList{"Service Tessaline lancé"});
    EXPECT_TRUE(DatabasesOpen());
    EXPECT_FALSE(service_->ControllerServer().IsOpen());
    EXPECT_EQ(service_->Status().Bytes(), QByteArray("DDDDDDDDDDD"));
}

TEST_F(StartSequenceTest, ServerOffLoadsTheConfigurationSilently) {
    AddConnexion("N");
    ASSERT_TRUE(RunFirstSequence());
    EXPECT_EQ(LogTexts(), QStringList{"Service Tessaline lancé"});
    EXPECT_TRUE(DatabasesOpen());
    EXPECT_EQ(service_->Status().Server(), 'D');
}

TEST_F(StartSequenceTest, ControllersOutsideOneToTenAreSkippedAndNMeansNotMonitored) {
    AddConnexion("O", "ONOOOOOOOO");
    ASSERT_TRUE(site_.Exec("ALTER TABLE CENTRALES ADD TEST_ONLY INTEGER"));
    for (const int n : {0, 1, 2, 3, 11, 12})
        ASSERT_TRUE(site_.Exec("INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE, CENT_COD_SITE) "
                               "VALUES (?, ?, ?)",
                               {n, QString("Centrale %1").arg(n), QString("07777")}))
            << site_.LastError().toStdString();
    ASSERT_TRUE(RunFirstSequence());
    const auto& table = service_->MonitoredControllers();
    EXPECT_TRUE(table[0].monitored);
    EXPECT_EQ(table[0].label, "Centrale 1");
    EXPECT_EQ(table[0].siteCode, "07777");
    EXPECT_EQ(table[0].alarmCounter, 30);
    EXPECT_TRUE(table[0].alarmCounting);
    // Letter "N": listed but not monitored, no alarm counter.
    EXPECT_FALSE(table[1].monitored);
    EXPECT_EQ(table[1].alarmCounter, 0);
    EXPECT_TRUE(table[2].monitored);
    for (size_t i = 3; i < table.size(); ++i) {
        EXPECT_FALSE(table[i].monitored) << i;
        EXPECT_EQ(table[i].alarmCounter, 0) << i;
    }
    EXPECT_TRUE(service_->ControllerServer().IsOpen());
}

TEST_F(StartSequenceTest, TheSupervisionFlagFollowsTheSiteTables) {
    ASSERT_TRUE(RunFirstSequence());
    const bool expected = site_
                              .Scalar("SELECT COUNT(*) FROM RDB$RELATIONS "
                                      "WHERE RDB$RELATION_NAME = 'T_LECTEURS_SUP'")
                              .toInt() == 1;
    EXPECT_EQ(service_->HasSupervisionTables(), expected);
}

TEST_F(StartSequenceTest, TheFixedLanguageFileChoosesTheLanguageWhateverTheDataFolderSays) {
    // The data folder's own Tessaline.ini says French; the fixed file says Spanish.
    IniFile ini(DataFolder() + "Tessaline.ini");
    ASSERT_TRUE(ini.Load());
    ini.WriteString("Centralisation", "StrLangue", "FR");
    ASSERT_TRUE(ini.Save());
    WriteLanguage("ESP");
    AddConnexion("O");
    ASSERT_TRUE(RunFirstSequence());
    CommandClient client(service_->CommandPort().Port());
    client.Ask("A", 1);
    ASSERT_TRUE(WaitForLog("Comando parada centralización"));
    EXPECT_EQ(LogTexts(),
              (QStringList{"Servicio Tessaline iniciado", "Servidor centralización iniciado",
                           "Comando parada centralización", "Comando parada centralización"}));
}

TEST_F(StartSequenceTest, AnyOtherLanguageCodeIsFrench) {
    WriteLanguage("ESPAGNOL");
    MakeService();
    EXPECT_EQ(LogTexts(), QStringList{"Service Tessaline lancé"});
    EXPECT_EQ(service_->LanguageOffset(), 0);
}

TEST_F(StartSequenceTest, TheServiceAndAWorkstationConnectionShareTheSiteFile) {
    AddConnexion("O");
    ASSERT_TRUE(RunFirstSequence());
    // The fixture's connection stayed open all along; it changes the settings, and the reload
    // reads them through the service's own connection.
    ASSERT_TRUE(site_.Exec("UPDATE CONNEXION SET MONIT_SERV = 'N'"));
    CommandClient client(service_->CommandPort().Port());
    client.Ask("R", 1);
    ASSERT_TRUE(WaitForSequences(2));
    EXPECT_EQ(client.Ask("C", 11), QByteArray("DDDDDDDDDDD"));
    ASSERT_TRUE(site_.Exec("INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE) VALUES (5, 'E')"));
    ASSERT_TRUE(site_.Exec("UPDATE CONNEXION SET MONIT_SERV = 'O'"));
    client.Ask("R", 1);
    ASSERT_TRUE(WaitForSequences(3));
    EXPECT_EQ(client.Ask("C", 11), QByteArray("CDDDDDDDDDD"));
    EXPECT_TRUE(service_->MonitoredControllers()[4].monitored);
}

TEST_F(StartSequenceTest, StopLogsAndClosesEverything) {
    AddConnexion("O");
    ASSERT_TRUE(RunFirstSequence());
    service_->ServiceStop();
    EXPECT_EQ(LogTexts(),
              (QStringList{"Service Tessaline lancé", "Serveur centralisation lancé",
                           "Service Tessaline arrêté", "Serveur centralisation arrêté"}));
    EXPECT_FALSE(DatabasesOpen());
    EXPECT_FALSE(service_->IsStartTimerArmed());
    EXPECT_EQ(service_->Status().Bytes(), QByteArray("DDDDDDDDDDD"));
}

} // namespace
} // namespace tess
