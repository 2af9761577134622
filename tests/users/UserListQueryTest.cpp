/*
 * Checks how the list settings and the logged-in operator become the lines and bound values of the
 * user list's SQL, how a user row becomes its caption, status and notes, and how the settings
 * travel through the registry. No database is opened: the tests compare what Build returns with
 * the expected text. Positions count, since the select line comes first, the conditions and their
 * joining words follow on lines of their own, and the order line is last.
 */
#include "workstation/users/UserListQuery.h"

#include "common/platform/Registry.h"
#include "common/texts/MessageTable.h"

#include <gtest/gtest.h>

namespace tess::test {

namespace {

// Operator 1 with every sector bit set; his statements carry no sector condition.
const SiteOperator kAdministrator{1, -1};

} // namespace

TEST(UserListQueryTest, FamilyAndStatusConditionsFollowOnTheirOwnLinesWithTheirValuesBound) {
    UserListSettings settings;
    settings.Critere = 1;
    settings.FiltreFamille = 3;
    settings.FiltreStatut = 4;
    const UserListQuery::Statement statement = UserListQuery::Build(settings, kAdministrator);
    // The select, "where ", the family, "and ", the status and the order.
    ASSERT_EQ(statement.lines.size(), 6);
    EXPECT_TRUE(statement.lines[0].startsWith("select T_UTILISATEURS_UTI.ajout_util"));
    EXPECT_TRUE(statement.lines[0].contains(" join T_INFOS_UTILISATEURS_IFU on "));
    EXPECT_EQ(statement.lines.mid(1, 4),
              (QStringList{"where ", "(FAM_ID=?)", "and ", "(UTI_STATUT=?)"}));
    EXPECT_EQ(statement.lines[5], "order by T_INFOS_UTILISATEURS_IFU.IFU_NOM asc");
    // The values stand in the order of their question marks: family 3, then status 4.
    EXPECT_EQ(statement.values, (QVariantList{3, 4}));
    EXPECT_TRUE(statement.filtered);
}

TEST(UserListQueryTest, AnOperatorOtherThanOperatorOneAlwaysHasTheSectorCondition) {
    const UserListQuery::Statement statement =
        UserListQuery::Build(UserListSettings{}, SiteOperator{2, 0x6});
    ASSERT_EQ(statement.lines.size(), 4);
    EXPECT_EQ(statement.lines[1], "where ");
    EXPECT_TRUE(statement.lines[2].contains("BIN_AND(UTI_SOCIETE, CAST(? AS INTEGER))"));
    EXPECT_EQ(statement.values, (QVariantList{6}));
    EXPECT_TRUE(statement.filtered);

    const UserListQuery::Statement all = UserListQuery::Build(UserListSettings{}, kAdministrator);
    EXPECT_EQ(all.lines.size(), 2);
    EXPECT_TRUE(all.values.isEmpty());
    EXPECT_FALSE(all.filtered);
}

TEST(UserListQueryTest, OrderLineFollowsTheSortSetting) {
    // Values outside 0 to 3, such as 7 and -1, fall back to the label; the trailing space belongs
    // to that line.
    const struct {
        int tri;
        const char* line;
    } cases[] = {
        {0, "order by T_INFOS_UTILISATEURS_IFU.IFU_NOM asc"},
        {1, "order by NUMERO asc"},
        {2, "order by AJOUT_UTIL desc"},
        {3, "order by AJOUT_UTIL asc"},
        {7, "order by UTI_LIBELLE asc "},
        {-1, "order by UTI_LIBELLE asc "},
    };
    for (const auto& c : cases) {
        UserListSettings settings;
        settings.Tri = c.tri;
        EXPECT_EQ(UserListQuery::Build(settings, kAdministrator).lines.last(), c.line) << c.tri;
    }
}

TEST(UserListQueryTest, CaptionStatusAndNotes) {
    UserRow row;
    row.number = 12;
    row.label = "BADGE12";
    row.added = QDate(2024, 5, 3);
    // Without a surname the label serves as caption.
    EXPECT_EQ(UserListQuery::Caption(row), "BADGE12");
    row.surname = "Durand";
    row.firstName = "Léa";
    EXPECT_EQ(UserListQuery::Caption(row), QString::fromUtf8("Durand Léa"));
    EXPECT_EQ(UserListQuery::StatusText(0), MessageTable::Textes(117));
    EXPECT_EQ(UserListQuery::StatusText(4), MessageTable::Textes(121));
    // Status n takes text 117 + n, from 0 to 4; a status beyond that gives an empty text.
    EXPECT_EQ(UserListQuery::StatusText(5), "");
    EXPECT_EQ(UserListQuery::Notes(row, false),
              QString::fromUtf8("N° 12  date de création : 03/05/2024"));
    EXPECT_EQ(UserListQuery::Notes(row, true),
              QString::fromUtf8("N° 12  Fecha de creación : 03/05/2024"));
}

TEST(UserListSettingsTest, WrittenValuesAreReadBackAndMissingOnesLeaveTheMembers) {
    Registry::DeleteKey(Registry::Root::User, UserListSettings::RegistryKey);
    UserListSettings read;
    read.Tri = 2;
    read.Read(); // no key yet
    EXPECT_EQ(read.Tri, 2);
    // -1 is the default and means no status filter, as 0 is itself a status.
    EXPECT_EQ(read.FiltreStatut, -1);

    // In order: Tri, Critere, FiltreFamille, FiltreStatut.
    const UserListSettings written{3, 1, 42, 0};
    ASSERT_TRUE(written.Write());
    UserListSettings back;
    back.Read();
    EXPECT_EQ(back, written);
}

} // namespace tess::test
