// Deleting a schedule, a holiday group, a group or a user together with what belongs to it
// (steps, periods, members, details) on real site databases: both go, or - when the database
// refuses either statement - neither does, and the operation says so.
#include "tests/sitedb/OpenSiteFixture.h"

#include <functional>
#include <vector>

namespace tess::test {
namespace {

struct Deletion {
    const char* name;
    const char* table;      // the row
    const char* members;    // what belongs to it
    const char* idColumn;   // of the row
    const char* linkColumn; // of the members
    const char* insertRow;  // id
    const char* insertMember;
    std::function<bool(TdmSite&, qint32)> remove;
};

const std::vector<Deletion>& Deletions() {
    static const std::vector<Deletion> deletions = {
        {"user schedule", "T_HORAIRES_UTILISATEURS_HRU", "T_PAS_UTILISATEURS_PAU", "HRU_ID",
         "HRU_ID", "INSERT INTO T_HORAIRES_UTILISATEURS_HRU (HRU_ID, HRU_LIBELLE) VALUES (?, 'h')",
         "INSERT INTO T_PAS_UTILISATEURS_PAU (HRU_ID, PAU_JOUR) VALUES (?, 1)",
         &TdmSite::DeleteUserSchedule},
        {"automation schedule", "T_HORAIRES_AUTOMATISMES_HRA", "T_PAS_AUTOMATISMES_PAA", "HRA_ID",
         "HRA_ID", "INSERT INTO T_HORAIRES_AUTOMATISMES_HRA (HRA_ID, HRA_LIBELLE) VALUES (?, 'h')",
         "INSERT INTO T_PAS_AUTOMATISMES_PAA (HRA_ID, PAA_JOUR) VALUES (?, 1)",
         &TdmSite::DeleteAutomationSchedule},
        {"holiday group", "T_JOURS_FERIES_FER", "T_PAS_FERIES_PAF", "FER_ID", "FER_ID",
         "INSERT INTO T_JOURS_FERIES_FER (FER_ID, FER_LIBELLE) VALUES (?, 'f')",
         "INSERT INTO T_PAS_FERIES_PAF (FER_ID, PAF_REP) VALUES (?, 1)",
         &TdmSite::DeleteHolidayGroup},
        {"reader group", "T_GRP_LECTEURS_GRL", "TJ_GRL_LEC", "GRL_ID", "GRL_ID",
         "INSERT INTO T_GRP_LECTEURS_GRL (GRL_ID, GRL_LIBELLE) VALUES (?, 'g')",
         "INSERT INTO TJ_GRL_LEC (GRL_ID, NUM_LECT) VALUES (?, 3)", &TdmSite::DeleteReaderGroup},
        {"output group", "T_GRP_SORTIES_GRS", "TJ_GRS_VXM", "GRS_ID", "GRS_ID",
         "INSERT INTO T_GRP_SORTIES_GRS (GRS_ID, GRS_LIBELLE) VALUES (?, 'g')",
         "INSERT INTO TJ_GRS_VXM (GRS_ID, VXM_ID, VXM_OUT) VALUES (?, 1, 5)",
         &TdmSite::DeleteOutputGroup},
        {"lift group", "T_GRP_ASCENSEURS_GRA", "TJ_GRA_LEC", "GRA_ID", "GRA_ID",
         "INSERT INTO T_GRP_ASCENSEURS_GRA (GRA_ID, GRA_LIBELLE) VALUES (?, 'g')",
         "INSERT INTO TJ_GRA_LEC (GRA_ID, LEC_ID, GRS_ID) VALUES (?, 3, 1)",
         &TdmSite::DeleteLiftGroup},
        {"user", "T_UTILISATEURS_UTI", "T_INFOS_UTILISATEURS_IFU", "NUMERO", "UTI_ID",
         "INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE) VALUES (?, 'u')",
         "INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID, IFU_NOM) VALUES (?, 'Nom')",
         &TdmSite::DeleteUser},
    };
    return deletions;
}

class DeletionTest : public OpenSiteFixture, public testing::WithParamInterface<Deletion> {
protected:
    void Add(qint32 id, int members) {
        Exec(GetParam().insertRow, {id});
        for (int i = 0; i < members; ++i)
            Exec(GetParam().insertMember, {id});
    }
    int Rows(qint32 id) {
        return Scalar(QString("SELECT COUNT(*) FROM %1 WHERE %2 = ?")
                          .arg(GetParam().table, GetParam().idColumn),
                      {id})
            .toInt();
    }
    int Members(qint32 id) {
        return Scalar(QString("SELECT COUNT(*) FROM %1 WHERE %2 = ?")
                          .arg(GetParam().members, GetParam().linkColumn),
                      {id})
            .toInt();
    }
    // The database refuses every deletion from `table`, as a lock or a rule of its own would.
    void RefuseDeletesFrom(const QString& table) {
        Exec("CREATE EXCEPTION E_REFUSED 'refused'");
        Exec(QString("CREATE TRIGGER REFUSE_DELETE FOR %1 ACTIVE BEFORE DELETE POSITION 0 AS "
                     "BEGIN EXCEPTION E_REFUSED; END")
                 .arg(table));
    }
};

TEST_P(DeletionTest, TheRowGoesWithWhatBelongsToIt) {
    Add(10, 2);
    Add(11, 1);
    Add(12, 0);
    ASSERT_TRUE(GetParam().remove(Site(), 10));
    EXPECT_EQ(Rows(10), 0);
    EXPECT_EQ(Members(10), 0);
    EXPECT_EQ(Rows(11), 1); // the others stay whole
    EXPECT_EQ(Members(11), 1);

    // Nothing belongs to it: the row alone goes.
    ASSERT_TRUE(GetParam().remove(Site(), 12));
    EXPECT_EQ(Rows(12), 0);
    // Nothing at all: nothing to do, no failure.
    EXPECT_TRUE(GetParam().remove(Site(), 99));
}

TEST_P(DeletionTest, ARefusedStatementLeavesBothInPlace) {
    for (const bool refuseRow : {true, false}) {
        SCOPED_TRACE(refuseRow ? "the row is refused" : "its members are refused");
        ASSERT_NO_FATAL_FAILURE(Add(20, 2));
        ASSERT_NO_FATAL_FAILURE(
            RefuseDeletesFrom(refuseRow ? GetParam().table : GetParam().members));

        EXPECT_FALSE(GetParam().remove(Site(), 20));
        EXPECT_EQ(Rows(20), 1);
        EXPECT_EQ(Members(20), 2);

        // The refusal ends with the rule, and the connection is usable again.
        Exec("DROP TRIGGER REFUSE_DELETE");
        Exec("DROP EXCEPTION E_REFUSED");
        EXPECT_TRUE(GetParam().remove(Site(), 20));
        EXPECT_EQ(Rows(20), 0);
        EXPECT_EQ(Members(20), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Deletions, DeletionTest, testing::ValuesIn(Deletions()),
                         [](const testing::TestParamInfo<Deletion>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

} // namespace
} // namespace tess::test
