// The catalogue of right keys and category words, and their captions from the message table.
#include "workstation/operators/RightCatalogue.h"

#include "common/platform/ExceptionChain.h"
#include "common/texts/MessageTable.h"
#include "tests/core/ApplicationDatabaseTest.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace tess;

namespace {

// One expected row: the key, the number of its item in the message table and the French text of
// that item. The captions hold accents, hence the conversion from UTF-8 where they are compared.
struct Entry {
    const char* key;
    int index;
    const char* caption;
};

// Every entry in catalogue order with the French caption its item holds. Item 111 holds the
// singular "secteur" (the sector list's header noun), and the caption follows the item.
const Entry Catalogue[] = {
    {"nav", 219, "Navigation"},
    {"nav_home", 220, "Accueil"},
    {"nav_siteSettings", 221, "Paramétrage"},
    {"nav_events", 222, "Fil de l'eau"},
    {"events", 222, "Fil de l'eau"},
    {"events_show", 223, "Affichage"},
    {"nav_supervision", 224, "Supervision"},
    {"nav_video", 225, "Vidéo"},
    {"nav_exploitation", 226, "Exploitation"},
    {"nav_siteConnectionSettings", 227, "Connexion"},
    {"home", 220, "Accueil"},
    {"home_settings", 228, "Paramètres"},
    {"home_operators", 229, "Opérateurs"},
    {"home_sites", 230, "Sites"},
    {"command", 226, "Exploitation"},
    {"command_readerGroups", 231, "Groupes de lecteurs"},
    {"command_outputGroups", 232, "Groupes de sorties"},
    {"command_families", 98, "familles"},
    {"command_userSchedule", 233, "Horaires Utilisateurs"},
    {"command_areas", 111, "secteur"},
    {"command_APBAreas", 234, "Zones anti-passback"},
    {"command_automationScheduler", 67, "Horaires automatismes"},
    {"command_users", 116, "utilisateurs"},
    {"command_elevatorGroups", 235, "Groupes d'ascenseurs"},
    {"command_closedDays", 236, "Jours fériés"},
    {"command_accessPoint", 237, "Points d'accès"},
    {"command_log", 238, "Historique"},
    {"command_crysisManagement", 239, "Gestion de crise"},
    {"events_connection", 227, "Connexion"},
    {"settings", 221, "Paramétrage"},
    {"settings_linkBadgeToUser", 240, "Enrôler"},
    {"settings_families", 98, "familles"},
    {"settings_readerGroups", 231, "Groupes de lecteurs"},
    {"settings_automationSchedules", 67, "Horaires automatismes"},
    {"settings_usersSchedules", 233, "Horaires Utilisateurs"},
    {"settings_IDs", 69, "identifiants"},
    {"settings_closedDays", 236, "Jours fériés"},
    {"settings_areas", 111, "secteur"},
    {"settings_users", 116, "utilisateurs"},
    {"settings_APBAreas", 234, "Zones anti-passback"},
    {"connection", 241, "Maintenance"},
    {"connection_equipment", 242, "Équipement"},
    {"connection_settings", 243, "Préférences"},
    {"connection_time", 244, "Mise à l'heure"},
    {"connection_diagnostic", 245, "Diagnostic"},
    {"connection_search", 246, "Recherche"},
};

class RightCatalogueTest : public test::ApplicationDatabaseTest {
protected:
    // The language offset is shared by the whole process. Without the reset, the 1000 set by the
    // Spanish test would still be there for a later test that expects French captions.
    void TearDown() override {
        MessageTable::SetLanguageOffset(0);
        ApplicationDatabaseTest::TearDown();
    }
};

// The French error sentence written out in full, so that these tests fix its wording and the place
// of the looked-up text in it.
QString Unknown(const QString& text) {
    return QStringLiteral("Aucune localisation trouvée pour la chaine '%1'").arg(text);
}

} // namespace

TEST_F(RightCatalogueTest, EveryEntryHasItsCaptionInCatalogueOrder) {
    Connect();
    const QList<TRightCatalogueEntry>& catalogue = RightCatalogue();
    // Fatal, because the loop below indexes both lists up to 45 and must not run past a shorter
    // catalogue.
    ASSERT_EQ(catalogue.size(), 46);
    for (int i = 0; i < 46; ++i) {
        const Entry& e = Catalogue[i];
        // Compared position by position, so an entry that moved fails even if the content is
        // complete.
        EXPECT_EQ(catalogue[i].Key, e.key) << i;
        EXPECT_EQ(catalogue[i].TextIndex, e.index) << e.key;
        // Looked up by key, since an item number does not identify an entry: nav_events and events
        // share 222, and command_areas and settings_areas share 111.
        EXPECT_EQ(GetRightCaption(e.key), QString::fromUtf8(e.caption)) << e.key;
        EXPECT_TRUE(IsCatalogueEntry(e.key)) << e.key;
    }
}

