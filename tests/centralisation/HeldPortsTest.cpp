// The service's ports are never let go while it runs: a restart ("R", "M", a failed start)
// keeps the controllers' port's socket while another account tries to bind it all along, a new
// port is bound before the old one goes, a new port another account holds is refused (the old
// one served on), a port another account holds at the start is named once and had as soon as it
// is free, and a command port another account holds keeps the service from running.
#include "tests/centralisation/ServiceFixture.h"
#include "tests/support/ForeignAccount.h"
#include "tests/support/ProgramPort.h"

#include <QTcpServer>
#include <gtest/gtest.h>

namespace tess {
namespace {

using test::CommandClient;
using test::ForeignAccount;
using test::PortSquatter;
using test::WaitFor;

class HeldPortsTest : public test::ServiceFixture {
protected:
    void SetUp() override {
        if (!ForeignAccount::CanSwitch())
            GTEST_SKIP() << "playing another account needs root";
        test::ServiceFixture::SetUp();
    }

    static QByteArray Poll(quint16 port) { return test::PollController(port); }

    // Sends a command and waits for the start sequence it asks for.
    void Restart(CommandClient& command, const QByteArray& letter) {
        const int before = sequences_;
        ASSERT_EQ(command.Ask(letter, 1), letter);
        ASSERT_TRUE(WaitForSequences(before + 1)) << LogTexts().join('\n').toStdString();
    }

