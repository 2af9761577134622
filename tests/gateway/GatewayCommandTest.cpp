// Supervision commands under the one-time key, end to end: a supervision client's frame, the
// gateway's command form, the controllers, the key in CONNEXION and the journal row.
#include "tests/gateway/GatewayCommandFixture.h"

#include "common/texts/StringResources.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

using namespace tess;
using tess::test::FrameAction;
using tess::test::FrameMatch;

namespace {

using tess::test::GatewayCommandFixture;

// fromHex skips characters that are not hexadecimal digits, so a space may separate groups.
QByteArray Bytes(const char* hex) {
    return QByteArray::fromHex(hex);
}

class GatewayCommandTest : public GatewayCommandFixture {};

// Follows one command through all its effects, then replays it to show that a key serves once.
TEST_F(GatewayCommandTest, ReaderCommandGoesToItsControllerThenTheKeyIsRenewedAndJournalled) {
    StartGateway();
    // Written out byte by byte rather than with ReaderFrame, so that the layout is checked on its
    // own: class 2, operator 1, no confirmation, action 2, reader 0x0082 = 130.
    const QByteArray frame = QByteArray(FirstKey) + Bytes("020100020082");
    // One second of margin here and at the upper bound, so that a stored time rounded to the
    // second still falls between them.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    ASSERT_TRUE(SendAndRun(frame));

    // Reader 130 belongs to controller 3, so the two others must not even see a connection.
    EXPECT_TRUE(controllers_.simulators[0].ConnectionCount() == 0 &&
                controllers_.simulators[1].ConnectionCount() == 0);
    // The second byte repeats the class, and the last two hold 2, which is 130 % 64, the reader's
    // place within its controller.
    EXPECT_EQ(Heads(2), QList<QByteArray>{Bytes("0802014F0002")});
    const QStringList keys = Keys();
    ASSERT_EQ(keys.size(), 1);
    EXPECT_NE(keys.first(), QString::fromLatin1(FirstKey));
    EXPECT_TRUE(QRegularExpression("^[0-9]{16}$").match(keys.first()).hasMatch())
        << keys.first().toStdString();
    const auto journal = Journal();
    ASSERT_EQ(journal.size(), 1);
    EXPECT_EQ(journal[0].action, 101);
    EXPECT_EQ(journal[0].site, QStringLiteral("Site de l'Est"));
    EXPECT_EQ(journal[0].operatorName, QStringLiteral("Martin O'Neil"));
    EXPECT_EQ(journal[0].parameters, QStringLiteral("Porte d'Est"));
    EXPECT_GE(journal[0].time, before);
    EXPECT_LE(journal[0].time, QDateTime::currentDateTime().addSecs(1));
    EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();

    // The old key is spent: the frame is refused before any command.
    controllers_.simulators[2].ClearReceived();
    // Without clearing, the answer to the first command would still be listed and hide whether the
    // replay sent anything.
    controllers_.answers[2].Clear();
    EXPECT_FALSE(SendAndRun(frame));
    EXPECT_TRUE(Heads(2).isEmpty());
    EXPECT_EQ(Keys(), keys);
    EXPECT_EQ(Journal().size(), 1);
    // Nothing is ever written back to the client.
    QTest::qWait(50);
    EXPECT_TRUE(client_.Received().isEmpty());
}

// The added row has no key of its own, yet must receive the same new key as the first one.
TEST_F(GatewayCommandTest, EveryKeyEveryRowOfConnexionAndTheNextKeyWorks) {
    Exec("INSERT INTO CONNEXION (DEMARRAGE, CENT_TCP_IP) VALUES ('O', 'OOOOOOOOOO')");
    StartGateway();

    ASSERT_TRUE(SendAndRun(ReaderFrame(6, 130)));
    const QStringList keys = Keys();
    ASSERT_EQ(keys.size(), 2);
    // Equal keys also make the order of the rows irrelevant, so keys[0] can sign the next frame.
    EXPECT_EQ(keys[0], keys[1]);
    EXPECT_NE(keys[0], QString::fromLatin1(FirstKey));

    // Sent without restarting the gateway: the renewed key must be accepted at once.
    ASSERT_TRUE(SendAndRun(ReaderFrame(1, 130, keys[0].toLatin1())));
    EXPECT_EQ(Heads(2), (QList<QByteArray>{Bytes("080203030002"), Bytes("080202000002")}));
    const auto journal = Journal();
    ASSERT_EQ(journal.size(), 2);
    // Journal() gives the rows in no fixed order, so the sum is compared rather than each row.
    EXPECT_EQ(journal[0].action + journal[1].action, 105 + 87);
}

// An acknowledgement from one controller is not enough: with the other silent the command fails as
// a whole, so there is neither a new key nor a journal row.
TEST_F(GatewayCommandTest, CrisisWithOneSilentControllerShowsTheFailureAndKeepsTheKey) {
    // Leaves two controllers, one that answers and one that stays silent.
    Exec("DELETE FROM IDENTIFICATION WHERE NUM_CENT = 3");
    controllers_.simulators[1].Controller().Script(FrameMatch::Operation(opCommand),
                                                   FrameAction::Silent(), -1);
    // A watchdog of 1000 ms instead of 3000 brings the failure sooner.
    StartGateway(QString(), 1000);
    QString status;
    QColor colour;
    // With the boxes on, the form stays open showing the error, so the test must close it. Text
    // and colour are copied out first, for the checks made after the command has ended.
    OnForm(
        [](SupervisionCommandForm& form) {
            return form.Edit_Attente_Trans->text() == StringResources::Text(314);
        },
        [&](SupervisionCommandForm& form) {
            status = form.Edit_Attente_Trans->text();
            colour = form.Edit_Attente_Trans->palette().color(QPalette::Text);
            form.reject();
        });

    ASSERT_TRUE(SendAndRun(CrisisFrame(1)));

    EXPECT_EQ(status, QStringLiteral("Erreur acquit commande"));
    EXPECT_EQ(colour, QColor(Qt::red));
    // Class 14 is 0x0E, and action 1 gives the letter byte 4F; the next test sends action 0 and
    // expects 4E.
    EXPECT_EQ(Heads(0), QList<QByteArray>{Bytes("080E014F0000")});
    EXPECT_EQ(Keys(), QStringList{FirstKey});
    EXPECT_TRUE(Journal().isEmpty());
}

// A crisis command concerns the whole site, so each of the three controllers gets the same frame
// and the single row names no reader.
TEST_F(GatewayCommandTest, CrisisAcknowledgedByEveryControllerIsJournalledWithoutParameters) {
    StartGateway("0");

    ASSERT_TRUE(SendAndRun(CrisisFrame(0)));

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Heads(i), QList<QByteArray>{Bytes("080E014E0000")}) << i;
    const auto journal = Journal();
    ASSERT_EQ(journal.size(), 1);
    EXPECT_EQ(journal[0].action, 108);
    EXPECT_TRUE(journal[0].parameters.isEmpty());
    EXPECT_NE(Keys(), QStringList{FirstKey});
}

