// The site enroller of both dialogs on a site opened by the site module, with simulated
// controllers: the enrol command to the reader's controller, "ACK" starting the poll and any
// other answer undoing the start, the enrol events read once each and in id order, a site
// without events, the close with its waiting message, the remembered reader and the reader
// lists of each dialog.
#include "common/commands/TObjectClass.h"
#include "common/texts/MessageTable.h"
#include "tests/commandwindows/CommandWindowFixture.h"
#include "workstation/users/EnrollerPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

using namespace tess;
using tess::test::Bytes;
using tess::test::CommandWindowFixture;

namespace {

constexpr int kNoTimerMs = 3600 * 1000;

// Runs the panel against two simulated controllers and a real events table. A start sends a
// command and waits for its answer, and each tick by hand then looks for enrol events newer than
// the last one seen. Tests steer it through the simulators' answers, the stored events and
// siteBroken_.
class SiteEnrollerTest : public CommandWindowFixture {
protected:
    // Controller 1 on simulator 1, controller 2 on simulator 0; readers 63 (controller 1),
    // 64 and 70 (controller 2).
    void Equipment() {
        // Controller numbers and simulator numbers are crossed on purpose, so a command sent to
        // the wrong one is noticed.
        AddController(1, "Hall", 1);
        AddController(2, "Parking", 0);
        LinkOn();
        AddReader(63, "Sortie");
        AddReader(64, "Barriere");
        AddReader(70, "Porte");
    }

    // Replaces the dialog and the panel of an earlier call, so a reference obtained before must
    // not be used after calling this again. The logic comes back with the desk chosen and nothing
    // started.
    EnrollerPanel& Make(const EnrollerVariant& variant = EnrollerVariant::Bulk()) {
        dialog_ = std::make_unique<QDialog>();
        EnrollerLogic::Services services;
        services.messages = &sink_;
        // Evaluated at each use, so setting siteBroken_ makes an already built panel lose the
        // site: it then receives an invalid connection.
        services.site = [this] { return siteBroken_ ? QSqlDatabase() : Site().ConnexionSite(); };
        // Read from the session at each use, so a later LogIn takes effect without building a new
        // panel.
        services.sessionOperator = [this] {
            const FicheOperateur& op = session_->OperatorRecord();
            return SiteOperator{op.Id, op.SectorMask};
        };
        panel_ = new EnrollerPanel(variant, services, context_.database, dialog_.get());
        // After the panel's filter, so that the counter sees each end message first.
        dialog_->installEventFilter(&ends_);
        panel_->Logic().SetTimings(kNoTimerMs, 0);
        QObject::connect(&panel_->Logic(), &EnrollerLogic::NumberRead,
                         [this](const QString& number) { numbers_ << number; });
        panel_->Logic().ChooseDesk();
        return *panel_;
    }

    EnrollerLogic& Logic() { return panel_->Logic(); }

    // The row of a reader in the reader box, -1 when not offered.
    int RowOf(qint32 numLect) {
        const auto& readers = Logic().Readers();
        for (int i = 0; i < readers.size(); ++i)
            if (readers[i].numLect == numLect)
                return i;
        return -1;
    }

    QList<qint32> Offered() {
        QList<qint32> numbers;
        for (const EnrollerReader& reader : Logic().Readers())
            numbers << reader.numLect;
        return numbers;
    }

    // The site view, reader `numLect` picked and the start pressed, its answer handled.
    void StartOn(qint32 numLect) {
        Logic().ChooseSite();
        const int row = RowOf(numLect);
        // A reader that is not offered gives -1, and stopping here keeps that from being passed on
        // as a row.
        ASSERT_GE(row, 0) << numLect;
        panel_->PickReader(row);
        Logic().StartOrStop();
        ASSERT_TRUE(WaitForEnd());
    }

    // The default kind and action make an event that counts as an enrolment; tests change one of
    // them to get an event that must be ignored. The caller picks the id, because the order of ids
    // is what the polling follows.
    void AddEvent(qint64 id, qint32 numLect, const QString& number,
                  const QString& kind = QStringLiteral("ENROL"), int action = 1) {
        Exec("INSERT INTO T_EVENEMENTS_EVEN (EVEN_ID, EVEN_JXR, EVEN_COD_SITE, EVEN_NUMERO,"
             " EVEN_LIBELLE, EVEN_NUM_ACTION, EVEN_LIB_ACTION, EVEN_NUM_BADGE, EVEN_TYP_MODUL,"
             " EVEN_NUM_MODUL, EVEN_TYP_AUTRE) VALUES (?, 1, 'S1', 1, 'Badge', ?, 'Lu', ?,"
             " 'LECT', ?, ?)",
             {id, action, number, numLect, kind});
    }

