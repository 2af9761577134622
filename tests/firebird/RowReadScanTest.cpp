// Every read of a select's rows goes through `QueryRows::Read`, which tells the end of the rows
// from a fetch that failed. A loop on `next()` alone takes a read cut short (a lost attachment, a
// server gone mid-read) for the last row and hands on a shorter list as whole. This scan reads
// the production sources, and the tests' and benchmarks' own (a test that takes its failed read
// for rows missing blames the program for it), and fails on any loop whose condition is a
// `next()`, so that a new one is seen.
#include "tests/support/ProductionSources.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using tess::test::ProductionSources;

// The one loop on `next()` that tells both ends apart.
const QMap<QString, int> AllowedLoops = {{"common/firebird/QueryRows.h", 1}};

// The sources of the tests and benchmarks, as `ProductionSources::Read` gives the programs'.
QMap<QString, QString> TestSources() {
    QMap<QString, QString> sources;
    const QString root = ProductionSources::Root();
    for (const QString& folder : {QStringLiteral("tests"), QStringLiteral("benchmarks")}) {
        QDirIterator it(root + '/' + folder, {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            sources.insert(path.mid(root.size() + 1), file.open(QIODevice::ReadOnly)
                                                          ? QString::fromUtf8(file.readAll())
                                                          : QString());
        }
    }
    return sources;
}

// The loops of `code` that step a cursor: `while (… next())`, `while (… next() && …)`,
// `for (…; … next(); …)` and `} while (… next());`, and those that step it elsewhere than in
// their condition: `next()` as a `for`'s step (`for (q.first(); q.isValid(); q.next())`) and a
// loop left when `next()` fails (`for (;;) { if (!q.next()) break; … }`), on `.` or `->`.
int RowLoopsIn(const QString& code) {
    static const QList<QRegularExpression> patterns = {
        QRegularExpression(
            QStringLiteral(R"(\bwhile\s*\([^;{}]*(\.|->)\s*next\s*\(\s*\)\s*(\)|&&|\|\|))")),
        QRegularExpression(
            QStringLiteral(R"(\bfor\s*\([^;{}]*;[^;{}]*(\.|->)\s*next\s*\(\s*\)\s*;[^;{}]*\))")),
        // (A `for` over an iterator, `it.hasNext(); it.next()`, steps no cursor.)
        QRegularExpression(QStringLiteral(R"(\bfor\s*\([^;{}]*;(?![^;{}]*\bhasNext\s*\()[^;{}]*;)"
                                          R"([^;{}()]*(\.|->)\s*next\s*\(\s*\)\s*\))")),
        QRegularExpression(QStringLiteral(
            R"(\bif\s*\(\s*!\s*[^;{}()]*(\.|->)\s*next\s*\(\s*\)\s*\)\s*(\{\s*)?break\s*;)")),
    };
    int found = 0;
    for (const QRegularExpression& pattern : patterns)
        for (auto it = pattern.globalMatch(code); it.hasNext(); it.next())
            ++found;
    return found;
}

TEST(RowReadScanTest, TheScanSeesEachLoopOnNext) {
    struct Case {
        const char* code;
        int loops;
    } cases[] = {
        {"while (query.next()) rows << query.value(0);", 1},
        {"while (ok && query.next()) {", 1},
        {"while (q.next() && q.value(0).toInt() == expected)", 1},
        {"while (query->next() || retry())", 1},
        {"do { read(); } while (rows.next() && more);", 1},
        {"while (query_->next())", 1},
        {"while ( q . next ( ) )", 1},
        {"do { read(); } while (rows.next());", 1},
        {"for (; query.next();) {}", 1},
        {"for (int i = 0; query.next(); ++i) {}", 1},
        {"while (it.hasNext()) it.next();", 0},
        {"if (query.next()) id = query.value(0).toInt();", 0},
        {"if (!QueryRows::Read(query, [&] { rows << query.value(0); }))", 0},
        {"// while (query.next()) in a comment", 0},
        {"const char* text = \"while (query.next())\";", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RowLoopsIn(ProductionSources::CodeOf(QString::fromLatin1(c.code))), c.loops)
            << c.code;
}

// The loops that step the cursor elsewhere than in their condition.
TEST(RowReadScanTest, TheScanSeesALoopThatStepsOutsideItsCondition) {
    struct Case {
        const char* code;
        int loops;
    } cases[] = {
        {"for (query.first(); query.isValid(); query.next()) rows << query.value(0);", 1},
        {"for (bool more = q->first(); more; more = q->next()) {}", 1},
        {"for (;;) { if (!query.next()) break; rows << query.value(0); }", 1},
        {"while (true) {\n    if (!query_->next())\n        break;\n}", 1},
        {"for (;;) { if (!query.next()) { break; } }", 1},
        {"for (int i = 0; i < n; ++i) it.next();", 0},
        {"for (auto it = pattern.globalMatch(code); it.hasNext(); it.next()) {}", 0},
        {"for (int i = 0; i < n; ++i)\n    EXPECT_EQ(match.next().captured(1), x);", 0},
        {"if (!query.next()) return false;", 0},
        {"if (!query.next()) {\n    atEnd = true;\n    if (query.lastError().isValid())", 0},
        {"if (!query.isValid()) break;", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RowLoopsIn(ProductionSources::CodeOf(QString::fromLatin1(c.code))), c.loops)
            << c.code;
}

TEST(RowReadScanTest, EveryReadOfRowsTellsAFailedFetchFromTheEnd) {
    QMap<QString, QString> sources = ProductionSources::Read();
    ASSERT_GT(sources.size(), 100);
    const QMap<QString, QString> tests = TestSources();
    ASSERT_GT(tests.size(), 100);
    sources.insert(tests);
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        ASSERT_FALSE(it.value().isEmpty()) << it.key().toStdString() << ": not read";
        EXPECT_EQ(RowLoopsIn(ProductionSources::CodeOf(it.value())), AllowedLoops.value(it.key()))
            << it.key().toStdString()
            << ": a loop on next() takes a failed fetch for the last row (read the rows with "
               "QueryRows::Read, common/firebird/QueryRows.h)";
    }
}

} // namespace
