// Writing import records into a real site database: the user, its label and dates, its details
// and identifiers, all or nothing.
#include "tests/sitedb/OpenSiteFixture.h"
#include "workstation/import/IdentifierNumberSet.h"
#include "workstation/import/ImportDate.h"
#include "workstation/import/ImportStatements.h"
#include "workstation/import/InfosImportUtilisateur.h"
#include "workstation/import/SiteIdentifierNumberCheck.h"

#include <QDateTime>
#include <QSqlQuery>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace tess::test {
namespace {

using Record = InfosImportUtilisateur;
using Texts = std::vector<std::pair<Record::Champs, QString>>;

// Fields not listed keep the empty text of a new record, so each test names only what matters to
// it. A field listed twice would keep the last text given.
Record Make(const Texts& texts) {
    Record record;
    for (const auto& [field, text] : texts)
        record.SetFieldValue(field, text);
    return record;
}

QDateTime At(int y, int mo, int d, int h, int mi, int s) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// A fresh site already has user 1 with a row of details. Imported users therefore start at number
// 2, and the counts in these tests include that first user.
class ImportWritingTest : public OpenSiteFixture {
public:
    // The case table's checks reach these through the fixture.
    using OpenSiteFixture::Scalar;
    // The highest user number: the one the last import made.
    qint32 LastUser() { return Scalar("SELECT MAX(NUMERO) FROM T_UTILISATEURS_UTI").toInt(); }
    // A column name cannot be bound as a parameter, so it is put into the statement text, and
    // callers pass fixed names. The user number is bound.
    QVariant UserColumn(const char* column, qint32 user) {
        return Scalar(QStringLiteral("SELECT %1 FROM T_UTILISATEURS_UTI WHERE NUMERO = ?")
                          .arg(QLatin1String(column)),
                      {user});
    }
    QVariant DetailColumn(const char* column, qint32 user) {
        return Scalar(QStringLiteral("SELECT %1 FROM T_INFOS_UTILISATEURS_IFU WHERE UTI_ID = ?")
                          .arg(QLatin1String(column)),
                      {user});
    }
    // Counts by owner, so an identifier that was freed, its UTI_ID set to null, is no longer
    // counted even though its row is still there.
    int IdentifierCount(qint32 user) {
        return Scalar("SELECT COUNT(*) FROM T_BADGES_BDG WHERE UTI_ID = ?", {user}).toInt();
    }
    // Refuses every identifier with this number, as a database rule the import cannot foresee.
    void RefuseIdentifier(const QString& number) {
        // The exception has to exist before the trigger whose body names it. Both stay in the
        // database until the end of the test, so a second call in the same test would fail on the
        // names.
        Exec("CREATE EXCEPTION E_TEST_REFUSED 'refused'");
        Exec(QStringLiteral("CREATE TRIGGER T_TEST_REFUSE FOR T_BADGES_BDG BEFORE INSERT AS "
                            "BEGIN IF (NEW.BDG_NUMERO = '%1') THEN EXCEPTION E_TEST_REFUSED; END")
                 .arg(number));
        // The module's connection reads the new rule from a fresh attachment.
        ASSERT_EQ(Site().CloseSite(), 1);
        // The site has a new attachment from here on. ImportStatements is built on the connection,
        // so build it after this call and not before. The assertion leaves this helper only, not
        // the calling test.
        ASSERT_EQ(Site().OpenSite(Db().FileName()), 1);
    }
};

TEST_F(ImportWritingTest, RecordsAreStoredAsTheirFieldsSay) {
    struct Case {
        const char* name;
        Texts texts;
        // Users created before the import, so the new user's number is known.
        int usersBefore;
        // The record is passed as Import left it, because Import writes back what it completed: a
        // label made from the user number, or a date with its added time.
        std::function<void(ImportWritingTest&, qint32 user, const Record& written)> check;
    };
    const Case cases[] = {
        {"no identifier",
         {{Record::UTI_LIBELLE, "Seul"}, {Record::IFU_NOM, "Nom"}},
         0,
         [](ImportWritingTest& t, qint32 user, const Record&) {
             EXPECT_EQ(t.UserColumn("UTI_LIBELLE", user).toString(), "Seul");
             EXPECT_EQ(t.DetailColumn("IFU_NOM", user).toString(), "Nom");
             EXPECT_EQ(t.IdentifierCount(user), 0);
             // The user row has its own columns for the identifiers, and these stay null when the
             // record has none.
             EXPECT_TRUE(t.UserColumn("BDG_NUMERO1", user).isNull());
         }},
        {"details all empty",
         {{Record::UTI_LIBELLE, "Vide"}},
         0,
         [](ImportWritingTest& t, qint32 user, const Record&) {
             // A row of details is written even when all its fields are empty, and empty texts are
             // stored as null. Code that joins users to their details can count on finding that
             // row.
             EXPECT_EQ(
                 t.Scalar("SELECT COUNT(*) FROM T_INFOS_UTILISATEURS_IFU WHERE UTI_ID = ?", {user})
                     .toInt(),
                 1);
             for (const char* column : {"IFU_NOM", "IFU_PRENOM", "IFU_LIBRE1", "IFU_LIBRE5"})
                 EXPECT_TRUE(t.DetailColumn(column, user).isNull()) << column;
             EXPECT_TRUE(t.UserColumn("DATE_VALIDE", user).isNull());
             EXPECT_TRUE(t.UserColumn("DATE_EXPIRE", user).isNull());
         }},
        {"validity without time",
         {{Record::DATE_VALIDE, "15/03/2021"}},
         0,
         [](ImportWritingTest& t, qint32 user, const Record& written) {
             // A validity date without time starts one minute after midnight, where the expiry
             // date in the next case runs to the last second of its day.
             EXPECT_EQ(t.UserColumn("DATE_VALIDE", user).toDateTime(), At(2021, 3, 15, 0, 1, 0));
             // The time is appended to the text as it is, without a space, so "15/03/2021" becomes
             // "15/03/202100:01:00".
             EXPECT_EQ(written.FieldValue(Record::DATE_VALIDE), "15/03/202100:01:00");
         }},
        {"expiry without time",
         {{Record::DATE_EXPIRE, "31/12/2021"}},
         0,
         [](ImportWritingTest& t, qint32 user, const Record& written) {
             EXPECT_EQ(t.UserColumn("DATE_EXPIRE", user).toDateTime(),
                       At(2021, 12, 31, 23, 59, 59));
             EXPECT_EQ(written.FieldValue(Record::DATE_EXPIRE), "31/12/202123:59:59");
         }},
        {"validity at midnight",
         {{Record::DATE_VALIDE, "15/03/2021 00:00"}},
         0,
         [](ImportWritingTest& t, qint32 user, const Record& written) {
             EXPECT_EQ(t.UserColumn("DATE_VALIDE", user).toDateTime(), At(2021, 3, 15, 0, 1, 0));
             // A time of 00:00 is moved to 00:01 in the text as well as in the database, in the
             // format the record used: no seconds are added to it.
             EXPECT_EQ(written.FieldValue(Record::DATE_VALIDE), "15/03/2021 00:01");
         }},
        {"expiry at midnight",
         {{Record::DATE_EXPIRE, "31/12/2021 00:00"}},
         0,
         [](ImportWritingTest& t, qint32 user, const Record&) {
             // Midnight that is written out counts as a time, so the end of the day is not put in
             // its place. The expiry is moved by one minute like a validity date and falls at the
             // start of that day.
             EXPECT_EQ(t.UserColumn("DATE_EXPIRE", user).toDateTime(), At(2021, 12, 31, 0, 1, 0));
         }},
        {"whole hour gains a second",
         {{Record::DATE_EXPIRE, "31/12/2021 10:00:00"}},
         0,
         [](ImportWritingTest& t, qint32 user, const Record& written) {
             // A time on the exact hour, written with its seconds, is stored one second later:
             // 10:00:00 becomes 10:00:01. The record's text follows, so it still agrees with the
             // stored value.
             EXPECT_EQ(t.UserColumn("DATE_EXPIRE", user).toDateTime(), At(2021, 12, 31, 10, 0, 1));
             EXPECT_EQ(written.FieldValue(Record::DATE_EXPIRE), "31/12/2021 10:00:01");
         }},
        {"time kept",
         {{Record::DATE_VALIDE, "15/03/2021 08:30"}},
         0,
         [](ImportWritingTest& t, qint32 user, const Record& written) {
             EXPECT_EQ(t.UserColumn("DATE_VALIDE", user).toDateTime(), At(2021, 3, 15, 8, 30, 0));
             EXPECT_EQ(written.FieldValue(Record::DATE_VALIDE), "15/03/2021 08:30");
         }},
        {"empty label",
         {{Record::IFU_NOM, "Sans"}},
         5,
         [](ImportWritingTest& t, qint32 user, const Record& written) {
             // Five users are created first and take the numbers 2 to 6, so the record gets 7. Its
             // empty label is then built from that number, which is known only once the user
             // exists.
             EXPECT_EQ(user, 7);
             EXPECT_EQ(t.UserColumn("UTI_LIBELLE", user).toString(), "Utilisateur 7");
             EXPECT_EQ(written.FieldValue(Record::UTI_LIBELLE), "Utilisateur 7");
         }},
        {"details in order, apostrophe kept",
         {{Record::IFU_NOM, "N1"}, {Record::IFU_PRENOM, "P'2"}, {Record::IFU_LIBRE3, "L3"}},
         0,
         [](ImportWritingTest& t, qint32 user, const Record&) {
             EXPECT_EQ(t.DetailColumn("IFU_NOM", user).toString(), "N1");
             // The quote arrives unchanged, which would not be so if the text were pasted into the
             // SQL between quotes.
             EXPECT_EQ(t.DetailColumn("IFU_PRENOM", user).toString(), "P'2");
             EXPECT_EQ(t.DetailColumn("IFU_LIBRE3", user).toString(), "L3");
             EXPECT_TRUE(t.DetailColumn("IFU_LIBRE1", user).isNull());
         }},
        {"slot 3 without slot 2",
         {{Record::BDG_TYPE1, "Badge"},
          {Record::BDG_NUMERO1, "111"},
          {Record::BDG_STATUT1, "Actif"},
          {Record::BDG_TYPE3, "Code PIN"},
          {Record::BDG_NUMERO3, "3333"},
          {Record::BDG_STATUT3, "Hors d'usage"}},
         0,
         [](ImportWritingTest& t, qint32 user, const Record&) {
             // An empty second slot does not end the loop over the slots: the third is still
             // stored, which makes two identifiers.
             EXPECT_EQ(t.IdentifierCount(user), 2);
             // The texts are stored as numbers: "Code PIN" as type 1 here and "Hors d'usage" as
             // status 4 below.
             EXPECT_EQ(
                 t.Scalar("SELECT BDG_TYPE FROM T_BADGES_BDG WHERE BDG_NUMERO = '3333'").toInt(),
                 1);
             EXPECT_EQ(
                 t.Scalar("SELECT BDG_STATUT FROM T_BADGES_BDG WHERE BDG_NUMERO = '3333'").toInt(),
                 4);
         }},
        {"three identifiers copied, first sector",
         {{Record::BDG_TYPE1, "Badge"},
          {Record::BDG_NUMERO1, "111"},
          {Record::BDG_STATUT1, "Actif"},
          {Record::BDG_TYPE2, "Autre"},
          {Record::BDG_NUMERO2, "222"},
          {Record::BDG_STATUT2, "Perdu"},
          {Record::BDG_TYPE3, "Code PIN"},
          {Record::BDG_NUMERO3, "333"},
          {Record::BDG_STATUT3, "Volé"}},
         0,
         [](ImportWritingTest& t, qint32 user, const Record&) {
             EXPECT_EQ(t.IdentifierCount(user), 3);
             EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM T_BADGES_BDG WHERE UTI_ID = ? AND "
                                "BDG_SOCIETES = 1",
                                {user})
                           .toInt(),
                       3);
             QStringList copied;
             for (const char* column : {"BDG_NUMERO1", "BDG_NUMERO2", "BDG_NUMERO3"})
                 copied << t.UserColumn(column, user).toString();
             // Sorted because the check does not depend on which slot column received which
             // number, only on all three having arrived.
             copied.sort();
             EXPECT_EQ(copied, QStringList({"111", "222", "333"}));
             // Each slot carries its identifier's type and status: the parameter transfer
             // builds the user's record from them.
             for (int slot = 1; slot <= 3; ++slot) {
                 SCOPED_TRACE(slot);
                 // The slot's number is read first and then used to find the identifier's own row.
                 // Type and status are thus compared for the same identifier, whatever slot it was
                 // copied to.
                 const QString number =
                     t.UserColumn(qPrintable(QString("BDG_NUMERO%1").arg(slot)), user).toString();
                 for (const char* column : {"BDG_TYPE", "BDG_STATUT"})
                     EXPECT_EQ(t.UserColumn(qPrintable(QString("%1%2").arg(column).arg(slot)), user)
                                   .toInt(),
                               t.Scalar(QString("SELECT %1 FROM T_BADGES_BDG WHERE BDG_NUMERO = ?")
                                            .arg(column),
                                        {number})
                                   .toInt())
                         << column;
             }
         }},
    };
    // Each record alone through the driver, then every record through the same kept statements,
    // as an import run writes them.
    ImportStatements kept(Site().ConnexionSite(), ImportStatements::Mode::Kept);
    // The same cases run twice, first without shared statements and then with the ones built
    // above. A value left bound by an earlier record would show up only in the second pass.
    for (const bool shared : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(shared ? "kept statements" : "driver");
            SCOPED_TRACE(c.name);
            // Each case on a site of its own numbering: the earlier cases' users are removed.
            Exec("DELETE FROM T_BADGES_BDG");
            // Rows that point at a user by UTI_ID go before the users themselves. User 1 stays, as
            // on a fresh site, so the numbering starts at 2 for each case.
            Exec("DELETE FROM T_INFOS_UTILISATEURS_IFU WHERE UTI_ID > 1");
            Exec("DELETE FROM T_UTILISATEURS_UTI WHERE NUMERO > 1");
            for (int i = 0; i < c.usersBefore; ++i) {
                qint32 number = 0;
                ASSERT_TRUE(Site().CreateUser(number));
            }
            Record record = Make(c.texts);
            SiteIdentifierNumberCheck numbers(Site());
            ASSERT_TRUE(shared ? record.Import(Site(), numbers, kept)
                               : record.Import(Site(), numbers));
            EXPECT_TRUE(record.Imported);
            const qint32 user = LastUser();
            // One for the user a fresh site has and one for the new user: 0 users before gives 2,
            // and 5 gives 7. This also proves that the numbers of deleted users are given out
            // again.
            EXPECT_EQ(user, c.usersBefore + 2);
            c.check(*this, user, record);
        }
}

