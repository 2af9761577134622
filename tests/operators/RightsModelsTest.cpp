// The three rights models: their key lists, their invariants and how they meet the built-in
// default tables the operator editor consults.
#include "workstation/operators/RightsModels.h"

#include "tests/core/ApplicationDatabaseTest.h"
#include "workstation/core/DefaultRights.h"
#include "workstation/core/FicheOperateur.h"
#include "workstation/operators/RightCatalogue.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <set>

using namespace tess;

namespace {

// The order checks turn a key's category into its index in this list, so these five entries must
// stay in the order the rights lists use. A category missing here would give index -1.
const QStringList CategoryOrder = {"home", "command", "settings", "events", "connection"};

// One row holds what is expected of one model, and the figures must agree: the categories add up
// to count, as 1 + 12 + 2 + 4 = 19 for model 2, and count less the size of withoutDefault is the
// number of keys with a default, as 19 - 2 = 17.
struct ModelCase {
    qint32 model;
    qsizetype count;
    QStringList head; // the first keys
    QStringList tail; // the last keys
    // A category without keys is left out rather than given 0, because the counted map holds no
    // entry for it either and the two maps are compared whole.
    std::map<QString, int> perCategory;
    std::set<QString> withoutDefault; // listed keys the default table of that type lacks
};

// A key added to or taken from a model touches several fields here at once: count, its category,
// withoutDefault if it has no default, and the head or tail if it stands there.
const ModelCase Models[] = {
    {1,
     32,
     {"home_sites", "home_operators", "home_settings", "command_accessPoint"},
     {"connection_settings", "connection_equipment", "connection_search", "connection_diagnostic",
      "connection_time"},
     {{"home", 3}, {"command", 13}, {"settings", 9}, {"events", 2}, {"connection", 5}},
     {"home_operators", "home_settings", "command_outputGroups", "connection_settings",
      "connection_equipment", "connection_search"}},
    {2,
     19,
     {"home_sites", "command_accessPoint", "command_readerGroups"},
     {"events_show", "events_connection", "connection_settings", "connection_time",
      "connection_diagnostic", "connection_search"},
     {{"home", 1}, {"command", 12}, {"events", 2}, {"connection", 4}},
     {"command_outputGroups", "command_APBAreas"}},
    {3,
     23,
     {"home_sites", "command_accessPoint", "command_readerGroups"},
     {"settings_closedDays", "events_show", "connection_diagnostic", "connection_time"},
     {{"home", 1}, {"command", 13}, {"settings", 6}, {"events", 1}, {"connection", 2}},
     {"settings_IDs"}},
};

// Keys of `list` in the order they stand in `reference`.
QStringList InOrderOf(const QStringList& list, const QStringList& reference) {
    // The walk is over the reference, so a key of the list that the reference lacks drops out. The
    // result equals the list only when the list is a subset in the same relative order, and equal
    // sizes alone show a subset whatever the order.
    QStringList ordered;
    for (const QString& key : reference)
        if (list.contains(key))
            ordered << key;
    return ordered;
}

} // namespace

TEST(RightsModelsTest, EachModelListsItsKeysInItsOrder) {
    for (const ModelCase& c : Models) {
        const QStringList keys = ListModelRights(c.model);
        // A wrong size ends the test here, before the tail is cut out by position: for model 1 it
        // starts at 32 - 5 = 27.
        ASSERT_EQ(keys.size(), c.count) << c.model;
        EXPECT_EQ(keys.mid(0, c.head.size()), c.head) << c.model;
        EXPECT_EQ(keys.mid(keys.size() - c.tail.size()), c.tail) << c.model;
        std::map<QString, int> perCategory;
        for (const QString& key : keys)
            ++perCategory[RightCategory(key)];
        EXPECT_EQ(perCategory, c.perCategory) << c.model;
    }
    // These keys would stand in the middle of a list or change no total if swapped for another of
    // their category, so their absence is checked by name.
    EXPECT_FALSE(ListModelRights(2).contains("command_crysisManagement"));
    EXPECT_FALSE(ListModelRights(2).contains("connection_equipment"));
    EXPECT_FALSE(ListModelRights(3).contains("events_connection"));
}

TEST(RightsModelsTest, EveryListIsMadeOfDistinctCatalogueKeysGroupedByCategory) {
    for (const ModelCase& c : Models) {
        const QStringList keys = ListModelRights(c.model);
        // A set drops duplicates, so the sizes agree only when no key is listed twice.
        EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size()) << c.model;
        EXPECT_FALSE(keys.contains("settings_linkBadgeToUser")) << c.model;
        // Starts below index 0, so that the first key may belong to the first category.
        int lastCategory = -1;
        for (const QString& key : keys) {
            EXPECT_TRUE(IsCatalogueEntry(key) && key.contains('_')) << key.toStdString();
            EXPECT_FALSE(key.startsWith("nav_")) << key.toStdString();
            // Categories stand together, in the order the editor's grid groups them.
            const int category = int(CategoryOrder.indexOf(RightCategory(key)));
            // Equal indexes are the normal case inside a group. A command key (1) after a settings
            // key (2) would fail, which also catches a category split in two.
            EXPECT_GE(category, lastCategory) << c.model << " " << key.toStdString();
            lastCategory = category;
        }
    }
}

