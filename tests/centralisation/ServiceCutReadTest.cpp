// Reads cut short in the service, on real databases and its own event processing. A fetch that
// fails mid-read (a lost attachment, a server gone; here a computed column that cannot be
// evaluated at one row, which fails the same way) is no end of the rows: a start whose event
// catalogue or start tables are read cut short fails as an unreadable database does, keeps the
// controller server closed (the controllers keep their events) and tries again by itself; and
// the controllers' disconnection events at "R" are stored, not dropped with the catalogue.
#include "tests/centralisation/ResendingController.h"
#include "tests/centralisation/ServiceFixture.h"
#include "tests/simulators/EventControllerSimulator.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>

namespace tess {
namespace {

using test::CommandClient;
using test::EventControllerSimulator;
using test::ResendingController;
using test::WaitFor;

constexpr int Controller = 2;

class ServiceCutReadTest : public test::ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        if (HasFatalFailure())
            return;
        for (int n : {1, Controller, 3})
            ASSERT_TRUE(site_.Exec("INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE, "
                                   "CENT_COD_SITE) VALUES (?, ?, 7777)",
                                   {n, QStringLiteral("Centrale %1").arg(n)}));
        AddConnexion("O");
    }

    // An event of controller 2: class 1, the action given, its counter.
    static QByteArray Frame(int action, quint16 counter) {
        EventControllerSimulator::EventFields fields;
        fields.controller = Controller;
        fields.siteCode = 7777;
        fields.eventClass = 1;
        fields.action = action;
        fields.object3 = 5;
        fields.counter = counter;
        return EventControllerSimulator::ShortFrame(fields);
    }

    int Stored(int counter) {
        return site_
            .Scalar("SELECT COUNT(*) FROM T_EVENEMENTS_EVEN WHERE EVEN_JXR = ? AND "
                    "EVEN_CPT_CENT = ?",
                    {Controller, counter})
            .toInt();
    }

    // Controllers 1, 2 and 3 connected to the open server, each with one event (action 10, its
    // number as counter) acknowledged.
    void ConnectControllers(std::vector<std::unique_ptr<EventControllerSimulator>>& controllers) {
        for (int n : {1, Controller, 3}) {
            auto controller = std::make_unique<EventControllerSimulator>();
            ASSERT_TRUE(controller->ConnectTo(OpenPort()));
            EventControllerSimulator::EventFields fields;
            fields.controller = n;
            fields.siteCode = 7777;
            fields.eventClass = 1;
            fields.action = 10;
            fields.object3 = 5;
            fields.counter = quint16(n);
            controller->SendEvent(EventControllerSimulator::ShortFrame(fields));
            ASSERT_TRUE(controller->WaitForAcknowledgement());
            controllers.push_back(std::move(controller));
        }
    }

    quint16 OpenPort() const {
        return service_ && service_->ControllerServer().IsOpen()
                   ? service_->ControllerServer().Port()
                   : 0;
    }
};

