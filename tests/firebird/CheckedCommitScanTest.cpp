// Every write through Qt's Firebird driver runs in a unit whose commit is checked
// (`JoiningTransaction`, or `SiteOperationSupport::Execute`, `TRecordTransaction` and
// `TRecordBatch`, which run their statements in one), and every commit of a connection's
// transaction goes through `JoiningTransaction::CommitConnection`. The driver commits a statement
// run outside a transaction by itself and passes a refused commit over (the statement reports
// success, nothing is stored), and after a refused `QSqlDatabase::commit()` it forgets the
// transaction, which stays open on the attachment with its row locks. This scan reads the
// production sources and fails on a file that writes on `exec()` alone, or commits its own
// transaction through the driver.
#include "tests/support/ProductionSources.h"

#include <QMap>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using tess::test::ProductionSources;

// The one driver commit: the helper's own.
const QString Helper = QStringLiteral("common/firebird/JoiningTransaction.cpp");

struct Finding {
    bool bareWrite = false;
    int driverCommits = 0;
};

// A file writes on `exec()` alone when one of its texts is a write statement, its code runs a
// query, and it names none of the units that check a commit. A file that begins a connection's
// transaction commits it through the driver once for each `commit()` it calls.
Finding Scan(const QString& text) {
    static const QRegularExpression literal(QStringLiteral(R"("(\\.|[^"\\\n])*")"));
    static const QRegularExpression comment(QStringLiteral(R"(/\*.*?\*/|//[^\n]*)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression write(
        QStringLiteral(R"(\b(insert\s+into|update\s+or\s+insert|update\s+\w+\s+set|)"
                       R"(delete\s+from|merge\s+into|execute\s+procedure|execute\s+block|)"
                       R"((re)?create\s+(table|trigger|procedure|index|exception|generator|)"
                       R"(sequence|view|domain|role|user)|alter\s+(table|trigger|procedure|)"
                       R"(index|sequence|domain|user)|drop\s+(table|trigger|procedure|index|)"
                       R"(exception|generator|sequence|view|domain|role|user)|grant\s|revoke\s|)"
                       R"(set\s+generator|comment\s+on))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression exec(QStringLiteral(R"((\.|->)\s*exec\s*\()"));
    static const QRegularExpression unit(QStringLiteral(
        R"(\b(JoiningTransaction|TRecordTransaction|TRecordBatch|SiteOperationSupport::Execute)\b)"));
    static const QRegularExpression begin(QStringLiteral(R"((\.|->)\s*transaction\s*\(\s*\))"));
    static const QRegularExpression commit(QStringLiteral(R"((\.|->)\s*commit\s*\(\s*\))"));

    QString texts;
    QString uncommented = text;
    uncommented.replace(comment, QString());
    for (auto it = literal.globalMatch(uncommented); it.hasNext();)
        texts += it.next().captured() + QLatin1Char(' ');
    const QString code = ProductionSources::CodeOf(text);
    Finding found;
    found.bareWrite = write.match(texts).hasMatch() && exec.match(code).hasMatch() &&
                      !unit.match(code).hasMatch();
    if (begin.match(code).hasMatch())
        for (auto it = commit.globalMatch(code); it.hasNext(); it.next())
            ++found.driverCommits;
    return found;
}

TEST(CheckedCommitScanTest, TheScanSeesBareWritesAndDriverCommits) {
    struct Case {
        const char* code;
        bool bareWrite;
        int driverCommits;
    } cases[] = {
        {R"c(QSqlQuery q(db); q.exec("DELETE FROM SITES WHERE BASE=?");)c", true, 0},
        {R"c(q.prepare("Update SITES Set BASE = ?"); q.exec();)c", true, 0},
        {R"c(q->exec(QStringLiteral("insert into T values (1)"));)c", true, 0},
        {R"c(JoiningTransaction t(db, nullptr); q.exec("DELETE FROM T"); t.Commit();)c", false, 0},
        {R"c(SiteOperationSupport::Execute(q, "UPDATE T SET A = 1");)c", false, 0},
        {R"c(void W(TRecordBatch& b) { b.Statement("INSERT INTO T VALUES (?)")->exec(); })c", false,
         0},
        {R"c(q.exec("SELECT A FROM T");)c", false, 0},
        {R"c(// q.exec("DELETE FROM T") in a comment)c", false, 0},
        {R"c(db.transaction(); q.exec(); if (!db.commit()) db.rollback();)c", false, 1},
        {R"c(db.transaction(); JoiningTransaction::CommitConnection(db);)c", false, 0},
        {R"c(QSaveFile f(path); f.commit();)c", false, 0},
    };
    for (const Case& c : cases) {
        const Finding found = Scan(QString::fromLatin1(c.code));
        EXPECT_EQ(found.bareWrite, c.bareWrite) << c.code;
        EXPECT_EQ(found.driverCommits, c.driverCommits) << c.code;
    }
}

TEST(CheckedCommitScanTest, EveryWriteThroughTheDriverHasItsCommitChecked) {
    const QMap<QString, QString> sources = ProductionSources::Read();
    ASSERT_GT(sources.size(), 100);
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        ASSERT_FALSE(it.value().isEmpty()) << it.key().toStdString() << ": not read";
        const Finding found = Scan(it.value());
        if (it.key() == Helper)
            continue;
        EXPECT_FALSE(found.bareWrite)
            << it.key().toStdString()
            << ": a write on exec() alone (run it in a JoiningTransaction, whose commit is "
               "checked, or through SiteOperationSupport::Execute)";
        EXPECT_EQ(found.driverCommits, 0)
            << it.key().toStdString()
            << ": a connection's commit through the driver (commit through "
               "JoiningTransaction::CommitConnection, which ends a refused transaction)";
    }
}

} // namespace
