// The users read back, stored on a thread of their own: every user handed over stored as the
// user record stores it, the first error coming back to the transfer's thread with the users
// before it kept, what was handed over kept when the store is dropped at a stop, and a site that
// cannot be opened refused at once.
#include "workstation/link/UserReadStore.h"
#include "common/firebird/QueryRows.h"
#include "common/link/TControllerRecordHeader.h"
#include "common/records/TRecordError.h"
#include "common/records/TUserRecord.h"
#include "tests/support/DatabaseShutdown.h"
#include "tests/transfer/TransferSites.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace tess::test {
namespace {

// More than the answers that may wait, so that handing over waits for the store at times.
constexpr int kUsers = UserReadStore::MaxWaiting + 44;
// The users of a commit of the store.
constexpr int kBatchUsers = TUserRecord::UsersPerCommit;

class UserReadStoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sites_ = new TransferSites();
        filled_ = sites_->Ready() && sites_->Fill({1, kUsers, false});
        if (!filled_)
            return;
        // The controller's answers: user n at index n - 1, as a controller keeps them.
        TUserRecord source(sites_->Source());
        for (int n = 1; n <= source.RowCount(); ++n) {
            const QByteArray frame = source.Frame(n);
            TControllerRecordHeader head;
            TControllerRecordHeader::FromBytes(frame, head);
            answers_.insert(head.index, Answer(head.index, source.Build(n).Bytes()));
        }
    }
    static void TearDownTestSuite() {
        delete sites_;
        sites_ = nullptr;
        answers_.clear();
    }
    void SetUp() override {
        ASSERT_TRUE(filled_) << sites_->Error().toStdString();
        ASSERT_EQ(answers_.size(), kUsers);
        ASSERT_TRUE(sites_->ClearTarget(1));
    }

    static QByteArray Answer(int index, const QByteArray& body) {
        TControllerRecordHeader head;
        head.operation = opReadRecord;
        head.tableCode = static_cast<std::uint8_t>(TUserRecord::Code);
        head.index = static_cast<std::uint16_t>(index);
        head.bodyLength = static_cast<std::uint16_t>(body.size());
        return head.ToBytes() + body;
    }
    static QByteArray EmptySlot(int index) {
        return Answer(index, QByteArray(TUserRecord::Length, '\0'));
    }
    static QStringList TargetNumbers() {
        QSqlQuery query(sites_->Target());
        QStringList numbers;
        if (!query.exec("SELECT NUMERO FROM T_UTILISATEURS_UTI ORDER BY NUMERO"))
            return {query.lastError().text()};
        EXPECT_TRUE(QueryRows::Read(query, [&] { numbers << query.value(0).toString(); }))
            << QueryRows::Error(query).toStdString();
        return numbers;
    }
    // Waits (30 s at most) until the site's own connection sees at least `count` users.
    static bool WaitForStoredUsers(int count) {
        for (int i = 0; i < 600; ++i) {
            if (TargetNumbers().size() >= count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    static QStringList Numbers(int first, int last) {
        QStringList numbers;
        for (int n = first; n <= last; ++n)
            numbers << QString::number(n);
        return numbers;
    }

    static inline TransferSites* sites_ = nullptr;
    static inline bool filled_ = false;
    static inline QMap<int, QByteArray> answers_;
};

TEST_F(UserReadStoreTest, StoresEveryUserHandedOverAsTheUserRecordDoes) {
    UserReadStore store(sites_->TargetDatabases().member);
    for (int index = 0; index < kUsers; ++index)
        store.Hand(index, answers_.value(index));
    store.Hand(kUsers, EmptySlot(kUsers));
    store.Finish();
    EXPECT_TRUE(store.TakeNotes().isEmpty());
    EXPECT_EQ(TransferSites::UserRows(sites_->Target()), TransferSites::UserRows(sites_->Source()));
    EXPECT_EQ(TransferSites::Identifiers(sites_->Target()),
              TransferSites::ExpectedIdentifiers(sites_->Source()));
}

// A user row the database refuses ends the storing: its error comes out of a later Hand or of
// Finish with the user table's text, the users before it are kept and none after it is stored.
// A refused identifier is only noted, as the user record does.
TEST_F(UserReadStoreTest, ARefusedUserEndsTheStoreAndKeepsTheUsersBeforeIt) {
    ASSERT_TRUE(TransferSites::Exec(sites_->Target(),
                                    "CREATE EXCEPTION E_TEST_REFUSED 'refused by the test'"));
    ASSERT_TRUE(TransferSites::Exec(
        sites_->Target(), "CREATE TRIGGER TEST_REFUSE_USER FOR T_UTILISATEURS_UTI BEFORE INSERT"
                          " AS BEGIN IF (NEW.NUMERO = 40) THEN EXCEPTION E_TEST_REFUSED; END"));
    ASSERT_TRUE(TransferSites::Exec(
        sites_->Target(), "CREATE TRIGGER TEST_REFUSE_DETAILS FOR T_INFOS_UTILISATEURS_IFU"
                          " BEFORE INSERT AS BEGIN IF (NEW.UTI_ID = 7) THEN"
                          " EXCEPTION E_TEST_REFUSED; END"));
    int infoIndex = 0;
    QList<TRecordReport::Note> notes;
    {
        UserReadStore store(sites_->TargetDatabases().member);
        try {
            for (int index = 0; index < kUsers; ++index)
                store.Hand(index, answers_.value(index));
            store.Finish();
        } catch (const TRecordError& error) {
            infoIndex = error.InfoIndex();
            EXPECT_TRUE(error.Detail().contains("refused by the test"))
                << error.Detail().toStdString();
        }
        notes = store.TakeNotes();
        EXPECT_THROW(store.Finish(), TRecordError) << "the error stays the store's end";
    }
    EXPECT_EQ(infoIndex, TUserRecord::InfoIndex);
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes.first().infoIndex, TUserRecord::InfoRowInfoIndex);
    QStringList kept = Numbers(1, 39);
    kept.removeOne("7");
    EXPECT_EQ(TargetNumbers(), kept);
    ASSERT_TRUE(TransferSites::Exec(sites_->Target(), "DROP TRIGGER TEST_REFUSE_USER"));
    ASSERT_TRUE(TransferSites::Exec(sites_->Target(), "DROP TRIGGER TEST_REFUSE_DETAILS"));
    ASSERT_TRUE(TransferSites::Exec(sites_->Target(), "DROP EXCEPTION E_TEST_REFUSED"));
}

// The stop of a transfer drops the store: the users handed over before are stored and
// committed first, the site's own connection sees them at once.
TEST_F(UserReadStoreTest, DroppedAtAStopItKeepsWhatItWasHanded) {
    {
        UserReadStore store(sites_->TargetDatabases().member);
        for (int index = 0; index < 150; ++index)
            store.Hand(index, answers_.value(index));
    }
    EXPECT_EQ(TargetNumbers(), Numbers(1, 150));
}

// The site shut down in the middle of the read (an administrator's "gfix -shut"): the store's
// error comes back with the user table's text, handing over and the end never wait for ever,
// and once the site is back the users stored before the shutdown are there. The shutdown comes
// once the first batch is committed, so that what is kept is seen, not assumed.
TEST_F(UserReadStoreTest, ASiteShutDownDuringTheReadEndsItWithTheUsersTableText) {
    const QString file = sites_->Target().databaseName();
    int infoIndex = 0;
    {
        UserReadStore store(sites_->TargetDatabases().member);
        try {
            for (int index = 0; index < kUsers; ++index) {
                if (index == 120) {
                    ASSERT_TRUE(WaitForStoredUsers(kBatchUsers)) << TargetNumbers().size();
                    QString error;
                    ASSERT_TRUE(DatabaseShutdown::ShutDown(file, error)) << error.toStdString();
                }
                store.Hand(index, answers_.value(index));
            }
            store.Finish();
        } catch (const TRecordError& error) {
            infoIndex = error.InfoIndex();
        }
    }
    EXPECT_EQ(infoIndex, TUserRecord::InfoIndex);
    QString error;
    ASSERT_TRUE(DatabaseShutdown::BringOnline(file, error)) << error.toStdString();
    for (QSqlDatabase db : {sites_->Target(), sites_->TargetDatabases().member}) {
        db.close();
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    const QStringList stored = TargetNumbers();
    EXPECT_GE(stored.size(), kBatchUsers);
    EXPECT_LT(stored.size(), kUsers);
    EXPECT_EQ(stored, Numbers(1, static_cast<int>(stored.size()))) << "users in order, none lost";
}

TEST_F(UserReadStoreTest, ASiteThatCannotBeOpenedIsRefusedAtOnce) {
    const QString name = "missing-" + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase missing = QSqlDatabase::cloneDatabase(sites_->Target(), name);
        missing.setDatabaseName(missing.databaseName() + ".missing");
        try {
            UserReadStore store(missing);
            ADD_FAILURE() << "a store on a missing database";
        } catch (const TRecordError& error) {
            EXPECT_EQ(error.InfoIndex(), TUserRecord::InfoIndex);
        }
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace
} // namespace tess::test
