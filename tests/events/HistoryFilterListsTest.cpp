// The lists of the history filter wizard: users, identifiers and access points of a real site
// database as an operator of sector 2 (mask 2) or operator 1 sees them, and the installed event
// catalogue in French and Spanish.
#include "workstation/events/HistoryFilterLists.h"

#include "tests/core/ApplicationDatabaseTest.h"
#include "tests/sitedb/TempSiteDatabase.h"

#include <algorithm>

namespace tess::test {
namespace {

// Takes the field as a pointer to member, so one helper serves all three row types. Key is deduced
// from both the field and the value, so the two must have exactly the same type.
template <typename Row, typename Key>
bool Has(const std::vector<Row>& rows, Key Row::*field, Key value) {
    return std::any_of(rows.begin(), rows.end(), [&](const Row& r) { return r.*field == value; });
}

// Sectors are bits of a mask: sector 2 is 2, sector 3 is 4, both together 6. The rows below are
// chosen so that each listing rule has a case on either side of it. The tests look rows up by
// number instead of counting them, so further rows in the site would not disturb them.
class HistoryFilterSiteListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(site_.Create(0)) << site_.LastError().toStdString();
        // Users: 901 in sector 2 (mask 2), 902 in sectors 2 and 3 (6), 903 in sector 3 (4),
        // 904 in sector 2 without an information row.
        for (auto [number, mask] : {std::pair{901, 2}, {902, 6}, {903, 4}, {904, 2}}) {
            ASSERT_TRUE(site_.Exec("INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE, "
                                   "UTI_SOCIETE, AJOUT_UTIL) VALUES (?, ?, ?, ?)",
                                   {number, QString("M%1").arg(number), mask, QDate(2026, 1, 2)}))
                << site_.LastError().toStdString();
            // User 903 gets an information row with an empty last name but the first name "Ann";
            // user 904 gets no row at all. The two cases must be told apart: the first is listed
            // without a name, the second is not listed.
            if (number != 904)
                ASSERT_TRUE(site_.Exec("INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID, IFU_NOM, "
                                       "IFU_PRENOM) VALUES (?, ?, ?)",
                                       {number, number == 903 ? "" : "O'Neil", "Ann"}))
                    << site_.LastError().toStdString();
        }
        // Identifiers (BDG_ID, type, mask, owner).
        const struct {
            int id, type, mask;
            QVariant owner;
        } badges[] = {
            {801, 0, 4, QVariant()}, // no owner, outside the mask: listed
            {802, 1, 2, 901},        // owner inside the mask: listed
            {803, 0, 2, 902},        // owner reaching beyond the mask: not listed
            {804, 0, 4, 901},        // identifier's mask outside: not listed
            {805, 3, 2, QVariant()}, // type 3: never listed
        };
        // An identifier without owner binds a null QVariant, which is stored as SQL NULL and not
        // as user 0.
        for (const auto& b : badges)
            ASSERT_TRUE(site_.Exec("INSERT INTO T_BADGES_BDG (BDG_ID, BDG_TYPE, BDG_NUMERO, "
                                   "BDG_STATUT, BDG_SOCIETES, UTI_ID) VALUES (?, ?, ?, 1, ?, ?)",
                                   {b.id, b.type, QString("N%1").arg(b.id), b.mask, b.owner}))
                << site_.LastError().toStdString();
        // Readers: 600 valid in sector 2, 601 invalid in sector 2, 602 valid in sector 3.
        for (auto [number, valid, mask] : {std::tuple{600, "O", 2}, {601, "N", 2}, {602, "O", 4}})
            ASSERT_TRUE(site_.Exec("INSERT INTO LECTEURS (NUM_LECT, ID_CENTRALE, VALIDE, "
                                   "LIBELLE, SOCIETE) VALUES (?, 10, ?, ?, ?)",
                                   {number, valid, QString("Porte %1").arg(number), mask}))
                << site_.LastError().toStdString();
    }

    TempSiteDatabase site_;
    const SiteOperator sector2_{7, 2};
    // The mask is 0, yet the tests expect this operator to see every sector: the operator number
    // grants it, not the mask.
    const SiteOperator administrator_{SiteOperator::Administrator, 0};
    QString error_;
};

