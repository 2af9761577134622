// The operations on sectors and anti-passback zones on real site databases: the operator's
// sector filter, validity letters, counts, deletions and the "any valid zone" answer.
#include "tests/sitedb/OpenSiteFixture.h"
#include "workstation/sitedb/SiteOperationSupport.h"

#include <vector>

namespace tess::test {
namespace {

using SectorsTest = OpenSiteFixture;

std::vector<qint32> Ids(const TextObjectList& list) {
    std::vector<qint32> ids;
    for (const auto& entry : list)
        ids.push_back(entry.second);
    return ids;
}

TEST_F(SectorsTest, ListSectorsShowsTheSectorsOfTheOperatorsMask) {
    // Sector 1 comes with the site; 32 is the top bit of the mask.
    for (int id : {2, 3, 5, 32})
        Exec("INSERT INTO SECTEURS (ID, LIBELLE) VALUES (?, ?)", {id, QString("S%1").arg(id)});
    struct Case {
        const char* name;
        qint32 operatorId;
        qint32 mask;
        std::vector<qint32> expected;
    };
    const Case cases[] = {
        {"operator 1 sees all whatever his mask", 1, 0, {1, 2, 3, 5, 32}},
        {"mask 5 is sectors 1 and 3", 2, 5, {1, 3}},
        {"mask 0 sees nothing", 2, 0, {}},
        {"mask -1 is every sector", 2, -1, {1, 2, 3, 5, 32}},
        {"the top bit is sector 32", 3, qint32(0x80000000u), {32}},
        {"bits of missing sectors show nothing", 3, 0x8, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetOperator(c.operatorId, c.mask);
        TextObjectList list{{"stale", 99}};
        ASSERT_EQ(Site().ListSectors(list), 0);
        EXPECT_EQ(Ids(list), c.expected);
    }
    SetOperator(2, 5);
    TextObjectList list;
    ASSERT_EQ(Site().ListSectors(list), 0);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1].first, "S3");
}

TEST_F(SectorsTest, ListsWithoutAKnownOperatorShowNothing) {
    const std::unique_ptr<TdmSite> site = SecondSite();
    ASSERT_TRUE(site);
    TextObjectList list;
    ASSERT_EQ(site->ListSectors(list), 0);
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(SectorsTest, UpdateSectorWritesTheLabelAndTheValidityLetter) {
    const struct {
        qint32 index;
        const char* letter;
    } cases[] = {{0, "O"}, {1, "N"}, {2, "E"}, {7, "E"}, {-1, "E"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        ASSERT_TRUE(Site().UpdateSector(1, "Hall d'accueil", c.index));
        EXPECT_EQ(Scalar("SELECT LIBELLE FROM SECTEURS WHERE ID = 1").toString(), "Hall d'accueil");
        EXPECT_EQ(
            SiteOperationSupport::TrimmedChar(Scalar("SELECT VALIDE FROM SECTEURS WHERE ID = 1")),
            c.letter);
    }
}

TEST_F(SectorsTest, UpdateSectorReportsARowThatWasNotWritten) {
    // Longer than the 16 characters of a label: refused by the database.
    EXPECT_FALSE(Site().UpdateSector(1, "Entree principale nord", 0));
    EXPECT_NE(Scalar("SELECT LIBELLE FROM SECTEURS WHERE ID = 1").toString(),
              "Entree principale nord");
    // No such sector: nothing written.
    EXPECT_FALSE(Site().UpdateSector(7, "Parking", 0));
    EXPECT_EQ(Count("SECTEURS"), 1);
}

// A sector's change whose commit the engine refuses (a commit trigger) is told as not written, the
// label stays as it was, and the site serves on: its next change is written. The driver's own
// commit of a lone statement would pass the refusal over in silence.
TEST_F(SectorsTest, UpdateSectorWhoseCommitIsRefusedIsToldAsNotWrittenAndTheSiteServesOn) {
    Exec("CREATE EXCEPTION TEST_COMMIT_REFUSED 'commit refused'");
    Exec("CREATE TRIGGER TEST_MARK_SECTORS FOR SECTEURS AFTER UPDATE AS BEGIN "
         "RDB$SET_CONTEXT('USER_TRANSACTION', 'REFUSE_COMMIT', '1'); END");
    // Refused while TEST_REFUSING holds a row.
    Exec("CREATE TABLE TEST_REFUSING (N INTEGER)");
    Exec("INSERT INTO TEST_REFUSING VALUES (1)");
    Exec("CREATE TRIGGER TEST_REFUSE_COMMIT ON TRANSACTION COMMIT AS BEGIN "
         "IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'REFUSE_COMMIT') = '1' AND "
         "EXISTS (SELECT 1 FROM TEST_REFUSING)) THEN EXCEPTION TEST_COMMIT_REFUSED; END");
    const QString before = Scalar("SELECT LIBELLE FROM SECTEURS WHERE ID = 1").toString();
    // Opened after the triggers, as the workstation opens a site.
    const std::unique_ptr<TdmSite> site = SecondSite();
    ASSERT_TRUE(site);

    EXPECT_FALSE(site->UpdateSector(1, "Hall", 0));
    EXPECT_EQ(Scalar("SELECT LIBELLE FROM SECTEURS WHERE ID = 1").toString(), before);

    // The next change, once the engine takes commits again, is written.
    Exec("DELETE FROM TEST_REFUSING");
    EXPECT_TRUE(site->UpdateSector(1, "Hall", 0));
    EXPECT_EQ(Scalar("SELECT LIBELLE FROM SECTEURS WHERE ID = 1").toString(), "Hall");
}

TEST_F(SectorsTest, CountsAndDeletions) {
    qint32 count = -1;
    ASSERT_EQ(Site().CountSectors(count), 0);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(Site().CountApbZones(count), 0);
    EXPECT_EQ(count, 0);

    Exec("INSERT INTO SECTEURS (ID, LIBELLE) VALUES (4, 'S4')");
    Exec("INSERT INTO T_ANTIPASSBACK_APB (APB_ID, APB_LIBELLE) VALUES (3, 'Z3')");
    // A row that is not there: success, nothing affected.
    EXPECT_TRUE(Site().DeleteSector(9));
    EXPECT_TRUE(Site().DeleteApbZone(9));
    EXPECT_EQ(Count("SECTEURS"), 2);
    EXPECT_EQ(Count("T_ANTIPASSBACK_APB"), 1);
    EXPECT_TRUE(Site().DeleteSector(4));
    EXPECT_TRUE(Site().DeleteApbZone(3));
    EXPECT_EQ(Count("SECTEURS"), 1);
    EXPECT_EQ(Count("T_ANTIPASSBACK_APB"), 0);
}

TEST_F(SectorsTest, ListApbZonesListsEveryZoneByIdWhateverTheOperator) {
    for (int id : {3, 1, 2})
        Exec("INSERT INTO T_ANTIPASSBACK_APB (APB_ID, APB_LIBELLE, APB_SOCIETE) VALUES (?, ?, 4)",
             {id, QString("Z%1").arg(id)});
    SetOperator(2, 1);
    TextObjectList list{{"stale", 99}};
    ASSERT_EQ(Site().ListApbZones(list), 0);
    EXPECT_EQ(Ids(list), (std::vector<qint32>{1, 2, 3}));
    EXPECT_EQ(list[0].first, "Z1");
}

TEST_F(SectorsTest, HasValidApbZoneLooksForALetterOtherThanUpperCaseN) {
    struct Case {
        const char* name;
        std::vector<QVariant> letters; // an invalid QVariant is NULL
        bool expected;
    };
    const Case cases[] = {
        {"no zone", {}, false},
        {"only N", {"N", "N"}, false},
        {"N and E", {"N", "E"}, true},
        {"lower-case n is valid", {"N", "n"}, true},
        {"O", {"O"}, true},
        {"an empty letter fails the scan", {"O", ""}, false},
        {"a null letter fails the scan", {"O", QVariant()}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exec("DELETE FROM T_ANTIPASSBACK_APB");
        int id = 1;
        for (const QVariant& letter : c.letters) {
            Exec("INSERT INTO T_ANTIPASSBACK_APB (APB_ID, APB_LIBELLE) VALUES (?, 'Z')", {id});
            if (letter.isValid())
                Exec("UPDATE T_ANTIPASSBACK_APB SET APB_VALIDE = ? WHERE APB_ID = ?", {letter, id});
            else
                Exec("UPDATE T_ANTIPASSBACK_APB SET APB_VALIDE = NULL WHERE APB_ID = ?", {id});
            ++id;
        }
        EXPECT_EQ(Site().HasValidApbZone(), c.expected);
    }
}

TEST_F(SectorsTest, WithoutAnOpenSiteCodesAreTheOtherFailure) {
    Site().CloseSite();
    qint32 count = 0;
    TextObjectList list;
    EXPECT_EQ(Site().CountSectors(count), SiteOperationSupport::OtherFailure);
    EXPECT_EQ(Site().ListSectors(list), SiteOperationSupport::OtherFailure);
    EXPECT_FALSE(Site().DeleteSector(1));
    EXPECT_FALSE(Site().HasValidApbZone());
}

} // namespace
} // namespace tess::test