TEST_F(ImportWritingTest, AnInvalidOrExistingRecordWritesNothing) {
    SiteIdentifierNumberCheck numbers(Site());
    // The text has 17 characters, too long for a label, and the record is refused before anything
    // is written.
    Record tooLong = Make({{Record::UTI_LIBELLE, "Dix-sept caractèr"}});
    // Set beforehand so that the check proves Import clears the flag on a refusal and does not
    // merely leave it alone.
    tooLong.Imported = true;
    EXPECT_FALSE(tooLong.Import(Site(), numbers));
    EXPECT_FALSE(tooLong.Imported);

    Record first = Make({{Record::UTI_LIBELLE, "Dupont"}});
    ASSERT_TRUE(first.Import(Site(), numbers));
    Record again = Make({{Record::UTI_LIBELLE, "Dupont"}});
    // The key fields decide what counts as an existing user. With the label as key, "Dupont" is
    // found and the import refused; with no key field the same label could be stored twice, as a
    // later test does.
    again.KeyFields << Record::UTI_LIBELLE;
    EXPECT_FALSE(again.Import(Site(), numbers));
    EXPECT_EQ(Count("T_UTILISATEURS_UTI"), 2);
}

TEST_F(ImportWritingTest, ARefusedIdentifierUndoesTheWholeRecord) {
    // The second identifier is the one refused, so the user, the details and the first identifier
    // have already been written when the failure comes.
    RefuseIdentifier("222");
    Record record = Make({{Record::IFU_NOM, "Refus"},
                          {Record::DATE_VALIDE, "15/03/2021"},
                          {Record::BDG_TYPE1, "Badge"},
                          {Record::BDG_NUMERO1, "111"},
                          {Record::BDG_STATUT1, "Actif"},
                          {Record::BDG_TYPE2, "Badge"},
                          {Record::BDG_NUMERO2, "222"},
                          {Record::BDG_STATUT2, "Actif"}});
    IdentifierNumberSet numbers;
    ASSERT_TRUE(numbers.Load(Site()));
    EXPECT_FALSE(record.Import(Site(), numbers));
    EXPECT_FALSE(record.Imported);
    // The three counts are those of a fresh site: user 1, its details and no identifier.
    EXPECT_EQ(Count("T_UTILISATEURS_UTI"), 1);
    EXPECT_EQ(Count("T_INFOS_UTILISATEURS_IFU"), 1);
    EXPECT_EQ(Count("T_BADGES_BDG"), 0);
    // The record keeps its own texts: no label or completed date of a user that is not there.
    EXPECT_EQ(record.FieldValue(Record::UTI_LIBELLE), "");
    EXPECT_EQ(record.FieldValue(Record::DATE_VALIDE), "15/03/2021");
    // Starts as true so that the call has to write false itself. If 111 stayed in the set after
    // the undo, a later record with that number would be refused although the site does not hold
    // it.
    bool exists = true;
    ASSERT_TRUE(numbers.Exists("111", exists));
    EXPECT_FALSE(exists);

    // The freed number goes to the next record, which finds no identifier left on it.
    Record next = Make({{Record::UTI_LIBELLE, "Suivant"}});
    ASSERT_TRUE(next.Import(Site(), numbers));
    EXPECT_EQ(LastUser(), 2);
    EXPECT_EQ(IdentifierCount(2), 0);
}