TEST_F(GatewayCommandTest, ClosingTheConfirmationFormSendsNothing) {
    StartGateway();
    bool buttonShown = false;
    OnForm([](SupervisionCommandForm&) { return true; },
           [&](SupervisionCommandForm& form) {
               buttonShown = form.Button_Valide_Commande->isVisible();
               form.reject();
           });

    // SendAndRun returns true although nothing is sent: the frame was accepted as a command, which
    // then ended when its form was closed.
    ASSERT_TRUE(SendAndRun(ReaderFrame(2, 130, FirstKey, 1)));

    EXPECT_TRUE(buttonShown);
    EXPECT_TRUE(NothingSent());
    EXPECT_EQ(Keys(), QStringList{FirstKey});
    EXPECT_TRUE(Journal().isEmpty());
}

// Counterpart of the test above: the same kind of frame with confirmation 1, but the button is
// pressed, so action 3 goes out and is journalled as 102.
TEST_F(GatewayCommandTest, TheConfirmationButtonSendsTheCommand) {
    StartGateway();
    OnForm([](SupervisionCommandForm&) { return true; },
           [](SupervisionCommandForm& form) { form.Button_Valide_Commande->click(); });

    ASSERT_TRUE(SendAndRun(ReaderFrame(3, 130, FirstKey, 1)));

    EXPECT_EQ(Heads(2), QList<QByteArray>{Bytes("08020145 0002").replace(' ', "")});
    ASSERT_EQ(Journal().size(), 1);
    EXPECT_EQ(Journal()[0].action, 102);
}