// The catalogue read fails at code 102: the codes after it (110, "door opened") would be missing
// from a catalogue taken as whole, their events acknowledged unstored. The opening fails instead,
// with the database's words, the controller's events stay with it, and once the cut is gone the
// start goes through by itself and every event is stored.
TEST_F(ServiceCutReadTest, ACatalogueReadCutShortOpensNoServerAndNoEventIsAcknowledgedUnstored) {
    // Where the cut lies is a row of a table: taking it away changes no metadata the service's
    // attachments may hold.
    ASSERT_TRUE(ApplicationExec(
        {"CREATE TABLE TEST_CUT_AT (CODE INTEGER)", "INSERT INTO TEST_CUT_AT VALUES (102)",
         "ALTER TABLE T_EVENEMENTS_LIB ADD TEST_CUT COMPUTED BY "
         "(1 / (LIB_EV_ID - COALESCE((SELECT MAX(CODE) FROM TEST_CUT_AT), -1)))"}))
        << applicationError_.toStdString();
    MakeService();
    // Codes 101, 102 and 110, counters 1 to 3.
    const int actions[] = {1, 2, 10};
    ResendingController::Options options;
    options.events = 3;
    options.noAnswerMs = 500;
    ResendingController controller(
        Controller, [this] { return OpenPort(); },
        [&actions](int, int i) { return Frame(actions[i], quint16(i + 1)); }, options, 1);
    controller.Start();
    // Attempts that fail alike, the controller answered "BUSY" or not served meanwhile.
    WaitFor([&] { return sequences_ >= 4 || controller.Done(); });
    QTest::qWait(300);
    for (int counter = 1; counter <= controller.Acknowledged(); ++counter)
        EXPECT_EQ(Stored(counter), 1) << "counter " << counter << " acknowledged, not stored";
    EXPECT_EQ(controller.Acknowledged(), 0);
    EXPECT_FALSE(service_->ControllerServer().IsOpen());
    const QStringList failed =
        LogStartingWith("Erreur lors de l'ouverture de la base de données Tessaline : ");
    ASSERT_EQ(failed.size(), 1) << LogTexts().join('\n').toStdString();
    EXPECT_TRUE(failed.first().contains("divide", Qt::CaseInsensitive))
        << failed.first().toStdString();

    ASSERT_TRUE(ApplicationExec({"DELETE FROM TEST_CUT_AT"})) << applicationError_.toStdString();
    ASSERT_TRUE(WaitFor([&] { return controller.Done(); }, 15000))
        << LogTexts().join('\n').toStdString();
    for (int counter = 1; counter <= 3; ++counter)
        EXPECT_EQ(Stored(counter), 1) << "counter " << counter;
}

// The start's reads of the site, each cut at one row: the start fails with the read's text and
// the database's words, the server stays closed, and the start goes through by itself once the
// cut is gone.
TEST_F(ServiceCutReadTest, AStartTableReadCutShortIsAFailedStartTriedAgain) {
    struct Case {
        const char* table;
        const char* column;
        const char* key;
        bool peers;
    };
    const std::vector<Case> cases = {
        {"CENTRALES", "REGL_LIBELLE", "CONFIG_NUM", false},
        {"IDENTIFICATION", "ADRESSE_IP", "NUM_CENT", true},
    };
    // Where the cut lies is a row of a table: taking it away changes no metadata the service's
    // attachment may hold.
    ASSERT_TRUE(site_.Exec("CREATE TABLE TEST_CUT_AT (T VARCHAR(31), N INTEGER)"));
    for (int n = 1; n <= 3; ++n)
        ASSERT_TRUE(site_.Exec("UPDATE OR INSERT INTO IDENTIFICATION (NUM_CENT, ADRESSE_IP) "
                               "VALUES (?, '127.0.0.1') MATCHING (NUM_CENT)",
                               {n}))
            << site_.LastError().toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        parameters_.checkControllerPeers = c.peers;
        // The column the start reads, computed from the stored one, failing at the row the
        // cut's table names (controller 2's).
        ASSERT_TRUE(site_.Exec("INSERT INTO TEST_CUT_AT VALUES (?, 2)", {c.table}));
        ASSERT_TRUE(
            site_.Exec(QString("ALTER TABLE %1 ALTER %2 TO TEST_%2").arg(c.table, c.column)))
            << site_.LastError().toStdString();
        ASSERT_TRUE(site_.Exec(QString("ALTER TABLE %1 ADD %2 COMPUTED BY (IIF(%3 = (SELECT "
                                       "MAX(N) FROM TEST_CUT_AT WHERE T = '%1'), CAST(1 / "
                                       "(%3 - %3) AS VARCHAR(40)), TEST_%2))")
                                   .arg(c.table, c.column, c.key)))
            << site_.LastError().toStdString();
        sequences_ = 0;
        MakeService();
        ASSERT_TRUE(WaitForSequences(3));
        const QStringList failed =
            LogStartingWith("Erreur lors du raffraichissement des centrales : ");
        ASSERT_EQ(failed.size(), 1) << LogTexts().join('\n').toStdString();
        EXPECT_TRUE(failed.first().contains("divide", Qt::CaseInsensitive))
            << failed.first().toStdString();
        EXPECT_FALSE(service_->ControllerServer().IsOpen());
        EXPECT_TRUE(service_->IsStartTimerArmed());

        ASSERT_TRUE(site_.Exec("DELETE FROM TEST_CUT_AT"));
        EXPECT_TRUE(WaitFor([&] { return service_->ControllerServer().IsOpen(); }, 10000))
            << LogTexts().join('\n').toStdString();
        service_.reset();
        QFile::remove(DataFolder() + "Tessaline.log");
    }
}