TEST_F(RightCatalogueTest, SixCategoryWordsAndFortyKeysEachOnce) {
    std::set<QString> seen;
    std::map<QString, int> keysPerCategory;
    std::set<QString> categoryWords;
    for (const TRightCatalogueEntry& entry : RightCatalogue()) {
        // insert reports false for a key already in the set, so a duplicate is named here.
        EXPECT_TRUE(seen.insert(entry.Key).second) << entry.Key.toStdString();
        // The underscore alone tells a key from a category word. Keys of one category need not be
        // adjacent, as events_connection stands far from events_show, so they are counted in a
        // map.
        if (entry.Key.contains('_'))
            ++keysPerCategory[RightCategory(entry.Key)];
        else
            categoryWords.insert(entry.Key);
    }
    EXPECT_EQ(categoryWords,
              (std::set<QString>{"nav", "home", "command", "settings", "events", "connection"}));
    // 7 + 3 + 13 + 10 + 2 + 5 = 40 keys; with the six category words that makes the 46 entries of
    // the catalogue.
    EXPECT_EQ(keysPerCategory, (std::map<QString, int>{{"nav", 7},
                                                       {"home", 3},
                                                       {"command", 13},
                                                       {"settings", 10},
                                                       {"events", 2},
                                                       {"connection", 5}}));
    // A key's category is the text before its first "_"; a category word is its own category.
    EXPECT_EQ(RightCategory("nav_siteConnectionSettings"), "nav");
    EXPECT_EQ(RightCategory("connection"), "connection");
    // Only the first underscore cuts, and the text need not be in the catalogue to get a category.
    EXPECT_EQ(RightCategory("a_b_c"), "a");
}

TEST_F(RightCatalogueTest, AnythingOutsideTheCatalogueRaisesWithTheLookedUpText) {
    Connect();
    // Case of one letter, a missing last letter, nothing at all, a text that looks like a format.
    const char* const texts[] = {"Command_users", "command_user", "", "x%sy", "nav_", "_"};
    // "nav_" has a known category but no key after it, and "_" has neither; a known prefix is not
    // enough. The "%s" in "x%sy" has to appear unchanged in the message.
    for (const char* text : texts) {
        try {
            GetRightCaption(text);
            ADD_FAILURE() << "no error for '" << text << "'";
        } catch (const TessalineError& e) {
            // The message must quote the text exactly as it was passed, without trimming or a
            // change of case.
            EXPECT_EQ(e.Message(), Unknown(text));
        }
        // The query without an exception has to agree with the lookup that raises.
        EXPECT_FALSE(IsCatalogueEntry(text)) << text;
    }
    // For an empty text the sentence keeps its quotes with nothing between them.
    EXPECT_EQ(Unknown(""), "Aucune localisation trouvée pour la chaine ''");
}

TEST_F(RightCatalogueTest, SpanishCaptionsAreTheTableTextsOfThatLanguageAndKeysStay) {
    Connect("ESP");
    // Fatal, because under any other offset the comparisons below would not be testing the Spanish
    // texts.
    ASSERT_EQ(MessageTable::LanguageOffset(), 1000);
    // Steps through the expected table beside the catalogue: the keys are the same in both
    // languages, only the captions change.
    int i = 0;
    for (const TRightCatalogueEntry& entry : RightCatalogue()) {
        EXPECT_EQ(entry.Key, Catalogue[i++].key);
        // The expected caption is read from the table with the offset given explicitly, so this
        // checks that GetRightCaption follows the current language; the Spanish wording itself is
        // not fixed here.
        EXPECT_EQ(GetRightCaption(entry.Key), MessageTable::Textes(entry.TextIndex, 1000))
            << entry.Key.toStdString();
    }
    try {
        GetRightCaption("Nav");
        ADD_FAILURE() << "no error";
    } catch (const TessalineError& e) {
        // The error sentence is translated too: item 62 at offset 1000, with its "%s" replaced by
        // the text looked up. "Nav" differs from a real entry only by its capital.
        EXPECT_EQ(e.Message(), MessageTable::Infos(62, 1000).replace("%s", "Nav"));
    }
}