TEST_F(ImportWritingTest, KeptStatementsServeTheRecordsAfterARefusedOne) {
    RefuseIdentifier("222");
    IdentifierNumberSet numbers;
    ASSERT_TRUE(numbers.Load(Site()));
    ImportStatements statements(Site().ConnexionSite(), ImportStatements::Mode::Kept);
    // Each record fills two slots and leaves the third empty, with details that repeat its label,
    // so a value carried over from another record can be recognised by its text.
    const auto make = [](const char* label, const char* first, const char* second) {
        return Make({{Record::UTI_LIBELLE, label},
                     {Record::IFU_NOM, QStringLiteral("Nom %1").arg(label)},
                     {Record::BDG_TYPE1, "Badge"},
                     {Record::BDG_NUMERO1, first},
                     {Record::BDG_STATUT1, "Actif"},
                     {Record::BDG_TYPE2, "Autre"},
                     {Record::BDG_NUMERO2, second},
                     {Record::BDG_STATUT2, "Perdu"}});
    };
    Record first = make("Un", "111", "112");
    ASSERT_TRUE(first.Import(Site(), numbers, statements));
    // Taken after one complete record. That record ran the statements for user, details and two
    // identifiers, so later records of the same shape have nothing new to prepare.
    const int prepared = statements.PreparedCount();
    // Refused at its second identifier, once its user, details and first identifier ran.
    Record refused = make("Deux", "221", "222");
    EXPECT_FALSE(refused.Import(Site(), numbers, statements));
    Record third = make("Trois", "331", "332");
    EXPECT_TRUE(third.Import(Site(), numbers, statements));
    Record fourth = make("Quatre", "441", "442");
    EXPECT_TRUE(fourth.Import(Site(), numbers, statements));
    // No statement prepared again for the records after the first.
    EXPECT_EQ(statements.PreparedCount(), prepared);

    // User 1 is left out, and the inner select puts the labels in number order before LIST joins
    // them.
    EXPECT_EQ(Scalar("SELECT LIST(UTI_LIBELLE) FROM (SELECT UTI_LIBELLE FROM "
                     "T_UTILISATEURS_UTI WHERE NUMERO > 1 ORDER BY NUMERO)")
                  .toString(),
              "Un,Trois,Quatre");
    // User 1 and the three stored records make four rows of details, and three records with two
    // identifiers each make six below. The refused record adds to neither.
    EXPECT_EQ(Count("T_INFOS_UTILISATEURS_IFU"), 4);
    EXPECT_EQ(Count("T_BADGES_BDG"), 6);
    // Both numbers are looked for, because 221 had been accepted before 222 was refused and must
    // have gone with it.
    EXPECT_EQ(Count("T_BADGES_BDG WHERE BDG_NUMERO IN ('221', '222')"), 0);
    // The refused record's number went to the next one, with its own rows only.
    EXPECT_EQ(UserColumn("UTI_LIBELLE", 3).toString(), "Trois");
    EXPECT_EQ(DetailColumn("IFU_NOM", 3).toString(), "Nom Trois");
    EXPECT_EQ(IdentifierCount(3), 2);
    EXPECT_EQ(UserColumn("BDG_NUMERO1", 3).toString(), "331");
    EXPECT_EQ(UserColumn("BDG_NUMERO2", 3).toString(), "332");
    EXPECT_EQ(UserColumn("BDG_TYPE2", 3).toInt(), 2);
    EXPECT_EQ(UserColumn("BDG_STATUT2", 3).toInt(), BadgeStatusFromText(QStringLiteral("Perdu")));
    // Nothing was given for the third slot, so it has to be null here and not a value still bound
    // in the kept statement.
    EXPECT_TRUE(UserColumn("BDG_NUMERO3", 3).isNull());
    EXPECT_EQ(UserColumn("BDG_NUMERO2", 4).toString(), "442");
    EXPECT_EQ(refused.FieldValue(Record::UTI_LIBELLE), "Deux");
}

