/*
 * Checks the two numbered text lists, Textes and Infos, against their exact French wording, their
 * sizes and their Spanish versions. A text is read either with an explicit offset, 0 for French
 * and 1000 for Spanish, or without one, in the language of the process. That language is state
 * shared by all the tests, so the fixture puts it back to French after each of them. The data
 * files are also loaded directly, to compare what they hold with what the table reports.
 */
#include "common/texts/MessageTable.h"
#include "common/texts/TextLanguage.h"
#include "common/texts/TextTable.h"

#include <gtest/gtest.h>

using tess::MessageTable;
using tess::TextLanguage;

namespace {

// Every test leaves the process in French, whatever it changed.
class MessageTableTest : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so a test that stops early does not hand its language to
    // the next one.
    void TearDown() override { MessageTable::SetLanguageOffset(0); }
};

// One expected text: `infos` true looks `index` up in Infos, false in Textes. The same index can
// stand in both lists with different texts, as 0, 7 and 8 do below.
struct CitedText {
    bool infos;
    int index;
    const char* text;
};

// Indexes other parts of the programs read, with their exact texts (blanks and line breaks
// included).
const CitedText kCited[] = {
    {false, 0, "SESSION"},
    {false, 7, "Veuillez saisir un libellé"},
    {false, 8, "Le texte ne doit contenir que des caractères ASCII (0-9,a-z)"},
    {false, 13, "Validation"},
    {false, 74, "Actif"},
    {false, 90, "Bus"},
    {false, 172, "Recommencez, centrales non accessibles"},
    {false, 176, "Tessaline est déjà en cours d'exécution."},
    {false, 212, "Lecteur entrée"},
    {false, 217, ""},
    {false, 249, "Date"},
    {false, 262, "Êtes-vous sûr de vouloir purger les évènements vieux de plus de %d moi(s) ?"},
    {false, 274,
     "Attention, ne pas limiter le nombre de résultat peut ralentir le filtrage. Êtes vous sûr "
     "vouloir désactiver cette limitation ? \""},
    {false, 275, "Secteur"},
    {false, 302, "Num. groupe ascenseur :"},
    {false, 315, ""},
    {true, 0, "Libellé vide"},
    {true, 7, "Une erreur est survenue dans l'application :\n"},
    {true, 8, "Une erreur inconnue est apparue."},
    {true, 51, ""},
    {true, 58, "BD erreur groupe ascenseurs :"},
    {true, 75, " erreur(s)"},
    {true, 77, "cet utilisateur n'est pas éditable selon vos droits opérateurs"},
    {true, 78, "  utilisateurs trouvés  -  "},
    {true, 89, "En Cours..."},
};

// Passes no offset, so it reads in the process language; the expected texts are French and need
// that language to be in force.
QString Read(const CitedText& cited) {
    return cited.infos ? MessageTable::Infos(cited.index) : MessageTable::Textes(cited.index);
}

} // namespace

// The comparison is exact, so a lost leading blank, final line break or accent fails. The entries
// expected to be empty, such as 217, are compared like the others.
TEST_F(MessageTableTest, CitedIndexesHoldTheirTexts) {
    for (const CitedText& cited : kCited)
        EXPECT_EQ(Read(cited), QString::fromUtf8(cited.text))
            << (cited.infos ? "lstInfos " : "lstTextes ") << cited.index;
}

// These sizes make 315 and 89 the last valid indexes, the limits used by the out-of-range test; a
// text added to a list changes both tests.
TEST_F(MessageTableTest, ListsHaveTheirSizeWithoutHoles) {
    EXPECT_EQ(MessageTable::TextesCount(), 316);
    EXPECT_EQ(MessageTable::InfosCount(), 90);
    // Every index of each list is written in the data, so no index reads empty by accident.
    EXPECT_EQ(tess::TextTable::Load(":/texts/lstTextes_FR.tsv").Size(), 316);
    EXPECT_EQ(tess::TextTable::Load(":/texts/lstInfos_FR.tsv").Size(), 90);
}

TEST_F(MessageTableTest, LineBreakAndQuoteEndTheirEntries) {
    const QString error = MessageTable::Infos(7);
    // Other texts are appended straight after this one, so its final line break must survive
    // loading. Were it trimmed, the split would give one single line and not "Disque plein" alone.
    EXPECT_TRUE(error.endsWith(QStringLiteral(" :\n")));
    // A message appended to it starts on a line of its own.
    EXPECT_EQ((error + "Disque plein").split('\n').last(), "Disque plein");
    EXPECT_TRUE(MessageTable::Textes(274).endsWith(QStringLiteral("? \"")));
}