    QList<QByteArray> Heads(int simulator) { return controllers_.answers[simulator].Heads(); }

    std::unique_ptr<QDialog> dialog_;
    EnrollerPanel* panel_ = nullptr;
    QStringList numbers_;
    bool siteBroken_ = false;
};

// The reader to start, the simulator that must receive its command and the index expected in that
// command.
struct CommandCase {
    qint32 numLect;
    int simulator;
    int index;
};

TEST_F(SiteEnrollerTest, EnrolCommandGoesToTheReadersControllerWithItsIndex) {
    Equipment();
    // An event of a reader that is never started here. It still sets the starting point, since
    // LastEnrolEventId is expected to be 5 for each reader.
    AddEvent(5, 1, "1");
    Make();
    for (const CommandCase c :
         {CommandCase{70, 0, 6}, CommandCase{64, 0, 0}, CommandCase{63, 1, 63}}) {
        // Emptied at each turn, so the comparison below covers this reader's start command and
        // nothing earlier.
        controllers_.answers[0].Clear();
        controllers_.answers[1].Clear();
        StartOn(c.numLect);
        // The last byte is the reader's place within its controller, 64 to a controller: 70 on
        // controller 2 gives 70 - 64 = 6, 64 gives 0, and 63 on controller 1 stays 63.
        EXPECT_EQ(Heads(c.simulator), QList<QByteArray>{Bytes({8, 2, 4, 'E', 0, c.index})})
            << c.numLect;
        EXPECT_TRUE(Heads(1 - c.simulator).isEmpty());
        EXPECT_TRUE(Logic().IsPolling());
        EXPECT_EQ(Logic().LastEnrolEventId(), 5);
        EXPECT_EQ(panel_->FrameExploitation->Edit_Attente_Trans->text(),
                  QString::fromUtf8("commande exécutée"));

        // The same call stops a started enroller. The stop is a command too, the same frame with
        // 'F' in place of 'E', so its answer must be awaited as well.
        Logic().StartOrStop();
        ASSERT_TRUE(WaitForEnd());
        EXPECT_EQ(Heads(c.simulator).last(), Bytes({8, 2, 4, 'F', 0, c.index}));
        EXPECT_FALSE(Logic().IsPolling());
        EXPECT_FALSE(Logic().EnrollerStarted());
        EXPECT_EQ(Logic().View().buttonCaption, QString::fromUtf8("Commander enrôleur site"));
        EXPECT_TRUE(Logic().View().selectionEnabled);
    }
}

TEST_F(SiteEnrollerTest, StartShowsTheBlueReadingTextAndPickingTheRedWaitingText) {
    Equipment();
    Make();
    dialog_->show();
    Logic().ChooseSite();
    EXPECT_TRUE(panel_->AdvDBLookupComboBox_Lect_Site->isVisible());
    // The button stays hidden until a reader is picked, as there is nothing to command before
    // that.
    EXPECT_FALSE(panel_->Button_Cmde_Enroleur->isVisible());
    panel_->PickReader(RowOf(70));
    EXPECT_EQ(panel_->AdvDBLookupComboBox_Lect_Site->currentText(), "Porte");
    EXPECT_TRUE(panel_->Button_Cmde_Enroleur->isVisible());
    EXPECT_TRUE(panel_->FrameExploitation->isVisible());
    EXPECT_TRUE(panel_->CheckBox_Mem_tsEnroleur->isEnabled());
    EXPECT_EQ(panel_->Label_tsEnroleur->text(),
              QString::fromUtf8("Attente commande enrôleur site"));
    EXPECT_EQ(panel_->Label_tsEnroleur->palette().color(QPalette::WindowText), QColor(Qt::red));

    // The caption, the locked choice and the blue text change at the press, before the controller
    // has answered. The progress ring is checked after the answer, because polling waits for it.
    QTest::mouseClick(panel_->Button_Cmde_Enroleur, Qt::LeftButton);
    EXPECT_EQ(panel_->Button_Cmde_Enroleur->text(), QString::fromUtf8("Arrêter enrôleur site"));
    EXPECT_FALSE(panel_->CategoryPanelEnroleur->isEnabled());
    EXPECT_EQ(panel_->Label_tsEnroleur->text(),
              QString::fromUtf8("Lecture d'identifiant avec enrôleur"));
    EXPECT_EQ(panel_->Label_tsEnroleur->palette().color(QPalette::WindowText), QColor(Qt::blue));
    ASSERT_TRUE(WaitForEnd());
    EXPECT_TRUE(panel_->AdvCircularProgress->isVisible());
}

TEST_F(SiteEnrollerTest, AnswerOtherThanAckUndoesTheStartWithEachDialogsCaption) {
    Equipment();
    for (const EnrollerVariant& variant : {EnrollerVariant::Bulk(), EnrollerVariant::Single()}) {
        // Simulator 0 serves controller 2, which holds reader 70, so this start is the one
        // refused.
        controllers_.answers[0].Refuse(ocReaders);
        Make(variant);
        StartOn(70);
        EXPECT_FALSE(Logic().EnrollerStarted());
        EXPECT_FALSE(Logic().IsPolling());
        EXPECT_TRUE(Logic().View().selectionEnabled);
        // The button must remain, so that the user can try the same reader again.
        EXPECT_TRUE(Logic().View().buttonVisible);
        EXPECT_EQ(Logic().View().buttonCaption, variant.refusedCaption);
        // The dialog with a coloured label goes back to its waiting text, while the other one
        // shows a plain title.
        if (variant.colouredLabel)
            EXPECT_EQ(Logic().View().label, QString::fromUtf8("Attente commande enrôleur site"));
        else
            EXPECT_EQ(Logic().View().label, QString::fromUtf8("Enrôleur site"));
    }
}

TEST_F(SiteEnrollerTest, EnrolEventsAreDeliveredOncePerTickInIdOrder) {
    Equipment();
    // Stored before the start, so it lies at the starting point and its number "99" is never
    // delivered.
    AddEvent(10, 70, "99");
    Make();
    StartOn(70);
    ASSERT_TRUE(Logic().IsPolling());
    // Stored between two ticks; the later id stored first, and others that do not count.
    AddEvent(13, 70, "3333");
    AddEvent(12, 70, "2222");
    // Three events that must be passed over, each for one reason: another reader, another kind,
    // another action.
    AddEvent(14, 64, "4444");
    AddEvent(15, 70, "5555", "AUTRE");
    AddEvent(16, 70, "6666", "ENROL", 2);
    // An empty number and one with letters belong to this reader but are not usable: each gives
    // message 89 and no number.
    AddEvent(17, 70, "");
    AddEvent(18, 70, "12AB");
    AddEvent(19, 70, "7777");
    // Five events count (12, 13, 17, 18 and 19), so six ticks suffice even at one event a tick and
    // leave one to show that nothing is repeated.
    for (int tick = 0; tick < 6; ++tick)
        Logic().Tick();
    EXPECT_EQ(numbers_, (QStringList{"2222", "3333", "7777"}));
    EXPECT_EQ(sink_.Texts(), QStringList(2, MessageTable::Textes(89)));
    // The refused events moved the position on too; otherwise polling would meet them again and
    // not reach 19.
    EXPECT_EQ(Logic().LastEnrolEventId(), 19);
    EXPECT_TRUE(Logic().IsPolling());
}

TEST_F(SiteEnrollerTest, SiteWithoutEventsStillSendsTheStartAndReadsItsFirstEvent) {
    Equipment();
    Make();
    StartOn(70);
    EXPECT_EQ(Heads(0), QList<QByteArray>{Bytes({8, 2, 4, 'E', 0, 6})});
    // With an empty table the position is 0, so the first event, id 1, already counts as new.
    EXPECT_EQ(Logic().LastEnrolEventId(), 0);
    ASSERT_TRUE(Logic().IsPolling());
    AddEvent(1, 70, "1234");
    Logic().Tick();
    EXPECT_EQ(numbers_, QStringList{"1234"});
}

TEST_F(SiteEnrollerTest, FailedReadOfTheLastEventUndoesTheStartAndFailedPollStopsPolling) {
    Equipment();
    Make();
    Logic().ChooseSite();
    panel_->PickReader(RowOf(70));
    // Broken only after the reader is picked, so that it is the start itself that meets the
    // failure.
    siteBroken_ = true;
    Logic().StartOrStop();
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(3)});
    EXPECT_FALSE(Logic().EnrollerStarted());
    EXPECT_TRUE(Logic().View().selectionEnabled);
    // The last event id is read before the command is sent, so a failure there leaves the
    // controller untouched.
    EXPECT_TRUE(NothingSent());

    // The same panel must start normally once the site is back, which shows that the failed start
    // left nothing behind.
    siteBroken_ = false;
    Logic().StartOrStop();
    ASSERT_TRUE(WaitForEnd());
    ASSERT_TRUE(Logic().IsPolling());
    siteBroken_ = true;
    sink_.Clear();
    Logic().Tick();
    EXPECT_FALSE(Logic().IsPolling());
    ASSERT_EQ(sink_.Texts().size(), 1);
    // Only the beginning is compared, because more text may follow the table's message.
    EXPECT_TRUE(sink_.Texts()[0].startsWith(MessageTable::Infos(7)));
}

