// The live-update window on a real site database, delivering records to two simulated
// controllers: targets from the site's identification rows, the order of the visit, the end
// shown on the status line or in the failure box, saves refused while a dispatch runs, and
// the batch of one frame per controller.
#include "common/texts/MessageTable.h"
#include "tests/dispatch/SiteControllerRows.h"
#include "tests/dispatch/TwoControllers.h"
#include "tests/sitedb/TempSiteDatabase.h"
#include "workstation/link/TForm_Maj_Auto_Centrales.h"

#include "common/platform/MessageSink.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace tess;
using tess::test::ControllerSimulator;
using tess::test::FrameAction;
using tess::test::FrameMatch;
using tess::test::SectorRecord;
using tess::test::TempSiteDatabase;
using tess::test::TwoControllers;

namespace {

// Cap in milliseconds on the wait for the window to become free, kept far above the 3000 ms
// watchdog so that a dispatch ended by expiry is still seen.
constexpr int kWaitMs = 10000;
// Start of the failure text. The record label follows it directly, then " vers centrales", a line
// break and the status line of the controller that failed.
const QString kFailureBox = QString::fromUtf8("Erreur mise à jour paramétrage");

// Fixture that joins a temporary site database, a recording message sink and the window under
// test. A test writes rows, calls LoadTargets to turn them into slots, then sends and waits until
// Busy drops. Rows changed later count only after another LoadTargets.
class LiveUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(controllers_.ok);
        ASSERT_TRUE(site_.Create(0)) << site_.LastError().toStdString();
        // Empties the three tables that decide the targets, so that these come from the rows a
        // test adds and not from what Create put there.
        for (const char* table : {"IDENTIFICATION", "CONNEXION", "CENTRALES"})
            ASSERT_TRUE(site_.Exec(QStringLiteral("DELETE FROM %1").arg(table)))
                << site_.LastError().toStdString();
        window_ = std::make_unique<TForm_Maj_Auto_Centrales>(sink_,
                                                             [this] { return site_.Connection(); });
        window_->Dispatcher().SetWatchdogInterval(3000);
    }

    // A controller of the site (its CENTRALES row) and its identification row reaching the
    // simulator.
    void AddController(int number, const QString& label, const ControllerSimulator& simulator) {
        ASSERT_TRUE(InsertCentralesRow(site_, number, label)) << site_.LastError().toStdString();
        AddIdentification(number, controllers_.Identity(simulator, label));
    }

    // Separate from AddController so that a test can store an identity without address or port.
    void AddIdentification(int number, const TControllerIdentity& identity) {
        ASSERT_TRUE(InsertIdentificationRow(site_, number, identity))
            << site_.LastError().toStdString();
    }

    // The letter at position n belongs to controller n: "NONNNNNNNO" lets in 2 and 10. A demarrage
    // of "N" switches the link off whatever the letters say.
    void SetConnexion(const QString& demarrage, const QString& letters) {
        ASSERT_TRUE(ReplaceConnexionRow(site_, demarrage, letters))
            << site_.LastError().toStdString();
    }

    // Reads the targets back from the slots, in rising order, so the expected lists must be sorted
    // too.
    QList<int> Targets() const {
        QList<int> targets;
        for (int n = 1; n <= MaxControllers; ++n) {
            if (window_->Dispatcher().Slot(n).target)
                targets << n;
        }
        return targets;
    }

    // Processes events while it waits, which the dispatch needs to advance; false means the window
    // was still busy at the cap.
    bool WaitUntilFree() {
        return QTest::qWaitFor([this] { return !window_->Busy; }, kWaitMs);
    }

    QString StatusLine() const { return window_->Edit_Attente_Trans->text(); }

    TwoControllers controllers_;
    TempSiteDatabase site_;
    RecordingMessageSink sink_;
    // Declared last, so the window is destroyed before the sink, the database and the simulators
    // it works with.
    std::unique_ptr<TForm_Maj_Auto_Centrales> window_;
};

