// The gateway's command frame and the plain parts of its commands: the frame's texts, the key,
// the controller commands and journal codes of each action, which reads are command frames,
// and the frame's database access on real databases with its failures.
#include "common/firebird/FirebirdEnvironment.h"
#include "common/texts/StringResources.h"
#include "gateway/server/SupervisionCommand.h"
#include "gateway/server/SupervisionCommandFrame.h"
#include "gateway/server/TFrameExploitation.h"
#include "tests/gateway/GatewayCommandFixture.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace tess;
using tess::gateway::TFrameExploitation;

namespace {

// Each row is checked twice against the same literal: once through the status, once through the
// text number, so a status can't drift to another text unnoticed. LoginOther and SocketOther are
// expected to share text 339.
TEST(GatewayFrameTextsTest, EveryStepAndFailureHasTheGatewaysText) {
    const struct {
        TDispatchStatus status;
        int number;
        const char* text;
    } cases[] = {
        {TDispatchStatus::Connecting, 332, "attente connexion. Patienter"},
        {TDispatchStatus::LoginSent, 333, "envoi identification"},
        {TDispatchStatus::FrameSent, 334, "envoi paramètres"},
        {TDispatchStatus::LoginPassword, 335, "erreur identification"},
        {TDispatchStatus::LoginHardware, 336, "erreur équipement"},
        {TDispatchStatus::LoginBusy, 337, "accès refusé, occupé"},
        {TDispatchStatus::LoginOther, 339, "erreur dialogue"},
        {TDispatchStatus::SocketOther, 339, "erreur dialogue"},
        {TDispatchStatus::CommandError, 340, "erreur commande"},
        {TDispatchStatus::SocketConnect, 341, "erreur connexion"},
        {TDispatchStatus::SocketGeneral, 342, "erreur général"},
        {TDispatchStatus::SocketSend, 343, "erreur écriture"},
        {TDispatchStatus::SocketReceive, 344, "erreur réception"},
        {TDispatchStatus::SocketDisconnect, 345, "erreur déconnection"},
        {TDispatchStatus::SocketAccept, 346, "erreur connection"},
        {TDispatchStatus::NoAnswer, 347, "pas de réponse"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TFrameExploitation::StatusText(c.status), QString::fromUtf8(c.text)) << c.number;
        EXPECT_EQ(StringResources::Text(c.number), QString::fromUtf8(c.text)) << c.number;
    }
}

// Draws 200 keys, 3200 digits in all. With evenly drawn digits, a repeated key or a digit that
// never appears is so improbable that either one points to a generator with too little variety,
// such as a constant leading digit pattern or a seed restarted for each key.
TEST(GatewayCommandKeyTest, SixteenDigitsEachDigitDrawn) {
    QSet<QString> keys;
    QSet<QChar> digits;
    for (int i = 0; i < 200; ++i) {
        const QString key = TFrameExploitation::NewCommandKey();
        ASSERT_EQ(key.size(), 16);
        for (const QChar c : key) {
            // An assertion rather than an expectation: the test stops at the first character that
            // is not a digit, and the digit set below then holds digits only, so its size of 10
            // means 0 to 9 all occurred.
            ASSERT_TRUE(c >= '0' && c <= '9') << key.toStdString();
            digits.insert(c);
        }
        keys.insert(key);
    }
    EXPECT_EQ(keys.size(), 200);
    EXPECT_EQ(digits.size(), 10);
}

// The builders answer in two ways at once: the journal code is returned and the bytes are put in
// the last argument. Action numbers without a command must give code 0 and leave the bytes empty,
// both just outside the known range (0 and 7) and at 255, the highest value of one byte.
TEST(SupervisionCommandBuildTest, EachActionHasItsCommandAndJournalCode) {
    const struct {
        int action;
        const char* command; // hex, empty: nothing to send
        int code;
    } readers[] = {
        {1, "080202000002", 87},
        {2, "0802014F0002", 101},
        {3, "080201450002", 102},
        {4, "080203010002", 103},
        {5, "080203020002", 104},
        {6, "080203030002", 105},
        {0, "", 0},
        {7, "", 0},
        {255, "", 0},
    };
    for (const auto& c : readers) {
        // A fresh array for each row, so that an empty result can't be confused with bytes left by
        // the row before.
        QByteArray command;
        EXPECT_EQ(SupervisionCommand::BuildReaderCommand(c.action, 130, command), c.code)
            << c.action;
        EXPECT_EQ(command, QByteArray::fromHex(c.command)) << c.action;
    }
    // Action 0 is a real command here, with its own journal code, while for a reader it means
    // nothing to send; the two action numberings must not be merged.
    const struct {
        int action;
        const char* command;
        int code;
    } crisis[] = {{1, "080E014F0000", 86}, {0, "080E014E0000", 108}, {2, "", 0}};
    for (const auto& c : crisis) {
        QByteArray command;
        EXPECT_EQ(SupervisionCommand::BuildCrisisCommand(c.action, command), c.code) << c.action;
        EXPECT_EQ(command, QByteArray::fromHex(c.command)) << c.action;
    }
    // The three values fit reader / 64 + 1 in whole numbers: 130 gives 2 + 1 = 3, 639 gives 9 + 1
    // = 10 and 640 gives 10 + 1 = 11. The last two stand on either side of a controller's limit.
    EXPECT_EQ(SupervisionCommand::ReaderController(130), 3);
    EXPECT_EQ(SupervisionCommand::ReaderController(639), 10);
    EXPECT_EQ(SupervisionCommand::ReaderController(640), 11);
}

TEST(SupervisionCommandFrameTest, WhichReadsAreCommandFrames) {
    const QByteArray key("4827316590482731");
    // Builds up to 33 bytes, 16 of key, one of object class and 16 of filler, then cuts them to
    // the length wanted. 33 is therefore the longest frame the table can ask for, one more than
    // the longest accepted.
    const auto frame = [&key](int objectClass, int length) {
        QByteArray bytes = key + char(objectClass) + QByteArray(16, '\x01');
        return bytes.left(length);
    };
    // The shortest accepted length depends on the class: 22 bytes for class 2, whose frame also
    // carries the two bytes of the reader, but 20 for classes 14 and 3. The upper limit of 32 is
    // common to the three.
    const struct {
        int objectClass;
        int length;
        bool accepted;
    } cases[] = {
        {2, 19, false}, {2, 20, false},  {2, 21, false},  {2, 22, true},
        {2, 32, true},  {2, 33, false},  {14, 19, false}, {14, 20, true},
        {14, 32, true}, {14, 33, false}, {3, 20, true},   {3, 33, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SupervisionCommandFrame::IsAccepted(frame(c.objectClass, c.length)), c.accepted)
            << c.objectClass << " " << c.length;

    // After the 16 bytes of key come 02 class, 01 operator, 00 confirmation, 02 action and 02BC
    // reader, high byte first: 2 * 256 + 188 = 700. Ten bytes of filler bring the frame to 32, the
    // longest accepted, and must not change any field. The key literal is split after \xE9 because
    // a hex escape would otherwise take in the digits that follow.
    const SupervisionCommandFrame parsed = SupervisionCommandFrame::Parse(
        QByteArray("\xE9"
                   "827316590482731") +
        QByteArray::fromHex("0201000202BC") + QByteArray(10, '\x7F'));
    // The key is read as Latin-1, one character per byte. E9 followed by a digit is not valid
    // UTF-8, so decoding it that way would lose the byte and the key would no longer compare
    // equal.
    EXPECT_EQ(parsed.key, QString::fromLatin1("\xE9"
                                              "827316590482731"));
    EXPECT_EQ(parsed.objectClass, 2);
    EXPECT_EQ(parsed.operatorId, 1);
    EXPECT_FALSE(parsed.confirmation);
    EXPECT_EQ(parsed.action, 2);
    EXPECT_EQ(parsed.reader, 700);
    // The filler's 01 falls on the confirmation byte here. The frame has 21 bytes, a length
    // IsAccepted refuses for class 2, so Parse must cope with a reader field cut short.
    EXPECT_TRUE(SupervisionCommandFrame::Parse(frame(2, 20) + QByteArray(1, '\x05')).confirmation);
}

// --- the frame on real databases

class GatewayFrameDatabaseTest : public tess::test::GatewayCommandFixture {
protected:
    // The frame is given a pointer to the fixture's messages_, so it must not outlive the test.
    // Each call makes a new frame on the same folder, which lets a test change the files first.
    std::unique_ptr<TFrameExploitation> MakeFrame(bool messagesOn = true) {
        return std::make_unique<TFrameExploitation>(folder_.path(), &messages_, messagesOn,
                                                    nullptr);
    }
};

TEST_F(GatewayFrameDatabaseTest, ReadsTheSiteNameAndTheOperatorThenReturnsToTheSite) {
    auto frame = MakeFrame();
    EXPECT_TRUE(frame->IsSiteOpen());
    EXPECT_EQ(frame->SiteName(), QStringLiteral("Site de l'Est"));

    // The lookup must leave the site open whether it finds the operator or not, since the frame's
    // later reads and writes count on it. The apostrophes in both names check that they come
    // through unchanged.
    ASSERT_TRUE(frame->LookupOperator(OperatorId));
    EXPECT_EQ(frame->OperatorName(), QStringLiteral("Martin O'Neil"));
    EXPECT_EQ(frame->OperatorCode(), QString::fromLatin1(OperatorCode));
    EXPECT_TRUE(frame->IsSiteOpen());

    // An operator without a row: false without a box, the site open again.
    EXPECT_FALSE(frame->LookupOperator(200));
    EXPECT_TRUE(frame->IsSiteOpen());
    EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
}

// LookupOperator has to come before LoadTargets: the code it found is the one each target's
// COD_UTIL must carry.
TEST_F(GatewayFrameDatabaseTest, TargetsLogInWithTheOperatorsCode) {
    auto frame = MakeFrame();
    ASSERT_TRUE(frame->LookupOperator(OperatorId));
    frame->LoadTargets();
    for (int n = 1; n <= 3; ++n) {
        EXPECT_TRUE(frame->Slot(n).target) << n;
        // Slots are numbered from 1 but id_cent() is indexed from 0, hence n - 1.
        EXPECT_EQ(frame->Dispatcher().id_cent()[n - 1].COD_UTIL, QString::fromLatin1(OperatorCode));
    }
    EXPECT_FALSE(frame->Slot(4).target);
}

TEST_F(GatewayFrameDatabaseTest, TheKeyIsReadAndStoredWithItsValueBound) {
    auto frame = MakeFrame();
    EXPECT_EQ(frame->ReadCommandKey(), QString::fromLatin1(FirstKey));
    // Sixteen characters like a real key, but with an apostrophe in third place, which would end
    // the literal early if the value were pasted into the SQL text.
    ASSERT_TRUE(frame->StoreCommandKey(QStringLiteral("12'4567890123456")));
    EXPECT_EQ(frame->ReadCommandKey(), QStringLiteral("12'4567890123456"));
}

// A key whose commit the engine refuses (a commit trigger) is told as not stored, leaves no
// transaction open with the row's lock, and the frame's connection, opened again at once, stores
// the next key.
TEST_F(GatewayFrameDatabaseTest, AKeyWhoseCommitIsRefusedIsToldAndTheNextOneIsStored) {
    Exec("CREATE EXCEPTION TEST_COMMIT_REFUSED 'commit refused'");
    // A Firebird transaction trigger runs at every commit on the database, so its condition limits
    // the refusal to the one key tested. The update itself succeeds and only the commit fails.
    Exec("CREATE TRIGGER TEST_REFUSE_COMMIT ON TRANSACTION COMMIT AS BEGIN "
         "IF (EXISTS(SELECT 1 FROM CONNEXION WHERE CLE_QUORVANE = '0000000000000000')) THEN "
         "EXCEPTION TEST_COMMIT_REFUSED; END");
    auto frame = MakeFrame();
    EXPECT_FALSE(frame->StoreCommandKey(QStringLiteral("0000000000000000")));
    EXPECT_EQ(messages_.Texts().size(), 1) << messages_.Texts().join('|').toStdString();
    EXPECT_TRUE(frame->IsSiteOpen());
    QSqlDatabase other = site_.Connection();
    {
        // MON$TRANSACTIONS shows the transactions of the other attachments too, and the query
        // leaves out its own. The block ends the query before its connection commits.
        QSqlQuery query(other);
        ASSERT_TRUE(query.exec("SELECT COUNT(*) FROM MON$TRANSACTIONS "
                               "WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION") &&
                    query.next())
            << query.lastError().text().toStdString();
        EXPECT_EQ(query.value(0).toInt(), 0) << "a transaction left open";
    }
    other.commit();
    // The first key is back, so the refused update was undone and not merely reported.
    EXPECT_EQ(frame->ReadCommandKey(), QString::fromLatin1(FirstKey));
    ASSERT_TRUE(frame->StoreCommandKey(QStringLiteral("1234567890123456")));
    EXPECT_EQ(frame->ReadCommandKey(), QStringLiteral("1234567890123456"));
}

// The lock folder lost under the frame's attachment: nothing is committed through it, one line
// in the gateway's log names it, and the frame attaches again only through a folder that passes
// the checks.
TEST_F(GatewayFrameDatabaseTest, NothingIsWrittenThroughALockFolderLost) {
    const QString folder = QDir::cleanPath(FirebirdEnvironment::LockFolder());
    // Made anew by this account (the engine remakes a removed one, as root for its own account).
    const auto makeFolder = [&folder](QFile::Permissions rights) {
        // Removed first so that nothing from the earlier folder remains. The rights are set
        // afterwards because mkpath alone would leave them to the process's umask.
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::setPermissions(folder, rights));
    };
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    auto frame = MakeFrame(false);
    ASSERT_TRUE(frame->IsSiteOpen());
    // Counts the log lines that contain the folder's path, so other log lines don't disturb the
    // numbers expected below.
    const auto linesNaming = [this, &folder] { return LogTexts().filter(folder).size(); };
    ASSERT_EQ(linesNaming(), 0);

    QDir(folder).removeRecursively();
    EXPECT_FALSE(frame->StoreCommandKey(QStringLiteral("9999999999999999")));
    EXPECT_TRUE(frame->OpenFile().isEmpty());
    EXPECT_EQ(linesNaming(), 1);
    EXPECT_EQ(frame->ReadCommandKey(), QString());
    // The test's own connections (the fixture's) were attached through the folder lost as well:
    // closed, as the program closes its own, so that no lock table of that folder stays held.
    for (const QString& name : QSqlDatabase::connectionNames())
        QSqlDatabase::database(name, false).close();

    // Unfit: refused (told once); fit: attached again through it.
    makeFolder(owner | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
    // With rights for others the folder is unfit, so both calls fail. Together with the key read
    // above they add a single line, taking the count from 1 to 2.
    EXPECT_FALSE(frame->WriteJournal(1, QStringLiteral("refusé")));
    EXPECT_FALSE(frame->LookupOperator(OperatorId));
    EXPECT_EQ(linesNaming(), 2);
    makeFolder(owner);
    ASSERT_TRUE(frame->LookupOperator(OperatorId));
    EXPECT_TRUE(frame->IsSiteOpen());
    EXPECT_EQ(frame->ReadCommandKey(), QString::fromLatin1(FirstKey));
    // Read through the fixture and not the frame: neither the refused key nor the refused journal
    // entry was kept back and written after the frame attached again.
    EXPECT_EQ(Keys(), QStringList{QString::fromLatin1(FirstKey)});
    EXPECT_TRUE(Journal().isEmpty());
}

struct FrameFailureCase {
    const char* name;
    std::function<void(tess::test::GatewayCommandFixture&)> prepare;
    int text; // the box, when the boxes are on
};

class GatewayFrameFailureTest : public GatewayFrameDatabaseTest,
                                public ::testing::WithParamInterface<FrameFailureCase> {};

TEST_P(GatewayFrameFailureTest, ShownOnlyWithTheBoxesOnAndNoDatabaseOpen) {
    GetParam().prepare(*this);
    // The same broken set-up is opened twice, and the messages are cleared each time so that the
    // silent pass isn't judged on the first one's box.
    for (const bool messagesOn : {true, false}) {
        messages_.Clear();
        auto frame = MakeFrame(messagesOn);
        EXPECT_FALSE(frame->IsSiteOpen());
        EXPECT_TRUE(frame->OpenFile().isEmpty());
        const QStringList expected =
            messagesOn ? QStringList{StringResources::Text(GetParam().text)} : QStringList{};
        EXPECT_EQ(messages_.Texts(), expected);
    }
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FrameFailureCase; without it a failing case would be printed as raw bytes.
void PrintTo(const FrameFailureCase& c, std::ostream* os) {
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, GatewayFrameFailureTest,
    ::testing::Values(
        FrameFailureCase{"UnreadableIniFile",
                         [](auto& f) {
                             // A folder under the file's name exists but can't be read as a file,
                             // which gives text 325, whereas a missing file gives 324.
                             const QString ini = f.folder_.path() + "/Tessaline.ini";
                             QFile::remove(ini);
                             QDir().mkpath(ini);
                         },
                         325},
        FrameFailureCase{"NoIniFile",
                         [](auto& f) { QFile::remove(f.folder_.path() + "/Tessaline.ini"); }, 324},
        FrameFailureCase{"NoSiteFile",
                         [](auto& f) { f.SetSetting("Centralisation", "DatabaseSite", ""); }, 324},
        FrameFailureCase{
            "NoSiteDatabase",
            [](auto& f) { f.SetSetting("Centralisation", "DatabaseSite", "ABSENT.FDB"); }, 323}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
