// Every site path of the home window end to end: real application and site databases, the
// real centralisation control window talking to a loopback stand-in of the service's command
// port, and recorders in place of the notification program and the in-process server.
#include "workstation/core/SiteLifeCycle.h"
#include "common/CentralisationIni.h"
#include "common/firebird/QueryRows.h"
#include "common/net/ListenerAccountCheck.h"
#include "common/platform/DataFolder.h"
#include "common/platform/ExceptionChain.h"
#include "common/platform/IniFile.h"
#include "common/texts/MessageTable.h"
#include "tests/core/ApplicationDatabaseTest.h"
#include "tests/simulators/CommandPortStandIn.h"
#include "tests/simulators/SupervisorStub.h"
#include "tests/support/ForeignAccount.h"
#include "tests/support/ProgramPort.h"
#include "workstation/commands/SupervisorLauncher.h"
#include "workstation/core/HomeWindowFactory.h"
#include "workstation/core/Session.h"
#include "workstation/core/SiteDefinition.h"
#include "workstation/core/SiteDialogs.h"
#include "workstation/core/TfrmAccueil.h"
#include "workstation/events/TFormCentralisation.h"
#include "workstation/events/TForm_Cde_Centralisation.h"
#include "workstation/events/TdmSiteDatabaseActions.h"
#include "workstation/sitedb/TdmSite.h"
#include "workstation/sitedb/TdmSiteOpener.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

namespace tess {
namespace {

using test::WaitUntil;

// The site dialogs, answered by the test.
class ScriptedSiteDialogs : public SiteDialogs {
public:
    SiteWizardResult wizardResult = SiteWizardResult::Cancelled;
    SiteChoice wizardSite;
    SiteDialogResult recordResult = SiteDialogResult::Cancelled;
    SiteChoice recordSite;
    SiteDialogResult selectResult = SiteDialogResult::Cancelled;
    SiteChoice selectedSite;
    QStringList calls;
    QString recordFilePreset;

    SiteWizardResult RunSiteWizard(QWidget*, SiteChoice& site) override {
        calls << "wizard";
        site = wizardSite;
        return wizardResult;
    }
    SiteDialogResult EditSiteRecord(QWidget*, Session*, SiteChoice& site) override {
        calls << "record";
        recordFilePreset = site.databaseFile;
        if (recordResult == SiteDialogResult::Accepted)
            site = {recordSite.name, recordSite.databaseFile.isEmpty() ? site.databaseFile
                                                                       : recordSite.databaseFile};
        return recordResult;
    }
    SiteDialogResult SelectSite(QWidget*, SiteChoice& site) override {
        calls << "select";
        site = selectedSite;
        return selectResult;
    }
    ImportWarningChoice ShowImportWarning(QWidget*) override {
        return ImportWarningChoice::Cancelled;
    }
};

class TestHome : public TfrmAccueil {
public:
    using TfrmAccueil::TfrmAccueil;
    QStringList transientMessages;

protected:
    void ShowTransientMessage(const QString& caption, const QString& text) override {
        transientMessages << caption + "|" + text;
    }
};

// What the site module can do besides dropping for real: a drop outcome chosen by the test.
class FixedDropActions : public SiteDatabaseActions {
public:
    SiteDropResult result;
    QStringList dropped;
    SiteDropResult DropSiteDatabase(const QString& file) override {
        dropped << file;
        return result;
    }
    void SetControllersUserCode(const QString&) override {}
};

class SiteLifeCycleTest : public test::ApplicationDatabaseTest {
protected:
    void SetUp() override {
        ApplicationDatabaseTest::SetUp();
        QApplication::setQuitOnLastWindowClosed(false);
        settings_ = [] {
            return SiteConnectionSettings{DataFolder(), QStringLiteral("SYSDBA"),
                                          QStringLiteral("masterkey"), 0};
        };
        site_ = std::make_unique<TdmSite>(settings_, SiteSchemaSettings::Defaults());
        opener_ = std::make_unique<TdmSiteOpener>(*site_);
        actions_ = std::make_unique<TdmSiteDatabaseActions>(*site_, settings_);
        processes_.serviceInstalled = [this] { return serviceInstalled_; };
        processes_.endNotificationProgram = [this] { events_ << "end"; };
        processes_.startNotificationProgram = [this] { events_ << "start"; };
        standIn_.beforeAnswer = [this](char command) {
            events_ << QStringLiteral("answer %1").arg(QLatin1Char(command));
        };
    }
    void TearDown() override {
        home_.reset();
        ApplicationDatabaseTest::TearDown();
        actions_.reset();
        opener_.reset();
        site_.reset();
    }

