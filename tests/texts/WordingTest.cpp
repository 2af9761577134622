// The wording of texts the operator reads, in French and in Spanish: words spelt out in full,
// and the workstation's own words where a program word stood in the other language.
#include "common/texts/MessageTable.h"
#include "common/texts/TextTranslation.h"

#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

namespace tess::test {
namespace {

struct Wording {
    const char* french;
    const char* spanish;
    const char* misspelt; // the wording it replaces, found nowhere any more ("" for none)
};

class WordingTest : public ::testing::TestWithParam<Wording> {};

// Every source file and text table of the programs, read once.
const QStringList& Sources() {
    static const QStringList sources = [] {
        QStringList texts;
        for (const char* folder : {"common", "workstation", "notification", "centralisation",
                                   "gateway", "resources/texts"}) {
            QDirIterator it(
                QStringLiteral(TESSALINE_SOURCE_DIR "/") + QLatin1String(folder),
                {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.tsv")},
                QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile file(it.next());
                if (file.open(QIODevice::ReadOnly))
                    texts << QString::fromUtf8(file.readAll());
            }
        }
        return texts;
    }();
    return sources;
}

TEST_P(WordingTest, SpeltInFullAndTranslated) {
    const Wording& w = GetParam();
    const QString french = QString::fromUtf8(w.french);
    EXPECT_EQ(TextTranslation::Spanish(french), QString::fromUtf8(w.spanish));
    const QString misspelt = QString::fromUtf8(w.misspelt);
    if (misspelt.isEmpty())
        return;
    EXPECT_TRUE(TextTranslation::Spanish(misspelt).isEmpty());
    ASSERT_FALSE(Sources().isEmpty());
    for (const QString& source : Sources())
        EXPECT_FALSE(source.contains(misspelt)) << w.misspelt;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WordingTest,
    ::testing::Values(
        Wording{"Ignorer les utilisateurs invalides", "Ignorar los usuarios no válidos",
                "Ignorer les utilisateus invalides"},
        Wording{"La donnée fait plus de 32 caractères.", "El dato tiene más de 32 caracteres.",
                "La donnée fait plus que 32 caractères."},
        Wording{" Utilisateurs importé(s). Attention, si vous avez importé des badges, un "
                "transfert manuel de la base de données à la centrale doit être effectué.",
                " Usuario(s) importado(s). Atención, si ha importado tarjetas, debe realizar una "
                "transferencia manual de la base de datos a la central.",
                "transfert manuel de la base de donnée à"},
        Wording{"Paramétrage jours fériés", "Configuración de días festivos",
                "Paramétrage jours feries"},
        Wording{"Type de badge 1", "Tipo de tarjeta 1", "Type de badge1"},
        Wording{"Colonne fichier import", "Columna del archivo importado",
                "Colonne 1 fichier import"},
        // A new operator's name, and the user export's anti-passback values.
        Wording{"Operateur", "Operador", ""}, Wording{"OUI", "SÍ", ""}, Wording{"NON", "NO", ""}));

// The numbered texts of the import, read by number.
TEST(WordingNumberedTest, ImportTextsSpeltInFull) {
    EXPECT_EQ(MessageTable::Infos(80, 0),
              QString::fromUtf8("La donnée fait plus de 32 caractères."));
    EXPECT_TRUE(MessageTable::Infos(79, 0).contains(QString::fromUtf8("base de données à")));
}

} // namespace
} // namespace tess::test