// 316 and 90 are the first indexes past each list. 1007 is 1000 + 7: an index with the Spanish
// offset already added is not taken for entry 7. The comparison with "" accepts a null QString as
// well as an empty one.
TEST_F(MessageTableTest, IndexOutOfRangeGivesEmptyText) {
    for (int index : {-1, 316, 1000, -1000})
        EXPECT_EQ(MessageTable::Textes(index), "") << index;
    for (int index : {-1, 90, 1007})
        EXPECT_EQ(MessageTable::Infos(index), "") << index;
    // A Spanish offset does not make an index valid.
    EXPECT_EQ(MessageTable::Textes(316, 1000), "");
    EXPECT_EQ(MessageTable::Infos(-1, 1000), "");
}

// The offset is passed with each call here, so these Spanish texts are read while the process
// itself is still in French.
TEST_F(MessageTableTest, SpanishReplacesOnlyTheTextsItHas) {
    EXPECT_EQ(MessageTable::Textes(212, 1000), "Lector entrada");
    EXPECT_EQ(MessageTable::Textes(214, 1000), "Lector inscriptor");
    EXPECT_EQ(MessageTable::Infos(61, 1000), QStringLiteral("Pérdida de diálogo, central n°"));
    // Without a Spanish entry of its own, the French text takes the translation table's words.
    EXPECT_EQ(MessageTable::Textes(172, 1000), "Vuelva a intentarlo, centrales no accesibles");
    EXPECT_EQ(MessageTable::Infos(7, 1000),
              QString::fromUtf8("Se ha producido un error en la aplicación:\n"));
    // The explicit French offset ignores the language of the process.
    MessageTable::SetLanguage("ESP");
    EXPECT_EQ(MessageTable::Textes(212, 0), "Lecteur entrée");
}

// Only the exact code "ESP" selects Spanish. It comes first, so "FR" after it shows the change
// back to French. The last check in the loop ties the table to TextLanguage: setting the language
// through one must show in the other.
TEST_F(MessageTableTest, LanguageOfTheProcessSelectsTheTexts) {
    struct Case {
        const char* code;
        int offset;
        const char* text212;
    };
    const Case cases[] = {
        {"ESP", 1000, "Lector entrada"}, {"FR", 0, "Lecteur entrée"}, {"", 0, "Lecteur entrée"},
        {"esp", 0, "Lecteur entrée"}, // the code is compared exactly
        {"ES", 0, "Lecteur entrée"},
    };
    for (const Case& c : cases) {
        MessageTable::SetLanguage(c.code);
        EXPECT_EQ(MessageTable::LanguageOffset(), c.offset) << c.code;
        EXPECT_EQ(MessageTable::Textes(212), QString::fromUtf8(c.text212)) << c.code;
        EXPECT_EQ(TextLanguage::Offset(), c.offset) << c.code;
    }
}

TEST_F(MessageTableTest, OnlyTheTwoOffsetsExist) {
    MessageTable::SetLanguageOffset(1000);
    EXPECT_EQ(MessageTable::LanguageOffset(), 1000);
    EXPECT_EQ(MessageTable::Infos(60), QStringLiteral("Alarma comunicación central n°"));
    // 500 arrives while 1000 is in force, so reading 0 afterwards shows that an unknown offset
    // puts French back and does not leave Spanish in place.
    for (int stray : {500, -1000, 2000, 1}) {
        MessageTable::SetLanguageOffset(stray);
        EXPECT_EQ(MessageTable::LanguageOffset(), 0) << stray;
        EXPECT_EQ(MessageTable::Infos(60), QStringLiteral("Alarme communication centrale n°"));
    }
    // An unknown offset passed with the call is treated the same way: 999 reads the French text.
    EXPECT_EQ(MessageTable::Textes(212, 999), "Lecteur entrée");
}

// Spanish may cover fewer texts than French, but its span may not go beyond the French one. The
// check on Size makes sure that a Spanish list was really loaded, since an empty one would pass
// the comparison of spans.
TEST_F(MessageTableTest, SpanishEntriesLieInsideTheFrenchLists) {
    for (const char* name : {"lstTextes", "lstInfos"}) {
        const auto french = tess::TextTable::Load(QStringLiteral(":/texts/%1_FR.tsv").arg(name));
        const auto spanish = tess::TextTable::Load(QStringLiteral(":/texts/%1_ESP.tsv").arg(name));
        EXPECT_GT(spanish.Size(), 0) << name;
        EXPECT_LE(spanish.Span(), french.Span()) << name;
    }
}