TEST_F(ImportWritingTest, ARecordReadsNoMorePagesAsTheSiteGainsIdentifiers) {
    // The pages the site connection reads to import a record must not grow with the site's
    // identifiers: a statement that walks a whole index in key order makes a large import
    // slower with every thousand. Pages read (MON$IO_STATS) per record of ten, once the site
    // holds 5 000 identifiers of no user and again at 40 000 (index trees as deep; such a
    // walk would read eight times as many of its pages).
    qint64 id = 0;
    {
        // Dropped at once: a select left open holds its snapshot, and with it the garbage
        // the next imports would walk.
        QSqlQuery attachment(Site().ConnexionSite());
        // RDB$DATABASE has exactly one row, so the query gives the number of this connection once.
        // It must run on the site connection, whose pages are the ones to be counted.
        ASSERT_TRUE(attachment.exec("SELECT CURRENT_CONNECTION FROM RDB$DATABASE") &&
                    attachment.next());
        id = attachment.value(0).toLongLong();
    }
    // The attachment number restricts the count to the site connection, so pages read by others do
    // not enter it. Firebird freezes its monitoring tables at their first read in a transaction,
    // so two readings within one transaction would return the same figure.
    const auto fetches = [&] {
        return Scalar("SELECT S.MON$PAGE_FETCHES FROM MON$ATTACHMENTS A JOIN MON$IO_STATS S "
                      "ON S.MON$STAT_ID = A.MON$STAT_ID WHERE A.MON$ATTACHMENT_ID = ?",
                      {id})
            .toLongLong();
    };
    // Adds the numbers from the first bound up to, but not including, the second, so 0 to 5000
    // followed by 5000 to 40000 leaves neither gap nor double. The letter F keeps them apart from
    // the imported numbers, which are digits only. One block run by the server saves a round trip
    // for each row.
    const auto addIdentifiers = [&](int from, int to) {
        Exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = %1; BEGIN WHILE (I < %2) DO "
                            "BEGIN INSERT INTO T_BADGES_BDG (BDG_NUMERO, BDG_TYPE, BDG_STATUT, "
                            "BDG_SOCIETES) VALUES ('F' || :I, 0, 0, 1); I = I + 1; END END")
                 .arg(from)
                 .arg(to));
    };
    constexpr int Records = 10;
    // The start value keeps the numbers of the two runs apart. With 100 the first record takes
    // 1000 and the ten measured ones 1010 to 1102; with 200 they are 2000 and 2010 to 2102. An
    // overlap would have records refused as existing.
    const auto pagesPerRecord = [&](int first) {
        IdentifierNumberSet numbers;
        // Loading the set reads the site's identifiers and so does grow with them. It is done
        // before the first reading of the counter and stays out of the measure.
        EXPECT_TRUE(numbers.Load(Site()));
        ImportStatements statements(Site().ConnexionSite(), ImportStatements::Mode::Kept);
        // The first record prepares the statements.
        Record warm = Make({{Record::BDG_TYPE1, "Badge"},
                            {Record::BDG_NUMERO1, QString::number(first * 10)},
                            {Record::BDG_STATUT1, "Actif"}});
        EXPECT_TRUE(warm.Import(Site(), numbers, statements));
        const qint64 before = fetches();
        for (int r = 1; r <= Records; ++r) {
            Texts texts{{Record::IFU_NOM, QStringLiteral("Nom %1").arg(first + r)}};
            // The field helpers count slots from 0, so 0 to 2 fills all three identifiers of the
            // record.
            for (int k = 0; k < 3; ++k)
                texts.insert(texts.end(),
                             {{Record::TypeField(k), "Badge"},
                              {Record::NumberField(k), QString::number((first + r) * 10 + k)},
                              {Record::StatusField(k), "Actif"}});
            Record record = Make(texts);
            EXPECT_TRUE(record.Import(Site(), numbers, statements)) << first + r;
        }
        // An average over ten records, so a single page split or a similar one-off read weighs
        // little.
        return double(fetches() - before) / Records;
    };
    addIdentifiers(0, 5000);
    const double some = pagesPerRecord(100);
    addIdentifiers(5000, 40000);
    const double many = pagesPerRecord(200);
    // A zero would mean that the counter was not read, and the comparison below would then say
    // nothing.
    EXPECT_GT(some, 0);
    // Ten per cent is allowed for small differences: 200 pages at first would allow fewer than 220
    // later, far from the growth a walk through the index would cause.
    EXPECT_LT(many, some * 1.1) << "pages per record: " << some << " at 5 000 identifiers, " << many
                                << " at 40 000";
}

