// The workstation through a stop and a start of its database server (the installed set-up:
// the suite's own user, Tessaline.fdb and the site on the test's own server): its modules and
// windows attach again by themselves, the operator reads one plain text while the server is
// away and never the engine's, and what was typed in an open editor is saved once it is back.
#include "common/platform/DataFolder.h"
#include "tests/server/ServerWorkstationTest.h"
#include "tests/support/WaitFor.h"
#include "workstation/access/AccessContext.h"
#include "workstation/access/EditionWindowLookup.h"
#include "workstation/access/TfrmFamilleEditionM.h"
#include "workstation/access/TfrmFamilles.h"
#include "workstation/core/Session.h"
#include "workstation/core/WorkstationOutage.h"
#include "workstation/events/TfrmEvenements.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

namespace tess::test {
namespace {

// Generous: CI may run everything at once on two cores.
constexpr int BackMs = 60000;

class WorkstationOutageServerTest : public ServerWorkstationTest {
protected:
    void SetUp() override {
        ServerWorkstationTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NO_FATAL_FAILURE(UseSuiteUser());
        Connect();
        file_ = MakeSite(QStringLiteral("Panne"));
        // As the workstation links its modules.
        site_->JoinOutage(app_->Outage());
        app_->Outage().SetReattachInterval(100);
        access_.site = site_.get();
        access_.application = app_.get();
        access_.messages = &sink_;
    }
    void TearDown() override {
        if (!Server().IsRunning())
            EXPECT_TRUE(Server().Start()) << Server().Error().toStdString();
        ServerWorkstationTest::TearDown();
    }

