// The workstation's in-process centralisation server (`TFormCentralisation`) running on real
// databases: its start with the registry read once, its French log over a Spanish catalogue,
// its rows against the service's on the same frames, a logged-in gateway that gets nothing,
// and its ports closed when it is freed.
#include "centralisation/EventProcessing.h"
#include "common/PasswordCipher.h"
#include "common/RegistryHelpers.h"
#include "common/firebird/QueryRows.h"
#include "common/platform/Registry.h"
#include "tests/centralisation/ForwardingFixture.h"
#include "tests/centralisation/ResendingController.h"
#include "tests/support/DatabaseShutdown.h"
#include "workstation/events/TFormCentralisation.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

namespace tess::test {
namespace {

// Controllers 1 and 2 of site code 7777, reader 5 "Porte 5", the controller server on.
class InProcessServerTest : public ForwardingFixture {
protected:
    void TearDown() override {
        controller_.reset();
        window_.reset();
        ForwardingFixture::TearDown();
    }

    // Creates the server as the home window does; the workstation in `language`.
    TService_Tessaline& Open(int language = 0) {
        sequences_ = 0;
        window_ = std::make_unique<TFormCentralisation>(nullptr, language, parameters_);
        QObject::connect(&window_->Server(), &TService_Tessaline::StartSequenceEnded, window_.get(),
                         [this](bool running) {
                             ++sequences_;
                             running_ = running;
                         });
        return window_->Server();
    }

    // Opens the server and waits for its controller server.
    void Run(int language = 0) {
        Open(language);
        ASSERT_TRUE(WaitForSequences(1));
        ASSERT_TRUE(running_);
        ASSERT_TRUE(window_->Server().ControllerServer().IsOpen());
    }

    // Sends the frame from controller 1 to the server's event port and waits for its "ACK EVEN".
    bool SendTo(TService_Tessaline& server, const QByteArray& frame) {
        if (!controller_) {
            controller_ = std::make_unique<EventControllerSimulator>();
            controller_->SetBusyRetry(10, 1000);
            if (!controller_->ConnectTo(server.ControllerServer().Port()))
                return false;
        }
        controller_->SendEvent(frame);
        return controller_->WaitForAcknowledgement();
    }

    // The rows of the frames (connection events left out), every column but the id and the
    // reception time, as "COLUMN=value" lists, oldest first.
    QList<QStringList> FrameRows() {
        QList<QStringList> rows;
        QSqlQuery query(site_.Connection());
        EXPECT_TRUE(query.exec("SELECT * FROM T_EVENEMENTS_EVEN WHERE EVEN_NUMERO * 100 + "
                               "EVEN_NUM_ACTION NOT IN (317, 318) ORDER BY EVEN_ID"));
        EXPECT_TRUE(QueryRows::Read(query, [&] {
            QStringList row;
            const QSqlRecord record = query.record();
            for (int i = 0; i < record.count(); ++i) {
                const QString name = record.fieldName(i);
                if (name == "EVEN_ID" || name == "EVEN_TIME_RECPT")
                    continue;
                row << name + '=' +
                           (record.isNull(i) ? QStringLiteral("<null>")
                                             : record.value(i).toString());
            }
            rows << row;
        })) << QueryRows::Error(query).toStdString();
        site_.Connection().commit();
        return rows;
    }

