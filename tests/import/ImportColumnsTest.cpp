// Mapping titles and the column map over the SITES row of a real site database.
#include "workstation/import/ImportColumns.h"
#include "common/platform/ExceptionChain.h"
#include "tests/sitedb/OpenSiteFixture.h"
#include "tests/support/ColumnReadCut.h"

#include <QSqlTableModel>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace tess::test {
namespace {

using Record = InfosImportUtilisateur;

// The five free labels follow these six titles, so with every label present the identifier titles
// start at index 6 + 5 = 11 and the whole list has 6 + 5 + 9 = 20 entries.
const QStringList FixedBefore{"Aucun",  "Matricule",          "Nom",
                              "Prénom", "Date de Validation", "Date d'expiration"};
const QStringList IdentifierTitles{"Type Badge 1", "Statut Badge 1", "Numéro Badge 1",
                                   "Type Badge 2", "Statut Badge 2", "Numéro Badge 2",
                                   "Type Badge 3", "Statut Badge 3", "Numéro Badge 3"};

struct ColumnsCase {
    const char* name;
    // LIBRE01-05 of the one SITES row (nullopt: null); no row at all when empty.
    std::vector<std::optional<QString>> labels;
    std::vector<std::pair<QString, Record::Champs>> map;
};

// googletest finds this overload through the namespace of ColumnsCase and shows the case's name in
// failures; without it the parameter would be printed as raw bytes.
void PrintTo(const ColumnsCase& c, std::ostream* os) {
    *os << c.name;
}

class ImportColumnsTest : public OpenSiteFixture,
                          public ::testing::WithParamInterface<ColumnsCase> {};

TEST_P(ImportColumnsTest, TitlesAndMap) {
    const ColumnsCase& c = GetParam();
    // With no SITES row the five label titles are still expected, all empty, so this list stays as
    // it is when nothing is inserted.
    QStringList labels{"", "", "", "", ""};
    if (!c.labels.empty()) {
        QVariantList values;
        // A case has either no labels or five, because this loop indexes the vector without
        // looking at its size.
        for (int i = 0; i < 5; ++i) {
            // The typed null is bound as SQL NULL, which keeps a null label different from an
            // empty one in the table; both are expected to come back as an empty title.
            values << (c.labels[i] ? QVariant(*c.labels[i])
                                   : QVariant(QMetaType::fromType<QString>()));
            labels[i] = c.labels[i].value_or(QString());
        }
        Exec("INSERT INTO SITES (SITE, DATE_CREATION, LIBRE01, LIBRE02, LIBRE03, LIBRE04, LIBRE05) "
             "VALUES ('Site', CURRENT_TIMESTAMP, ?, ?, ?, ?, ?)",
             values);
    }
    const QStringList titles = GetImportColumnTitles(Site());
    EXPECT_EQ(titles, FixedBefore + labels + IdentifierTitles);
    for (const auto& [title, field] : c.map)
        EXPECT_EQ(GetImportColumnMap(Site(), title), field) << title.toStdString();
    // Neither function leaves cdsSite open.
    EXPECT_EQ(Site().cdsSite().rowCount(), 0);
}

// Where a title occurs twice, the later position wins: "Lieu" as labels 1 and 3 gives IFU_LIBRE3,
// a label "Nom" beats the fixed "Nom" before it, and the fixed "Type Badge 1" beats a label of
// that name because it comes after. Matching is exact in case, accents and spaces. A title that is
// not found falls back to UTI_LIBELLE, the field "Matricule" also gives.
const ColumnsCase Cases[] = {
    {"DefaultLabels",
     {"Société", "Service", "Fonction", "e-Mail", "Téléphone"},
     {{"Matricule", Record::UTI_LIBELLE},
      {"Nom", Record::IFU_NOM},
      {"Prénom", Record::IFU_PRENOM},
      {"Date de Validation", Record::DATE_VALIDE},
      {"Date d'expiration", Record::DATE_EXPIRE},
      {"Société", Record::IFU_LIBRE1},
      {"Service", Record::IFU_LIBRE2},
      {"Téléphone", Record::IFU_LIBRE5},
      {"Type Badge 1", Record::BDG_TYPE1},
      {"Statut Badge 2", Record::BDG_STATUT2},
      {"Numéro Badge 3", Record::BDG_NUMERO3},
      {"Aucun", Record::UTI_LIBELLE},
      {"service", Record::UTI_LIBELLE},
      {"Service ", Record::UTI_LIBELLE},
      {"Prenom", Record::UTI_LIBELLE},
      {"", Record::UTI_LIBELLE}}},
    {"EmptyLabels3And5",
     {"A", "B", "", "D", std::nullopt},
     {{"", Record::IFU_LIBRE5}, {"D", Record::IFU_LIBRE4}}},
    {"TwoEqualLabels", {"Lieu", "X", "Lieu", "Y", "Z"}, {{"Lieu", Record::IFU_LIBRE3}}},
    {"LabelNom",
     {"A", "Nom", "C", "D", "E"},
     {{"Nom", Record::IFU_LIBRE2}, {"Matricule", Record::UTI_LIBELLE}}},
    {"LabelTypeBadge1",
     {"Type Badge 1", "B", "C", "D", "E"},
     {{"Type Badge 1", Record::BDG_TYPE1}, {"B", Record::IFU_LIBRE2}}},
    {"NoSitesRow", {}, {{"", Record::IFU_LIBRE5}, {"Nom", Record::IFU_NOM}}},
};

// googletest takes only letters, digits and underscores in these names, and each must be unique
// within the table.
INSTANTIATE_TEST_SUITE_P(Table, ImportColumnsTest, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

using ImportColumnsFailureTest = OpenSiteFixture;

// The labels end at the first column that is missing, so those behind it are lost too, while the
// fixed titles on both sides stay.
TEST_F(ImportColumnsFailureTest, AMissingColumnShortensTheList) {
    Exec("INSERT INTO SITES (SITE, DATE_CREATION, LIBRE01, LIBRE02, LIBRE04, LIBRE05) "
         "VALUES ('Site', CURRENT_TIMESTAMP, 'Un', 'Deux', 'Quatre', 'Cinq')");
    // The column is dropped while the site is closed, and the same file is then opened again with
    // the shorter table.
    Site().CloseSite();
    Exec("ALTER TABLE SITES DROP LIBRE03");
    ASSERT_EQ(Site().OpenSite(Db().FileName()), 1);

    const QStringList titles = GetImportColumnTitles(Site());
    // Six fixed titles, two labels and nine identifier titles make 17; "Type Badge 1" moves from
    // index 11 to 8.
    EXPECT_EQ(titles.size(), 17);
    EXPECT_EQ(titles, FixedBefore + QStringList({"Un", "Deux"}) + IdentifierTitles);
    EXPECT_EQ(titles.indexOf("Type Badge 1"), 8);
    EXPECT_EQ(GetImportColumnMap(Site(), "Un"), Record::IFU_LIBRE1);
    EXPECT_EQ(GetImportColumnMap(Site(), "Deux"), Record::IFU_LIBRE2);
    // LIBRE04 still holds "Quatre", but the title is no longer listed, so it gets the fallback
    // field.
    EXPECT_EQ(GetImportColumnMap(Site(), "Quatre"), Record::UTI_LIBELLE);
    EXPECT_EQ(GetImportColumnMap(Site(), "Type Badge 1"), Record::BDG_TYPE1);
}

// The SITES row's read cut short is an error with its reason for each of the three readers,
// never titles cut short that would move the identifier titles onto the free fields' places.
TEST_F(ImportColumnsFailureTest, AReadCutShortThrowsItsReason) {
    Exec("INSERT INTO SITES (SITE, DATE_CREATION, LIBRE01, LIBRE02, LIBRE03, LIBRE04, LIBRE05) "
         "VALUES ('Site', CURRENT_TIMESTAMP, 'Un', 'Deux', 'Trois', 'Quatre', 'Cinq')");
    const QString refused =
        CutColumnRead(Site().ConnexionSite(), "SITES", "LIBRE03",
                      "EXTRACT(YEAR FROM DATE_CREATION)", "1 = 1", "VARCHAR(64)");
    // Without the cut in place the three reads would succeed and the loop below would prove
    // nothing.
    ASSERT_TRUE(refused.isEmpty()) << refused.toStdString();
    const std::pair<const char*, std::function<void()>> reads[] = {
        {"GetImportColumnTitles", [this] { GetImportColumnTitles(Site()); }},
        {"GetImportColumnMap", [this] { GetImportColumnMap(Site(), "Type Badge 1"); }},
        {"GetImportFieldTitles", [this] { GetImportFieldTitles(Site()); }},
    };
    for (const auto& [name, read] : reads) {
        SCOPED_TRACE(name);
        // The exception is caught by hand because its message is checked as well as its type.
        try {
            read();
            ADD_FAILURE() << "a read cut short gave titles";
        } catch (const TessalineError& e) {
            EXPECT_TRUE(e.Message().startsWith("SITES : ")) << e.what();
            // The prefix "SITES : " is 8 characters long, so a longer message has text after it.
            EXPECT_GT(e.Message().size(), 8) << "the reason is told";
        }
    }
}

// A closed site gives no label titles at all, 15 entries in place of the 20 that an open site
// without a SITES row gives.
TEST_F(ImportColumnsFailureTest, AClosedSiteGivesTheFixedTitlesOnly) {
    Site().CloseSite();
    EXPECT_EQ(GetImportColumnTitles(Site()), FixedBefore + IdentifierTitles);
    // The title sits at index 11 here and at 16 in the full list, yet the field is the same.
    EXPECT_EQ(GetImportColumnMap(Site(), "Numéro Badge 2"), Record::BDG_NUMERO2);
}

} // namespace
} // namespace tess::test