    QStringList LinesWith(const QString& part) const { return LogTexts().filter(part); }
};

TEST_F(HeldPortsTest, ARestartNeverLetsTheControllersPortGo) {
    const quint16 port = test::ProgramPort();
    AddConnexion("O", "OOOOOOOOOO", QString::number(port));
    TService_Tessaline& service = MakeService();
    ASSERT_TRUE(WaitForSequences(1));
    ASSERT_TRUE(service.ControllerServer().IsOpen()) << LogTexts().join('\n').toStdString();
    ASSERT_EQ(service.ControllerServer().Port(), port);
    ASSERT_EQ(Poll(port), "ACK POLL");

    // Another account tries to bind the port every 2 ms through every kind of restart.
    PortSquatter squatter("127.0.0.1", port, 2, 120000);
    ASSERT_TRUE(squatter.WaitStarted());
    CommandClient command(service.CommandPort().Port());
    for (const char* letter : {"R", "M", "R"}) {
        SCOPED_TRACE(letter);
        Restart(command, letter);
        ASSERT_TRUE(WaitFor([&] { return service.ControllerServer().IsOpen(); }));
        EXPECT_EQ(Poll(port), "ACK POLL");
    }
    // "A": closed to the controllers, the socket kept.
    ASSERT_EQ(command.Ask("A", 1), "A");
    EXPECT_FALSE(service.ControllerServer().IsOpen());
    EXPECT_TRUE(service.ControllerServer().HoldsPort());
    EXPECT_NE(Poll(port), "ACK POLL");

    // A failed start (the site's database missing), tried again until the site is back.
    WriteIni(site_.Location().chopped(1), "missing.fdb");
    Restart(command, "R");
    ASSERT_TRUE(WaitForSequences(sequences_ + 2));
    EXPECT_FALSE(service.ControllerServer().IsOpen());
    EXPECT_NE(Poll(port), "ACK POLL");
    WriteIni(site_.Location().chopped(1), site_.FileName());
    ASSERT_TRUE(WaitFor([&] { return service.ControllerServer().IsOpen(); }, 10000))
        << LogTexts().join('\n').toStdString();
    EXPECT_EQ(Poll(port), "ACK POLL");

    EXPECT_FALSE(squatter.Bound()) << "another account had the controllers' port";
    squatter.Stop();
}

// "M" to a port another account listens on: refused, the old port served on, the holder named;
// the controllers are never sent to the stranger. Once the port is free, the next "M" binds it
// before the old one goes.
TEST_F(HeldPortsTest, AMoveToAPortAnotherAccountHoldsIsRefusedAndTheOldPortServed) {
    const quint16 first = test::ProgramPort();
    AddConnexion("O", "OOOOOOOOOO", QString::number(first));
    TService_Tessaline& service = MakeService();
    ASSERT_TRUE(WaitForSequences(1));
    ASSERT_TRUE(service.ControllerServer().IsOpen());

    test::ForeignListener stranger("ACK POLL", 120000);
    const quint16 second = stranger.WaitListening();
    ASSERT_NE(second, 0);
    PortSquatter onFirst("127.0.0.1", first, 2, 120000);
    ASSERT_TRUE(onFirst.WaitStarted());
    ASSERT_TRUE(site_.Exec("UPDATE CONNEXION SET MONIT_PORT = ?", {QString::number(second)}));
    CommandClient command(service.CommandPort().Port());
    Restart(command, "M");
    EXPECT_TRUE(service.ControllerServer().IsOpen()) << LogTexts().join('\n').toStdString();
    EXPECT_EQ(service.ControllerServer().Port(), first) << "the old port is kept";
    EXPECT_FALSE(service.IsSeekingEventPort()) << "the refused port is not sought";
    EXPECT_EQ(service.Status().Server(), 'C');
    EXPECT_EQ(Poll(first), "ACK POLL");
    QTest::qWait(10 * parameters_.silenceTickMs);
    const QStringList refused = LinesWith(QString("port %1 : ").arg(second));
    ASSERT_EQ(refused.size(), 1) << LogTexts().join('\n').toStdString();
    EXPECT_TRUE(refused[0].startsWith("Erreur BD Connexion : ")) << refused[0].toStdString();
    EXPECT_TRUE(refused[0].contains(QString(", tenu par nobody (65534) ; refusé, les centrales "
                                            "restent sur le port %1")
                                        .arg(first)))
        << refused[0].toStdString();
    EXPECT_FALSE(onFirst.Bound());

    // MONIT_PORT still names the refused port: each later "R" tries it again, refused, the old
    // port served, and the refusal is not logged again while the same account holds it.
    for (int i = 0; i < 2; ++i) {
        Restart(command, "R");
        ASSERT_TRUE(WaitFor([&] { return service.ControllerServer().IsOpen(); }));
        EXPECT_EQ(service.ControllerServer().Port(), first);
    }
    EXPECT_EQ(LinesWith(QString("port %1 : ").arg(second)).size(), 1)
        << LogTexts().join('\n').toStdString();

    // The stranger leaves: the next "M" has the new port, and the old one is let go.
    stranger.Stop();
    ASSERT_TRUE(WaitFor([&] {
        QTcpServer free;
        return free.listen(QHostAddress::LocalHost, second);
    })) << "the stranger's port was not let go";
    Restart(command, "M");
    ASSERT_TRUE(WaitFor([&] { return service.ControllerServer().IsOpen(); }));
    EXPECT_EQ(service.ControllerServer().Port(), second) << LogTexts().join('\n').toStdString();
    EXPECT_EQ(Poll(second), "ACK POLL");
    EXPECT_TRUE(onFirst.WaitBound(5000));
    onFirst.Stop();
}

// The controllers' port held from the process start, before the databases are read: while the
// site database is missing every frame is answered "BUSY" and another account trying all along
// never has the port; once the database is there the port is served.
TEST_F(HeldPortsTest, TheEventPortIsHeldFromTheProcessStartThroughADatabaseOutage) {
    const quint16 port = test::ProgramPort();
    AddConnexion("O", "OOOOOOOOOO", QString::number(port));
    WriteIni(site_.Location().chopped(1), "missing.fdb");
    parameters_.startEventPort = port;
    TService_Tessaline& service = MakeService(false);
    PortSquatter squatter("127.0.0.1", port, 2, 120000);
    ASSERT_TRUE(squatter.WaitStarted());
    EXPECT_TRUE(service.ControllerServer().IsHoldingForStart());
    EXPECT_EQ(Poll(port), "BUSY") << "before the first start sequence";

    service.ServiceStart();
    ASSERT_TRUE(WaitForSequences(2)) << LogTexts().join('\n').toStdString();
    EXPECT_FALSE(service.ControllerServer().IsOpen());
    EXPECT_EQ(Poll(port), "BUSY") << "while the site database is missing";
    EXPECT_FALSE(squatter.Bound()) << "another account had the controllers' port";

    WriteIni(site_.Location().chopped(1), site_.FileName());
    ASSERT_TRUE(WaitFor([&] { return service.ControllerServer().IsOpen(); }, 10000))
        << LogTexts().join('\n').toStdString();
    EXPECT_EQ(service.ControllerServer().Port(), port);
    EXPECT_EQ(Poll(port), "ACK POLL");
    EXPECT_FALSE(squatter.Bound()) << "another account had the controllers' port";
    squatter.Stop();
}

// Both ports held whole: with the controllers' port on every interface (as installed) and the
// command port on the loopback address, another account binds no side of either (the IPv6 any
// address, the IPv6 loopback) while the service runs, and IPv4 clients are served.
TEST_F(HeldPortsTest, NoSideOfTheServicesPortsIsLeftToAnotherAccount) {
    const quint16 port = test::ProgramPort();
    const quint16 commandPort = test::ProgramPort();
    AddConnexion("O", "OOOOOOOOOO", QString::number(port));
    parameters_.controllerAddress = QHostAddress(QHostAddress::AnyIPv4);
    parameters_.commandPort = commandPort;
    TService_Tessaline& service = MakeService();
    ASSERT_TRUE(WaitForSequences(1));
    ASSERT_TRUE(service.ControllerServer().IsOpen()) << LogTexts().join('\n').toStdString();
    ASSERT_TRUE(service.CommandPort().IsListening());
    struct Side {
        quint16 port;
        const char* address;
    };
    const Side sides[] = {{port, "::"},         {port, "::1"},       {port, "0.0.0.0"},
                          {commandPort, "::1"}, {commandPort, "::"}, {commandPort, "127.0.0.1"}};
    for (const Side& side : sides) {
        SCOPED_TRACE(std::string(side.address) + " " + std::to_string(side.port));
        PortSquatter squatter(side.address, side.port, 2, 60000);
        ASSERT_TRUE(squatter.WaitStarted());
        QTest::qWait(100);
        EXPECT_FALSE(squatter.Bound()) << "another account bound a side of a service port";
        squatter.Stop();
    }
    EXPECT_EQ(Poll(port), "ACK POLL");
    CommandClient command(commandPort);
    EXPECT_EQ(command.Ask("C", 11).size(), 11);
}

// At the start: the controllers' port held by another account is named and had once free; the
// command port held by another account leaves the service without it, said in the log.
TEST_F(HeldPortsTest, PortsHeldByAnotherAccountAtTheStartAreNamed) {
    const quint16 port = test::ProgramPort();
    PortSquatter squatter("127.0.0.1", port, 2, 120000);
    ASSERT_TRUE(squatter.WaitBound(5000));
    AddConnexion("O", "OOOOOOOOOO", QString::number(port));
    TService_Tessaline& service = MakeService();
    ASSERT_TRUE(WaitForSequences(1));
    QTest::qWait(10 * parameters_.silenceTickMs);
    EXPECT_FALSE(service.ControllerServer().IsOpen());
    EXPECT_EQ(LinesWith("tenu par nobody (65534)").size(), 1)
        << LogTexts().join('\n').toStdString();
    squatter.Stop();
    ASSERT_TRUE(WaitFor([&] { return service.ControllerServer().IsOpen(); }));
    EXPECT_EQ(Poll(port), "ACK POLL");
    service_.reset();

    const quint16 commandPort = test::ProgramPort();
    PortSquatter onCommand("127.0.0.1", commandPort, 2, 120000);
    ASSERT_TRUE(onCommand.WaitBound(5000));
    parameters_.commandPort = commandPort;
    TService_Tessaline unheld(parameters_);
    EXPECT_FALSE(unheld.CommandPort().IsListening());
    const QStringList said =
        LinesWith(QString("Port de commande 127.0.0.1:%1 : ").arg(commandPort));
    ASSERT_EQ(said.size(), 1) << LogTexts().join('\n').toStdString();
    EXPECT_TRUE(said[0].endsWith(", tenu par nobody (65534)")) << said[0].toStdString();
    onCommand.Stop();
}

} // namespace
} // namespace tess