TEST_F(LiveUpdateTest, TargetsAreServedInOrderAndTheUpdateReportedDone) {
    AddController(2, "Hall", controllers_.a);
    AddController(7, "Stock", controllers_.a);
    AddController(10, "Parking", controllers_.b);
    SetConnexion("O", "NONNNNNNNO"); // controller 7 stays out of the live update

    ASSERT_TRUE(window_->IsLinkEnabled());
    window_->LoadTargets();
    ASSERT_EQ(Targets(), (QList<int>{2, 10}));

    ASSERT_TRUE(window_->Send(SectorRecord(3), lmStandard, 0));
    EXPECT_TRUE(window_->Busy);
    ASSERT_TRUE(WaitUntilFree());

    EXPECT_EQ(controllers_.order, (QStringList{"A", "B"}));
    // Controllers 2 and 7 share simulator A, so a login numbered 2 alone proves that 7 was left
    // out.
    EXPECT_EQ(TwoControllers::LoginNumbers(controllers_.a), QList<int>{2});
    EXPECT_EQ(TwoControllers::LoginNumbers(controllers_.b), QList<int>{10});
    EXPECT_TRUE(controllers_.a.Controller().Record(int(TTableCode::tcSectors), 3));
    EXPECT_TRUE(controllers_.b.Controller().Record(int(TTableCode::tcSectors), 3));
    for (const int n : {2, 10}) {
        const TControllerSlot& slot = window_->Dispatcher().Slot(n);
        EXPECT_TRUE(slot.answered);
        // The answer is stored with its closing NUL, hence the explicit length of 4.
        EXPECT_EQ(slot.Bytes(), QByteArray("ACK\0", 4));
    }
    EXPECT_TRUE(window_->AllAcknowledged());
    // After controller 10 no controller is left to name.
    EXPECT_EQ(StatusLine(), QString::fromUtf8("Mise à jour exécutée"));
    EXPECT_TRUE(sink_.Messages().empty());
}

TEST_F(LiveUpdateTest, BusyAtTheSecondControllerEndsTheDispatchWithTheFailureBox) {
    AddController(2, "Hall", controllers_.a);
    AddController(5, "Parking", controllers_.b);
    AddController(7, "Stock", controllers_.a);
    // The letter O stands at positions 2, 5 and 7, which gives the three targets below.
    SetConnexion("O", "NONNONONNN");
    window_->LoadTargets();
    ASSERT_EQ(Targets(), (QList<int>{2, 5, 7}));
    controllers_.b.Controller().Script(FrameMatch::Operation(opLogin), FrameAction::Busy());

    window_->RecordLabel = "Secteur 3";
    ASSERT_TRUE(window_->Send(SectorRecord(3), lmStandard, 0));
    ASSERT_TRUE(WaitUntilFree());

    EXPECT_EQ(sink_.Texts(), QStringList{kFailureBox + "Secteur 3 vers centrales\n" +
                                         QString::fromUtf8("Parking, accès refusé, occupé")});
    // Controller 7 is not served.
    EXPECT_EQ(TwoControllers::LoginNumbers(controllers_.a), QList<int>{2});
    // The record already delivered to controller 2 stays there and its slot stays answered;
    // AllAcknowledged is false because controllers 5 and 7 lack an acknowledgement.
    EXPECT_TRUE(window_->Dispatcher().Slot(2).answered);
    EXPECT_FALSE(window_->Dispatcher().Slot(5).answered);
    EXPECT_FALSE(window_->Dispatcher().Slot(7).answered);
    EXPECT_FALSE(window_->AllAcknowledged());
}

// With demarrage "N" there is no target, yet Send still returns true and the window becomes busy.
// Nothing is connected, so no answer can end the dispatch and it lasts until the watchdog expires;
// the period is cut to 200 ms to keep the wait short.
TEST_F(LiveUpdateTest, NoTargetFailsAtTheFirstWatchdogExpiry) {
    AddController(2, "Hall", controllers_.a);
    SetConnexion("N", "OOOOOOOOOO");
    EXPECT_FALSE(window_->IsLinkEnabled());
    window_->LoadTargets();
    EXPECT_TRUE(Targets().isEmpty());
    window_->Dispatcher().SetWatchdogInterval(200);

    window_->RecordLabel = "Horaire 1";
    ASSERT_TRUE(window_->Send(SectorRecord(3), lmStandard, 0));
    ASSERT_TRUE(WaitUntilFree());

    EXPECT_EQ(controllers_.a.ConnectionCount() + controllers_.b.ConnectionCount(), 0);
    // No controller is named, so the status line is the bare text with its leading blank.
    EXPECT_EQ(sink_.Texts(), QStringList{kFailureBox + "Horaire 1 vers centrales\n" +
                                         QString::fromUtf8(" pas de réponse")});
}

TEST_F(LiveUpdateTest, SavesAreRefusedWhileADispatchRuns) {
    AddController(2, "Hall", controllers_.a);
    SetConnexion("O", "OOOOOOOOOO");
    window_->LoadTargets();
    // The late acknowledgement keeps the dispatch open while the refusals below are checked.
    controllers_.a.Controller().Script(FrameMatch::Operation(opWriteRecord),
                                       FrameAction::Delayed(300));

    ASSERT_TRUE(window_->CanSave());
    ASSERT_TRUE(window_->Send(SectorRecord(3, 'S'), lmStandard, 0));

    // CanSave does more than answer: on refusal it also shows the message to the user, so calling
    // it twice would show it twice.
    EXPECT_FALSE(window_->CanSave());
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(172)});
    EXPECT_EQ(MessageTable::Textes(172), QStringLiteral("Recommencez, centrales non accessibles"));
    // A second dispatch would clear the queue of the one under way: it does not start.
    EXPECT_FALSE(window_->Send(SectorRecord(3, 'T'), lmStandard, 0));
    EXPECT_FALSE(window_->BeginBatch());
    EXPECT_TRUE(window_->Busy);
    ASSERT_TRUE(WaitUntilFree());

    // The fill letters tell the two records apart: only the one with 'S' arrived, so the refused
    // Send left the queue untouched.
    EXPECT_EQ(TwoControllers::Payloads(controllers_.a), QList<QByteArray>{SectorRecord(3, 'S')});
    EXPECT_EQ(StatusLine(), QString::fromUtf8("Mise à jour exécutée"));
    sink_.Clear();
    EXPECT_TRUE(window_->CanSave());
    EXPECT_TRUE(sink_.Messages().empty());
}

