// What the service must never do: stop because its log cannot be written, write the database
// password into the log. And the hand-over of a controller frame to the database thread.
#include "common/PasswordCipher.h"
#include "common/RegistryHelpers.h"
#include "common/platform/ExceptionChain.h"
#include "common/platform/Registry.h"
#include "tests/centralisation/ServiceFixture.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

namespace tess {
namespace {

using test::CommandClient;
using test::WaitFor;

class ServiceMendsTest : public test::ServiceFixture {};

TEST_F(ServiceMendsTest, ALogThatCannotBeWrittenLosesItsLinesAndNothingElse) {
    // A folder in the log file's place: every append fails.
    ASSERT_TRUE(QDir().mkpath(DataFolder() + "Tessaline.log"));
    AddConnexion("O");
    MakeService();
    ASSERT_TRUE(WaitForSequences(1));
    EXPECT_TRUE(service_->ControllerServer().IsOpen());
    CommandClient client(service_->CommandPort().Port());
    EXPECT_EQ(client.Ask("C", 11), QByteArray("CDDDDDDDDDD"));
    EXPECT_EQ(client.Ask("A", 1), QByteArray("A"));
    EXPECT_FALSE(service_->ControllerServer().IsOpen());
    EXPECT_FALSE(service_->Log().WriteText(202, ServiceLog::Information));
}

TEST_F(ServiceMendsTest, TheDatabasePasswordIsNeverWrittenToTheLog) {
    const QString secret = QStringLiteral("Secret-Passw0rd");
    QString stored = secret;
    PasswordCipher().EncryptPassword(stored);
    Registry::WriteValue(Registry::Root::Machine, DatabaseRegistryKey, "DatabasePass", stored);
    // The embedded engine takes any password; a missing file makes the opening fail.
    ASSERT_TRUE(QFile::remove(site_.Location() + "Tessaline.fdb"));
    MakeService();
    ASSERT_TRUE(WaitForSequences(1));
    const QStringList lines = LogTexts();
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], "Service Tessaline lancé");
    EXPECT_TRUE(lines[1].startsWith("Erreur lors de l'ouverture de la base de données Tessaline"));
    QFile log(DataFolder() + "Tessaline.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray bytes = log.readAll();
    EXPECT_FALSE(bytes.contains(secret.toUtf8()));
    EXPECT_FALSE(bytes.contains(stored.toUtf8()));
    EXPECT_FALSE(bytes.contains("masterkey"));
}

TEST_F(ServiceMendsTest, ProcessEventRunsTheProcessorOnTheDatabaseThreadWithOpenDatabases) {
    AddConnexion("O");
    MakeService();
    ASSERT_TRUE(WaitForSequences(1));
    struct Seen {
        QByteArray frame;
        int connection = 0;
        bool onDatabaseThread = false;
        bool siteOpen = false;
        bool catalogue = false;
    };
    std::vector<Seen> seen;
    service_->SetEventProcessor([&](DatabaseSession& session, const QByteArray& frame, int id) {
        seen.push_back({frame, id, service_->Database().IsDatabaseThread(),
                        session.IBDatabase1().isOpen(), session.IsEventCatalogueOpen()});
        if (frame == "bad")
            throw TessalineError("undecodable");
    });
    std::vector<bool> done;
    service_->ProcessEvent("frame", 4, [&](bool processed) {
        EXPECT_EQ(QThread::currentThread(), service_->thread());
        done.push_back(processed);
    });
    service_->ProcessEvent("bad", 5, [&](bool processed) { done.push_back(processed); });
    ASSERT_TRUE(WaitFor([&] { return done.size() == 2; }));
    // A frame that fails for a reason that would come back with it is kept whole, then told
    // processed (it may be acknowledged).
    EXPECT_EQ(done, (std::vector<bool>{true, true}));
    EXPECT_EQ(LogStartingWith("ProcessEvent : undecodable ; trame gardée entière dans ").size(), 1)
        << LogTexts().join("\n").toStdString();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].frame, "frame");
    EXPECT_EQ(seen[0].connection, 4);
    EXPECT_TRUE(seen[0].onDatabaseThread);
    EXPECT_TRUE(seen[0].siteOpen);
    EXPECT_TRUE(seen[0].catalogue);

    // Once the databases are closed, the processor finds the catalogue closed.
    CommandClient client(service_->CommandPort().Port());
    client.Ask("A", 1);
    service_->ProcessEvent("late", 6, [&](bool processed) { done.push_back(processed); });
    ASSERT_TRUE(WaitFor([&] { return done.size() == 3; }));
    EXPECT_FALSE(seen[2].catalogue);
    EXPECT_FALSE(seen[2].siteOpen);
}

TEST_F(ServiceMendsTest, TerminateEndsServiceExecuteWithTheStopPathOnce) {
    AddConnexion("O");
    MakeService();
    ASSERT_TRUE(WaitForSequences(1));
    QTimer::singleShot(0, service_.get(), [this] {
        service_->Terminate();
        service_->Terminate(); // a second signal
    });
    EXPECT_EQ(service_->ServiceExecute(), 0);
    EXPECT_EQ(LogTexts(),
              (QStringList{"Service Tessaline lancé", "Serveur centralisation lancé",
                           "Service Tessaline arrêté", "Serveur centralisation arrêté"}));
    EXPECT_FALSE(service_->ControllerServer().IsOpen());
}

} // namespace
} // namespace tess
