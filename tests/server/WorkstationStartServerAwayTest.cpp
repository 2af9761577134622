// A workstation started while its database server is away (the installed set-up: the suite's
// own user, Tessaline.fdb on the test's own server, stopped): the operator reads which server
// does not answer and what to run, in the program's words before the engine's, and once the
// server is started the home window attaches by itself and goes on as after a start with the
// server there: the session opens (or the login is asked) and the boards open, no restart.
#include "common/firebird/DatabaseAttachment.h"
#include "tests/server/ServerWorkstationTest.h"
#include "tests/support/WaitFor.h"
#include "workstation/core/ApplicationConnectionError.h"
#include "workstation/core/OperatorPassword.h"
#include "workstation/core/Session.h"
#include "workstation/core/WorkstationOutage.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <functional>

namespace tess::test {
namespace {

// Generous: CI may run everything at once on two cores.
constexpr int BackMs = 60000;

class WorkstationStartServerAwayTest : public ServerWorkstationTest {
protected:
    void SetUp() override {
        ServerWorkstationTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NO_FATAL_FAILURE(UseSuiteUser());
        Connect();
    }
    void TearDown() override {
        if (!Server().IsRunning())
            EXPECT_TRUE(Server().Start()) << Server().Error().toStdString();
        ServerWorkstationTest::TearDown();
    }
};

TEST_F(WorkstationStartServerAwayTest, TheHomeWindowAttachesByItselfOnceTheServerAnswers) {
    struct Case {
        const char* what;
        // An operator holds a password: the login is asked, as at a start with the server
        // there; else operator 1's session opens by itself.
        bool password;
    };
    for (const Case& c : {Case{"no password", false}, Case{"an operator's password", true}}) {
        SCOPED_TRACE(c.what);
        if (!app_->IsConnected())
            Connect();
        Exec(QStringLiteral("update T_OPERATEURS_OPR set OPR_MDP=? where OPR_ID=1"),
             {c.password ? OperatorPassword::StoredForm(*app_, QStringLiteral("Administrateur"),
                                                        QStringLiteral("secret"))
                         : QString()});
        home_.reset();
        app_->SetCurrentSession(nullptr);
        app_->CloseApplicationDatabase();
        sink_.Clear();
        Server().Stop();

        // The window's first show connects Tessaline.fdb.
        Show();
        ASSERT_TRUE(WaitFor([this] { return !sink_.Texts().isEmpty(); }, BackMs));
        const QString database = ThroughServer(QStringLiteral("Tessaline.fdb"));
        const QString away = ApplicationConnectionError::ServerAway(database);
        const auto server = DatabaseAttachment::ServerOf(database);
        ASSERT_TRUE(server);
        // Which server, that the suite's instance may be stopped, what to run, and then only
        // the engine's error.
        EXPECT_TRUE(away.contains(QStringLiteral("%1/%2").arg(server->host).arg(server->port)));
        EXPECT_TRUE(away.contains(QStringLiteral("install-firebird-instance.sh")));
        EXPECT_TRUE(away.contains(QStringLiteral("systemctl start tessaline-firebird.socket")));
        ASSERT_EQ(sink_.Texts().size(), 1);
        const QString told = sink_.Texts().front();
        EXPECT_TRUE(told.startsWith(ApplicationConnectionError::State(QString())));
        const qsizetype line = told.indexOf(away);
        const qsizetype engine = told.indexOf(QStringLiteral("-902"));
        EXPECT_GT(line, 0) << told.toStdString();
        EXPECT_GT(engine, line) << told.toStdString();
        EXPECT_EQ(home_->LabelConnectionState->text(),
                  ApplicationConnectionError::State(QString(), database));
        EXPECT_TRUE(app_->Outage().IsUnderWay());
        EXPECT_FALSE(home_->home_sites->isEnabled());
        EXPECT_FALSE(home_->home_operators->isEnabled());

        // The server back: the window attaches without a word, and goes on.
        int logins = 0;
        QTimer closeLogin;
        QObject::connect(&closeLogin, &QTimer::timeout, [&logins] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ++logins;
                dialog->reject();
            }
        });
        closeLogin.start(20);
        ASSERT_TRUE(Server().Start()) << Server().Error().toStdString();
        if (c.password)
            EXPECT_TRUE(
                WaitFor([&] { return logins == 1 && home_->home_session->isEnabled(); }, BackMs));
        else
            EXPECT_TRUE(WaitFor(
                [this] {
                    return app_->CurrentSession() && home_->home_sites->isEnabled() &&
                           home_->home_operators->isEnabled();
                },
                BackMs));
        closeLogin.stop();
        EXPECT_TRUE(app_->IsConnected());
        EXPECT_FALSE(app_->Outage().IsUnderWay());
        EXPECT_TRUE(home_->LabelConnectionState->isHidden());
        EXPECT_EQ(sink_.Texts().size(), 1) << sink_.Texts().join('|').toStdString();
    }
}

// A box left open by the operator: it is recorded, then the server comes back while it is still
// shown, and the box stays until the window has attached or the bound has passed.
class HeldBoxSink : public RecordingMessageSink {
public:
    explicit HeldBoxSink(std::function<void()> whileShown, std::function<bool()> attached)
        : whileShown_(std::move(whileShown)), attached_(std::move(attached)) {}
    void Error(const QString& text) override {
        RecordingMessageSink::Error(text);
        whileShown_();
        attachedWhileShown_ = WaitFor(attached_, BackMs);
    }
    bool AttachedWhileShown() const { return attachedWhileShown_; }

private:
    std::function<void()> whileShown_;
    std::function<bool()> attached_;
    bool attachedWhileShown_ = false;
};

// The box says that Tessaline connects by itself once the server answers: it does so while the
// box is still open, not only once the operator has closed it.
TEST_F(WorkstationStartServerAwayTest, TheWindowAttachesWhileItsBoxIsStillOpen) {
    home_.reset();
    app_->SetCurrentSession(nullptr);
    app_->CloseApplicationDatabase();
    Server().Stop();
    HeldBoxSink box([this] { ASSERT_TRUE(Server().Start()) << Server().Error().toStdString(); },
                    [this] { return app_->IsConnected() && app_->CurrentSession() != nullptr; });
    // The window goes before the sink it tells, whichever way the test ends.
    struct HomeGoesFirst {
        std::unique_ptr<ServerHome>& home;
        ~HomeGoesFirst() { home.reset(); }
    } homeGoesFirst{home_};
    Show(&box);
    ASSERT_TRUE(WaitFor([&box] { return !box.Texts().isEmpty(); }, BackMs));
    EXPECT_TRUE(box.AttachedWhileShown());
    EXPECT_TRUE(WaitFor([this] { return home_->home_sites->isEnabled(); }, BackMs));
    EXPECT_EQ(box.Texts().size(), 1) << box.Texts().join('|').toStdString();
}

} // namespace
} // namespace tess::test
