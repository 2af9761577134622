// Matching import records with the users of a real site database.
#include "tests/sitedb/OpenSiteFixture.h"
#include "tests/support/ColumnReadCut.h"
#include "workstation/import/ImportRefusal.h"
#include "workstation/import/ImportRun.h"
#include "workstation/import/InfosImportUtilisateur.h"
#include "workstation/import/SiteIdentifierNumberCheck.h"

#include <gtest/gtest.h>

namespace tess::test {
namespace {

using Record = InfosImportUtilisateur;

class ImportMatchingTest : public OpenSiteFixture {
protected:
    // The expectations are EXPECT because ASSERT cannot be used in a function that returns a
    // value. The UPDATE adds no row, so it relies on CreateUser having made the one with this
    // UTI_ID.
    qint32 AddUser(const QString& label, const QString& name) {
        qint32 number = 0;
        EXPECT_TRUE(Site().CreateUser(number));
        EXPECT_TRUE(Site().UpdateUserLabelAndValidity(number, label, {}, {}));
        Exec("UPDATE T_INFOS_UTILISATEURS_IFU SET IFU_NOM = ? WHERE UTI_ID = ?", {name, number});
        return number;
    }
    // Setting a value does not make a field a key; the lookup compares only what is also in
    // KeyFields, so both are filled here.
    Record Keyed(std::vector<std::pair<Record::Champs, QString>> keys) {
        Record record;
        for (const auto& [field, text] : keys) {
            record.SetFieldValue(field, text);
            record.KeyFields << field;
        }
        return record;
    }
};

TEST_F(ImportMatchingTest, NoKeyFieldRunsNoQuery) {
    AddUser("Dupont", "Dupont");
    Record record;
    record.SetFieldValue(Record::UTI_LIBELLE, "Dupont");
    // A leftover number from before must be reset to 0 even though no query runs.
    record.ExistingUser = 9;
    // With the site closed any query would fail and leave -1.
    Site().CloseSite();
    EXPECT_FALSE(record.FindExistingUser(Site()));
    EXPECT_EQ(record.ExistingUser, 0);
    SiteIdentifierNumberCheck numbers(Site());
    // Without key fields there is nothing to match, so a valid record counts as new.
    EXPECT_TRUE(record.IsValidAndNew(Site(), numbers));
    EXPECT_EQ(record.ExistingUser, 0);
}

TEST_F(ImportMatchingTest, KeyFieldsMatchTogether) {
    // Both users share the label, so only the name can tell them apart.
    const qint32 first = AddUser("Dupont", "Martin");
    const qint32 second = AddUser("Dupont", "Durand");
    struct Case {
        std::vector<std::pair<Record::Champs, QString>> keys;
        bool found;
        qint32 user;
    };
    // Every key must match the same user, in whatever order the keys are given: "Dupont" with
    // "Petit" finds nobody although the label exists. Comparison respects case, so "martin" does
    // not find "Martin".
    const Case cases[] = {
        {{{Record::UTI_LIBELLE, "Dupont"}, {Record::IFU_NOM, "Durand"}}, true, second},
        {{{Record::IFU_NOM, "Martin"}, {Record::UTI_LIBELLE, "Dupont"}}, true, first},
        {{{Record::UTI_LIBELLE, "Dupont"}, {Record::IFU_NOM, "Petit"}}, false, 0},
        {{{Record::IFU_NOM, "Martin"}}, true, first},
        {{{Record::IFU_NOM, "martin"}}, false, 0},
    };
    for (const Case& c : cases) {
        Record record = Keyed(c.keys);
        EXPECT_EQ(record.FindExistingUser(Site()), c.found) << c.keys.front().second.toStdString();
        EXPECT_EQ(record.ExistingUser, c.user) << c.keys.front().second.toStdString();
    }
}

TEST_F(ImportMatchingTest, AQuoteIsAPlainValue) {
    const qint32 user = AddUser("O'Brien", "D'Arc");
    Record record = Keyed({{Record::UTI_LIBELLE, "O'Brien"}, {Record::IFU_NOM, "D'Arc"}});
    EXPECT_TRUE(record.FindExistingUser(Site()));
    EXPECT_EQ(record.ExistingUser, user);
    // Pasted into the statement, this text would make the condition UTI_LIBELLE = 'x' OR '1'='1',
    // true for every row, and O'Brien would be found. As a plain value it matches no label.
    Record injected = Keyed({{Record::UTI_LIBELLE, "x' OR '1'='1"}});
    EXPECT_FALSE(injected.FindExistingUser(Site()));
    EXPECT_EQ(injected.ExistingUser, 0);
}

TEST_F(ImportMatchingTest, TheFirstRowReturnedWins) {
    AddUser("Double", "A");
    AddUser("Double", "B");
    // Without an ORDER BY nothing fixes which "Double" comes first, so the expected number is
    // asked of the database and not assumed to be the lower one.
    const QVariant first = Scalar(
        "select t_utilisateurs_uti.numero from t_utilisateurs_uti inner join "
        "t_infos_utilisateurs_ifu on (t_infos_utilisateurs_ifu.uti_id = t_utilisateurs_uti.numero)"
        " WHERE UTI_LIBELLE = ?",
        {"Double"});
    Record record = Keyed({{Record::UTI_LIBELLE, "Double"}});
    EXPECT_TRUE(record.FindExistingUser(Site()));
    EXPECT_EQ(record.ExistingUser, first.toInt());
}

TEST_F(ImportMatchingTest, AFailedQueryLeavesMinusOne) {
    // NoField has no column, so the statement fails; -1 keeps that apart from 0, which means that
    // no user matched.
    Record noColumn = Keyed({{Record::NoField, "x"}});
    EXPECT_FALSE(noColumn.FindExistingUser(Site()));
    EXPECT_EQ(noColumn.ExistingUser, -1);

    Record record = Keyed({{Record::UTI_LIBELLE, "Dupont"}});
    // The second way to fail: the key is sound, but there is no open site to ask.
    Site().CloseSite();
    EXPECT_FALSE(record.FindExistingUser(Site()));
    EXPECT_EQ(record.ExistingUser, -1);
}

TEST_F(ImportMatchingTest, ValidAndNew) {
    const qint32 user = AddUser("Dupont", "Martin");
    SiteIdentifierNumberCheck numbers(Site());

    Record existing = Keyed({{Record::UTI_LIBELLE, "Dupont"}});
    EXPECT_FALSE(existing.IsValidAndNew(Site(), numbers));
    EXPECT_EQ(existing.ExistingUser, user);

    Record fresh = Keyed({{Record::UTI_LIBELLE, "Durand"}});
    EXPECT_TRUE(fresh.IsValidAndNew(Site(), numbers));

    // An invalid record is not matched: ExistingUser keeps its value.
    Record invalid = Keyed({{Record::UTI_LIBELLE, "Dupont"}});
    // A name of 33 characters makes the record invalid. Its label belongs to an existing user, so
    // a lookup run before the validity check would have overwritten the 7.
    invalid.SetFieldValue(Record::IFU_NOM, QString(33, 'x'));
    invalid.ExistingUser = 7;
    EXPECT_FALSE(invalid.IsValidAndNew(Site(), numbers));
    EXPECT_EQ(invalid.ExistingUser, 7);
}

// A lookup that fails, refused at once or cut short mid-way, is no "no such user": the run
// refuses the record with the lookup's reason, adding or replacing, and writes no user.
TEST_F(ImportMatchingTest, ARunRefusesARecordWhoseLookupFailed) {
    const qint32 existing = AddUser("Dupont", "Martin");
    AddUser("Zoe", "Petit");
    // Counted after both users are added, so any user the runs below create or remove changes the
    // total.
    const int users = Scalar("SELECT COUNT(*) FROM T_UTILISATEURS_UTI").toInt();
    struct Case {
        const char* name;
        bool cut;
        bool replace;
    };
    // The cut stays in place once made, so the two cases that need an uncut table come first.
    const Case cases[] = {
        {"refused_adding", false, false},
        {"refused_replacing", false, true},
        {"cut_short_adding", true, false},
        {"cut_short_replacing", true, true},
    };
    // Given an empty reason, this yields the fixed text that every refusal must start with; a
    // longer text then shows that a reason follows it.
    const QString told = ImportRefusal::LookupFailedText(QString());
    bool cut = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Record record;
        record.SetFieldValue(Record::UTI_LIBELLE, "Dupont");
        record.SetFieldValue(Record::IFU_NOM, "Martin");
        // The cut is made once and serves both cases that need it.
        if (c.cut && !cut) {
            // The lookup's scan fails at the existing user's row.
            const QString refused =
                CutColumnRead(Site().ConnexionSite(), "T_INFOS_UTILISATEURS_IFU", "IFU_NOM",
                              "UTI_ID", QString("UTI_ID = %1").arg(existing), "VARCHAR(32)");
            ASSERT_TRUE(refused.isEmpty()) << refused.toStdString();
            cut = true;
        }
        // A key without a column of its own makes a statement the database refuses.
        record.KeyFields << (c.cut ? Record::IFU_NOM : Record::NoField);
        QList<ImportRefusal::Refused> refused;
        // The result 0 means no record was imported; the list tells which were refused and why.
        EXPECT_EQ(ImportRun::Run(Site(), {record}, c.replace, {}, &refused), 0);
        ASSERT_EQ(refused.size(), 1);
        EXPECT_TRUE(refused[0].reason.startsWith(told)) << refused[0].reason.toStdString();
        EXPECT_GT(refused[0].reason.size(), told.size()) << "the reason is told";
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T_UTILISATEURS_UTI").toInt(), users);
        // The total alone would miss a replacement that deleted this user and created another, so
        // its number is looked up too.
        EXPECT_EQ(
            Scalar("SELECT COUNT(*) FROM T_UTILISATEURS_UTI WHERE NUMERO = ?", {existing}).toInt(),
            1);
    }
}

} // namespace
} // namespace tess::test