// The second frame is valid and its key still current, so only the running command can be the
// reason it is dropped.
TEST_F(GatewayCommandTest, AFrameDuringACommandIsDropped) {
    StartGateway();
    OnForm([](SupervisionCommandForm&) { return true; },
           [this](SupervisionCommandForm& form) {
               client_.Send(ReaderFrame(2, 130));
               // Keeps the first command open for 300 ms, so that the gateway reads the second
               // frame while it is still busy.
               QTimer::singleShot(300, &form, &QDialog::reject);
           });

    ASSERT_TRUE(SendAndRun(ReaderFrame(2, 130, FirstKey, 1)));

    // The first frame is signalled before its command starts, hence false; true proves that the
    // second really arrived during the command.
    EXPECT_EQ(busyAtReception_, (QList<bool>{false, true}));
    EXPECT_TRUE(NothingSent());
    EXPECT_EQ(Keys(), QStringList{FirstKey});
}

// The controller answers with a refusal, so the frame shows in Heads(2), but a refused command
// neither renews the key nor reaches the journal.
TEST_F(GatewayCommandTest, WithBoxesOffAFailedCommandClosesItsFormAtOnce) {
    controllers_.answers[2].Refuse(ocReaders);
    StartGateway("0");

    // Nobody closes the form: the command ends by itself.
    ASSERT_TRUE(SendAndRun(ReaderFrame(2, 130)));

    EXPECT_EQ(Heads(2), QList<QByteArray>{Bytes("0802014F0002")});
    EXPECT_EQ(Keys(), QStringList{FirstKey});
    EXPECT_TRUE(Journal().isEmpty());
}

TEST_F(GatewayCommandTest, AnUnknownClassRunsWithoutEffectAndTheNextFrameIsAccepted) {
    StartGateway();

    EXPECT_TRUE(SendAndRun(Frame(FirstKey, 3, OperatorId, 0, 2, 130)));
    EXPECT_TRUE(NothingSent());
    // The first key still works because the command without effect did not use it up. This frame
    // has 16 + 6 + 10 = 32 bytes, the longest length taken, as the case of 33 bytes below shows,
    // and the extra bytes change nothing.
    EXPECT_TRUE(SendAndRun(QByteArray(FirstKey) + Bytes("020100020082") + QByteArray(10, 'x')));

    EXPECT_EQ(Heads(2), QList<QByteArray>{Bytes("0802014F0002")});
}

// --- frames that send nothing

struct SilentCase {
    // Also becomes the end of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    QByteArray frame;
    // Left empty when the site needs no change.
    std::function<void(GatewayCommandFixture&)> prepare; // before the gateway starts
    bool runs; // taken as a command (which then ends without effect); a frame whose key is not
               // the stored one never is
};

// Found by GoogleTest when it prints a parameter; a failure then shows the case's name instead of
// raw bytes.
void PrintTo(const SilentCase& c, std::ostream* os) {
    *os << c.name;
}