    void Show(quint16 port = 0) {
        home_ = std::make_unique<TestHome>(*app_, *opener_, sink_);
        home_->SetSiteDialogs(dialogs_);
        home_->SetSiteDatabaseActions(actions_.get());
        home_->SetWorkspaceProcesses(processes_);
        const quint16 commandPort = port ? port : standIn_.Port();
        home_->WindowFactory().Register(
            "TForm_Cde_Centralisation",
            [this, commandPort](QWidget* owner, Session*, int command) -> QWidget* {
                auto* window = new TForm_Cde_Centralisation(
                    owner, char(command), sink_, [this] { return site_->IBDatabase1(); },
                    processes_, commandPort);
                window->Client().SetTickInterval(tickMs_);
                return window;
            });
        home_->WindowFactory().Register("TFormCentralisation",
                                        [this](QWidget* owner, Session*, int) {
                                            ++serversCreated_;
                                            return new QWidget(owner);
                                        });
        // The live event window itself is tested on its own; here it only has to exist.
        home_->WindowFactory().Register("TfrmEvenements", [](QWidget* owner, Session*, int) {
            return new QWidget(owner, Qt::Tool | Qt::FramelessWindowHint);
        });
        home_->show();
        QApplication::processEvents();
        QApplication::processEvents();
        ASSERT_NE(app_->CurrentSession(), nullptr);
    }

    // A new site database with its SITES rows (site and application) and two controller
    // identification rows; the module is left without an open site.
    QString MakeSite(const QString& name) {
        if (!app_->IsConnected())
            Connect();
        QString file;
        EXPECT_TRUE(site_->CreateSiteDatabase(file));
        EXPECT_EQ(site_->InsertSiteRecord(name, QDateTime::currentDateTime()), 1);
        QSqlQuery query(site_->ConnexionSite());
        EXPECT_TRUE(
            query.exec("insert into IDENTIFICATION (NUM_CENT, COD_UTIL) values (1, '0000')"));
        EXPECT_TRUE(
            query.exec("insert into IDENTIFICATION (NUM_CENT, COD_UTIL) values (2, '0000')"));
        site_->ConnexionSite().commit();
        site_->CloseSite();
        AddSite(name, file);
        return file;
    }
    QString IniValue(const QString& key) {
        IniFile ini(TessalineIniPath(home_->DataFolder()));
        EXPECT_TRUE(ini.Load());
        return ini.ReadString("Centralisation", key, "<none>");
    }
    const SiteDefinition* OpenSite() const {
        return app_->CurrentSession() ? app_->CurrentSession()->GetSiteDefinition() : nullptr;
    }
    // The hand-over is over once the control window is gone and the program started.
    bool HandOverDone() {
        return WaitUntil(
            [this] { return !home_->CentralisationCommandWindow() && events_.contains("start"); });
    }
    QStringList UserCodes() {
        QStringList codes;
        QSqlQuery query(site_->ConnexionSite());
        query.exec("select COD_UTIL from IDENTIFICATION order by NUM_CENT");
        EXPECT_TRUE(QueryRows::Read(query, [&] { codes << query.value(0).toString(); }))
            << QueryRows::Error(query).toStdString();
        return codes;
    }