TEST_F(SiteEnrollerTest, ClosingAStartedSiteEnrollerSendsTheEndUnderTheWaitingMessage) {
    Equipment();
    for (const EnrollerVariant& variant : {EnrollerVariant::Bulk(), EnrollerVariant::Single()}) {
        Make(variant);
        StartOn(70);
        QString title;
        QString text;
        bool button = false;
        // The texts are copied while the message is on screen, since it has closed by the time
        // CloseEnroller returns.
        QObject::connect(panel_, &EnrollerPanel::WaitingMessageShown, [&](QWidget* message) {
            title = message->windowTitle();
            text = message->findChild<QLabel*>()->text();
            button = message->findChild<QPushButton*>() != nullptr;
            EXPECT_TRUE(message->isVisible());
        });
        panel_->CloseEnroller(); // returns once the message closed by itself
        EXPECT_EQ(title, QString::fromUtf8("Arrêt de l'enrôleur en cours..."));
        EXPECT_EQ(text, "Veuillez patienter SVP.");
        EXPECT_EQ(button, variant.waitingMessageButton);
        // The start and the end make two commands. The end may reach the simulator after the close
        // has returned, so it is waited for.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Heads(0).size() >= 2; }, WaitMs));
        EXPECT_EQ(Heads(0).last(), Bytes({8, 2, 4, 'F', 0, 6}));
        EXPECT_FALSE(Logic().IsPolling());
        EXPECT_FALSE(Logic().EnrollerStarted());
        EXPECT_EQ(Logic().SiteReaderNumber(), 70); // remembered
        EXPECT_FALSE(Logic().IsReaderListOpen());
        // Lets the end of the command pass before the answers are cleared; the result does not
        // matter here.
        WaitForEnd();
        controllers_.answers[0].Clear();
    }
}