class GatewaySilentFrameTest : public GatewayCommandTest,
                               public ::testing::WithParamInterface<SilentCase> {};

TEST_P(GatewaySilentFrameTest, SendsNothingAndKeepsTheKey) {
    const SilentCase& c = GetParam();
    if (c.prepare)
        c.prepare(*this);
    // Read after the preparation, which may have changed or deleted the key, so the later
    // comparison is with what the gateway found at its start.
    const QStringList keys = Keys();
    StartGateway();

    // Separates the two ways of sending nothing: a frame refused on reading, and a command that
    // was accepted and ended without effect.
    EXPECT_EQ(SendAndRun(c.frame), c.runs);

    EXPECT_TRUE(NothingSent());
    EXPECT_EQ(Keys(), keys);
    EXPECT_TRUE(Journal().isEmpty());
}

// Makes a preparation step from one statement. Only the pointer is kept, so the text must be a
// literal, which outlives the test.
const auto Sql = [](const char* sql) {
    return [sql](GatewayCommandFixture& f) { f.Exec(QString::fromLatin1(sql)); };
};

// Cases with false fail on length or key, including a reader frame of 20 bytes, a length that is
// enough for a crisis frame. Cases with true pass that check and stop later: an action outside the
// known ones, a reader or operator without a usable row, or reader 700, whose controller 11 (700 /
// 64 + 1) is not on this site. The frames come from static functions because the cases are built
// before any fixture exists.
INSTANTIATE_TEST_SUITE_P(
    Frames, GatewaySilentFrameTest,
    ::testing::Values(
        SilentCase{"Bytes19", GatewayCommandFixture::ReaderFrame(2, 130).left(19), {}, false},
        SilentCase{"Bytes33",
                   GatewayCommandFixture::ReaderFrame(2, 130) + QByteArray(11, '\0'),
                   {},
                   false},
        SilentCase{
            "WrongKey", GatewayCommandFixture::ReaderFrame(2, 130, "4827316590482732"), {}, false},
        SilentCase{"EmptyKey", GatewayCommandFixture::ReaderFrame(2, 130, QByteArray()),
                   Sql("UPDATE CONNEXION SET CLE_QUORVANE = ''"), false},
        SilentCase{"NullKey", GatewayCommandFixture::ReaderFrame(2, 130),
                   Sql("UPDATE CONNEXION SET CLE_QUORVANE = NULL"), false},
        SilentCase{"NoConnexionRow", GatewayCommandFixture::ReaderFrame(2, 130),
                   Sql("DELETE FROM CONNEXION"), false},
        SilentCase{"ReaderNotValid", GatewayCommandFixture::ReaderFrame(2, 130),
                   Sql("UPDATE LECTEURS SET VALIDE = 'N'"), true},
        SilentCase{"UnknownReader", GatewayCommandFixture::ReaderFrame(2, 131), {}, true},
        SilentCase{"UnknownOperator",
                   GatewayCommandFixture::Frame(GatewayCommandFixture::FirstKey, 2, 9, 0, 2, 130),
                   {},
                   true},
        SilentCase{
            "ReaderFrameOf20Bytes", GatewayCommandFixture::ReaderFrame(2, 130).left(20), {}, false},
        SilentCase{"ReaderAction7", GatewayCommandFixture::ReaderFrame(7, 130), {}, true},
        SilentCase{"ReaderAction0", GatewayCommandFixture::ReaderFrame(0, 130), {}, true},
        SilentCase{"CrisisAction2", GatewayCommandFixture::CrisisFrame(2), {}, true},
        SilentCase{"Reader700", GatewayCommandFixture::ReaderFrame(2, 700),
                   Sql("INSERT INTO LECTEURS (NUM_LECT, ID_CENTRALE, NUMERO_BUS, LIBELLE, "
                       "VALIDE, SOCIETE) VALUES (700, 11, 1, 'Loin', 'O', 1)"),
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
