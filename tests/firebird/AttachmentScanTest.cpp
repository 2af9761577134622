// Every attachment of the programs to a database goes through `DatabaseAttachment`, which checks
// the account of the server's end before anything runs on it. This scan reads the production
// sources and fails on any other place that attaches (the Qt driver's opening of a connection,
// the client library's attach and create calls), so that a new one is seen. The places left to
// attach by themselves are listed below, each with its reason.
#include "tests/support/ProductionSources.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

using tess::test::ProductionSources;

struct Allowed {
    QString file;
    int count;
    QString reason;
};

// The module itself, and the client library's attachments that run the gate at once.
const QList<Allowed> AllowedSites = {
    {"common/firebird/DatabaseAttachment.cpp", 1, "the one opening of a driver connection"},
    {"common/firebird/FirebirdAdmin.cpp", 3,
     "creation, drop and probe: each attachment checked by DatabaseAttachment::Check and "
     "detached when refused, before anything runs on it"},
    {"common/firebird/FirebirdEnvironment.cpp", 1,
     "an attachment without a database name, refused by the client: it reaches no server"},
};

// The names the sources give a connection (`QSqlDatabase db`, `QSqlDatabase& connection`,
// a member `QSqlDatabase connexionSite_;`).
QSet<QString> ConnectionNames(const QString& code) {
    static const QRegularExpression declared(
        QStringLiteral(R"(\bQSqlDatabase\s*&?\s+(\w+)\s*[;({=,)])"));
    QSet<QString> names;
    for (auto it = declared.globalMatch(code); it.hasNext();)
        names << it.next().captured(1);
    return names;
}

// The attachments on each line of `code`, given the connection names of the sources.
int AttachmentsIn(const QString& code, const QSet<QString>& names) {
    QList<QRegularExpression> patterns = {
        QRegularExpression(QStringLiteral(
            R"(\b(isc_attach_database|isc_create_database|isc_dsql_execute_immediate|fb_get_master_interface)\s*\()")),
        QRegularExpression(QStringLiteral(R"((->|\.)\s*(attachDatabase|createDatabase)\s*\()")),
        // A connection named on the spot and opened, or asked for without `false` (which opens
        // it).
        QRegularExpression(QStringLiteral(R"(\b\w*Database\s*\([^;]*\)\s*\.\s*open\s*\()")),
        QRegularExpression(
            QStringLiteral(R"(\bQSqlDatabase::database\s*\((?![^;]*\bfalse\s*\))[^;]*;)")),
    };
    if (!names.isEmpty())
        patterns << QRegularExpression(QStringLiteral(R"(\b(%1)\s*(\.|->)\s*open\s*\()")
                                           .arg(QStringList(names.begin(), names.end()).join('|')));
    int found = 0;
    for (const QRegularExpression& pattern : patterns)
        for (auto it = pattern.globalMatch(code); it.hasNext(); it.next())
            ++found;
    return found;
}

TEST(AttachmentScanTest, TheScanSeesEachWayOfAttaching) {
    const QSet<QString> names = {"db", "connexionSite_"};
    struct Case {
        const char* code;
        int attachments;
    } cases[] = {
        {"if (db.open()) {}", 1},
        {"connexionSite_.open();", 1},
        {"QSqlDatabase::cloneDatabase(source, name).open();", 1},
        {"QSqlDatabase db = QSqlDatabase::database(name);", 1},
        {"QSqlDatabase db = QSqlDatabase::database(name, false);", 0},
        {"isc_attach_database(status, 0, path, &handle, 0, nullptr);", 1},
        {"isc_create_database(status, 0, path, &handle, 0, nullptr, 0);", 1},
        {"provider->attachDatabase(&status, path, 0, nullptr);", 1},
        {"DatabaseAttachment::Open(db, refusal);", 0},
        {"file.open(QIODevice::ReadOnly);", 0},
        {"// db.open() in a comment", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AttachmentsIn(ProductionSources::CodeOf(QString::fromLatin1(c.code)), names),
                  c.attachments)
            << c.code;
}

TEST(AttachmentScanTest, EveryAttachmentGoesThroughTheGate) {
    QMap<QString, QString> sources = ProductionSources::Read();
    QSet<QString> names;
    for (auto it = sources.begin(); it != sources.end(); ++it) {
        ASSERT_FALSE(it.value().isEmpty()) << it.key().toStdString() << ": not read";
        it.value() = ProductionSources::CodeOf(it.value());
        names.unite(ConnectionNames(it.value()));
    }
    ASSERT_GT(sources.size(), 100);
    ASSERT_TRUE(names.contains(QStringLiteral("db")));
    QHash<QString, int> allowed;
    for (const Allowed& site : AllowedSites)
        allowed.insert(site.file, site.count);
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        const int found = AttachmentsIn(it.value(), names);
        EXPECT_EQ(found, allowed.value(it.key(), 0))
            << it.key().toStdString()
            << ": an attachment outside DatabaseAttachment (use DatabaseAttachment::Open, or "
               "DatabaseAttachment::Check right after the client library's call)";
    }
}

} // namespace