// Covers three openings: a remembered reader that still exists, one that no longer does, and a
// reader kept without the box ticked.
TEST_F(SiteEnrollerTest, RememberedReaderStartsAtOpeningAndADeletedOneFallsBackToTheDesk) {
    Equipment();
    Make();
    Logic().SetSiteReaderNumber(70);
    Logic().ChooseSite();
    Logic().SetMemorise(true);
    // Restoring with the box ticked starts the enroller without any press, so the command seen
    // below comes from this call.
    Logic().RestoreSiteReader();
    EXPECT_EQ(Logic().CurrentReader(), RowOf(70));
    EXPECT_TRUE(Logic().EnrollerStarted());
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Heads(0), QList<QByteArray>{Bytes({8, 2, 4, 'E', 0, 6})});
    EXPECT_TRUE(Logic().IsPolling());

    // Removes the first opening's command, so that NothingSent judges the second one alone.
    controllers_.answers[0].Clear();
    Make();
    // Reader 99 was never added, so restoring finds no row, returns to the desk and resets the
    // stored number to -1.
    Logic().SetSiteReaderNumber(99);
    Logic().ChooseSite();
    Logic().SetMemorise(true);
    Logic().RestoreSiteReader();
    EXPECT_TRUE(Logic().View().deskChosen);
    EXPECT_EQ(Logic().SiteReaderNumber(), -1);
    EXPECT_FALSE(Logic().EnrollerStarted());
    EXPECT_TRUE(NothingSent());

    // Not ticked: the reader comes back, nothing is sent.
    Make();
    Logic().SetSiteReaderNumber(64);
    Logic().ChooseSite();
    Logic().RestoreSiteReader();
    EXPECT_EQ(Logic().CurrentReader(), RowOf(64));
    EXPECT_FALSE(Logic().EnrollerStarted());
    EXPECT_TRUE(Logic().View().buttonVisible);
}

// No controller is needed, as the lists depend on the readers' validity, their sector mask and the
// operator.
TEST_F(SiteEnrollerTest, ReaderListsLeaveOutInvalidReadersAndTheBulkOneOtherSectors) {
    AddReader(1, "B-Sect1", "O", 1);
    AddReader(2, "A-Sect2", "O", 2);
    // Its mask 3 covers both sectors, so only the "N" can be what leaves it out.
    AddReader(3, "C-Invalide", "N", 3);
    AddReader(4, "D-Tous", "O", 4294967295LL);
    Make(EnrollerVariant::Bulk());
    Logic().ChooseSite();
    EXPECT_EQ(Offered(), (QList<qint32>{2, 1, 4})); // by label
    // The operator now has mask 2. Reader 1 has mask 1, and 1 & 2 is 0, so it goes; reader 2 and
    // reader 4, which has all 32 bits, share a bit and stay.
    LogIn(2, 2);
    Logic().ChooseSite();
    EXPECT_EQ(Offered(), (QList<qint32>{2, 4}));
    // The same restricted operator is still logged in, yet this dialog offers all valid readers
    // again.
    Make(EnrollerVariant::Single());
    Logic().ChooseSite();
    EXPECT_EQ(Offered(), (QList<qint32>{2, 1, 4}));
}

} // namespace