TEST_F(ImportWritingTest, StoredNumbersReachTheExistenceSet) {
    IdentifierNumberSet numbers;
    // Loaded once, before the import, and not again. What the set knows about 4242 later can only
    // come from Import adding it.
    ASSERT_TRUE(numbers.Load(Site()));
    Record record = Make({{Record::BDG_TYPE1, "Badge"},
                          {Record::BDG_NUMERO1, "4242"},
                          {Record::BDG_STATUT1, "Actif"}});
    ASSERT_TRUE(record.Import(Site(), numbers));
    // A copy has the same identifier number and no key field, so the number is the only reason for
    // the refusal, as the field error confirms.
    Record twin = record;
    EXPECT_FALSE(twin.Import(Site(), numbers));
    EXPECT_EQ(twin.FieldError(Record::BDG_NUMERO1, numbers), Record::NumberExists);
}

TEST_F(ImportWritingTest, InsideACallersTransactionEachRecordStandsAlone) {
    RefuseIdentifier("999");
    SiteIdentifierNumberCheck numbers(Site());
    // The caller's transaction is open before the first record. Import has to work inside it,
    // undoing its own rows on a failure without ending what the caller began.
    ASSERT_TRUE(Site().ConnexionSite().transaction());
    Record good = Make({{Record::UTI_LIBELLE, "Bon"},
                        {Record::BDG_TYPE1, "Badge"},
                        {Record::BDG_NUMERO1, "111"},
                        {Record::BDG_STATUT1, "Actif"}});
    Record bad = Make({{Record::UTI_LIBELLE, "Mauvais"},
                       {Record::BDG_TYPE1, "Badge"},
                       {Record::BDG_NUMERO1, "999"},
                       {Record::BDG_STATUT1, "Actif"}});
    Record after = Make({{Record::UTI_LIBELLE, "Apres"}});
    EXPECT_TRUE(good.Import(Site(), numbers));
    // This fails at its identifier, after its user was written. "Bon" before it and "Apres" after
    // it must both survive, so only this record's work may be undone.
    EXPECT_FALSE(bad.Import(Site(), numbers));
    EXPECT_TRUE(after.Import(Site(), numbers));
    ASSERT_TRUE(Site().ConnexionSite().commit());
    EXPECT_EQ(Scalar("SELECT LIST(UTI_LIBELLE) FROM (SELECT UTI_LIBELLE FROM "
                     "T_UTILISATEURS_UTI WHERE NUMERO > 1 ORDER BY NUMERO)")
                  .toString(),
              "Bon,Apres");
    EXPECT_EQ(Count("T_BADGES_BDG"), 1);
    // The details of user 1, "Bon" and "Apres". The row written for "Mauvais" is gone.
    EXPECT_EQ(Count("T_INFOS_UTILISATEURS_IFU"), 3);

    // A caller that rolls back takes its records with it.
    ASSERT_TRUE(Site().ConnexionSite().transaction());
    Record dropped = Make({{Record::UTI_LIBELLE, "Annule"}});
    // Success here means written but not yet final, since the caller still decides. The rollback
    // below takes the user away although Import returned true.
    EXPECT_TRUE(dropped.Import(Site(), numbers));
    ASSERT_TRUE(Site().ConnexionSite().rollback());
    EXPECT_EQ(Count("T_UTILISATEURS_UTI"), 3);
}