    TdmSite::SettingsProvider settings_;
    std::unique_ptr<TdmSite> site_;
    std::unique_ptr<TdmSiteOpener> opener_;
    std::unique_ptr<TdmSiteDatabaseActions> actions_;
    ScriptedSiteDialogs dialogs_;
    WorkspaceProcesses processes_;
    bool serviceInstalled_ = false;
    int tickMs_ = 20;
    int serversCreated_ = 0;
    QStringList events_;
    test::CommandPortStandIn standIn_;
    std::unique_ptr<TestHome> home_;
};

TEST_F(SiteLifeCycleTest, NewSiteRewritesTheIniSendsReloadAndHandsTheOperatorCodeToControllers) {
    const QString file = MakeSite("Entrepôt");
    Exec("update T_OPERATEURS_OPR set OPR_CODE=? where OPR_ID=1", {QStringLiteral("4321")});
    Show();
    // Even a file that already names this site is rewritten and reloaded for a new site.
    ASSERT_TRUE(WriteCentralisationIni(home_->DataFolder(), file));
    dialogs_.wizardResult = SiteWizardResult::Created;
    dialogs_.wizardSite = {"Entrepôt", file};

    home_->LifeCycle().NewSite();

    ASSERT_NE(OpenSite(), nullptr);
    EXPECT_EQ(OpenSite()->GetPath(), file);
    EXPECT_EQ(IniValue("DatabaseSite"), file);
    EXPECT_EQ(IniValue("DatabasePath"), home_->DataFolder());
    ASSERT_TRUE(HandOverDone());
    EXPECT_EQ(standIn_.Received(), QByteArray("R"));
    // Ended before the file changed, started only once the service had answered.
    EXPECT_EQ(events_, QStringList({"end", "answer R", "start"}));
    EXPECT_EQ(serversCreated_, 1);
    EXPECT_NE(home_->LiveEventWindow(), nullptr);
    EXPECT_EQ(UserCodes(), QStringList({"4321", "4321"}));
    EXPECT_EQ(Count("select count(*) from JOURNAL where ACTION_ID=77"), 1);
}

// A Tessaline.ini that cannot be written (a folder under its name): no "R", which would make the
// service reload the file as it stands, and the operator is told which file failed.
TEST_F(SiteLifeCycleTest, AnIniThatCannotBeWrittenSendsNoReloadAndNamesTheFile) {
    const QString file = MakeSite("Entrepôt");
    Show();
    const QString ini = TessalineIniPath(home_->DataFolder());
    QFile::remove(ini);
    ASSERT_TRUE(QDir().mkpath(ini));
    dialogs_.wizardResult = SiteWizardResult::Created;
    dialogs_.wizardSite = {"Entrepôt", file};

    home_->LifeCycle().NewSite();

    ASSERT_NE(OpenSite(), nullptr);
    ASSERT_TRUE(HandOverDone());
    EXPECT_EQ(home_->CentralisationCommandWindow(), nullptr);
    QTest::qWait(100);
    EXPECT_EQ(standIn_.Received(), QByteArray());
    EXPECT_EQ(events_, QStringList({"end", "start"}));
    EXPECT_EQ(sink_.Texts().filter(ini).size(), 1) << sink_.Texts().join('|').toStdString();
}

// Only OK creates a site: "Annuler" of the wizard or of the record dialog opens nothing.
TEST_F(SiteLifeCycleTest, ANewSiteIsOpenedOnlyWhenTheDialogThatMadeItEndedWithOk) {
    const QString file = MakeSite("Atelier");
    Show();
    struct Case {
        SiteWizardResult wizard;
        SiteDialogResult record;
        bool opened;
        QStringList calls;
    };
    const Case cases[] = {
        {SiteWizardResult::Cancelled, SiteDialogResult::Accepted, false, {"wizard"}},
        {SiteWizardResult::DescribeInRecordDialog,
         SiteDialogResult::Cancelled,
         false,
         {"wizard", "record"}},
        {SiteWizardResult::DescribeInRecordDialog,
         SiteDialogResult::Accepted,
         true,
         {"wizard", "record"}},
    };
    for (const Case& c : cases) {
        dialogs_.calls.clear();
        dialogs_.wizardResult = c.wizard;
        // A cancelled wizard may still carry what it had gathered.
        dialogs_.wizardSite = {"Atelier", file};
        dialogs_.recordResult = c.record;
        dialogs_.recordSite = {"Atelier vide", file};
        home_->LifeCycle().NewSite();
        EXPECT_EQ(dialogs_.calls, c.calls);
        EXPECT_EQ(OpenSite() != nullptr, c.opened);
        EXPECT_EQ(site_->IsSiteOpen(), c.opened);
        if (c.opened) {
            EXPECT_EQ(OpenSite()->GetName(), "Atelier vide");
            EXPECT_TRUE(HandOverDone());
        }
        home_->CloseSite();
    }
}

TEST_F(SiteLifeCycleTest, ANewSiteWithAnEmptyNameRaisesAndLeavesNoSiteOpen) {
    const QString file = MakeSite("Sans nom");
    Show();
    dialogs_.wizardResult = SiteWizardResult::Created;
    dialogs_.wizardSite = {QString(), file};
    try {
        home_->LifeCycle().NewSite();
        FAIL() << "no exception";
    } catch (const TessalineError& e) {
        EXPECT_EQ(e.Message(), "Nom du site vide.");
    }
    EXPECT_EQ(OpenSite(), nullptr);
    EXPECT_FALSE(site_->IsSiteOpen());
    EXPECT_TRUE(standIn_.Received().isEmpty());
}

// The service is not told anything; the notification program is started anew (a running one
// is ended first), each time the site is opened: after the site was closed its in-process
// server is gone and the running program has stopped polling.
TEST_F(SiteLifeCycleTest, OpeningTheSiteTheIniNamesOnlyRestartsTheNotificationProgram) {
    const QString file = MakeSite("Siège");
    Show();
    ASSERT_TRUE(WriteCentralisationIni(home_->DataFolder(), file));
    const QDateTime written = QFileInfo(TessalineIniPath(home_->DataFolder())).lastModified();
    dialogs_.selectResult = SiteDialogResult::Accepted;
    dialogs_.selectedSite = {"Siège", file};
    QTest::qWait(20);

    for (int opening = 0; opening < 2; ++opening) {
        events_.clear();
        home_->LifeCycle().OpenChosenSite();

        ASSERT_NE(OpenSite(), nullptr);
        EXPECT_EQ(events_, QStringList({"end", "start"}));
        EXPECT_EQ(serversCreated_, opening + 1);
        EXPECT_EQ(home_->CentralisationCommandWindow(), nullptr);
        home_->CloseSite();
        EXPECT_EQ(home_->CentralisationServer(), nullptr);
    }
    QTest::qWait(100);
    EXPECT_TRUE(standIn_.Received().isEmpty());
    EXPECT_EQ(QFileInfo(TessalineIniPath(home_->DataFolder())).lastModified(), written);
}

// The in-process server exists exactly while a site is open and the service is not installed.
TEST_F(SiteLifeCycleTest, OpeningAnotherSiteSendsReloadAndCreatesTheServerOnlyWithoutService) {
    const QString file = MakeSite("Dépôt");
    for (const bool installed : {false, true}) {
        serviceInstalled_ = installed;
        serversCreated_ = 0;
        events_.clear();
        Show();
        ASSERT_TRUE(WriteCentralisationIni(home_->DataFolder(), "S1.FDB"));
        home_->LifeCycle().OpenSelectedSite("Dépôt", file);
        ASSERT_TRUE(HandOverDone());
        EXPECT_EQ(IniValue("DatabaseSite"), file);
        EXPECT_EQ(serversCreated_, installed ? 0 : 1);
        EXPECT_EQ(home_->CentralisationServer() != nullptr, !installed);
        home_->CloseSite();
        EXPECT_EQ(home_->CentralisationServer(), nullptr);
        EXPECT_EQ(home_->LiveEventWindow(), nullptr);
        home_.reset();
    }
    EXPECT_EQ(standIn_.Received(), QByteArray("RR"));
}

// "SUPERVISION" starts the supervisor on the open site's database file; closing the site ends it.
TEST_F(SiteLifeCycleTest, SupervisionStartsTheSupervisorOnTheSiteFileAndClosingTheSiteEndsIt) {
    const QString file = MakeSite("Entrepôt");
    test::SupervisorStub stub;
    ASSERT_TRUE(stub.Install());
    SupervisorLauncher launcher(stub.Program());
    Show();
    home_->SetSupervisorLauncher(&launcher);
    // Without a site nothing starts.
    home_->nav_supervisionClick();
    EXPECT_EQ(launcher.Starts(), 0);

    home_->LifeCycle().OpenSelectedSite("Entrepôt", file);
    ASSERT_NE(OpenSite(), nullptr);
    home_->nav_supervisionClick();
    ASSERT_TRUE(WaitUntil([&] { return stub.Starts().size() == 1; }));
    EXPECT_EQ(stub.Starts(), QStringList{"1|" + file});
    EXPECT_FALSE(file.contains('/'));

    home_->CloseSite();
    EXPECT_EQ(launcher.Running(), nullptr);
    EXPECT_EQ(stub.Ends(), 1);
    // The tile stays disabled: the installation has no supervisor program.
    EXPECT_FALSE(home_->findChild<QToolButton*>("nav_supervision")->isEnabled());
    home_.reset();
}

TEST_F(SiteLifeCycleTest, ModifyingReopensTheSameDatabaseUnderTheNameTheDialogStored) {
    const QString file = MakeSite("Ancien nom");
    Show();
    home_->LifeCycle().OpenSelectedSite("Ancien nom", file);
    HandOverDone();
    dialogs_.recordResult = SiteDialogResult::Accepted;
    dialogs_.recordSite = {"Nouveau nom", QString()};
    home_->LifeCycle().ModifySite();
    EXPECT_EQ(dialogs_.recordFilePreset, file);
    ASSERT_NE(OpenSite(), nullptr);
    EXPECT_EQ(OpenSite()->GetName(), "Nouveau nom");
    EXPECT_EQ(OpenSite()->GetPath(), file);
    EXPECT_EQ(Count("select count(*) from JOURNAL where ACTION_ID=76"), 1);
}

TEST_F(SiteLifeCycleTest, DeletingWaitsForTheServiceThenDropsTheDatabaseAndTheRow) {
    const QString file = MakeSite("A supprimer");
    Show();
    home_->LifeCycle().OpenSelectedSite("A supprimer", file);
    ASSERT_TRUE(HandOverDone());
    events_.clear();
    const QString path = DataFolder() + file;
    // The answer comes late, yet within the tick that would count it as missing.
    tickMs_ = 400;
    standIn_.answerDelayMs = 150;
    bool fileThereAtAnswer = false;
    ASSERT_TRUE(QFile::exists(path));
    standIn_.beforeAnswer = [&](char) { fileThereAtAnswer = QFile::exists(path); };
    sink_.ScriptAnswer(MessageAnswer::Yes);

    home_->LifeCycle().DeleteSite();

    EXPECT_TRUE(fileThereAtAnswer); // nothing dropped before the service answered
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(Count("select count(*) from SITES where BASE='" + file + "'"), 0);
    EXPECT_EQ(OpenSite(), nullptr);
    EXPECT_EQ(IniValue("DatabaseSite"), "");
    EXPECT_EQ(standIn_.Received(), QByteArray("RR"));
    EXPECT_EQ(events_, QStringList({"end", "start"}));
    EXPECT_EQ(home_->transientMessages,
              QStringList({"Suppression du site en cours...|Veuillez patienter SVP..."}));
    EXPECT_EQ(sink_.Texts().first(), MessageTable::Textes(54));
}

TEST_F(SiteLifeCycleTest, ADatabaseInUseElsewhereIsNotDeletedAndItsRowStays) {
    const QString file = MakeSite("Occupé");
    Show();
    home_->LifeCycle().OpenSelectedSite("Occupé", file);
    ASSERT_TRUE(HandOverDone());
    // Another workstation holds the database.
    QSqlDatabase other = TdmSite::AddSiteConnection("other workstation");
    other.setDatabaseName(DataFolder() + file);
    other.setUserName("SYSDBA");
    other.setPassword("masterkey");
    ASSERT_TRUE(other.open());
    sink_.ScriptAnswer(MessageAnswer::Yes);

    home_->LifeCycle().DeleteSite();

    EXPECT_TRUE(QFile::exists(DataFolder() + file));
    EXPECT_EQ(Count("select count(*) from SITES where BASE='" + file + "'"), 1);
    EXPECT_EQ(sink_.Texts().last(), MessageTable::Textes(55) + "\n" + MessageTable::Textes(56));
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("other workstation");
}

// The row goes only with its database: a server that is down or a refused password keeps it.
TEST_F(SiteLifeCycleTest, TheSitesRowFollowsTheDropOutcome) {
    struct Case {
        SiteDropOutcome outcome;
        bool rowRemoved;
        QString message;
    };
    const Case cases[] = {
        {SiteDropOutcome::Dropped, true, QString()},
        {SiteDropOutcome::FileMissing, true, QString()},
        {SiteDropOutcome::InUse, false, MessageTable::Textes(55) + "\n" + MessageTable::Textes(56)},
        {SiteDropOutcome::Unreachable, false, MessageTable::Textes(55) + "\nconnection refused"},
    };
    const QString file = MakeSite("Quelque part");
    FixedDropActions drops;
    Show();
    home_->SetSiteDatabaseActions(&drops);
    for (const Case& c : cases) {
        home_->LifeCycle().OpenSelectedSite("Quelque part", file);
        sink_.Clear();
        drops.result = {c.outcome, "connection refused"};
        home_->LifeCycle().DeleteSiteRecord();
        EXPECT_EQ(OpenSite(), nullptr);
        EXPECT_EQ(Count("select count(*) from SITES where BASE='" + file + "'"),
                  c.rowRemoved ? 0 : 1);
        EXPECT_EQ(sink_.Texts().join('|'), c.message);
        if (c.rowRemoved)
            AddSite("Quelque part", file);
    }
}

TEST_F(SiteLifeCycleTest, DropOfAMissingFileAndWithAWrongPasswordAreToldApart) {
    TdmSiteDatabaseActions missing(*site_, settings_);
    EXPECT_EQ(missing.DropSiteDatabase("S64999.FDB").outcome, SiteDropOutcome::FileMissing);
    const QString file = MakeSite("Protégé");
    TdmSiteDatabaseActions wrongPassword(*site_, [] {
        return SiteConnectionSettings{DataFolder(), "SYSDBA", "wrong", 0};
    });
    // The embedded engine trusts the local user; only a server checks the password. Either the
    // drop succeeds or it is refused without the file being called missing.
    const SiteDropResult result = wrongPassword.DropSiteDatabase(file);
    EXPECT_NE(result.outcome, SiteDropOutcome::FileMissing);
    EXPECT_EQ(missing.DropSiteDatabase("../Tessaline.fdb").outcome, SiteDropOutcome::Unreachable);
    EXPECT_TRUE(QFile::exists(DataFolder() + "Tessaline.fdb"));
}

TEST_F(SiteLifeCycleTest, WithNoServiceListeningTheDeletionStillEndsAndTheProgramStarts) {
    const QString file = MakeSite("Hors ligne");
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    Show(closedPort);
    home_->LifeCycle().OpenSelectedSite("Hors ligne", file);
    ASSERT_TRUE(HandOverDone());
    EXPECT_TRUE(sink_.Texts().contains("Erreur connexion service Tessaline"));
    events_.clear();
    sink_.ScriptAnswer(MessageAnswer::Yes);
    home_->LifeCycle().DeleteSite();
    EXPECT_FALSE(QFile::exists(DataFolder() + file));
    EXPECT_EQ(Count("select count(*) from SITES where BASE='" + file + "'"), 0);
    EXPECT_TRUE(WaitUntil([this] { return events_.contains("start"); }));
}

// A service run without its unit (a machine whose first process is not systemd) leaves no key:
// the workstation knows it by the command port it holds. While root or the service's account
// holds the port the workstation hosts no server of its own, so nothing of it reaches the
// shared log; with the port free, or held by another account (another operator's workstation
// hosting its server), it hosts one, which writes the service's start and stop lines.
TEST_F(SiteLifeCycleTest, TheWorkstationHostsItsServerOnlyWhileNoServiceHoldsTheCommandPort) {
    if (!test::ForeignAccount::CanSwitch())
        GTEST_SKIP() << "the port's holder plays another account: root's test runs only";
    const QString file = MakeSite("Dépôt");
    enum class Holder { Nobody, Root, ServiceAccount, OtherAccount };
    struct Case {
        Holder holder;
        bool hosts;
        const char* what;
    };
    const Case cases[] = {
        {Holder::Nobody, true, "port free"},
        {Holder::Root, false, "port held by root (a socket unit, a service run as root)"},
        {Holder::ServiceAccount, false, "port held by the service's account"},
        {Holder::OtherAccount, true, "port held by another account"},
    };
    // The start and stop lines in the shared log so far.
    const auto serviceLines = [] {
        QFile log(DataFolder() + "Tessaline.log");
        const QString text =
            log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
        return std::make_pair(text.count("Service Tessaline lancé"),
                              text.count("Service Tessaline arrêté"));
    };
    struct StandInsBack {
        ~StandInsBack() { ListenerAccountCheck::SetForTests(std::nullopt); }
    } standInsBack;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events_.clear();
        QTcpServer rootListener;
        std::unique_ptr<test::ForeignListener> foreignListener;
        quint16 port = 0;
        if (c.holder == Holder::Nobody) {
            port = test::ProgramPort();
        } else if (c.holder == Holder::Root) {
            ASSERT_TRUE(rootListener.listen(QHostAddress::LocalHost, 0));
            port = rootListener.serverPort();
        } else {
            foreignListener = std::make_unique<test::ForeignListener>(QByteArray(), 60000);
            port = foreignListener->WaitListening();
            ASSERT_NE(port, 0);
        }
        // The service's account is the data folder's owner (here the test's own, root); the
        // listener's account stands in for it in the one case.
        ListenerAccountCheck::SetForTests(c.holder == Holder::ServiceAccount
                                              ? std::optional<uint>(test::ForeignAccount::NobodyUid)
                                              : std::nullopt);
        processes_.serviceInstalled = WorkspaceProcesses::Defaults(port).serviceInstalled;
        Show();
        // The real in-process server, on the port the case holds.
        ServiceParameters parameters = TFormCentralisation::InProcessParameters();
        parameters.commandAddress = QHostAddress::LocalHost;
        parameters.commandPort = port;
        parameters.controllerAddress = QHostAddress::LocalHost;
        TFormCentralisation::Register(home_->WindowFactory(), {}, parameters);
        const auto linesBefore = serviceLines();
        ASSERT_TRUE(WriteCentralisationIni(home_->DataFolder(), "S1.FDB"));

        home_->LifeCycle().OpenSelectedSite("Dépôt", file);

        ASSERT_TRUE(HandOverDone());
        EXPECT_EQ(home_->CentralisationServer() != nullptr, c.hosts);
        home_->CloseSite();
        EXPECT_EQ(home_->CentralisationServer(), nullptr);
        const qsizetype added = c.hosts ? 1 : 0;
        EXPECT_EQ(serviceLines(),
                  std::make_pair(linesBefore.first + added, linesBefore.second + added));
        home_.reset();
    }
}

} // namespace
} // namespace tess
