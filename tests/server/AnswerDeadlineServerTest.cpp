// Two attachments of this process to one real server: a deadline that expires on one of them (a
// statement waiting on a lock the other holds) cuts that one alone, the other goes on working,
// and the server is not taken as away while a probe answers; only a probe left unanswered (the
// server halted) takes it as away.
#include "common/firebird/AnswerDeadline.h"
#include "common/firebird/AttachmentProbe.h"
#include "common/firebird/DatabaseAttachment.h"
#include "common/firebird/FirebirdAdmin.h"
#include "tests/support/FirebirdServerProcess.h"
#include "tests/support/QStringPrinter.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace tess::test {
namespace {

class AnswerDeadlineServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = &FirebirdServerProcess::Shared();
        ASSERT_TRUE(server_->IsRunning()) << server_->Error().toStdString();
        database_ = server_->Prefix() + server_->DataFolder() + QStringLiteral("DEADLINE.FDB");
        FirebirdAdmin::DropDatabase(database_, User(), server_->Password());
        const FirebirdAdmin::Result created =
            FirebirdAdmin::CreateDatabase(database_, User(), server_->Password());
        ASSERT_TRUE(created.ok) << created.message.toStdString();
        for (const QString& name : {First, Second}) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
            db.setDatabaseName(database_);
            db.setUserName(User());
            db.setPassword(server_->Password());
            QString refusal;
            ASSERT_TRUE(DatabaseAttachment::Open(db, refusal))
                << db.lastError().text().toStdString() << refusal.toStdString();
        }
        QSqlQuery query(Db(First));
        ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, "
                                              "V INTEGER)")))
            << query.lastError().text().toStdString();
        ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO T VALUES (1, 0)")))
            << query.lastError().text().toStdString();
    }
    void TearDown() override {
        if (server_)
            server_->Resume();
        for (const QString& name : {First, Second}) {
            Db(name).close();
            QSqlDatabase::removeDatabase(name);
        }
        if (server_)
            FirebirdAdmin::DropDatabase(database_, User(), server_->Password());
    }
    static QString User() { return QString::fromLatin1(FirebirdServerProcess::User); }
    static QSqlDatabase Db(const QString& name) { return QSqlDatabase::database(name, false); }
    static bool Reads(const QString& name) {
        QSqlQuery query(Db(name));
        return query.exec(QStringLiteral("SELECT V FROM T WHERE ID = 1")) && query.next();
    }

    static inline const QString First = QStringLiteral("deadline first");
    static inline const QString Second = QStringLiteral("deadline second");
    FirebirdServerProcess* server_ = nullptr;
    QString database_;
};

TEST_F(AnswerDeadlineServerTest, AnExpiredDeadlineCutsItsOwnAttachmentAndNoOther) {
    // The second attachment holds the row; the first one's update waits for it.
    QSqlDatabase second = Db(Second);
    ASSERT_TRUE(second.transaction());
    QSqlQuery hold(second);
    ASSERT_TRUE(hold.exec(QStringLiteral("UPDATE T SET V = 2 WHERE ID = 1")))
        << hold.lastError().text().toStdString();

    QSqlQuery waits(Db(First));
    bool updated = true;
    bool expired = false;
    {
        const AnswerDeadline deadline(Db(First), 300);
        updated = waits.exec(QStringLiteral("UPDATE T SET V = 1 WHERE ID = 1"));
        expired = deadline.Expired();
    }
    EXPECT_FALSE(updated);
    EXPECT_TRUE(expired);
    // A call unanswered is no probe: the server is not taken as away.
    EXPECT_FALSE(AnswerDeadline::IsAway(database_));

    // The other attachment works on, its transaction and a bounded call included.
    EXPECT_TRUE(Reads(Second)) << Db(Second).lastError().text().toStdString();
    EXPECT_TRUE(second.commit()) << second.lastError().text().toStdString();
    {
        const AnswerDeadline deadline(Db(Second));
        EXPECT_TRUE(Reads(Second));
        EXPECT_FALSE(deadline.Expired());
    }
    // Its probe answers, and the server stays taken as present.
    EXPECT_TRUE(AttachmentProbe::Answers(Db(Second)));
    EXPECT_FALSE(AnswerDeadline::IsAway(database_));
    // The cut attachment is the one gone.
    EXPECT_FALSE(AttachmentProbe::Answers(Db(First)));
    EXPECT_FALSE(AnswerDeadline::IsAway(database_));
}

TEST_F(AnswerDeadlineServerTest, OnlyAProbeLeftUnansweredTakesTheServerAsAway) {
    ASSERT_TRUE(server_->Suspend()) << server_->Error().toStdString();
    // The halted server: the probe waits its bound, then the server is away, and a deadline on
    // the other attachment cuts that one at once.
    EXPECT_EQ(AttachmentProbe::Probe(Db(First)), FirebirdFailure::Unavailable);
    EXPECT_TRUE(AnswerDeadline::IsAway(database_));
    {
        const AnswerDeadline deadline(Db(Second), 600000);
        EXPECT_TRUE(deadline.Expired());
        EXPECT_FALSE(Reads(Second));
    }
    ASSERT_TRUE(server_->Resume()) << server_->Error().toStdString();

    // An attachment made again: the server is present again.
    QSqlDatabase again = Db(First);
    again.close();
    QString refusal;
    ASSERT_TRUE(DatabaseAttachment::Open(again, refusal)) << again.lastError().text().toStdString();
    EXPECT_FALSE(AnswerDeadline::IsAway(database_));
    EXPECT_TRUE(Reads(First));
}

} // namespace
} // namespace tess::test