    void StopServer() { Server().Stop(); }
    // Started and taking attachments again (it may listen a moment before it does).
    void StartServer() {
        ASSERT_TRUE(Server().Start()) << Server().Error().toStdString();
        ASSERT_TRUE(WaitFor([this] { return Attaches(); }, BackMs));
    }
    bool Attaches() {
        bool attached = false;
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("server check"));
            db.setDatabaseName(ThroughServer(QStringLiteral("Tessaline.fdb")));
            db.setUserName(user_);
            db.setPassword(password_);
            attached = db.open();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("server check"));
        return attached;
    }
    void RestartServer() {
        StopServer();
        StartServer();
    }
    bool WaitUntilBack() {
        return WaitFor([this] { return !app_->Outage().IsUnderWay(); }, BackMs);
    }
    static void Pump() {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
    // Every text shown holds no method name and none of the engine's words.
    void ExpectOnlyPlainTexts() {
        for (const QString& text : sink_.Texts()) {
            EXPECT_EQ(text, WorkstationOutage::Text());
            EXPECT_FALSE(text.contains(QLatin1String("::")));
            EXPECT_FALSE(text.contains(QLatin1String("connection"), Qt::CaseInsensitive));
        }
    }
    qint32 Sectors() {
        qint32 count = -1;
        EXPECT_EQ(site_->CountSectors(count), 0);
        return count;
    }
    QString FamilyLabel(qint32 id) {
        QSqlQuery query(site_->ConnexionSite());
        query.prepare(QStringLiteral("SELECT FAM_LIBELLE FROM T_FAMILLES_FAM WHERE FAM_ID = ?"));
        query.addBindValue(id);
        return query.exec() && query.next() ? query.value(0).toString() : QString();
    }
    // The site opened by the session and the home window, with its live event window.
    TfrmEvenements* OpenSiteInHome() {
        LiveEventWindowContext events;
        events.application = app_.get();
        events.site = site_.get();
        events.messages = &sink_;
        Show();
        TfrmEvenements::Register(home_->WindowFactory(), events);
        // The command port's hand-over at the site's opening is not what is tried here.
        home_->WindowFactory().Register(
            "TForm_Cde_Centralisation",
            [](QWidget* owner, Session*, int) { return new QWidget(owner); });
        Session* session = app_->CurrentSession();
        EXPECT_NE(session, nullptr);
        if (!session)
            return nullptr;
        session->OpenSite(QStringLiteral("Panne"), file_);
        home_->OpenSiteWorkspace(QLatin1Char('O'));
        home_->MajAccueil();
        Pump();
        auto* window = qobject_cast<TfrmEvenements*>(home_->LiveEventWindow());
        // The test runs the polls.
        if (window)
            window->timerEvenements->stop();
        return window;
    }
    // Watched from the start: a refused window is gone once the events are pumped.
    QPointer<TfrmFamilles> OpenFamilies() {
        QPointer<TfrmFamilles> list =
            new TfrmFamilles(home_.get(), app_->CurrentSession(), access_);
        list->SubWindow()->show();
        Pump();
        return list;
    }
    QPointer<TfrmFamilleEditionM> OpenFamilyEditor(qint32 id) {
        QPointer<TfrmFamilleEditionM> editor =
            new TfrmFamilleEditionM(home_.get(), app_->CurrentSession(), id, access_);
        EditionWindowLookup::Place(home_->MdiArea(), editor, QPoint(10, 10));
        Pump();
        return editor;
    }
    template <class Window> static bool IsOpen(const QPointer<Window>& window) {
        return window && window->parentWidget() && !window->parentWidget()->isHidden();
    }

    QString file_;
    AccessContext access_;
};

// The modules: after a restart the next piece of work attaches both databases again without a
// word; with the server stopped it is refused with the plain text, and once the server is back
// the workstation attaches again by itself.
TEST_F(WorkstationOutageServerTest, TheModulesAttachAgainWithoutARestartOfTheWorkstation) {
    ASSERT_EQ(site_->OpenSite(file_), 1);
    const qint32 sectors = Sectors();
    EXPECT_GT(sectors, 0);
    const qint32 sites = app_->CountSites();

    RestartServer();
    EXPECT_FALSE(site_->SiteAnswers());
    EXPECT_FALSE(app_->ApplicationAnswers());
    EXPECT_TRUE(app_->Outage().Available());
    EXPECT_TRUE(site_->SiteAnswers());
    EXPECT_TRUE(app_->ApplicationAnswers());
    EXPECT_EQ(Sectors(), sectors);
    EXPECT_EQ(app_->CountSites(), sites);
    EXPECT_TRUE(sink_.Messages().empty());

    int ended = 0;
    QObject::connect(&app_->Outage(), &WorkstationOutage::Ended, [&ended] { ++ended; });
    StopServer();
    EXPECT_FALSE(app_->Outage().Available());
    EXPECT_TRUE(app_->Outage().IsUnderWay());
    EXPECT_EQ(sink_.Texts(), QStringList({WorkstationOutage::Text()}));
    // Still the site the module opened: the session's site stays open under the outage.
    sink_.Clear();
    StartServer();
    ASSERT_TRUE(WaitUntilBack());
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(sink_.Messages().empty());
    EXPECT_EQ(Sectors(), sectors);
    EXPECT_EQ(app_->CountSites(), sites);
}

// The windows: the live events tell the outage once however many polls fail, a list refuses
// plainly and "Ajouter" opens no blank editor, an open editor keeps what was typed through a
// refused save and saves it once the server is back; then the list opens with its rows.
TEST_F(WorkstationOutageServerTest, ListsEditorsAndLiveEventsWorkAgainAfterAServerStopAndStart) {
    TfrmEvenements* events = OpenSiteInHome();
    ASSERT_NE(events, nullptr);
    events->timerEvenementsTimer();
    Pump();
    ASSERT_TRUE(sink_.Messages().empty()) << sink_.Texts().join('|').toStdString();
    QPointer<TfrmFamilleEditionM> typed = OpenFamilyEditor(0);
    QPointer<QWidget> editor = typed.data();
    ASSERT_TRUE(IsOpen(editor));
    typed->edLibelle->selectAll();
    QTest::keyClicks(typed->edLibelle, QStringLiteral("Famille gardee"));

    StopServer();
    for (int poll = 0; poll < 4; ++poll) {
        events->timerEvenementsTimer();
        Pump();
    }
    // Told once the server, asked off the window's thread, said it does not answer.
    ASSERT_TRUE(WaitFor([this] { return !sink_.Messages().empty(); }, BackMs));
    for (int poll = 0; poll < 4; ++poll) {
        events->timerEvenementsTimer();
        Pump();
    }
    EXPECT_EQ(sink_.Texts(), QStringList({WorkstationOutage::Text()}));
    ExpectOnlyPlainTexts();

    sink_.Clear();
    QPointer<TfrmFamilles> list = OpenFamilies();
    EXPECT_FALSE(IsOpen(list));
    // The refused list closes alone: the editor open beside it keeps what was typed.
    ASSERT_TRUE(IsOpen(editor));
    QPointer<QWidget> added = OpenFamilyEditor(-1).data();
    Pump();
    EXPECT_FALSE(IsOpen(added));
    QTest::mouseClick(typed->btnValider, Qt::LeftButton);
    Pump();
    ASSERT_TRUE(IsOpen(editor));
    EXPECT_EQ(typed->edLibelle->text(), QStringLiteral("Famille gardee"));
    EXPECT_EQ(sink_.Texts(), QStringList(3, WorkstationOutage::Text()));
    ExpectOnlyPlainTexts();

    sink_.Clear();
    StartServer();
    ASSERT_TRUE(WaitUntilBack());
    events->timerEvenementsTimer();
    Pump();
    QTest::mouseClick(typed->btnValider, Qt::LeftButton);
    Pump();
    EXPECT_FALSE(IsOpen(editor));
    EXPECT_EQ(FamilyLabel(0), QStringLiteral("Famille gardee"));
    list = OpenFamilies();
    ASSERT_TRUE(IsOpen(list));
    EXPECT_FALSE(list->Rows().isEmpty());
    EXPECT_TRUE(sink_.Messages().empty()) << sink_.Texts().join('|').toStdString();
}

// Closing the site while the server is away: the site closes, the tiles go off without an
// error, and they come back by themselves once the server is back.
TEST_F(WorkstationOutageServerTest, TheSiteClosesDuringTheOutageAndTheTilesComeBack) {
    ASSERT_NE(OpenSiteInHome(), nullptr);
    ASSERT_TRUE(home_->home_operators->isEnabled());

    StopServer();
    home_->CloseSite();
    Pump();
    EXPECT_EQ(app_->CurrentSession()->GetSiteDefinition(), nullptr);
    EXPECT_EQ(home_->LiveEventWindow(), nullptr);
    EXPECT_EQ(sink_.Texts(), QStringList({WorkstationOutage::Text()}));
    ExpectOnlyPlainTexts();
    EXPECT_FALSE(home_->home_operators->isEnabled());

    sink_.Clear();
    StartServer();
    ASSERT_TRUE(WaitUntilBack());
    Pump();
    EXPECT_TRUE(home_->home_operators->isEnabled());
    EXPECT_TRUE(sink_.Messages().empty()) << sink_.Texts().join('|').toStdString();
}

} // namespace
} // namespace tess::test