    std::unique_ptr<TFormCentralisation> window_;
    std::unique_ptr<EventControllerSimulator> controller_;
    bool running_ = false;
};

TEST_F(InProcessServerTest, RegistrySettingsCountAtTheNextCreationNotAtReload) {
    Run();
    EXPECT_EQ(TFormCentralisation::InProcessParameters().startDelayMs, 1000);
    EXPECT_EQ(CountLog("Service Tessaline lancé"), 1);

    // Settings that reach no database: "R" restarts with the values read at creation.
    Registry::WriteValue(Registry::Root::Machine, DatabaseRegistryKey, "DatabaseLocal",
                         data_.filePath("nowhere") + '/');
    CommandClient client(window_->Server().CommandPort().Port());
    ASSERT_EQ(client.Ask("R", 1), QByteArray("R"));
    ASSERT_TRUE(WaitForSequences(2));
    EXPECT_TRUE(running_);
    EXPECT_TRUE(window_->Server().ControllerServer().IsOpen());

    // The next site opening makes a new server, which reads them.
    window_.reset();
    Open();
    ASSERT_TRUE(WaitForSequences(1));
    EXPECT_FALSE(running_);
    EXPECT_EQ(LogStartingWith("Erreur lors de l'ouverture de la base de données Tessaline").size(),
              1);
}

TEST_F(InProcessServerTest, SpanishWorkstationLogsFrenchAndStoresSpanishLabels) {
    // Even a Spanish machine language file is not read.
    WriteLanguage("ESP");
    Run(1000);
    ASSERT_TRUE(SendTo(window_->Server(), Frame(1, 104, 0, 0, 5, 1)));
    const QList<QStringList> rows = FrameRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].contains("EVEN_LIBELLE=Acceso rechazado"))
        << rows[0].join(" ").toStdString();
    EXPECT_TRUE(rows[0].contains("EVEN_LIB_ACTION=Identificador no válido"));
    EXPECT_TRUE(rows[0].contains("EVEN_NUM_BADGE=Code PIN"));
    EXPECT_TRUE(rows[0].contains("EVEN_LIB_MODUL=Porte 5"));

    window_.reset();
    const QStringList log = LogTexts();
    EXPECT_TRUE(log.contains("Service Tessaline lancé")) << log.join('|').toStdString();
    EXPECT_TRUE(log.contains("Serveur centralisation lancé"));
    EXPECT_TRUE(log.contains("Service Tessaline arrêté"));
    EXPECT_TRUE(log.contains("Serveur centralisation arrêté"));
    EXPECT_TRUE(LogStartingWith("Servicio").isEmpty());
    EXPECT_TRUE(LogStartingWith("Servidor").isEmpty());
}

TEST_F(InProcessServerTest, SameFramesGiveTheServicesRows) {
    const QList<QByteArray> frames{
        Frame(1, 110, 0, 0, 5),     // door contact of reader 5
        Frame(1, 104, 0, 0, 5, 1),  // refused PIN code on reader 5
        Frame(1, 105, 0, 12, 5, 7), // refusal of user 12 with detail 7
        Frame(1, 313, 1, 5, 1),     // keypad 5 of controller 1: worded otherwise
        Frame(1, 104, 0, 0, 9, 0),  // reader 9 is not found: worded otherwise
    };
    Start();
    for (const QByteArray& frame : frames)
        ASSERT_TRUE(SendTo(*service_, frame));
    controller_.reset();
    service_.reset();
    const QList<QStringList> serviceRows = FrameRows();
    ASSERT_EQ(serviceRows.size(), frames.size());

    Run();
    for (const QByteArray& frame : frames)
        ASSERT_TRUE(SendTo(window_->Server(), frame));
    const QList<QStringList> rows = FrameRows().mid(frames.size());
    ASSERT_EQ(rows.size(), frames.size());

    QList<QStringList> expected = serviceRows;
    expected[3].replaceInStrings("EVEN_LIB_MODUL=Clavier ", "EVEN_LIB_MODUL=Centrale 5");
    expected[4].replaceInStrings("EVEN_LIB_MODUL=LECT9 erreur", "EVEN_LIB_MODUL=Lect. 9 erreur");
    ASSERT_NE(expected[3], serviceRows[3]);
    ASSERT_NE(expected[4], serviceRows[4]);
    for (int i = 0; i < frames.size(); ++i)
        EXPECT_EQ(rows[i], expected[i]) << i;
}