// The calls go in the order BeginBatch, QueueFrame, StartBatch. Busy is set from BeginBatch on,
// before a frame is queued, so other dispatches are kept out while the batch is being filled.
TEST_F(LiveUpdateTest, BatchSendsOneFramePerController) {
    AddController(2, "Hall", controllers_.a);
    AddController(5, "Parking", controllers_.b);
    SetConnexion("O", "OOOOOOOOOO");
    window_->LoadTargets();

    // As the reader group window does: one frame for each controller the slots name.
    ASSERT_TRUE(window_->BeginBatch());
    EXPECT_TRUE(window_->Busy);
    for (int n = 1; n <= MaxControllers; ++n) {
        if (window_->Dispatcher().Slot(n).target)
            ASSERT_TRUE(window_->QueueFrame(SectorRecord(n), lmStandard, n));
    }
    window_->StartBatch();
    ASSERT_TRUE(WaitUntilFree());

    // Each controller receives the record carrying its own number, over a single connection.
    EXPECT_EQ(TwoControllers::Payloads(controllers_.a), QList<QByteArray>{SectorRecord(2)});
    EXPECT_EQ(TwoControllers::Payloads(controllers_.b), QList<QByteArray>{SectorRecord(5)});
    EXPECT_EQ(controllers_.a.ConnectionCount(), 1);
    EXPECT_EQ(controllers_.b.ConnectionCount(), 1);
    EXPECT_EQ(StatusLine(), QString::fromUtf8("Mise à jour exécutée"));
    EXPECT_TRUE(sink_.Messages().empty());
}

// Controllers 3 and 4 have their letter set in the first case but lack an address or a port, so
// they stay out.
TEST_F(LiveUpdateTest, TargetsFollowTheConnectionFlagsAndCompleteIdentities) {
    AddController(1, "Hall", controllers_.a);
    AddController(2, "Parking", controllers_.b);
    TControllerIdentity noAddress = controllers_.Identity(controllers_.a, "Stock");
    noAddress.ADRESSE_IP.clear();
    // Inserted directly because AddController would also write a complete identification row.
    ASSERT_TRUE(site_.Exec("INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE) VALUES (3, 'Stock')"));
    AddIdentification(3, noAddress);
    TControllerIdentity noPort = controllers_.Identity(controllers_.a, "Quai");
    noPort.PORT = 0;
    ASSERT_TRUE(site_.Exec("INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE) VALUES (4, 'Quai')"));
    AddIdentification(4, noPort);

    // The link counts as enabled when demarrage is "O" and at least one letter is "O"; the last
    // two cases each break one of these conditions.
    const struct {
        const char* demarrage;
        const char* letters;
        bool enabled;
        QList<int> targets;
    } cases[] = {
        {"O", "OOOOOOOOOO", true, {1, 2}},
        {"O", "ONNNNNNNNN", true, {1}},
        {"N", "OOOOOOOOOO", false, {}},
        {"O", "NNNNNNNNNN", false, {}},
    };
    // The same window is reloaded for each case, so LoadTargets must also drop earlier targets:
    // the list shrinks from 1 and 2 to 1, then to none.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letters);
        SetConnexion(c.demarrage, c.letters);
        EXPECT_EQ(window_->IsLinkEnabled(), c.enabled);
        window_->LoadTargets();
        EXPECT_EQ(Targets(), c.targets);
    }
    // An incomplete identity is passed over silently, without a message.
    EXPECT_TRUE(sink_.Messages().empty());
}

TEST_F(LiveUpdateTest, FailedReadsShowTheTextOfTheirTable) {
    // A default QSqlDatabase is invalid, so every query on it fails. LoadTargets carries on after
    // a failed read, which is why three texts appear, in the order of its reads; IsLinkEnabled
    // reads the connection row alone and takes a failure as disabled.
    TForm_Maj_Auto_Centrales window(sink_, [] { return QSqlDatabase(); });
    window.LoadTargets();
    EXPECT_EQ(sink_.Texts(), (QStringList{"BD erreur centrales", "BD erreur Connexion",
                                          "BD erreur identifications"}));
    sink_.Clear();
    EXPECT_FALSE(window.IsLinkEnabled());
    EXPECT_EQ(sink_.Texts(), QStringList{"BD erreur Connexion"});
}

} // namespace
