// The Spanish wording of French texts written in place: found as written, with blanks or a
// trailing colon around the words, never in French, and an unknown text left as it is.
#include "common/texts/TextTranslation.h"
#include "common/texts/MessageTable.h"
#include "common/texts/TextLanguage.h"
#include "common/texts/TextTable.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using tess::TextLanguage;
using tess::TextTranslation;

namespace {

class TextTranslationTest : public ::testing::Test {
protected:
    void TearDown() override { TextLanguage::SetOffset(0); }
};

TEST_F(TextTranslationTest, SpanishWordingOfFrenchTexts) {
    struct Case {
        const char* french;
        const char* spanish;
    };
    const Case cases[] = {
        {"Annuler", "Cancelar"},
        {"Fermer", "Cerrar"},
        // Line breaks and doubled ampersands are part of the text.
        {"GROUPE DE\nLECTEURS", "GRUPO DE\nLECTORES"},
        {"CONNEXION && PARAMETRAGES", "CONEXIÓN && CONFIGURACIÓN"},
        {"&Purger la base de données", "&Purgar la base de datos"},
        // Blanks and a colon around the words are kept.
        {"Nom :", "Apellido :"},
        {" Statut ", " Estado "},
        {"Prénom:", "Nombre:"},
        // Unknown texts have no Spanish wording.
        {"Dupont", ""},
        {" : ", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.french);
        EXPECT_EQ(TextTranslation::Spanish(QString::fromUtf8(c.french)),
                  QString::fromUtf8(c.spanish));
    }
}

TEST_F(TextTranslationTest, LocalisedFollowsTheLanguageOfTheProcess) {
    EXPECT_EQ(TextTranslation::Localised("Annuler"), "Annuler");
    TextLanguage::SetCode("ESP");
    EXPECT_EQ(TextTranslation::Localised("Annuler"), "Cancelar");
    EXPECT_EQ(TextTranslation::Localised("Dupont"), "Dupont");
    // An explicit French offset wins.
    EXPECT_EQ(TextTranslation::Localised("Annuler", 0), "Annuler");
}

TEST_F(TextTranslationTest, EveryFrenchMessageTextHasItsSpanishWording) {
    // The message table is read in Spanish everywhere in a Spanish program: no text of it may
    // stay French (blank entries and the program's own names apart).
    const QStringList untranslated{"ENROL",   "LIST",          "Tracking", "Bus",
                                   "N°",      "Anti-Passback", "LIBRE 1",  "LIBRE 2",
                                   "LIBRE 3", "LIBRE 4",       "LIBRE 5"};
    for (int index = 0; index < tess::MessageTable::TextesCount(); ++index) {
        const QString french = tess::MessageTable::Textes(index, 0);
        if (french.trimmed().isEmpty() || untranslated.contains(french))
            continue;
        EXPECT_NE(tess::MessageTable::Textes(index, 1000), french) << index;
    }
    for (int index = 0; index < tess::MessageTable::InfosCount(); ++index) {
        const QString french = tess::MessageTable::Infos(index, 0);
        if (french.trimmed().isEmpty())
            continue;
        EXPECT_NE(tess::MessageTable::Infos(index, 1000), french) << index;
    }
}

TEST_F(TextTranslationTest, EveryTextLocalisedAtRunTimeHasItsSpanishWording) {
    // Texts a window writes while it shows (a number after a caption, a caption that changes,
    // the title of a fixed model column) are put into the process language where they are
    // written: each of them needs its line in the table, or it stays French.
    // A call with a literal: TextTranslation::Localised(QStringLiteral("...")).
    // A literal the formatter cut in pieces ("..." "...") is read whole.
    const QRegularExpression call(QStringLiteral(
        "TextTranslation::Localised\\(\\s*(?:QStringLiteral|QString::fromUtf8)\\(\\s*"
        "((?:\"(?:[^\"\\\\]|\\\\.)*\"\\s*)+)"));
    const QRegularExpression piece(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
    QStringList found;
    for (const char* folder : {"workstation", "common", "notification", "gateway"}) {
        QDirIterator files(QStringLiteral(TESSALINE_SOURCE_DIR "/") + QLatin1String(folder),
                           {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            const QString source = QString::fromUtf8(file.readAll());
            for (auto match = call.globalMatch(source); match.hasNext();) {
                QString french;
                for (auto part = piece.globalMatch(match.next().captured(1)); part.hasNext();)
                    french += part.next().captured(1);
                french.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
                found << french;
                EXPECT_FALSE(TextTranslation::Spanish(french).isEmpty())
                    << french.toStdString() << " in " << file.fileName().toStdString();
            }
        }
    }
    // The scan itself reads the sources: the count line of the presence window is among them.
    EXPECT_TRUE(found.contains(QString::fromUtf8(" Les zones selectionnées contiennent")))
        << found.join('|').toStdString();
}

TEST_F(TextTranslationTest, TheTableHoldsEachFrenchTextOnce) {
    QFile file(":/texts/Translations_ESP.tsv");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QSet<QString> seen;
    int entries = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.split('\t');
        ASSERT_EQ(fields.size(), 2) << line.toStdString();
        const QString french = tess::TextTable::Unescape(QString::fromUtf8(fields[0]));
        EXPECT_FALSE(seen.contains(french)) << fields[0].toStdString();
        seen.insert(french);
        ++entries;
    }
    EXPECT_EQ(entries, TextTranslation::Size());
}

} // namespace