// A Spanish machine: the service reads the language the Spanish workstations write into its
// language file, so that the frames it stores carry the catalogue's Spanish texts as the
// workstation's own server stored them. Only the wordings each server keeps differ: the
// identifier type of a short frame (always French in the workstation's server), the keypad
// module and the reader that is not found.
TEST_F(InProcessServerTest, ASpanishMachinesServiceStoresTheWorkstationsTexts) {
    const QList<QByteArray> frames{
        Frame(1, 110, 0, 0, 5),     // door contact of reader 5
        Frame(1, 104, 0, 0, 5, 1),  // refused PIN code on reader 5
        Frame(1, 105, 0, 12, 5, 7), // refusal of user 12 with detail 7
        Frame(1, 313, 1, 5, 1),     // keypad 5 of controller 1
        Frame(1, 104, 0, 0, 9, 0),  // reader 9 is not found
    };
    WriteLanguage("ESP");
    Start();
    for (const QByteArray& frame : frames)
        ASSERT_TRUE(SendTo(*service_, frame));
    controller_.reset();
    service_.reset();
    const QList<QStringList> serviceRows = FrameRows();
    ASSERT_EQ(serviceRows.size(), frames.size());

    Run(1000);
    for (const QByteArray& frame : frames)
        ASSERT_TRUE(SendTo(window_->Server(), frame));
    const QList<QStringList> rows = FrameRows().mid(frames.size());
    ASSERT_EQ(rows.size(), frames.size());
    // The catalogue's texts in Spanish, from both.
    EXPECT_TRUE(serviceRows[1].contains("EVEN_LIBELLE=Acceso rechazado"))
        << serviceRows[1].join(" ").toStdString();
    EXPECT_TRUE(serviceRows[1].contains("EVEN_LIB_ACTION=Identificador no válido"));

    QList<QStringList> expected = serviceRows;
    for (QStringList& row : expected)
        row.replaceInStrings("EVEN_NOM_CENT=Central 1", "EVEN_NOM_CENT=Centrale 1");
    expected[1].replaceInStrings("EVEN_NUM_BADGE=Codigo PIN", "EVEN_NUM_BADGE=Code PIN");
    expected[3].replaceInStrings("EVEN_LIB_MODUL=Clavier ", "EVEN_LIB_MODUL=Centrale 5");
    expected[4].replaceInStrings("EVEN_NUM_BADGE=Tarjeta", "EVEN_NUM_BADGE=Badge");
    expected[4].replaceInStrings("EVEN_LIB_MODUL=LECT9 error", "EVEN_LIB_MODUL=Lect. 9 erreur");
    for (int i = 0; i < frames.size(); ++i) {
        ASSERT_NE(expected[i], serviceRows[i]) << i;
        EXPECT_EQ(rows[i], expected[i]) << i;
    }
}

TEST_F(InProcessServerTest, TheWorkstationsServerChecksItsPeersByDefault) {
    parameters_.checkControllerPeers =
        TFormCentralisation::InProcessParameters().checkControllerPeers;
    ASSERT_TRUE(site_.Exec("UPDATE OR INSERT INTO IDENTIFICATION (NUM_CENT, ADRESSE_IP) "
                           "VALUES (1, '127.0.0.1') MATCHING (NUM_CENT)"))
        << site_.LastError().toStdString();
    Run();
    EXPECT_TRUE(window_->Server().ControllerServer().CheckControllerPeers());

    EventControllerSimulator forger;
    forger.SetLocalAddress(QHostAddress("127.0.0.3"));
    ASSERT_TRUE(forger.ConnectTo(window_->Server().ControllerServer().Port()));
    forger.SendRaw(Frame(1, 110, 0, 0, 5));
    EXPECT_TRUE(forger.WaitForDisconnected());
    EXPECT_TRUE(FrameRows().isEmpty());

    ASSERT_TRUE(SendTo(window_->Server(), Frame(1, 110, 0, 0, 5)));
    EXPECT_EQ(FrameRows().size(), 1);
}