TEST_F(ImportWritingTest, UserOneIsNeverReplaced) {
    SiteIdentifierNumberCheck numbers(Site());
    // The label is read from the site, so the record is sure to match user 1 and the refusal
    // cannot come from a missing match.
    const QString label = UserColumn("UTI_LIBELLE", 1).toString();
    Record record = Make({{Record::UTI_LIBELLE, label}, {Record::IFU_NOM, "Autre"}});
    record.KeyFields << Record::UTI_LIBELLE;
    EXPECT_FALSE(record.ReplaceExisting(Site(), numbers));
    // The match is reported although nothing is replaced, so a caller can tell this refusal from a
    // failed lookup. The record is not added as a new user either.
    EXPECT_EQ(record.ExistingUser, 1);
    EXPECT_EQ(Count("T_UTILISATEURS_UTI"), 1);
    EXPECT_EQ(Count("T_INFOS_UTILISATEURS_IFU"), 1);
    EXPECT_EQ(UserColumn("UTI_LIBELLE", 1).toString(), label);
}

// No user matching: the record is imported. A matching that failed names no user either way:
// the record is refused, never added as a new user.
TEST_F(ImportWritingTest, ReplacingWithoutAMatchImportsAndAFailedMatchIsRefused) {
    SiteIdentifierNumberCheck numbers(Site());
    for (const bool failedMatch : {false, true}) {
        SCOPED_TRACE(failedMatch ? "matching failed" : "no match");
        // Different labels for the two passes, so the user stored by the first cannot match in the
        // second.
        Record record = Make({{Record::UTI_LIBELLE, failedMatch ? "B" : "A"}});
        // A key field without a column makes the matching query fail (-1).
        record.KeyFields << (failedMatch ? Record::NoField : Record::UTI_LIBELLE);
        const int before = Count("T_UTILISATEURS_UTI");
        EXPECT_EQ(record.ReplaceExisting(Site(), numbers), !failedMatch);
        // Three outcomes share this field: a positive number is the matching user, 0 means that
        // none matches, and -1 that the query failed. Testing only for 0 or less would turn a
        // failed lookup into an import.
        EXPECT_EQ(record.ExistingUser, failedMatch ? -1 : 0);
        EXPECT_EQ(record.LookupFailure.isEmpty(), !failedMatch);
        EXPECT_EQ(Count("T_UTILISATEURS_UTI"), before + (failedMatch ? 0 : 1));
        // The count of users serves for the details too, because each user has exactly one row of
        // them.
        EXPECT_EQ(Count("T_INFOS_UTILISATEURS_IFU"), before + (failedMatch ? 0 : 1));
    }
}

