// The workstation's in-process centralisation server (`TFormCentralisation`) running on real
// databases: its start with the registry read once, its French log over a Spanish catalogue,
// its rows against the service's on the same frames, a logged-in gateway that gets nothing,
// and its ports closed when it is freed.
#include "common/PasswordCipher.h"
#include "common/RegistryHelpers.h"
#include "common/firebird/QueryRows.h"
#include "common/platform/Registry.h"
#include "tests/centralisation/ForwardingFixture.h"
#include "tests/support/DatabaseShutdown.h"
#include "workstation/events/TFormCentralisation.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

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