// A user is listed when its mask shares a bit with the operator's: 2 & 2 and 6 & 2 are both 2, so
// 901 and 902 appear, while 4 & 2 is 0 and leaves 903 out. User 904 has the right mask but lacks
// the information row.
TEST_F(HistoryFilterSiteListsTest, UsersWithInformationInTheOperatorsSectors) {
    std::vector<HistoryFilterLists::User> rows;
    ASSERT_TRUE(HistoryFilterLists::ReadUsers(site_.Connection(), sector2_, rows, error_))
        << error_.toStdString();
    EXPECT_TRUE(Has(rows, &HistoryFilterLists::User::number, 901));
    EXPECT_TRUE(Has(rows, &HistoryFilterLists::User::number, 902));
    EXPECT_FALSE(Has(rows, &HistoryFilterLists::User::number, 903));
    EXPECT_FALSE(Has(rows, &HistoryFilterLists::User::number, 904));
    const auto it = std::find_if(rows.begin(), rows.end(), [](auto& r) { return r.number == 901; });
    ASSERT_NE(it, rows.end());
    // The displayed name is last name, space, first name, and the apostrophe comes through
    // unchanged.
    EXPECT_EQ(it->name, "O'Neil Ann");
    EXPECT_EQ(it->staffCode, "M901");
    ASSERT_TRUE(HistoryFilterLists::ReadUsers(site_.Connection(), administrator_, rows, error_));
    EXPECT_TRUE(Has(rows, &HistoryFilterLists::User::number, 903));
    const auto noName =
        std::find_if(rows.begin(), rows.end(), [](auto& r) { return r.number == 903; });
    // An empty last name empties the whole displayed name, although the first name "Ann" is
    // stored.
    EXPECT_TRUE(noName->name.isEmpty());
}

// An owned identifier needs two things: its own mask must meet the operator's, and its owner's
// mask must lie wholly within it. Identifier 803 passes the first test but its owner 902 has mask
// 6, which goes beyond 2. Identifier 804 has a fitting owner, but 4 & 2 is 0. Without an owner the
// mask is not considered, so 801 is listed.
TEST_F(HistoryFilterSiteListsTest, IdentifiersFollowTheOwnerMaskRule) {
    std::vector<HistoryFilterLists::Identifier> rows;
    ASSERT_TRUE(HistoryFilterLists::ReadIdentifiers(site_.Connection(), sector2_, rows, error_))
        << error_.toStdString();
    const std::pair<qint32, bool> expected[] = {
        {801, true}, {802, true}, {803, false}, {804, false}, {805, false}};
    for (auto [id, listed] : expected)
        EXPECT_EQ(Has(rows, &HistoryFilterLists::Identifier::id, id), listed) << id;
    const auto owned = std::find_if(rows.begin(), rows.end(), [](auto& r) { return r.id == 802; });
    ASSERT_NE(owned, rows.end());
    EXPECT_EQ(owned->owner, "O'Neil Ann");
    EXPECT_EQ(owned->type, 1);
    EXPECT_EQ(owned->status, 1);
    EXPECT_EQ(owned->number, "N802");
    ASSERT_TRUE(
        HistoryFilterLists::ReadIdentifiers(site_.Connection(), administrator_, rows, error_));
    for (qint32 id : {801, 802, 803, 804})
        EXPECT_TRUE(Has(rows, &HistoryFilterLists::Identifier::id, id)) << id;
    // Type 3 is left out by its type and not by sector, so even the administrator does not get it.
    EXPECT_FALSE(Has(rows, &HistoryFilterLists::Identifier::id, 805));
}

// Two conditions apply, validity and sector. The administrator escapes the sector rule and gains
// reader 602, but the invalid reader 601 stays out for both operators.
TEST_F(HistoryFilterSiteListsTest, AccessPointsAreValidReadersInTheOperatorsSectors) {
    std::vector<HistoryFilterLists::AccessPoint> rows;
    ASSERT_TRUE(HistoryFilterLists::ReadAccessPoints(site_.Connection(), sector2_, rows, error_))
        << error_.toStdString();
    EXPECT_TRUE(Has(rows, &HistoryFilterLists::AccessPoint::number, 600));
    EXPECT_FALSE(Has(rows, &HistoryFilterLists::AccessPoint::number, 601));
    EXPECT_FALSE(Has(rows, &HistoryFilterLists::AccessPoint::number, 602));
    ASSERT_TRUE(
        HistoryFilterLists::ReadAccessPoints(site_.Connection(), administrator_, rows, error_));
    EXPECT_TRUE(Has(rows, &HistoryFilterLists::AccessPoint::number, 602));
    EXPECT_FALSE(Has(rows, &HistoryFilterLists::AccessPoint::number, 601));
}

TEST_F(HistoryFilterSiteListsTest, AClosedSiteFailsWithAMessage) {
    // Closing the connection makes the query fail; the reader must return false and fill the
    // message, not pass off an empty list as a result.
    site_.Connection().close();
    std::vector<HistoryFilterLists::User> rows;
    EXPECT_FALSE(HistoryFilterLists::ReadUsers(site_.Connection(), sector2_, rows, error_));
    EXPECT_FALSE(error_.isEmpty());
}