TEST_F(ImportWritingTest, ReplacingDeletesTheMatchAndFreesItsIdentifiers) {
    SiteIdentifierNumberCheck numbers(Site());
    Record old = Make({{Record::UTI_LIBELLE, "Martin"},
                       {Record::IFU_NOM, "Ancien"},
                       {Record::BDG_TYPE1, "Badge"},
                       {Record::BDG_NUMERO1, "555"},
                       {Record::BDG_STATUT1, "Bloqué"}});
    ASSERT_TRUE(old.Import(Site(), numbers));
    const qint32 oldUser = LastUser();
    // Put in directly by SQL as a second identifier of the same user with another type, because
    // replacing treats the two differently: one row is kept without an owner, the other is
    // deleted.
    Exec("INSERT INTO T_BADGES_BDG (BDG_NUMERO, BDG_TYPE, UTI_ID) VALUES ('9876', 3, ?)",
         {oldUser});

    // The new record brings no identifier of its own, so what becomes of the old ones is the work
    // of the replacement alone.
    Record record = Make({{Record::UTI_LIBELLE, "Martin"}, {Record::IFU_NOM, "Nouveau"}});
    record.KeyFields << Record::UTI_LIBELLE;
    ASSERT_TRUE(record.ReplaceExisting(Site(), numbers));
    // The old user's number is free again and goes to the new user.
    EXPECT_EQ(record.ExistingUser, 0);
    EXPECT_EQ(LastUser(), oldUser);
    EXPECT_EQ(
        Scalar("SELECT COUNT(*) FROM T_UTILISATEURS_UTI WHERE UTI_LIBELLE = 'Martin'").toInt(), 1);
    EXPECT_EQ(Scalar("SELECT IFU_NOM FROM T_INFOS_UTILISATEURS_IFU i JOIN T_UTILISATEURS_UTI u "
                     "ON u.NUMERO = i.UTI_ID WHERE u.UTI_LIBELLE = 'Martin'")
                  .toString(),
              "Nouveau");
    // The badge is freed, the personal code gone.
    EXPECT_TRUE(Scalar("SELECT UTI_ID FROM T_BADGES_BDG WHERE BDG_NUMERO = '555'").isNull());
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T_BADGES_BDG WHERE BDG_NUMERO = '9876'").toInt(), 0);
}