TEST_F(InProcessServerTest, LoggedInGatewayGetsNothingAndSupervisionStaysAsItWas) {
    Run();
    TService_Tessaline& server = window_->Server();
    ASSERT_TRUE(gateway_.Login(server.CommandPort().Port()));
    ASSERT_TRUE(WaitFor([&] { return server.CommandPort().GatewayConnection() != 0; }));

    ASSERT_TRUE(SendTo(server, Frame(1, 110, 0, 0, 5)));
    ASSERT_TRUE(SendTo(server, Frame(1, 105, 0, 12, 5, 7)));
    QTest::qWait(300);
    EXPECT_TRUE(gateway_.Records().isEmpty());
    EXPECT_EQ(gateway_.PendingBytes(), 0);
    EXPECT_EQ(FrameRows().size(), 2);
    EXPECT_TRUE(site_.Scalar("SELECT CT_PORTE FROM T_LECTEURS_SUP WHERE NUM_LECT = 5").isNull());
    EXPECT_TRUE(site_.Scalar("SELECT UTI_ID FROM T_LECTEURS_SUP WHERE NUM_LECT = 5").isNull());
    // The gateway's connection is still never answered; another client still is.
    EXPECT_TRUE(CommandClient(server.CommandPort().Port()).Ask("C", 11).startsWith('C'));
}

// The site database shut down under the workstation's server: as the service, it answers
// "BUSY" instead of acknowledging, logs the outage once (in French, whatever the language),
// attaches again by itself once the database is back, and the event is stored once.
TEST_F(InProcessServerTest, ASiteShutDownIsWaitedOutAsByTheService) {
    Run(1000);
    ASSERT_TRUE(SendTo(window_->Server(), Frame(1, 110, 0, 0, 5)));
    const QString file = site_.Location() + site_.FileName();
    site_.Connection().close();
    QString error;
    ASSERT_TRUE(DatabaseShutdown::ShutDown(file, error)) << error.toStdString();

    using Kind = EventControllerSimulator::Answer::Kind;
    controller_->ClearAnswers();
    // A new event (its own counter): the same frame again would be taken for a resend of the
    // one stored and acknowledged without a second row.
    controller_->SendEvent(ControllerFrame(1, 110, 0, 0, 5, 0, 1));
    ASSERT_TRUE(WaitFor([&] { return controller_->Count(Kind::Busy) >= 3; }));
    EXPECT_EQ(controller_->Count(Kind::AckEven), 0);
    const QStringList start = LogStartingWith(
        "Base de données du site indisponible, événements refusés jusqu'à son retour : ");
    ASSERT_EQ(start.size(), 1) << LogTexts().join('|').toStdString();
    EXPECT_TRUE(start.first().contains("shutdown")) << start.first().toStdString();

    ASSERT_TRUE(DatabaseShutdown::BringOnline(file, error)) << error.toStdString();
    ASSERT_TRUE(controller_->WaitForAcknowledgement());
    ASSERT_TRUE(site_.Connection().open());
    EXPECT_EQ(FrameRows().size(), 2);
    EXPECT_EQ(LogStartingWith("Base de données du site indisponible").size(), 1);
    EXPECT_TRUE(LogStartingWith("BD erreur").isEmpty());
}

// A site closed while a controller's frame is being stored: the server waits for the row, and
// the frame's acknowledgement reaches the controller before the server is freed, so that the
// frame is not sent again to the server of the next opening. The next frame is stored once.
TEST_F(InProcessServerTest, TheFrameInProgressAtTheSitesCloseIsAcknowledgedBeforeTheServerGoes) {
    Run();
    std::atomic<bool> hold = true;
    std::atomic<bool> holding = false;
    std::atomic<bool> release = false;
    const EventProcessing processing(window_->Server().Log());
    window_->Server().SetEventProcessor(
        [&, processing](DatabaseSession& session, const QByteArray& frame, int id) {
            processing(session, frame, id);
            if (!hold.exchange(false))
                return;
            holding = true;
            while (!release)
                QThread::msleep(1);
        },
        DatabaseThread::Transactions::SiteStatements);
    controller_ = std::make_unique<EventControllerSimulator>();
    ASSERT_TRUE(controller_->ConnectTo(window_->Server().ControllerServer().Port()));
    controller_->SendRaw(ControllerFrame(1, 110, 0, 0, 5, 0, 1));
    ASSERT_TRUE(WaitFor([&] { return holding.load(); }));

    // The site closes while the row is written: the frame ends inside the server's stop.
    std::thread database([&] {
        QThread::msleep(50);
        release = true;
    });
    window_.reset();
    database.join();
    using Kind = EventControllerSimulator::Answer::Kind;
    ASSERT_TRUE(WaitFor([&] { return controller_->Count(Kind::AckEven) == 1; }))
        << "the acknowledgement of the stored frame was lost with the server";
    EXPECT_TRUE(controller_->WaitForDisconnected());

    // The next opening: the controller goes on with its next event.
    controller_.reset();
    Run();
    ASSERT_TRUE(SendTo(window_->Server(), ControllerFrame(1, 110, 0, 0, 5, 0, 2)));
    EXPECT_EQ(
        site_.Scalar("SELECT COUNT(*) FROM T_EVENEMENTS_EVEN WHERE EVEN_CPT_CENT = 1").toInt(), 1);
    EXPECT_EQ(
        site_.Scalar("SELECT COUNT(*) FROM T_EVENEMENTS_EVEN WHERE EVEN_CPT_CENT = 2").toInt(), 1);
}

