// Rights checks, group defaults and tile enablers against an installed Tessaline.fdb.
#include "tests/core/ApplicationDatabaseTest.h"

#include "common/platform/ExceptionChain.h"
#include "workstation/core/ConstantEnabler.h"
#include "workstation/core/DefaultRights.h"
#include "workstation/core/FicheOperateur.h"
#include "workstation/core/Rights.h"
#include "workstation/core/Session.h"
#include "workstation/core/SiteOpener.h"

#include <QSqlQuery>
#include <QToolButton>

#include <set>

using namespace tess;

namespace {

// These tests write rows straight into GROUP_RIGHTS and RIGHTS, then compare what the rights
// checks answer. The Type of an operator record picks the source: 1 to 3 read the rows of that
// group, the other types tried here read the operator's own rows, and operator 1 is granted
// everything before either table is read. Connecting also puts the group rows back to
// GetDefaultRights, so a test must damage them after Connect. The tile tests go one level higher:
// ConstantEnabler takes the operator from the current session and checks the right named by the
// tile's object name.
constexpr qint32 MaskBits[] = {RightConsult, RightModify, RightAdd, RightDelete, RightImportExport};

// Session needs a SiteOpener to be built. No site is opened in these tests, so fixed answers are
// enough.
class NoSites : public SiteOpener {
public:
    int OpenSite(const QString&) override { return 0; }
    int CloseSite() override { return 1; }
};

// Builds a record in memory only, with no row in T_OPERATEURS_OPR. The checks take Id and Type
// from the record passed in, so a test can pair any operator with any type.
FicheOperateur Operator(qint32 id, qint32 type) {
    FicheOperateur record;
    record.Id = id;
    record.Name = QStringLiteral("op%1").arg(id);
    record.Type = type;
    return record;
}

// The union over the three types matters: a key that only one type holds is also tried on the
// other two, where the expected value is 0.
std::set<QString> AllDefaultKeys() {
    std::set<QString> keys;
    for (qint32 type = 1; type <= 3; ++type)
        for (const auto& [key, value] : GetDefaultRights(type))
            keys.insert(key);
    return keys;
}

class RightsTest : public test::ApplicationDatabaseTest {
protected:
    // Outlives the module's current session.
    NoSites sites_;
};

// Id 7 is used because operator 1 would pass every check whatever its type. A key missing from a
// type's defaults must read as 0, not fail, and each bit is then tested against the same value.
TEST_F(RightsTest, GroupTypesFollowTheirDefaultsOnEveryKeyAndBit) {
    Connect();
    std::set<QString> keys = AllDefaultKeys();
    keys.insert(QStringLiteral("unknown_key"));
    for (qint32 type = 1; type <= 3; ++type) {
        const FicheOperateur record = Operator(7, type);
        const RightsMap defaults = GetDefaultRights(type);
        for (const QString& key : keys) {
            const auto found = defaults.find(key);
            const qint32 expected = found == defaults.end() ? 0 : found->second;
            EXPECT_EQ(GetRightValue(app_->cnxApplication(), record, key), expected)
                << type << " " << key.toStdString();
            for (qint32 bit : MaskBits)
                EXPECT_EQ(HasRight(app_->cnxApplication(), record, key, bit), (expected & bit) != 0)
                    << type << " " << key.toStdString() << " " << bit;
        }
        EXPECT_EQ(FicheOperateur::GetRights(app_->cnxApplication(), record), defaults);
    }
}

TEST_F(RightsTest, ChecksOfTheTableOfCases) {
    Connect();
    AddOperator(4, "Perso", 4 | 32); // the bits above 3 belong to the operator editor
    AddOperator(5, "Autre", 4);
    Sql({"insert into RIGHTS (OPERATOR_ID,RIGHT_NAME,RIGHT_VALUE) values (4,'command_users',6)",
         "insert into RIGHTS (OPERATOR_ID,RIGHT_NAME,RIGHT_VALUE) values (5,'home_sites',31)"});
    struct Case {
        qint32 id;
        qint32 type;
        const char* key;
        qint32 mask;
        bool expected;
    };
    // The value 6 is 2 + 4, so operator 4 may modify and add but not consult. The last case asks
    // for mask 0 on that same key: a check written as (value & mask) == mask would answer true
    // there, whereas no requested bit must mean no right.
    const Case cases[] = {
        {9, 3, "settings_users", RightDelete, true},
        {9, 3, "settings_users", RightImportExport, false},
        {9, 3, "settings_IDs", RightAll, false},
        {9, 2, "connection_search", RightConsult, true},
        {9, 1, "connection_search", RightAll, false},
        {9, 1, "settings_IDs", RightModify, true},
        {9, 1, "settings_IDs", RightAdd, false},
        {4, 4, "command_users", RightModify, true},
        {4, 4, "command_users", RightAdd, true},
        {4, 4, "command_users", RightConsult, false},
        {4, 4, "home_sites", RightAll, false},    // not the group tables,
        {5, 4, "command_users", RightAll, false}, // nor another operator's rows
        {5, 4, "home_sites", RightImportExport, true},
        {6, 0, "home_sites", RightAll, false}, // type 0 is a custom type too
        {4, 4, "command_users", 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasRight(app_->cnxApplication(), Operator(c.id, c.type), c.key, c.mask),
                  c.expected)
            << c.id << "/" << c.type << " " << c.key << " " << c.mask;

    // The map holds operator 4's single row. The home_sites row of operator 5 must not leak into
    // it.
    const RightsMap custom = FicheOperateur::GetRights(app_->cnxApplication(), Operator(4, 4));
    EXPECT_EQ(custom, (RightsMap{{"command_users", 6}}));
}

TEST_F(RightsTest, OperatorOneHoldsEverythingWithoutReadingTheDatabase) {
    Connect();
    // Type 4 with no rows of its own would give any other operator nothing, so whatever is granted
    // below comes from the id alone.
    Sql({"update T_OPERATEURS_OPR set OPR_GROUPE=4 where OPR_ID=1",
         "delete from RIGHTS where OPERATOR_ID=1"});
    FicheOperateur administrator;
    ASSERT_TRUE(app_->LoadOperator(1, administrator));
    ASSERT_EQ(administrator.Type, 4);
    std::set<QString> keys = AllDefaultKeys();
    keys.insert(QStringLiteral("not_a_key"));
    for (const QString& key : keys)
        for (qint32 bit : MaskBits)
            EXPECT_TRUE(HasRight(app_->cnxApplication(), administrator, key, bit))
                << key.toStdString() << " " << bit;
    // The privilege of operator 1 lives in HasRight and GetRightValue, not in GetRights, which
    // returns just the stored rows. An empty map therefore does not mean that this operator lacks
    // rights.
    EXPECT_TRUE(FicheOperateur::GetRights(app_->cnxApplication(), administrator).empty());

    // No read at all: the check holds without any connection.
    app_->CloseApplicationDatabase();
    EXPECT_EQ(GetRightValue(app_->cnxApplication(), administrator, "home_sites"), RightAll);
    EXPECT_EQ(GetRightValue(QSqlDatabase(), administrator, "home_sites"), RightAll);
}

TEST_F(RightsTest, EveryCheckReadsTheDatabaseAgain) {
    Connect();
    AddOperator(4, "Perso", 4);
    // The same record serves for the three checks that follow, so a changed answer can only come
    // from the table. Value 1 grants consultation; value 2 takes it away again.
    const FicheOperateur record = Operator(4, 4);
    EXPECT_FALSE(HasRight(app_->cnxApplication(), record, "command_log", RightConsult));
    Sql({"insert into RIGHTS (OPERATOR_ID,RIGHT_NAME,RIGHT_VALUE) values (4,'command_log',1)"});
    EXPECT_TRUE(HasRight(app_->cnxApplication(), record, "command_log", RightConsult));
    Sql({"update RIGHTS set RIGHT_VALUE=2 where OPERATOR_ID=4"});
    EXPECT_FALSE(HasRight(app_->cnxApplication(), record, "command_log", RightConsult));

    // Group types read their table too: with the row set to 0 the right is gone, although
    // GetDefaultRights is unchanged.
    Sql({"update GROUP_RIGHTS set RIGHT_VALUE=0 where GROUP_ID=2 and RIGHT_NAME='command_log'"});
    EXPECT_FALSE(HasRight(app_->cnxApplication(), Operator(4, 2), "command_log", RightConsult));
}

TEST_F(RightsTest, DatabaseFailuresNameTheCheck) {
    Connect();
    // Closing the database makes each read fail. Types 3 and 4 cover the group path and the custom
    // path, and both must report the same outer name.
    app_->CloseApplicationDatabase();
    struct Case {
        std::function<void()> call;
        QString outer;
    };
    const Case cases[] = {
        {[&] { HasRight(app_->cnxApplication(), Operator(2, 3), "home_sites", 1); },
         "FicheOperateur::GetRights"},
        {[&] { HasRight(app_->cnxApplication(), Operator(2, 4), "home_sites", 1); },
         "FicheOperateur::GetRights"},
        {[&] { FicheOperateur::GetGroupRights(app_->cnxApplication(), 1); },
         "FicheOperateur::GetGroupRights"},
        {[&] { FicheOperateur::GetRights(app_->cnxApplication(), Operator(2, 4)); },
         "FicheOperateur::GetRights"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no failure for " << c.outer.toStdString();
        } catch (const std::exception& e) {
            const QStringList chain = ExceptionChain(e);
            // The chain runs from the outermost context to the cause. Two entries at least show
            // that the database error was kept beneath the name of the check.
            ASSERT_GE(chain.size(), 2) << c.outer.toStdString();
            EXPECT_EQ(chain.first(), c.outer);
        }
    }
}

// ------------------------------------------------------------------ group rights at connection

TEST_F(RightsTest, ConnectionRepairsAMissingTypeAndAChangedValue) {
    Connect();
    const QStringList damages = {
        "delete from GROUP_RIGHTS where GROUP_ID=2",
        "delete from GROUP_RIGHTS where GROUP_ID=3",
        "update GROUP_RIGHTS set RIGHT_VALUE=15 where GROUP_ID=1 and RIGHT_NAME='command_users'",
        "update GROUP_RIGHTS set RIGHT_VALUE=0 where GROUP_ID=3 and RIGHT_NAME='settings_users'",
        "delete from GROUP_RIGHTS where GROUP_ID=1 and RIGHT_NAME='home_sites'",
        "insert into GROUP_RIGHTS (GROUP_ID,RIGHT_VALUE,RIGHT_NAME) values(2,31,'settings_IDs')",
        "insert into GROUP_RIGHTS (GROUP_ID,RIGHT_VALUE,RIGHT_NAME) values(5,1,'home_sites')",
    };
    for (const QString& damage : damages) {
        SCOPED_TRACE(damage.toStdString());
        // Each damage starts from the table repaired by the round before, and only the new
        // connection below triggers the repair.
        Sql({damage});
        app_->CloseApplicationDatabase();
        Connect();
        // The total catches rows that the comparison by type cannot see: the row added for group 5
        // would make 67 instead of 66. The comparison in turn catches a changed value, which
        // leaves the total at 66.
        EXPECT_EQ(Count("select count(*) from GROUP_RIGHTS"), 27 + 17 + 22);
        for (qint32 type = 1; type <= 3; ++type)
            EXPECT_EQ(FicheOperateur::GetGroupRights(app_->cnxApplication(), type),
                      GetDefaultRights(type))
                << type;
    }
}

TEST_F(RightsTest, SyncGroupRightsIsAllOrNothing) {
    Connect();
    // The rewrite fails half-way: the damaged table stays as it was, not emptied.
    Sql({"delete from GROUP_RIGHTS where GROUP_ID=3", "create exception NO_INSERT 'refused'",
         "create trigger GR_NO_INSERT for GROUP_RIGHTS before insert as begin "
         "if (new.GROUP_ID = 3) then exception NO_INSERT; end"});
    EXPECT_THROW(app_->SyncGroupRights(), std::exception);
    // Only the 22 rows of type 3 are missing, as deleted above. Had the rewrite's own deletion
    // been kept after the failure, the rows of types 1 and 2 would be gone as well.
    EXPECT_EQ(Count("select count(*) from GROUP_RIGHTS"), 27 + 17);
    EXPECT_EQ(FicheOperateur::GetGroupRights(app_->cnxApplication(), 2), GetDefaultRights(2));
}

// ------------------------------------------------------------------ tile enablers

TEST_F(RightsTest, EnablersGateTilesByTheCurrentSessionsRights) {
    Connect();
    QToolButton tile;

    struct Case {
        qint32 id; // 0: no session
        qint32 type;
        const char* tile;
        bool constant;
        bool enabled;
    };
    // A tile is enabled only when its constant flag and the operator's right both hold. The flag
    // wins even over operator 1, and without a session the tile stays disabled.
    const Case cases[] = {
        {1, 1, "home_sites", true, true},
        {1, 1, "anything", true, true},
        {1, 1, "home_sites", false, false},
        {9, 3, "settings_IDs", true, false},
        {9, 3, "command_outputGroups", true, true},
        {9, 2, "command_outputGroups", true, false},
        {9, 3, "command_outputGroups", false, false},
        {0, 0, "home_sites", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tile) + " operator " + std::to_string(c.id));
        if (c.id == 0) {
            app_->SetCurrentSession(nullptr);
        } else {
            auto session = std::make_unique<Session>(*app_, sites_);
            session->OperatorRecord() = Operator(c.id, c.type);
            app_->SetCurrentSession(std::move(session));
        }
        tile.setObjectName(QString::fromLatin1(c.tile));
        // Starting from the opposite state forces Update to change the tile; otherwise a case
        // could pass with Update doing nothing.
        tile.setEnabled(!c.enabled);
        ConstantEnabler enabler(&tile, *app_, c.constant);
        enabler.Update();
        EXPECT_EQ(tile.isEnabled(), c.enabled);
    }

    // The enabler reads the session of the moment, not the one it was built with.
    ConstantEnabler enabler(&tile, *app_, true);
    // The last case left no session, so this enabler was built without one. Operator 9 is kept for
    // both sessions and only the type changes: type 3 has no right on settings_IDs, type 1 has.
    tile.setObjectName("settings_IDs");
    auto standard = std::make_unique<Session>(*app_, sites_);
    standard->OperatorRecord() = Operator(9, 3);
    app_->SetCurrentSession(std::move(standard));
    enabler.Update();
    EXPECT_FALSE(tile.isEnabled());
    auto administrator = std::make_unique<Session>(*app_, sites_);
    administrator->OperatorRecord() = Operator(9, 1);
    app_->SetCurrentSession(std::move(administrator));
    enabler.Update();
    EXPECT_TRUE(tile.isEnabled());
}

TEST_F(RightsTest, EnablerFailureNamesTheTileAndLeavesItDisabled) {
    Connect();
    auto session = std::make_unique<Session>(*app_, sites_);
    // Operator 1 would not do here: its rights are granted without a read, so the closed database
    // would raise nothing.
    session->OperatorRecord() = Operator(9, 3);
    app_->SetCurrentSession(std::move(session));
    QToolButton tile;
    tile.setObjectName("command_users");
    ConstantEnabler enabler(&tile, *app_, true);
    app_->CloseApplicationDatabase();
    try {
        enabler.Update();
        FAIL() << "a failed check must raise";
    } catch (const std::exception& e) {
        const QStringList chain = ExceptionChain(e);
        ASSERT_GE(chain.size(), 2);
        EXPECT_EQ(chain[0], QStringLiteral("Lors de l'activation de la tuilecommand_users\""));
        EXPECT_EQ(chain[1], QStringLiteral("FicheOperateur::GetRights"));
    }
    // A new QToolButton is enabled, so a disabled tile here shows that Update turned it off before
    // the exception left.
    EXPECT_FALSE(tile.isEnabled());
}

} // namespace
