// The import wizard on a real site, headless: the file page's check, the navigation with its
// history and the mapping page, with files in a temporary folder.
#include "common/platform/MessageSink.h"
#include "common/texts/TextLanguage.h"
#include "tests/import/ImportWizardFixture.h"
#include "workstation/import/ImportPreviewModel.h"
#include "workstation/import/TwizImportUtilisateur.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStringConverter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace tess::test {
namespace {

using ImportWizardTest = ImportWizardFixture;

// FileType is already 1 while the box still shows its prompt, so the value alone does not tell
// that the operator has chosen a type; the hidden path box and the disabled Next button do.
TEST_F(ImportWizardTest, TheFormStartsOnTheTypeBoxAlone) {
    EXPECT_EQ(W().size(), QSize(1600, 700));
    EXPECT_EQ(W().property("HelpContext").toInt(), 7002);
    EXPECT_EQ(W().windowTitle(), "Assistant d'importation des utilisateurs");
    EXPECT_EQ(W().ActivePageIndex(), Wizard::tsAccueil);
    EXPECT_EQ(W().FileType, 1);
    EXPECT_EQ(W().ComboBoxType->currentText(), "Choisissez...");
    // The window is never shown in this test, and isVisible would be false for every child.
    // isVisibleTo asks whether the box would appear once the window does.
    EXPECT_FALSE(W().PathGroupBox->isVisibleTo(&W()));
    EXPECT_FALSE(W().ParameterGroupBox->isVisibleTo(&W()));
    EXPECT_FALSE(W().btnSuivant->isEnabled());
    EXPECT_FALSE(W().btnPrecedent->isVisibleTo(&W()));
    EXPECT_TRUE(W().PageHistory.isEmpty());
}

TEST_F(ImportWizardTest, ASpanishProgramPromptsAndTitlesItsRefusalsInSpanish) {
    // The prompt is the typed text of the type box, which the window's translation never
    // touches; the refusal column is a title of the preview's own model.
    struct BackToFrench {
        // The language is static state shared by the whole test process. A destructor puts it back
        // on every way out of the test, so the tests that follow still compare French texts.
        ~BackToFrench() { TextLanguage::SetOffset(0); }
    } backToFrench;
    TextLanguage::SetCode(QStringLiteral("ESP"));
    // The fixture built its own wizard in SetUp, before the language changed. The prompt is typed
    // in at construction, so a second wizard is needed to see it in Spanish.
    const Wizard spanish(nullptr, Site(), sink_);
    EXPECT_EQ(spanish.ComboBoxType->currentText(), QString::fromUtf8("Elija..."));
    EXPECT_EQ(ImportPreviewModel::RefusalTitle(), QString::fromUtf8("Motivo del rechazo"));
}

TEST_F(ImportWizardTest, ASpanishProgramGivesTheFileVerdictAndTheFileFilterInSpanish) {
    // The verdict is written while the window shows, after its translation: it is put into the
    // program's language where it is written, and so is the file dialog's filter.
    struct BackToFrench {
        ~BackToFrench() { TextLanguage::SetOffset(0); }
    } backToFrench;
    // The fixture's wizard was built in French and stays in use here. Only texts made after this
    // line can come out in Spanish, which is what tells the verdict and the filter from texts
    // fixed at construction.
    TextLanguage::SetCode(QStringLiteral("ESP"));
    const QString valid = WriteFile("x.csv", "a;b\n");
    QString filter;
    // The runner stands in for the modal file dialog, which would block a headless run. It records
    // the filter it is given and answers with a path, as if the operator had picked that file.
    W().SetFileDialogRunner([&](QWidget*, const QString&, const QString& f, const QString&) {
        filter = f;
        return valid;
    });
    ChooseCsv(QString());
    W().OpenFileButtonClick();
    EXPECT_EQ(filter, "Archivo CSV (*.csv)");
    EXPECT_EQ(W().LabelFileError->text(), QString::fromUtf8("Archivo válido"));
    // No button is pressed from here on: setting the text of the path box is enough to run the
    // check again. This path has the right extension but no file, while the next one has a file
    // but the wrong extension, so each verdict has one cause.
    W().PathTEdit->setText(dir_.filePath("absent.csv"));
    EXPECT_EQ(W().LabelFileError->text(), "Archivo inexistente o ruta incorrecta");
    W().PathTEdit->setText(WriteFile("x.txt", "a;b\n"));
    EXPECT_EQ(W().LabelFileError->text(), QString::fromUtf8("Extensión de archivo incorrecta"));
}

TEST_F(ImportWizardTest, TheFileCheckShowsItsVerdict) {
    const QString valid = WriteFile("x.csv", "a;b\n");
    const QString capitals = WriteFile("x.CSV", "a;b\n");
    const QString noDot = WriteFile("sansextension", "a;b\n");
    ASSERT_TRUE(QDir(dir_.path()).mkdir("d.csv"));
    struct Case {
        QString path;
        QString verdict;
        const char* colour;
        bool next;
        bool parameters;
    };
    // The extension is compared with its case, so x.CSV is refused where x.csv passes. The empty
    // path is neither right nor wrong: its verdict is empty, it has no colour to compare, and Next
    // stays disabled.
    const Case cases[] = {
        {valid, Wizard::ValidFileText, "green", true, true},
        {capitals, Wizard::WrongExtensionText, "red", false, false},
        {noDot, Wizard::WrongExtensionText, "red", false, false},
        {dir_.filePath("absent.csv"), Wizard::MissingFileText, "red", false, false},
        {QString(), QString(), nullptr, false, false},
        {dir_.filePath("d.csv"), Wizard::ValidFileText, "green", true, true},
    };
    ChooseCsv(QString());
    EXPECT_TRUE(W().PathGroupBox->isVisibleTo(&W()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Each verdict follows another one.
        W().PathTEdit->setText(valid == c.path ? capitals : valid);
        // A QLineEdit signals a change only when its text really differs. The other path set just
        // before makes sure of that: for x.csv the step goes from x.CSV to x.csv, and for the rest
        // from x.csv to the case's path.
        W().PathTEdit->setText(c.path);
        EXPECT_EQ(W().LabelFileError->text(), c.verdict);
        if (c.colour)
            EXPECT_TRUE(W().LabelFileError->styleSheet().contains(c.colour));
        EXPECT_EQ(W().btnSuivant->isEnabled(), c.next);
        EXPECT_EQ(W().ParameterGroupBox->isVisibleTo(&W()), c.parameters);
    }
    // The last case left a path that was accepted, so clearing the box must take the acceptance
    // back as well as the label.
    W().PathTEdit->setText(QString());
    EXPECT_EQ(W().FileStatus, 1);
    EXPECT_FALSE(W().FileValid);
}

TEST_F(ImportWizardTest, TypedTypeTextChecksExistenceOnlyAndKeepsTheParametersHidden) {
    ChooseCsv(QString());
    W().ComboBoxType->lineEdit()->setText("txt");
    // QLineEdit emits textEdited for the operator's typing only, never for setText, so the test
    // emits it itself. Without it the wizard would keep the type chosen from the list.
    emit W().ComboBoxType->lineEdit()->textEdited("txt");
    EXPECT_EQ(W().FileType, -1);
    // The path box keeps its visibility.
    EXPECT_TRUE(W().PathGroupBox->isVisibleTo(&W()));
    // The same name is refused under the ".csv" type. With typed type text the extension is not
    // looked at, so an existing file is enough to enable Next.
    W().PathTEdit->setText(WriteFile("x.CSV", "a;b\n"));
    EXPECT_EQ(W().LabelFileError->text(), Wizard::ValidFileText);
    EXPECT_TRUE(W().btnSuivant->isEnabled());
    EXPECT_FALSE(W().ParameterGroupBox->isVisibleTo(&W()));
}

TEST_F(ImportWizardTest, OuvrirOffersTheCsvFilesOfTheDocumentsFolder) {
    const QString path = WriteFile("x.csv", "a;b\n");
    QString folder, filter;
    QString answer = path;
    // The second argument is the starting folder and the third the filter. The answer is captured
    // by reference, so clearing it later turns the next call into a cancelled dialog without
    // installing another runner.
    W().SetFileDialogRunner([&](QWidget*, const QString& f, const QString& t, const QString&) {
        folder = f;
        filter = t;
        return answer;
    });
    ChooseCsv(QString());
    W().OpenFileButtonClick();
    EXPECT_EQ(folder, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    EXPECT_EQ(filter, "Fichier CSV (*.csv)");
    EXPECT_EQ(W().PathTEdit->text(), path);
    EXPECT_TRUE(W().btnSuivant->isEnabled());
    // Cancelled: nothing changes.
    answer.clear();
    W().OpenFileButtonClick();
    EXPECT_EQ(W().PathTEdit->text(), path);
}

TEST_F(ImportWizardTest, BackKeepsTheAssociationsOfTheSameFile) {
    // A value other than 1 is entered before the page opens, because the check below would prove
    // nothing if the selector already stood at 1.
    W().BeginSelector->setValue(2);
    OpenMapping("Matricule;Nom;Prénom\nM1;Dupont;Jean\n");
    // The first line is shown whatever was entered.
    EXPECT_EQ(W().BeginSelector->value(), 1);
    EXPECT_EQ(Column(0), QStringList({"Matricule", "Nom", "Prénom"}));
    EXPECT_TRUE(W().btnSuivant->isEnabled());
    EXPECT_TRUE(W().btnPrecedent->isVisibleTo(&W()));

    Choose(1, "Matricule");
    W().btnSuivantClick();
    EXPECT_EQ(W().ActivePageIndex(), Wizard::tsImportation);
    EXPECT_FALSE(W().btnSuivant->isVisibleTo(&W()));
    EXPECT_TRUE(W().ButtonImport->isVisibleTo(&W()));
    EXPECT_TRUE(W().PanelStat->isVisibleTo(&W()));
    // The history holds the pages left behind and not the one shown: the file page, then the
    // mapping page. Each step back takes the last of them, which is why two steps lead to the file
    // page again.
    EXPECT_EQ(W().PageHistory, QList<int>({0, 1}));

    W().btnPrecedentClick();
    EXPECT_EQ(W().ActivePageIndex(), Wizard::tsMapping);
    EXPECT_EQ(Column(1), QStringList({"Matricule", "Nom", "Prénom"}));
    EXPECT_TRUE(W().btnSuivant->isEnabled());
    EXPECT_FALSE(W().ButtonImport->isVisibleTo(&W()));

    W().btnPrecedentClick();
    EXPECT_EQ(W().ActivePageIndex(), Wizard::tsAccueil);
    EXPECT_FALSE(W().btnPrecedent->isVisibleTo(&W()));
    W().BeginSelector->setValue(2);
    W().btnSuivantClick();
    // The same file: read again, the first line again, and the associations made kept.
    EXPECT_EQ(Column(1), QStringList({"Matricule", "Nom", "Prénom"}));
    EXPECT_EQ(W().BeginSelector->value(), 1);
    W().btnSuivantClick();
    // The keys are file columns counted from 0 while the grid rows count from 1, so row 1 with
    // "Matricule" becomes key 0. The map is read after the step to the import page.
    EXPECT_EQ(ColumnTitles(), (QMap<int, QString>{{0, "Matricule"}, {1, "Nom"}, {2, "Prénom"}}));

    // Another file (its shown line differs): the preset of that file, and a first column that
    // names a title exactly takes it.
    W().btnPrecedentClick();
    // Two steps back are needed from the import page: the first shows the mapping page, this one
    // the file page, where a path can be chosen.
    W().btnPrecedentClick();
    ChooseCsv(WriteFile("other.csv", "Matricule;Nom;Prénom;Badge\nM1;Dupont;Jean;12\n"));
    W().btnSuivantClick();
    EXPECT_EQ(Column(1), QStringList({"Matricule", "Nom", "Prénom", "Numéro Badge 1"}));
    W().btnPrecedentClick();
    ChooseCsv(WriteFile("third.csv", "Code;Nom;Prénom;Badge\nM1;Dupont;Jean;12\n"));
    W().btnSuivantClick();
    // "Code" names no title, so row 1 stays empty, whereas "Matricule" in the same place was taken
    // in the file before. The word "Badge" goes to the number of the first identifier.
    EXPECT_EQ(Column(1), QStringList({"", "Nom", "Prénom", "Numéro Badge 1"}));
}

// A header whose names are fields with other capitals or without accents: what the page shows
// pre-filled is a mapping, so choosing the identifier's last field completes it at once.
TEST_F(ImportWizardTest, PreFilledFieldsAreMappings) {
    // The first column needs the exact title, so "nom" leaves row 1 empty, while "prenom", "badge"
    // and "type" are matched without regard to accents or to the full title. Number and type are
    // then mapped without a status, hence the help message.
    OpenMapping("nom;prenom;badge;type;statut;societe;date_fin\nDupont;Jean;12;Badge;Actif;A;\n");
    EXPECT_EQ(Column(1), QStringList({"", "Prénom", "Numéro Badge 1", "Type Badge 1", "", "", ""}));
    EXPECT_EQ(W().LabelHelp->text(), ImportMapping::IncompleteIdentifierMessage);
    Choose(1, "Nom");
    Choose(5, "Statut Badge 1");
    EXPECT_EQ(W().AssociationCell(5, 1), "Statut Badge 1");
    EXPECT_EQ(W().LabelHelp->text(), "");
    // The file has two lines. With the header box checked the first is not a record, which leaves
    // the single record of Jean Dupont checked below.
    W().CheckBoxEntete->setChecked(true);
    W().btnSuivantClick();
    // Rows 6 and 7 were left empty and have no entry: the map holds the associated columns only,
    // not one entry for each file column.
    EXPECT_EQ(ColumnTitles(), (QMap<int, QString>{{0, "Nom"},
                                                  {1, "Prénom"},
                                                  {2, "Numéro Badge 1"},
                                                  {3, "Type Badge 1"},
                                                  {4, "Statut Badge 1"}}));
    ASSERT_EQ(W().ImportRecords.size(), 1);
    EXPECT_EQ(W().ImportRecords[0].FieldValue(InfosImportUtilisateur::IFU_PRENOM), "Jean");
    EXPECT_EQ(W().ImportRecords[0].FieldValue(InfosImportUtilisateur::BDG_NUMERO1), "12");
}

TEST_F(ImportWizardTest, TheShownLineGivesTheRowsAndThePreset) {
    // The empty field between two separators keeps its row, but the separator that ends the line
    // adds none: "a;;b;" gives three rows, not four. The second line, with two fields, has no
    // influence.
    OpenMapping("a;;b;\nx;y\n");
    EXPECT_EQ(Column(0), QStringList({"a", "", "b"}));
    EXPECT_EQ(W().LineFields, QStringList({"a", "", "b"}));
    EXPECT_EQ(W().LineFieldsDelimiter, QChar(';'));

    QStringList header;
    // Columns 2 and 3 carry real titles and the others read c1, c4, c5 and so on, which name no
    // field. What those rows show therefore comes from the preset and not from the header.
    for (int i = 1; i <= 24; ++i)
        header << (i == 2   ? QStringLiteral("Nom")
                   : i == 3 ? QStringLiteral("Prénom")
                            : QStringLiteral("c%1").arg(i));
    W().btnPrecedentClick();
    // The path is again import.csv with new bytes. The shown line differs from the one before, so
    // the page starts from the preset instead of keeping associations.
    OpenMapping(header.join(';').toUtf8() + "\n");
    ASSERT_EQ(W().AssociationRowCount(), 24);
    const QStringList titles = Column(1);
    EXPECT_EQ(titles[1], "Nom");
    EXPECT_EQ(titles[2], "Prénom");
    // A field that names no field is shown as no field.
    EXPECT_EQ(titles[3], "Aucun");
    // Position counts from 1 whereas the list counts from 0: titles[1] is row 2, so "Nom" gives 2.
    // The answer 0 is kept for a title that has no column.
    EXPECT_EQ(W().Mapping.Position(titles[1]), 2);
    EXPECT_EQ(W().Mapping.Position(titles[3]), 0);
    // Rows 8 and 9 show the date titles in the first column too, in place of the file's own c8 and
    // c9.
    EXPECT_EQ(Column(0)[7], "Date de Validation");
    EXPECT_EQ(titles[7], "Date de Validation");
    EXPECT_EQ(Column(0)[8], "Date d'expiration");
    EXPECT_EQ(titles[8], "Date d'expiration");
    EXPECT_EQ(titles[9], "Type Badge 1");
    EXPECT_EQ(titles[11], "Numéro Badge 1");
    EXPECT_EQ(titles[23], "Aucun");

    // A short line: only its own rows, and the title positions still there.
    W().btnPrecedentClick();
    OpenMapping("1;Nom;x\n");
    EXPECT_EQ(Column(1), QStringList({"", "Nom", "Aucun"}));
    // Positions 19 and 6 lie beyond the three rows of this line. A position can thus point past
    // the fields of the file, and code that uses it as an index has to check the range.
    EXPECT_EQ(W().Mapping.Position("Numéro Badge 3"), 19);
    EXPECT_EQ(W().Mapping.Position("Société"), 6);
}

TEST_F(ImportWizardTest, ATitleChosenTwiceGoesBackToAucun) {
    OpenMapping("a;Nom;c\n");
    // Row 2 already holds "Nom" from the header, so row 1 is the second use and loses it; the row
    // that had the title first keeps it.
    Choose(1, "Nom");
    EXPECT_EQ(W().AssociationCell(1, 1), "Aucun");
    Choose(3, "Prénom");
    EXPECT_EQ(W().AssociationCell(3, 1), "Prénom");
    // "Aucun" is exempt from the rule against doubles: row 1 shows it already, yet row 3 may take
    // it as well and no message appears.
    Choose(3, "Aucun");
    EXPECT_EQ(W().AssociationCell(3, 1), "Aucun");
    EXPECT_EQ(W().LabelHelp->text(), "");
}

TEST_F(ImportWizardTest, TheDropDownOffersEveryTitleAndKeepsTheRule) {
    OpenMapping("a;Nom;c\n");
    EXPECT_FALSE(W().sgAssociationCanEditCell(1, 0));
    EXPECT_TRUE(W().sgAssociationCanEditCell(1, 1));
    EXPECT_FALSE(W().sgAssociation->item(0, 0)->flags() & Qt::ItemIsEditable);
    W().show();
    // The table widget counts its rows from 0 and AssociationCell from 1, so row 2 here is the row
    // read as 3 at the end. It holds "c", while "Nom" belongs to the row above.
    W().sgAssociation->setCurrentCell(2, 1);
    W().sgAssociation->editItem(W().sgAssociation->item(2, 1));
    // The combo box is the cell's editor and exists only while the cell is being edited, so it has
    // to be looked up after editItem.
    auto* combo = W().sgAssociation->findChild<QComboBox*>();
    ASSERT_TRUE(combo);
    EXPECT_FALSE(combo->isEditable());
    // Twenty titles: "Aucun", Matricule, Nom, Prénom, five free labels, two dates, and type,
    // status and number for each of three identifiers, so 1 + 3 + 5 + 2 + 9. The list shows them
    // all without scrolling.
    ASSERT_EQ(combo->count(), 20);
    EXPECT_EQ(combo->maxVisibleItems(), 20);
    const int nom = combo->findText("Nom");
    // Setting the current index from code does not emit activated, which Qt keeps for a choice by
    // the user, so the signal is emitted by hand. The events it may have posted are then processed
    // before the cell is read.
    emit combo->activated(nom);
    QCoreApplication::processEvents();
    EXPECT_EQ(W().AssociationCell(3, 1), "Aucun");
}

TEST_F(ImportWizardTest, HelpMessagesComeAndGoAsTheIdentifierFills) {
    OpenMapping("a;b;c;d;e\n");
    Choose(1, "Numéro Badge 2");
    EXPECT_EQ(W().LabelHelp->text(),
              "Le statut, le type, et le numéro d'un identifiant sont nécéssaires pour son "
              "importation");
    Choose(4, "Type Badge 2");
    EXPECT_FALSE(W().LabelHelp->text().isEmpty());
    Choose(5, "Statut Badge 2");
    EXPECT_EQ(W().LabelHelp->text(), "");
    // The default boxes stand in for a type or a status.
    Choose(5, "Aucun");
    EXPECT_FALSE(W().LabelHelp->text().isEmpty());
    W().CheckBoxStatusSelect->setChecked(true);
    // setChecked does not emit clicked, so the handler is called directly. It enables the status
    // list and checks the identifier again: number and type are mapped, and the default now
    // supplies the status.
    W().CheckBoxStatusSelectClick();
    EXPECT_TRUE(W().ComboBoxStatusSelect->isEnabled());
    EXPECT_EQ(W().LabelHelp->text(), "");
    EXPECT_EQ(W().ComboBoxStatusSelect->count(), 5);
    EXPECT_EQ(W().ComboBoxTypeSelect->count(), 3);
    EXPECT_FALSE(W().GroupBoxDefaut->findChild<QCheckBox*>()->isVisibleTo(&W()));
}

TEST_F(ImportWizardTest, AnEmptyFreeLabelMakesEveryEmptyRowThatField) {
    // The label is emptied before the mapping page opens, so the title list gains an empty text.
    // From then on Choose with an empty string finds a real title, where it would otherwise pick
    // nothing.
    Exec("UPDATE SITES SET LIBRE03 = ''");
    // Rows 1 and 5 are left empty; rows 2 to 4 show their own fields.
    OpenMapping("a;b;c;d;e\n");
    // The choice itself is accepted. The message comes from rows 1 and 5, which both show an empty
    // text and so count as the same free field twice.
    Choose(2, "Nom");
    EXPECT_EQ(W().AssociationCell(2, 1), "Nom");
    EXPECT_EQ(W().LabelHelp->text(), "On ne peut pas associer deux fois le même champ");
    // The empty title is taken while another row is left empty.
    Choose(3, "");
    EXPECT_EQ(W().AssociationCell(3, 1), "Aucun");
    Choose(1, "Matricule");
    Choose(3, "");
    EXPECT_EQ(W().AssociationCell(3, 1), "Aucun");
    // Row 1 was filled above and this fills row 5, so no other row is empty any more and row 3 can
    // take the empty title at last.
    Choose(5, "Prénom");
    Choose(3, "");
    EXPECT_EQ(W().AssociationCell(3, 1), "");
    EXPECT_EQ(W().LabelHelp->text(), "");
}

TEST_F(ImportWizardTest, AnotherSeparatorIsTyped) {
    OpenMapping("a|b|c\n", Wizard::Other, "|");
    EXPECT_EQ(Column(0), QStringList({"a", "b", "c"}));
    EXPECT_TRUE(sink_.Messages().empty());
}

TEST_F(ImportWizardTest, AnEmptyOtherSeparatorStopsTheLoading) {
    ChooseCsv(WriteFile("import.csv", "a;b\n"));
    W().SeparatorButtons[Wizard::Other]->setChecked(true);
    W().btnSuivantClick();
    // The wizard does move to the mapping page, but the page stays without rows and Next is
    // disabled. The way out is back to the file page, where the separator is entered.
    EXPECT_EQ(W().ActivePageIndex(), Wizard::tsMapping);
    EXPECT_EQ(sink_.Texts(), QStringList({Wizard::EmptySeparatorText}));
    EXPECT_FALSE(W().btnSuivant->isEnabled());
    EXPECT_EQ(W().AssociationRowCount(), 0);
    // Back to the file page, a separator, and forward again.
    W().btnPrecedentClick();
    W().EditSeparator->setText(";");
    W().btnSuivantClick();
    EXPECT_EQ(Column(0), QStringList({"a", "b"}));
    EXPECT_TRUE(W().btnSuivant->isEnabled());
}

TEST_F(ImportWizardTest, AFileRemovedSinceItsCheckStopsTheLoading) {
    const QString path = WriteFile("import.csv", "a;b\n");
    ChooseCsv(path);
    // The path check runs when the text changes and not when the disk does, so Next is still
    // enabled. The missing file is noticed only when the next step reads it.
    QFile::remove(path);
    W().btnSuivantClick();
    ASSERT_EQ(sink_.Messages().size(), 1u);
    EXPECT_EQ(sink_.Messages()[0].kind, MessageKind::Error);
    EXPECT_FALSE(W().btnSuivant->isEnabled());
}

TEST_F(ImportWizardTest, CrlfAndWindows1252FilesGiveTheFieldsOfTheirUtf8Twin) {
    const QString text = QString::fromUtf8("Nom;Prénom;Société\nDupré;Zoé;Œuvres\n");
    // Each call ends back on the file page, because OpenMapping has to start there. The fields and
    // the whole text are copied before the step back.
    auto fields = [&](const QByteArray& bytes) {
        OpenMapping(bytes);
        const QStringList shown = W().LineFields;
        const QString whole = W().RichEdit1Text;
        W().btnPrecedentClick();
        return std::make_pair(shown, whole);
    };
    const auto twin = fields(text.toUtf8());
    EXPECT_EQ(twin.first, QStringList({"Nom", "Prénom", "Société"}));
    QString crlf = text;
    crlf.replace("\n", "\r\n");
    // A carriage return left at the end of the line would stick to the last field and make
    // "Société" differ from its twin.
    EXPECT_EQ(fields(crlf.toUtf8()).first, twin.first);
    auto encoder = QStringEncoder("windows-1252");
    // An encoder asked for by name is invalid where Qt does not support that encoding. The test
    // stops here instead of comparing a file that was never encoded.
    ASSERT_TRUE(encoder.isValid());
    const QByteArray cp1252 = encoder(text);
    const auto windows = fields(cp1252);
    EXPECT_EQ(windows.first, twin.first);
    // The whole text is compared too, since the header has no "Œ". That letter exists in
    // Windows-1252 but not in Latin-1, so reading the bytes as Latin-1 would pass the header check
    // and fail here.
    EXPECT_EQ(windows.second, twin.second);
}

} // namespace
} // namespace tess::test

namespace tess::test {
namespace {

// The header words resolve to the titles by their texts, wherever the title list puts them: a
// site whose free labels could not be read gives a shorter list.
TEST(ImportMappingTest, HeaderWordsResolveToTheirTitlesWhateverTheirPositions) {
    // Fifteen titles, the usual twenty without the five free labels, so those after "Prénom" stand
    // at other positions than usual. A lookup by fixed position would return a wrong title.
    const QStringList withoutFreeLabels{"Aucun",        "Matricule",          "Nom",
                                        "Prénom",       "Date de Validation", "Date d'expiration",
                                        "Type Badge 1", "Statut Badge 1",     "Numéro Badge 1",
                                        "Type Badge 2", "Statut Badge 2",     "Numéro Badge 2",
                                        "Type Badge 3", "Statut Badge 3",     "Numéro Badge 3"};
    ImportMapping mapping;
    mapping.SetTitles(withoutFreeLabels);
    const std::pair<const char*, const char*> cases[] = {
        {"badge", "Numéro Badge 1"},   {"TYPE", "Type Badge 1"}, {"statut", "Statut Badge 1"},
        {"prenom", "Prénom"},          {"date_fin", ""},         {"Nom", "Nom"},
        {"N° badge", "Numéro Badge 1"}};
    // Capitals and missing accents are ignored, and a word without a number means the first
    // identifier. "date_fin" resolves to an empty text, which is the answer for a word that names
    // no title.
    for (const auto& [text, title] : cases)
        EXPECT_EQ(mapping.ResolveTitle(QString::fromUtf8(text)), QString::fromUtf8(title)) << text;
}

} // namespace
} // namespace tess::test