// "R" with controllers connected: the server lets them go before the databases close, and each
// one's disconnection event (code 317) is stored, as is its connection again afterwards.
TEST_F(ServiceCutReadTest, ARestartStoresTheDisconnectionEventsOfTheControllersConnected) {
    MakeService();
    ASSERT_TRUE(WaitForSequences(1));
    ASSERT_TRUE(WaitFor([&] { return service_->ControllerServer().IsOpen(); }));
    std::vector<std::unique_ptr<EventControllerSimulator>> controllers;
    ASSERT_NO_FATAL_FAILURE(ConnectControllers(controllers));
    const auto rowsOf = [&](int n, int action) {
        return site_
            .Scalar("SELECT COUNT(*) FROM T_EVENEMENTS_EVEN WHERE EVEN_JXR = ? AND "
                    "EVEN_NUMERO = 3 AND EVEN_NUM_ACTION = ?",
                    {n, action})
            .toInt();
    };
    for (int n : {1, Controller, 3})
        ASSERT_TRUE(WaitFor([&] { return rowsOf(n, 18) == 1; })) << "connected " << n;

    CommandClient command(service_->CommandPort().Port());
    ASSERT_EQ(command.Ask("R", 1), "R");
    for (auto& controller : controllers)
        EXPECT_TRUE(controller->WaitForDisconnected());
    ASSERT_TRUE(WaitForSequences(2));
    ASSERT_TRUE(WaitFor([&] { return service_->ControllerServer().IsOpen(); }));
    for (int n : {1, Controller, 3})
        EXPECT_TRUE(WaitFor([&] { return rowsOf(n, 17) == 1; }))
            << "controller " << n << ": its disconnection event not stored";
}

// The order of "R": the controllers are let go while the databases are still open. The restart
// reopens a site that is not there, so only the disconnection events stored before the closing
// reach the site: with the databases closed first they would wait for an opening that never
// comes.
TEST_F(ServiceCutReadTest, ARestartLetsTheControllersGoBeforeItClosesTheDatabases) {
    MakeService();
    ASSERT_TRUE(WaitForSequences(1));
    ASSERT_TRUE(WaitFor([&] { return service_->ControllerServer().IsOpen(); }));
    std::vector<std::unique_ptr<EventControllerSimulator>> controllers;
    ASSERT_NO_FATAL_FAILURE(ConnectControllers(controllers));
    const auto disconnections = [&] {
        return site_
            .Scalar("SELECT COUNT(*) FROM T_EVENEMENTS_EVEN WHERE EVEN_NUMERO = 3 AND "
                    "EVEN_NUM_ACTION = 17")
            .toInt();
    };
    ASSERT_EQ(disconnections(), 0);

    WriteIni(site_.Location().chopped(1), QStringLiteral("NOT_THERE.FDB"));
    CommandClient command(service_->CommandPort().Port());
    ASSERT_EQ(command.Ask("R", 1), "R");
    for (auto& controller : controllers)
        EXPECT_TRUE(controller->WaitForDisconnected());
    ASSERT_TRUE(WaitForSequences(2));
    EXPECT_TRUE(WaitFor([&] { return disconnections() == 3; }))
        << "disconnection events stored before the closing: " << disconnections();
    EXPECT_FALSE(service_->ControllerServer().IsOpen());
}

} // namespace
} // namespace tess
