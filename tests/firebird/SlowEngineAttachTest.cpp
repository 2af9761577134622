// A server slow to answer is told from one that does not answer: the suite's instance takes each
// connection at once and starts an engine for it, which takes seconds on a busy computer. An
// attachment through a relay that takes the connection and reaches the server only 6 s later
// (past the 4 s given to a server that does not answer) is waited for, its progress told, by
// the programs' attachments (the driver's opening, bounded or not, and the client library's probe
// the service's and the workstation's openings begin with) and the installer's rights step; a
// port whose listener takes no connection is still given up after 4 s.
#include "common/firebird/AttachmentWatch.h"
#include "common/firebird/DatabaseAttachment.h"
#include "common/firebird/FirebirdAdmin.h"
#include "tests/support/FirebirdServerProcess.h"
#include "tests/support/HoldingRelay.h"
#include "tests/support/LoopbackAddress.h"
#include "tests/support/QStringPrinter.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QProcess>
#include <QSqlDatabase>
#include <QStringList>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>

namespace tess::test {
namespace {

constexpr int EngineStartMs = 6000;

class SlowEngineAttachTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Server().IsRunning()) << Server().Error().toStdString();
        const QString user = QString::fromLatin1(FirebirdServerProcess::User);
        file_ = Server().DataFolder() + QStringLiteral("SLOW.FDB");
        if (!QFile::exists(file_)) {
            const FirebirdAdmin::Result created =
                FirebirdAdmin::CreateDatabase(Server().Prefix() + file_, user, Server().Password());
            ASSERT_TRUE(created.ok) << created.message.toStdString();
        }
        relay_ = std::make_unique<HoldingRelay>(Server().Port());
        ASSERT_TRUE(relay_->Start());
        relay_->PassLate(EngineStartMs);
        DatabaseAttachment::SetProgressTold([this](const QString& line) {
            QMutexLocker lock(&mutex_);
            progress_ << line;
        });
    }
    void TearDown() override { DatabaseAttachment::SetProgressTold({}); }

    static FirebirdServerProcess& Server() { return FirebirdServerProcess::Shared(); }
    QString ThroughRelay() const { return relay_->Prefix() + file_; }
    QStringList Progress() {
        QMutexLocker lock(&mutex_);
        return progress_;
    }

    QString file_;
    std::unique_ptr<HoldingRelay> relay_;
    QMutex mutex_;
    QStringList progress_;
};

TEST_F(SlowEngineAttachTest, AnAttachmentWhoseEngineStartsIn6SecondsIsWaitedForAndItsWaitTold) {
    const QString user = QString::fromLatin1(FirebirdServerProcess::User);
    struct Case {
        const char* name;
        std::function<QString()> attach;
    };
    const Case cases[] = {
        {"the driver's opening, no bound given (a site's, the workstation's)",
         [&] {
             QString problem;
             {
                 QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", "slow engine");
                 db.setDatabaseName(ThroughRelay());
                 db.setUserName(user);
                 db.setPassword(Server().Password());
                 if (!DatabaseAttachment::Open(db, problem) && problem.isEmpty())
                     problem = "not opened";
                 db.close();
             }
             QSqlDatabase::removeDatabase("slow engine");
             return problem;
         }},
        {"the driver's opening bounded by 4 s (the service's)",
         [&] {
             QString problem;
             {
                 QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", "slow engine 4 s");
                 db.setDatabaseName(ThroughRelay());
                 db.setUserName(user);
                 db.setPassword(Server().Password());
                 if (!DatabaseAttachment::Open(db, problem, std::chrono::seconds(4)) &&
                     problem.isEmpty())
                     problem = "not opened";
                 db.close();
             }
             QSqlDatabase::removeDatabase("slow engine 4 s");
             return problem;
         }},
        {"the client library's probe bounded by 4 s (the service's, the workstation's)",
         [&] {
             const FirebirdAdmin::Result probe =
                 FirebirdAdmin::ProbeAttach(ThroughRelay(), user, Server().Password(), 4);
             return probe.ok ? QString() : probe.message;
         }},
    };
    // The installer's rights step, a process of its own, runs meanwhile: its attachment
    // through the relay waits in the same way.
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TESSALINE_DATABASE_USER", user);
    environment.insert("TESSALINE_DATABASE_PASSWORD", Server().Password());
    environment.insert("TESSALINE_SERVICE_DATABASE_USER", "TESSALINE_SERVICE");
    tool.setProcessEnvironment(environment);
    tool.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer toolTook;
    toolTook.start();
    tool.start(TESSALINE_PROGRAMS_DIR "/TessalineDatabaseSettings",
               {"--grant-service", ThroughRelay()});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            QMutexLocker lock(&mutex_);
            progress_.clear();
        }
        const int passed = relay_->Passed();
        QElapsedTimer took;
        took.start();
        EXPECT_EQ(c.attach(), QString());
        // Waited for the engine, not refused before it came.
        EXPECT_GE(took.elapsed(), EngineStartMs - 500);
        EXPECT_GT(relay_->Passed(), passed);
        const QStringList told = Progress();
        ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
        EXPECT_TRUE(told.first().startsWith("Serveur Firebird " + relay_->Prefix().chopped(1) +
                                            " : connexion prise, attachement en cours"))
            << told.first().toStdString();
    }
    ASSERT_TRUE(tool.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(tool.readAll());
    EXPECT_EQ(tool.exitCode(), 0) << output.toStdString();
    EXPECT_GE(toolTook.elapsed(), EngineStartMs - 500);
    // Its wait told on its output, no attempt given up.
    EXPECT_TRUE(output.contains("connexion prise, attachement en cours")) << output.toStdString();
    EXPECT_FALSE(output.contains("attempt")) << output.toStdString();
}

// A listener whose process takes no connection (the kernel completes them in its queue): the
// attachment is given up after the bound of a server that does not answer, however long the
// client would wait for a server that took it.
TEST_F(SlowEngineAttachTest, AListenerThatTakesNoConnectionIsGivenUpAfterTheBound) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address = LoopbackAddress(0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 8), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const QString database =
        QStringLiteral("127.0.0.1/%1:%2").arg(ntohs(address.sin_port)).arg(file_);
    ASSERT_GT(AttachmentWatch::AnsweredBound().count(), AttachmentWatch::UnansweredSeconds);

    QElapsedTimer took;
    took.start();
    QString problem;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", "takes nothing");
        db.setDatabaseName(database);
        db.setUserName(QString::fromLatin1(FirebirdServerProcess::User));
        db.setPassword(Server().Password());
        EXPECT_FALSE(DatabaseAttachment::Open(db, problem));
    }
    QSqlDatabase::removeDatabase("takes nothing");
    const qint64 opened = took.elapsed();
    EXPECT_TRUE(problem.contains("attachement non fait en 4 s")) << problem.toStdString();
    EXPECT_GE(opened, 3500);
    EXPECT_LT(opened, 15000);
    took.restart();
    const FirebirdAdmin::Result probe = FirebirdAdmin::ProbeAttach(
        database, QString::fromLatin1(FirebirdServerProcess::User), Server().Password(), 4);
    EXPECT_FALSE(probe.ok);
    EXPECT_LT(took.elapsed(), 15000);
    EXPECT_TRUE(Progress().isEmpty()) << Progress().join('\n').toStdString();
    ::close(listener);
}

} // namespace
} // namespace tess::test