TEST_F(ImportWritingTest, AReplacementThatIsNotWrittenKeepsTheUserItWouldHaveReplaced) {
    // The pass with two matches comes first because the refusing trigger, once created, stays in
    // the database. At that point 999 would still be accepted, so only the second match can stop
    // the record.
    for (const bool twoMatches : {true, false}) {
        SCOPED_TRACE(twoMatches ? "a second user matches" : "the new identifier is refused");
        SiteIdentifierNumberCheck numbers(Site());
        Exec("DELETE FROM T_BADGES_BDG");
        Exec("DELETE FROM T_INFOS_UTILISATEURS_IFU WHERE UTI_ID > 1");
        Exec("DELETE FROM T_UTILISATEURS_UTI WHERE NUMERO > 1");
        for (int n = 0; n < (twoMatches ? 2 : 1); ++n) {
            Record old = Make({{Record::UTI_LIBELLE, "Martin"},
                               {Record::BDG_TYPE1, "Badge"},
                               {Record::BDG_NUMERO1, QString::number(555 + n)},
                               {Record::BDG_STATUT1, "Actif"}});
            // No key field is set, so the second "Martin" is stored beside the first. That is how
            // a site comes to have two users for one key.
            ASSERT_TRUE(old.Import(Site(), numbers));
        }
        if (!twoMatches)
            RefuseIdentifier("999");
        const int users = Count("T_UTILISATEURS_UTI");

        Record record = Make({{Record::UTI_LIBELLE, "Martin"},
                              {Record::BDG_TYPE1, "Badge"},
                              {Record::BDG_NUMERO1, "999"},
                              {Record::BDG_STATUT1, "Actif"}});
        record.KeyFields << Record::UTI_LIBELLE;
        // In the second pass the single match may be replaced, and the failure comes only when
        // identifier 999 is inserted. Whatever was done to the old user by then has to be undone
        // with it.
        EXPECT_FALSE(record.ReplaceExisting(Site(), numbers));
        EXPECT_FALSE(record.Imported);
        // Nothing of the record is stored and the matching users keep their rows and badges.
        EXPECT_EQ(Count("T_UTILISATEURS_UTI"), users);
        EXPECT_EQ(Count("T_INFOS_UTILISATEURS_IFU"), users);
        // Each user but the first owns one badge. Two matches give 3 users and 2 badges, one match
        // gives 2 users and 1 badge. A badge freed and not given back would lower the count.
        EXPECT_EQ(Count("T_BADGES_BDG WHERE UTI_ID IS NOT NULL"), users - 1);
        EXPECT_EQ(Count("T_BADGES_BDG WHERE BDG_NUMERO = '999'"), 0);
    }
}

TEST(ImportDateCompletion, OnlyTheFirstHundredPositionsCount) {
    // One hundred spaces fill positions 0 to 99, so in the padded date the first slash stands at
    // position 102, outside the part that is searched.
    const QString padding(100, QLatin1Char(' '));
    struct Case {
        QString text;
        QString completed;
        QDateTime date;
    };
    // Completing the text and reading the date are separate steps. Without a slash the text stays
    // as it is and there is no date. "31/02/2021" has slashes and no colon, so the time is
    // appended, yet no such day exists and the date is null.
    const Case cases[] = {
        {"", "", {}},
        {"15-03-2021", "15-03-2021", {}},
        {"15/03/2021", "15/03/202100:01:00", At(2021, 3, 15, 0, 1, 0)},
        {"31/02/2021", "31/02/202100:01:00", {}},
        // "/" beyond position 99 is not there.
        {padding + "15/03/2021", padding + "15/03/2021", {}},
        // A ":" beyond position 99 is not a time: the completion is appended.
        {"15/03/2021" + padding + ":", "15/03/2021" + padding + ":00:01:00", {}},
    };
    for (const Case& c : cases) {
        // The function changes the text it is given, so it works on a copy and the case keeps the
        // original for the failure message.
        QString text = c.text;
        EXPECT_EQ(CompleteImportDate(text, "00:01:00"), c.date) << c.text.toStdString();
        EXPECT_EQ(text, c.completed) << c.text.toStdString();
    }
}

} // namespace
} // namespace tess::test
