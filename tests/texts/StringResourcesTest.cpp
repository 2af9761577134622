#include "common/texts/StringResources.h"
#include "common/texts/TextLanguage.h"
#include "common/texts/TextTable.h"

#include <gtest/gtest.h>

using tess::StringResources;
using tess::TextLanguage;

namespace {

class StringResourcesTest : public ::testing::Test {
protected:
    void TearDown() override { TextLanguage::SetOffset(0); }
};

struct Numbered {
    int number;
    const char* text;
};

const Numbered kTexts[] = {
    // Journal of the session and of the sites, in both languages.
    {76, "Fermeture du site."},
    {77, "Ouverture du site."},
    {78, "Fermeture de la session."},
    {79, "Ouverture de la session."},
    {1076, "Cierre del sitio."},
    {1077, "Apertura del sitio."},
    {1078, "Cierre de la sesión."},
    {1079, "Apertura de la sesión."},
    // Journal of the commands, with their placeholders (104 has two blanks).
    {87, "Ouverture de l'accès %s."},
    {104, "Fonctionnement accès libre  %s."},
    {108, "Désactivation du mode crise."},
    {135, "Récupération historique de la centrale %s."},
    // Export filters.
    {34, "Classeur Excel (%s)|%s"},
    {1034, "Hoja de cálculo Excel (%s)|%s"},
    // Home window and site wizard.
    {132, "Une erreur est survenue lors du rafraichissement de la tuile Site"},
    {133, "Secteurs"},
    {1133, "Sectores"},
    // Centralisation service: trailing blanks and line feeds are part of the texts.
    {200, "Erreur lecture identifications BD "},
    {211, "Erreur lors du chargement du fichier .ini :\n"},
    {1211, "Error al cargar el archivo .ini:\n"},
    {1219, "  conectada "},
    {260, "BD erreur événements : "},
    {1260, "BD error eventos: "},
    {273, "Socket tessaline, erreur client :\n"},
    // Gateway.
    {300, "Quorvane Tessaline est déjà en cours d'exécution."},
    {306, "Erreur lors du chargement du fichier .ini :\n"},
    {335, "erreur identification"},
    {348, "BD erreur journal opérateur"},
};

} // namespace

TEST_F(StringResourcesTest, NumbersHoldTheirTexts) {
    for (const Numbered& n : kTexts)
        EXPECT_EQ(StringResources::Text(n.number), QString::fromUtf8(n.text)) << n.number;
}

TEST_F(StringResourcesTest, LocalisedAddsTheLanguageOffset) {
    EXPECT_EQ(StringResources::Localised(79), "Ouverture de la session.");
    TextLanguage::SetCode("ESP");
    EXPECT_EQ(StringResources::Localised(79), QStringLiteral("Apertura de la sesión."));
    EXPECT_EQ(StringResources::Localised(202), "Servicio Tessaline iniciado");
    // An explicit offset wins over the language of the process.
    EXPECT_EQ(StringResources::Localised(76, 0), "Fermeture du site.");
    TextLanguage::SetCode("FR");
    EXPECT_EQ(StringResources::Localised(76, 1000), "Cierre del sitio.");
    // A stray offset is French, never another range of numbers.
    EXPECT_EQ(StringResources::Localised(76, 124), "Fermeture du site.");
}

TEST_F(StringResourcesTest, MissingSpanishTakesTheTranslationTable) {
    // A Spanish workstation journals 1093 for a validated sector; its row shows it in Spanish.
    EXPECT_FALSE(StringResources::Contains(1093));
    EXPECT_EQ(StringResources::Text(1093), QString::fromUtf8("Validación del sector %s."));
    EXPECT_EQ(StringResources::Text(93), "Validation du secteur %s.");
    TextLanguage::SetOffset(1000);
    // The gateway's texts have no Spanish numbers of their own.
    EXPECT_EQ(StringResources::Localised(313), QString::fromUtf8("orden ejecutada"));
    EXPECT_EQ(StringResources::Localised(347), QString::fromUtf8("sin respuesta"));
    EXPECT_EQ(StringResources::Localised(134), "Sector");
}

TEST_F(StringResourcesTest, MissingNumbersGiveEmptyText) {
    for (int number : {0, -1, 99, 216, 999, 1099, 1216, 2076, 100000})
        EXPECT_EQ(StringResources::Text(number), "") << number;
    TextLanguage::SetOffset(1000);
    EXPECT_EQ(StringResources::Localised(216), "");
}

TEST_F(StringResourcesTest, EverySpanishTextHasItsFrenchOne) {
    const auto table = tess::TextTable::Load(":/texts/StringResources.tsv");
    ASSERT_GT(table.Size(), 0);
    int spanish = 0;
    for (int number = 1000; number < table.Span(); ++number) {
        if (!table.Contains(number))
            continue;
        ++spanish;
        EXPECT_TRUE(table.Contains(number - 1000)) << number;
    }
    EXPECT_GT(spanish, 0);
    // The service's texts have both languages, bar the one number it never had.
    for (int n = 200; n <= 273; ++n)
        if (table.Contains(n))
            EXPECT_TRUE(table.Contains(n + 1000)) << n;
}