// The grid matches when its cells equal the rows in the same order, with the code compared as text
// (105 against "105"), and exactly one empty row follows. Case counts: "autorisé" is not
// "Autorisé".
TEST(HistoryFilterEventListMatchesTest, OnlyTheSameRowsAndOneTrailingEmptyRowMatch) {
    using E = HistoryFilterLists::Event;
    const std::vector<E> rows{{"Accès", "Refusé", 105}, {"Accès", "Autorisé", 106}};
    const QStringList a{"Accès", "Refusé", "105"}, b{"Accès", "Autorisé", "106"}, empty{"", "", ""};
    const struct {
        QList<QStringList> grid;
        bool matches;
    } cases[] = {
        {{a, b, empty}, true},
        {{a, b}, false},                                   // no trailing row
        {{a, b, empty, empty}, false},                     // one row too many
        {{b, a, empty}, false},                            // other order
        {{a, {"Accès", "Autorisé", "107"}, empty}, false}, // other code
        {{a, {"Accès", "autorisé", "106"}, empty}, false}, // other action
    };
    for (const auto& c : cases)
        EXPECT_EQ(HistoryFilterLists::EventListMatches(rows, c.grid), c.matches);
    // An empty list corresponds to a grid holding the trailing row alone.
    EXPECT_TRUE(HistoryFilterLists::EventListMatches({}, {empty}));
}

class HistoryFilterEventListsTest : public ApplicationDatabaseTest {};

TEST_F(HistoryFilterEventListsTest, EventSetsInFrenchAndSpanish) {
    // The connection must be opened before it is fetched on the next line.
    Connect();
    const QSqlDatabase db = app_->cnxApplication();
    QString error;
    std::vector<HistoryFilterLists::Event> fr, es, users, readers, details;
    ASSERT_TRUE(
        HistoryFilterLists::ReadEvents(db, false, HistoryFilterLists::EventSet::All, fr, error))
        << error.toStdString();
    ASSERT_FALSE(fr.empty());
    EXPECT_TRUE(std::all_of(fr.begin(), fr.end(), [](auto& e) { return e.code > 100; }));
    EXPECT_TRUE(
        std::is_sorted(fr.begin(), fr.end(), [](auto& a, auto& b) { return a.code < b.code; }));
    // Together with the check on codes above 100, the equal count shows that no event of the
    // catalogue was dropped.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM T_EVENEMENTS_LIB WHERE LIB_EV_ID > 100"),
              qint64(fr.size()));
    ASSERT_TRUE(
        HistoryFilterLists::ReadEvents(db, true, HistoryFilterLists::EventSet::All, es, error));
    // The language changes the texts, not the selection, so both lists must have the same length.
    ASSERT_EQ(es.size(), fr.size());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QString("SELECT LIB_NOM_EV_ESP, LIB_NOM_ACT_ESP FROM T_EVENEMENTS_LIB "
                               "WHERE LIB_EV_ID = %1")
                           .arg(es[0].code)));
    ASSERT_TRUE(q.next());
    // The expected text is trimmed because the list must hold names without surrounding blanks.
    EXPECT_EQ(es[0].name, q.value(0).toString().trimmed());
    EXPECT_EQ(es[0].action, q.value(1).toString().trimmed());

    ASSERT_TRUE(HistoryFilterLists::ReadEvents(db, false, HistoryFilterLists::EventSet::OfUsers,
                                               users, error));
    // The codes accepted for users are 102 to 106 and 108; 107 is deliberately outside the
    // condition.
    for (const auto& e : users)
        EXPECT_TRUE((e.code >= 102 && e.code <= 106) || e.code == 108) << e.code;
    ASSERT_TRUE(HistoryFilterLists::ReadEvents(
        db, false, HistoryFilterLists::EventSet::OfAccessPoints, readers, error));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM T_EVENEMENTS_LIB WHERE LIB_INDICE_1 = 'UTIL' AND "
                    "LIB_INDICE_2 = 'LECT'"),
              qint64(readers.size()));
    // The refusal details come from the same table as the events but from the codes 1 to 33, which
    // the event list above 100 excludes.
    ASSERT_TRUE(HistoryFilterLists::ReadRefusalDetails(db, true, details, error));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM T_EVENEMENTS_LIB WHERE LIB_EV_ID BETWEEN 1 AND 33"),
              qint64(details.size()));
    for (const auto& e : details)
        EXPECT_TRUE(e.code >= 1 && e.code <= 33);
}

} // namespace
} // namespace tess::test