// A trial site closed and opened again, several times, while three controllers send: each
// controller sends a frame again (the same bytes) after "BUSY", an answer that does not come
// and a lost connection. Every event is stored once and acknowledged, none lost.
TEST_F(InProcessServerTest, ClosingAndOpeningTheSiteUnderLoadStoresEveryEventOnce) {
    constexpr int Events = 60;
    constexpr int Controllers = 3;
    const auto port = [this] {
        return window_ && window_->Server().ControllerServer().IsOpen()
                   ? window_->Server().ControllerServer().Port()
                   : quint16(0);
    };
    const auto frame = [](int n, int i) {
        return ControllerFrame(n, i % 2 ? 110 : 105, 0, 12, 5, 7, quint16(i + 1));
    };
    ResendingController::Options options;
    options.events = Events;
    options.noAnswerMs = 3000;
    std::vector<std::unique_ptr<ResendingController>> load;
    for (int n = 1; n <= Controllers; ++n)
        load.push_back(std::make_unique<ResendingController>(n, port, frame, options, 2000u + n));
    const auto acknowledged = [&load] {
        int total = 0;
        for (const auto& controller : load)
            total += controller->Acknowledged();
        return total;
    };
    Run();
    for (auto& controller : load)
        controller->Start();
    for (int close = 1; close <= 3; ++close) {
        ASSERT_TRUE(
            WaitFor([&] { return acknowledged() >= close * Controllers * Events / 4; }, 60000))
            << acknowledged();
        window_.reset();
        QTest::qWait(100);
        Run();
    }
    ASSERT_TRUE(WaitFor([&] { return acknowledged() == Controllers * Events; }, 60000))
        << acknowledged();

    const auto rows = [this](const char* sql) { return site_.Scalar(sql).toInt(); };
    EXPECT_EQ(rows("SELECT COUNT(*) FROM T_EVENEMENTS_EVEN WHERE EVEN_CPT_CENT > 0"),
              Controllers * Events);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM (SELECT DISTINCT EVEN_JXR, EVEN_CPT_CENT FROM "
                   "T_EVENEMENTS_EVEN WHERE EVEN_CPT_CENT > 0)"),
              Controllers * Events);
    int lost = 0;
    for (const auto& controller : load)
        lost += controller->lostConnections;
    EXPECT_GE(lost, 3 * Controllers); // every close let every controller go
    load.clear();
}

TEST_F(InProcessServerTest, FreeingTheServerClosesItsPorts) {
    Run();
    const quint16 commandPort = window_->Server().CommandPort().Port();
    const quint16 controllerPort = window_->Server().ControllerServer().Port();
    ASSERT_TRUE(CommandClient(commandPort).IsConnected());
    ASSERT_TRUE(SendTo(window_->Server(), Frame(1, 110, 0, 0, 5)));

    window_.reset();
    EXPECT_TRUE(controller_->WaitForDisconnected());
    EXPECT_FALSE(CommandClient(commandPort).IsConnected());
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, controllerPort);
    EXPECT_FALSE(socket.waitForConnected(1000));
}

} // namespace
} // namespace tess::test