TEST(RightsModelsTest, ModelOneListsTheCatalogueAndTheOthersFollowItsOrder) {
    const QStringList administrateur = ListModelRights(1);
    QStringList catalogueKeys;
    // The expected keys are derived from the catalogue, so a new catalogue entry with an
    // underscore must also enter model 1 unless it is one of the two exceptions filtered out here.
    for (const TRightCatalogueEntry& entry : RightCatalogue())
        if (entry.Key.contains('_') && !entry.Key.startsWith("nav_") &&
            entry.Key != "settings_linkBadgeToUser")
            catalogueKeys << entry.Key;
    // Compared as sets, because only the membership matters here and not the catalogue's own
    // order.
    EXPECT_EQ(QSet<QString>(administrateur.begin(), administrateur.end()),
              QSet<QString>(catalogueKeys.begin(), catalogueKeys.end()));

    const QStringList exploitant = ListModelRights(3);
    // Reordering the list after model 1 must change nothing, which proves both that model 1 has
    // all its keys and that the order is the same.
    EXPECT_EQ(exploitant, InOrderOf(exploitant, administrateur));
    // Maintenance keeps model 1's order but for its connection keys.
    const QStringList maintenance = ListModelRights(2);
    QStringList withoutConnection;
    for (const QString& key : maintenance)
        if (!key.startsWith("connection_"))
            withoutConnection << key;
    // The connection keys are left out because model 2 ends with settings, time, diagnostic,
    // search, while model 1 has settings, equipment, search, diagnostic, time.
    EXPECT_EQ(withoutConnection, InOrderOf(withoutConnection, administrateur));
    // Only the sizes are compared, so the connection keys may differ in order but must all exist
    // in model 1.
    EXPECT_EQ(maintenance.size(), InOrderOf(maintenance, administrateur).size());
}

TEST(RightsModelsTest, OtherNumbersGiveEmptyLists) {
    for (qint32 model : {0, 4, -1, 5, INT_MIN, INT_MAX})
        EXPECT_TRUE(ListModelRights(model).isEmpty()) << model;
}

TEST(RightsModelsTest, EveryCallGivesAnIndependentList) {
    for (qint32 model : {1, 2, 3}) {
        QStringList first = ListModelRights(model);
        const QStringList second = ListModelRights(model);
        EXPECT_EQ(first, second);
        // The first list is changed, shortened and emptied in turn. Neither the second list nor a
        // fresh one may follow, as they would if callers shared one list.
        first[0] = "changed";
        first.removeLast();
        EXPECT_EQ(second.size(), ListModelRights(model).size());
        EXPECT_EQ(second, ListModelRights(model));
        first.clear();
        EXPECT_EQ(ListModelRights(model).first(), "home_sites");
    }
}

TEST(RightsModelsTest, RadioItemsNameTheirModels) {
    // The item's position is not the model's number: items 0 and 1 stand for models 2 and 1.
    // Anything outside 0 to 2 gives 0, for which ListModelRights returns an empty list.
    const std::pair<qint32, qint32> cases[] = {{0, 2}, {1, 1}, {2, 3}, {-1, 0}, {3, 0}, {15, 0}};
    for (const auto& [item, model] : cases)
        EXPECT_EQ(RightsModelOfItem(item), model) << item;
}

TEST(RightsModelsTest, DefaultTablesGiveRowsToPartOfEachModel) {
    // Each count is the model's size less its keys without a default: 32 - 6 = 26, 19 - 2 = 17 and
    // 23 - 1 = 22. The rows must stay in model order, since they are read at index model - 1.
    const std::pair<qint32, int> rows[] = {{1, 26}, {2, 17}, {3, 22}};
    for (const ModelCase& c : Models) {
        const RightsMap defaults = GetDefaultRights(c.model);
        std::set<QString> without;
        int withDefault = 0;
        for (const QString& key : ListModelRights(c.model)) {
            if (defaults.count(key))
                ++withDefault;
            else
                without.insert(key);
        }
        EXPECT_EQ(without, c.withoutDefault) << c.model;
        EXPECT_EQ(withDefault, rows[c.model - 1].second) << c.model;
        // What the default table holds beyond the model's list.
        std::set<QString> beyond;
        // The opposite direction: a default for a key the model does not list would give no row,
        // and only model 1 has such a key.
        for (const auto& [key, value] : defaults)
            if (!ListModelRights(c.model).contains(key))
                beyond.insert(key);
        EXPECT_EQ(beyond, c.model == 1 ? std::set<QString>{"settings_linkBadgeToUser"}
                                       : std::set<QString>{})
            << c.model;
    }
}

class RightsModelsDatabaseTest : public test::ApplicationDatabaseTest {};

TEST_F(RightsModelsDatabaseTest, InstalledGroupRightsGiveTheSameRows) {
    Connect();
    const std::pair<qint32, int> rows[] = {{1, 26}, {2, 17}, {3, 22}};
    for (const auto& [model, expected] : rows) {
        // Here the rights come from the database that Connect opened, not from the built-in table,
        // and must cover as many listed keys of each model.
        const RightsMap group = FicheOperateur::GetGroupRights(app_->cnxApplication(), model);
        int withRow = 0;
        for (const QString& key : ListModelRights(model))
            withRow += group.count(key) ? 1 : 0;
        EXPECT_EQ(withRow, expected) << model;
    }
}
