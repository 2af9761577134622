// The import page of the import wizard, end to end on a real site, headless: CSV files in a
// temporary folder walked through the file and mapping pages, the records built from the file,
// their preview, the enabling of "Importer", the run into the site's tables, and the page
// buttons and the close while the page walks the records.
#include "common/WindowTextTranslator.h"
#include "common/texts/MessageTable.h"
#include "common/texts/TextLanguage.h"
#include "tests/import/ImportWizardFixture.h"
#include "workstation/import/ImportPreviewModel.h"
#include "workstation/import/ImportRefusal.h"

#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

namespace tess::test {
namespace {

using Record = InfosImportUtilisateur;

class ImportPageTest : public ImportWizardFixture {
protected:
    // Opens the mapping page on `bytes` (";" separated), associates each given grid row (from
    // 1) with its title and goes on to the import page.
    void Import(const QByteArray& bytes, const QList<std::pair<int, QString>>& titles) {
        OpenMapping(bytes);
        for (const auto& [row, title] : titles) {
            Choose(row, title);
            ASSERT_EQ(W().AssociationCell(row, 1), title);
        }
        W().btnSuivantClick();
        ASSERT_EQ(W().ActivePageIndex(), Wizard::tsImportation);
    }
    QStringList Values(Record::Champs field) const {
        QStringList values;
        for (const Record& record : wizard_->ImportRecords)
            values << record.FieldValue(field);
        return values;
    }
    ImportPreviewModel& Preview() { return *W().PreviewModel; }
    QVariant PreviewData(int row, int column, int role) {
        return Preview().data(Preview().index(row, column), role);
    }
    QColor Background(int row, int column) {
        return PreviewData(row, column, Qt::BackgroundRole).value<QBrush>().color();
    }
    // "n  utilisateurs trouvés  -  "
    static QString Found(int count) { return QString::number(count) + MessageTable::Infos(78); }
    static QString Caption(int count, int errors) {
        return Found(count) + QString::number(errors) + MessageTable::Infos(75);
    }
    // A file of `count` lines "Nom<i>;Prenom<i>;Badge;Actif;<number>".
    static QByteArray Users(int count, int firstNumber = 5000) {
        QByteArray bytes;
        for (int i = 0; i < count; ++i)
            bytes += QStringLiteral("Nom%1;Prenom%1;Badge;Actif;%2\n")
                         .arg(i)
                         .arg(firstNumber + i)
                         .toUtf8();
        return bytes;
    }
    const QList<std::pair<int, QString>> userTitles{{1, "Nom"},
                                                    {2, "Prénom"},
                                                    {3, "Type Badge 1"},
                                                    {4, "Statut Badge 1"},
                                                    {5, "Numéro Badge 1"}};
};

TEST_F(ImportPageTest, TheStartLineCountsFromTheFirstLineAndSkipsTheHeader) {
    struct Case {
        int begin;
        bool header;
        QStringList names;
    };
    const Case cases[] = {
        {1, false, {"L1", "L2", "L3", "L4", "L5"}},
        {1, true, {"L2", "L3", "L4", "L5"}},
        {3, true, {"L4", "L5"}},
        {6, false, {}},
        {9, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.begin);
        OpenMapping("L1;x\nL2;x\nL3;x\nL4;x\nL5;x\n");
        Choose(1, "Nom");
        // The mapping page showed line 1; the start line is read when the records are built.
        W().BeginSelector->setValue(c.begin);
        W().CheckBoxEntete->setChecked(c.header);
        W().btnSuivantClick();
        EXPECT_EQ(Values(Record::IFU_NOM), c.names);
        EXPECT_TRUE(W().btnPrecedent->isEnabled());
        W().btnPrecedentClick();
        W().btnPrecedentClick();
        W().CheckBoxEntete->setChecked(false);
    }
}

TEST_F(ImportPageTest, FieldsAreCutWithoutQuotingAndEmptyLinesMakeNoRecord) {
    // Default type "Code PIN" chosen, no default status.
    OpenMapping("Nom;Prenom;Numero\n"
                "\"Dupont; Jean\";1234\n"
                "\n"
                ";;;\n"
                "Martin;;5678;extra;more\n"
                "Durand\n"
                ";;;;;x\n");
    Choose(1, "Nom");
    Choose(2, "Prénom");
    Choose(3, "Numéro Badge 1");
    W().CheckBoxTypeSelect->setChecked(true);
    W().ComboBoxTypeSelect->setCurrentIndex(1);
    W().ComboBoxStatusSelect->setCurrentIndex(2);
    W().CheckBoxEntete->setChecked(true);
    W().btnSuivantClick();

    // The separator between quotes cuts; every quote is dropped, blanks stay. Fields past the
    // grid's rows are dropped, missing ones stay empty.
    EXPECT_EQ(Values(Record::IFU_NOM), QStringList({"Dupont", "Martin", "Durand"}));
    EXPECT_EQ(Values(Record::IFU_PRENOM), QStringList({" Jean", "", ""}));
    EXPECT_EQ(Values(Record::BDG_NUMERO1), QStringList({"1234", "5678", ""}));
    EXPECT_EQ(Values(Record::BDG_TYPE1), QStringList({"Code PIN", "Code PIN", ""}));
    EXPECT_EQ(Values(Record::BDG_STATUT1), QStringList({"", "", ""}));
    for (const Record& record : W().ImportRecords)
        EXPECT_TRUE(record.KeyFields.isEmpty());
}

TEST_F(ImportPageTest, TheBuildReportsItsProgressEvery200Lines) {
    QStringList captions;
    QList<bool> previous;
    W().SetMessagePump([&] {
        captions << W().PanelStat->text();
        previous << W().btnPrecedent->isEnabled();
    });
    // 450 lines, each one record; the first line is line 0.
    Import(Users(450), userTitles);
    // Lines 0, 200 and 400 of the build, then row 400 of the second fill.
    EXPECT_EQ(captions, QStringList({Found(1), Found(201), Found(401), Found(401)}));
    EXPECT_EQ(previous, QList<bool>({false, false, false, false}));
    EXPECT_TRUE(W().btnPrecedent->isEnabled());
    EXPECT_EQ(W().PanelStat->text(), Caption(450, 0));
    EXPECT_EQ(Preview().rowCount(), 450);
}

TEST_F(ImportPageTest, ThePreviewShowsEveryRecordWithItsStates) {
    const QString longName(33, QLatin1Char('n'));
    Import(("a;b;c;d\n"
            "Dupont;x;y;12A\n" +
            longName + ";x;y;AB\n")
               .toUtf8(),
           {{1, "Nom"}, {4, "Numéro Badge 1"}});
    ASSERT_EQ(W().ImportRecords.size(), 3);
    EXPECT_EQ(ColumnTitles(), (QMap<int, QString>{{0, "Nom"}, {3, "Numéro Badge 1"}}));
    // The first record is shown too: the run takes it like the others.
    ASSERT_EQ(Preview().rowCount(), 3);
    ASSERT_EQ(Preview().columnCount(), 3);
    EXPECT_EQ(Preview().headerData(0, Qt::Horizontal).toString(), "Nom");
    EXPECT_EQ(Preview().headerData(1, Qt::Horizontal).toString(), "Numéro Badge 1");
    EXPECT_EQ(PreviewData(0, 0, Qt::DisplayRole).toString(), "a");
    EXPECT_EQ(PreviewData(1, 0, Qt::DisplayRole).toString(), "Dupont");
    EXPECT_EQ(PreviewData(1, 1, Qt::DisplayRole).toString(), "12A");

    // A letter in the number: a red cell with its error.
    EXPECT_EQ(Background(1, 1), QColor("#FF0000"));
    EXPECT_EQ(PreviewData(1, 1, Qt::ToolTipRole).toString(), "La donnée n'est pas un entier.");
    EXPECT_EQ(PreviewData(1, 1, ImportPreviewModel::ErrorRole).toInt(), Record::NotAnInteger);
    // The missing type and status have no column: the last column says so, with the number.
    const QString reason = PreviewData(1, 2, Qt::DisplayRole).toString();
    EXPECT_EQ(reason, "Type Badge 1 : " + MessageTable::Infos(82) +
                          " ; Numéro Badge 1 : " + MessageTable::Infos(81) +
                          " ; Statut Badge 1 : " + MessageTable::Infos(83));
    // The run leaves the record out: the name beside it is red too, the reason as its tip,
    // without an error of its own.
    EXPECT_EQ(Background(1, 0), QColor("#FF0000"));
    EXPECT_EQ(PreviewData(1, 0, Qt::ToolTipRole).toString(), reason);
    EXPECT_FALSE(PreviewData(1, 0, ImportPreviewModel::ErrorRole).isValid());
    EXPECT_EQ(Preview().Error(1, 0), Record::NoError);
    EXPECT_EQ(PreviewData(1, 2, Qt::ToolTipRole).toString(), reason);
    EXPECT_FALSE(PreviewData(1, 2, ImportPreviewModel::ErrorRole).isValid());
    EXPECT_EQ(Background(2, 0), QColor("#FF0000"));
    EXPECT_EQ(Background(2, 1), QColor("#FF0000"));
    // Every field error counts: 3 for each of the first two records, 4 for the third.
    EXPECT_EQ(W().PanelStat->text(), Caption(3, 10));
    EXPECT_TRUE(W().PanelStat->text().startsWith("3  utilisateurs trouvés  -  "));
    EXPECT_TRUE(W().HasInvalidRows);
    // Records from the file match no user: no cell is blue.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NE(Preview().State(r, c), ImportPreviewModel::Existing);
    // The grid shows the model with its tool tips.
    EXPECT_EQ(W().sgPreImport->model(), &Preview());
    // The records themselves are not validated by the preview.
    EXPECT_EQ(W().ImportRecords[1].Fields.at(Record::BDG_NUMERO1).second, Record::NoError);
}

TEST_F(ImportPageTest, OneRecordShowsOneRowAndNoColumnKeepsOne) {
    Import("Dupont;x\n", {{1, "Nom"}});
    EXPECT_EQ(W().ImportRecords.size(), 1);
    EXPECT_EQ(Preview().rowCount(), 1);
    EXPECT_EQ(Preview().columnCount(), 1);
    EXPECT_EQ(Preview().headerData(0, Qt::Vertical).toInt(), 1);
    EXPECT_EQ(W().PanelStat->text(), Caption(1, 0));
    W().btnPrecedentClick();
    Choose(1, "Aucun");
    W().btnSuivantClick();
    EXPECT_TRUE(W().ImportRecords.isEmpty());
    EXPECT_EQ(Preview().rowCount(), 0);
    EXPECT_EQ(W().PanelStat->text(), Caption(0, 0));
    EXPECT_EQ(Preview().columnCount(), 1);
    EXPECT_EQ(Preview().headerData(0, Qt::Horizontal).toString(), "");
}

TEST_F(ImportPageTest, TheIgnoreBoxEnablesImporterOnlyForInvalidPreviews) {
    // Invalid records: enabled on the first entry, the box decides once clicked, and the state
    // stays when the page is entered again.
    Import("a;x\nb;x\nc;12A\n", {{1, "Nom"}, {2, "Numéro Badge 1"}});
    ASSERT_TRUE(W().HasInvalidRows);
    EXPECT_TRUE(W().ButtonImport->isEnabled());
    W().CheckBoxIgnoreErrors->click();
    EXPECT_TRUE(W().ButtonImport->isEnabled());
    W().CheckBoxIgnoreErrors->click();
    EXPECT_FALSE(W().ButtonImport->isEnabled());
    W().btnPrecedentClick();
    W().btnSuivantClick();
    EXPECT_FALSE(W().ButtonImport->isEnabled());
    W().CheckBoxIgnoreErrors->click();
    EXPECT_TRUE(W().ButtonImport->isEnabled());

    // No invalid record: the box leaves it enabled either way.
    W().btnPrecedentClick();
    Choose(2, "Prénom");
    W().btnSuivantClick();
    ASSERT_FALSE(W().HasInvalidRows);
    for (int i = 0; i < 2; ++i) {
        W().CheckBoxIgnoreErrors->click();
        EXPECT_TRUE(W().ButtonImport->isEnabled());
    }
}

TEST_F(ImportPageTest, TheRunWritesTheValidRecordsAndCloses) {
    for (const int replace : {0, 1}) {
        SCOPED_TRACE(replace);
        wizard_ = std::make_unique<Wizard>(nullptr, Site(), sink_);
        sink_.Clear();
        Exec("DELETE FROM T_BADGES_BDG");
        Exec("DELETE FROM T_INFOS_UTILISATEURS_IFU WHERE UTI_ID > 1");
        Exec("DELETE FROM T_UTILISATEURS_UTI WHERE NUMERO > 1");
        W().show();
        // The invalid record is not written, whatever the ignore box says, and the report
        // names it.
        Import("M1;Dupont;Jean;Badge;Actif;1001;31/12/2030\n"
               "M2;Durand;Zoé;Code PIN;Bloqué;1002;\n"
               "M3;Martin;Léa;Badge;Actif;12A;\n"
               "M4;Petit;Luc;;;;\n",
               {{1, "Matricule"},
                {2, "Nom"},
                {3, "Prénom"},
                {4, "Type Badge 1"},
                {5, "Statut Badge 1"},
                {6, "Numéro Badge 1"},
                {7, "Date d'expiration"}});
        W().CheckBoxIgnoreErrors->click();
        W().RadioGroup1Items[replace]->setChecked(true);
        ASSERT_TRUE(W().ButtonImport->isEnabled());
        W().ButtonImport->click();

        EXPECT_EQ(
            sink_.Texts(),
            QStringList({"3" + MessageTable::Infos(79) + "\n\n" + ImportRefusal::ReportTitle() +
                         "\nLigne 3 : Numéro Badge 1 : " + MessageTable::Infos(81)}));
        ASSERT_EQ(sink_.Messages().size(), 1u);
        EXPECT_EQ(sink_.Messages()[0].kind, MessageKind::Warning);
        EXPECT_FALSE(W().isVisible());
        EXPECT_EQ(W().result(), QDialog::Accepted);
        EXPECT_FALSE(W().ButtonImport->isEnabled());

        EXPECT_EQ(Count("T_UTILISATEURS_UTI"), 4);
        const auto user = [&](const char* label) {
            return Scalar("SELECT NUMERO FROM T_UTILISATEURS_UTI WHERE UTI_LIBELLE = ?",
                          {QString::fromUtf8(label)})
                .toInt();
        };
        for (const auto& [label, name, first] : {std::tuple{"M1", "Dupont", "Jean"},
                                                 {"M2", "Durand", "Zoé"},
                                                 {"M4", "Petit", "Luc"}}) {
            SCOPED_TRACE(label);
            const int number = user(label);
            ASSERT_GT(number, 1);
            EXPECT_EQ(
                Scalar("SELECT IFU_NOM FROM T_INFOS_UTILISATEURS_IFU WHERE UTI_ID = ?", {number})
                    .toString(),
                QString::fromUtf8(name));
            EXPECT_EQ(
                Scalar("SELECT IFU_PRENOM FROM T_INFOS_UTILISATEURS_IFU WHERE UTI_ID = ?", {number})
                    .toString(),
                QString::fromUtf8(first));
        }
        EXPECT_EQ(user("M3"), 0);
        EXPECT_EQ(Count("T_BADGES_BDG"), 2);
        EXPECT_EQ(Scalar("SELECT UTI_ID FROM T_BADGES_BDG WHERE BDG_NUMERO = '1001'").toInt(),
                  user("M1"));
        EXPECT_EQ(Scalar("SELECT BDG_TYPE FROM T_BADGES_BDG WHERE BDG_NUMERO = '1002'").toInt(), 1);
        EXPECT_EQ(Scalar("SELECT BDG_STATUT FROM T_BADGES_BDG WHERE BDG_NUMERO = '1002'").toInt(),
                  1);
        EXPECT_EQ(
            Scalar("SELECT BDG_NUMERO1 FROM T_UTILISATEURS_UTI WHERE NUMERO = ?", {user("M2")})
                .toString(),
            "1002");
        EXPECT_EQ(
            Scalar("SELECT DATE_EXPIRE FROM T_UTILISATEURS_UTI WHERE NUMERO = ?", {user("M1")})
                .toDateTime(),
            QDateTime(QDate(2030, 12, 31), QTime(23, 59, 59)));
    }
}

TEST_F(ImportPageTest, ARunThatWritesNothingShowsZeroAndCloses) {
    W().show();
    // Both numbers exist already, the second also within the file.
    Exec("INSERT INTO T_BADGES_BDG (BDG_NUMERO, BDG_TYPE, BDG_STATUT, BDG_SOCIETES) "
         "VALUES ('77', 0, 0, 1)");
    Import("Dupont;Badge;Actif;77\nDurand;Badge;Actif;77\n",
           {{1, "Nom"}, {2, "Type Badge 1"}, {3, "Statut Badge 1"}, {4, "Numéro Badge 1"}});
    EXPECT_EQ(PreviewData(0, 3, ImportPreviewModel::ErrorRole).toInt(), Record::NumberExists);
    W().ButtonImport->click();
    EXPECT_EQ(sink_.Texts(),
              QStringList({"0" + MessageTable::Infos(79) + "\n\n" + ImportRefusal::ReportTitle() +
                           "\nLignes 1-2 : Numéro Badge 1 : " + MessageTable::Infos(86)}));
    EXPECT_TRUE(MessageTable::Infos(79).startsWith(" Utilisateurs importé(s). Attention"));
    EXPECT_FALSE(W().isVisible());
    EXPECT_EQ(Count("T_UTILISATEURS_UTI"), 1);
}

// A Spanish operator maps by hand in the drop-down as the window shows it: the item picked is
// kept by its position and shown in Spanish, the page's header, help and preset cells read in
// Spanish, and the import writes the field picked.
TEST_F(ImportPageTest, InSpanishAFieldChosenByHandIsKeptAndImported) {
    struct BackToFrench {
        ~BackToFrench() { TextLanguage::SetOffset(0); }
    } backToFrench;
    TextLanguage::SetCode(QStringLiteral("ESP"));
    WindowTextTranslator translator;
    wizard_ = std::make_unique<Wizard>(nullptr, Site(), sink_);
    W().show();
    // A header of words that name no field, then one user with the first identifier's type,
    // status and number where the preset puts them.
    const QString type = MessageTable::Textes(70);
    const QString status = MessageTable::Textes(74);
    W().CheckBoxEntete->setChecked(true);
    OpenMapping(
        ("a;b;c;d;e;f;g;h;i;j;k;l\nM7;Dupont;x;x;x;x;x;;;" + type + ";" + status + ";4321\n")
            .toUtf8());
    EXPECT_EQ(W().sgAssociation->horizontalHeaderItem(0)->text(),
              QString::fromUtf8("Columna del archivo importado"));
    EXPECT_EQ(W().sgAssociation->horizontalHeaderItem(1)->text(), "Dato asociado");
    EXPECT_EQ(W().AssociationCell(8, 0), QString::fromUtf8("Fecha de validación"));
    EXPECT_EQ(W().AssociationCell(8, 1), QString::fromUtf8("Fecha de validación"));
    EXPECT_EQ(W().AssociationCell(10, 1), "Tipo tarjeta 1");
    EXPECT_EQ(W().AssociationCell(3, 1), "Ninguno");

    // Opens the drop-down of a row and picks the item showing `shown`.
    const auto pick = [this](int row, const QString& shown) {
        W().sgAssociation->setCurrentCell(row - 1, 1);
        W().sgAssociation->editItem(W().sgAssociation->item(row - 1, 1));
        auto* combo = W().sgAssociation->findChild<QComboBox*>();
        ASSERT_TRUE(combo);
        ASSERT_EQ(combo->itemText(0), "Ninguno");
        const int item = combo->findText(shown);
        ASSERT_GE(item, 0) << shown.toStdString();
        emit combo->activated(item);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    pick(1, QString::fromUtf8("Matrícula"));
    pick(2, "Apellido");
    EXPECT_EQ(W().AssociationCell(1, 1), QString::fromUtf8("Matrícula"));
    EXPECT_EQ(W().AssociationCell(2, 1), "Apellido");
    EXPECT_EQ(W().AssociationPosition(2), 2);
    // The same field for a second row: that row goes back to no field.
    pick(3, "Apellido");
    EXPECT_EQ(W().AssociationCell(3, 1), "Ninguno");
    EXPECT_EQ(W().LabelHelp->text(), "");
    pick(12, "Ninguno");
    EXPECT_EQ(W().LabelHelp->text(),
              QString::fromUtf8("El estado, el tipo y el número de un identificador son "
                                "necesarios para importarlo"));
    pick(12, QString::fromUtf8("Número tarjeta 1"));
    EXPECT_EQ(W().LabelHelp->text(), "");

    W().btnSuivantClick();
    ASSERT_EQ(W().ActivePageIndex(), Wizard::tsImportation);
    EXPECT_EQ(ColumnTitles(), (QMap<int, QString>{{0, "Matricule"},
                                                  {1, "Nom"},
                                                  {7, "Date de Validation"},
                                                  {8, "Date d'expiration"},
                                                  {9, "Type Badge 1"},
                                                  {10, "Statut Badge 1"},
                                                  {11, "Numéro Badge 1"}}));
    EXPECT_EQ(Preview().headerData(1, Qt::Horizontal).toString(), "Apellido");
    ASSERT_EQ(Preview().rowCount(), 1);
    EXPECT_EQ(PreviewData(0, 1, Qt::DisplayRole).toString(), "Dupont");
    EXPECT_FALSE(W().HasInvalidRows);
    W().ButtonImport->click();
    const int user =
        Scalar("SELECT NUMERO FROM T_UTILISATEURS_UTI WHERE UTI_LIBELLE = 'M7'").toInt();
    ASSERT_GT(user, 1);
    EXPECT_EQ(
        Scalar("SELECT IFU_NOM FROM T_INFOS_UTILISATEURS_IFU WHERE UTI_ID = ?", {user}).toString(),
        "Dupont");
    EXPECT_EQ(Scalar("SELECT UTI_ID FROM T_BADGES_BDG WHERE BDG_NUMERO = '4321'").toInt(), user);
}

TEST_F(ImportPageTest, ARecordTheRunRefusesShowsWhyInThePreviewAndInTheReport) {
    // A header, then badge numbers without type or status, and no default chosen: the run
    // refuses every record, so the preview says so on every row and the report names them.
    W().show();
    OpenMapping("Code;Nom;Tel;Badge\n"
                "M1;Dupont;Jean;1001\n"
                "M2;Durand;Zoé;1002\n"
                "M3;Martin;Léa;1003\n"
                "M4;Petit;Luc;1004\n");
    Choose(4, "Numéro Badge 1");
    W().CheckBoxEntete->setChecked(true);
    W().btnSuivantClick();
    ASSERT_EQ(W().ImportRecords.size(), 4);
    ASSERT_EQ(Preview().rowCount(), 4);
    ASSERT_EQ(Preview().columnCount(), 3);
    EXPECT_EQ(Preview().headerData(2, Qt::Horizontal).toString(),
              ImportPreviewModel::RefusalTitle());
    const QString why = "Type Badge 1 : " + MessageTable::Infos(82) +
                        " ; Statut Badge 1 : " + MessageTable::Infos(83);
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        // The file line of each row, the header being line 1.
        EXPECT_EQ(Preview().headerData(r, Qt::Vertical).toInt(), r + 2);
        // The numbers are good, yet the run refuses the record: red, as the run will say.
        EXPECT_EQ(Background(r, 0), QColor("#FF0000"));
        EXPECT_EQ(Background(r, 1), QColor("#FF0000"));
        EXPECT_EQ(PreviewData(r, 1, Qt::ToolTipRole).toString(), why);
        EXPECT_EQ(PreviewData(r, 2, Qt::DisplayRole).toString(), why);
        EXPECT_EQ(Background(r, 2), QColor("#FF0000"));
        EXPECT_EQ(Preview().State(r, 2), ImportPreviewModel::Invalid);
    }
    // Every field error counts, with a column or without.
    EXPECT_EQ(W().PanelStat->text(), Caption(4, 8));
    EXPECT_TRUE(W().HasInvalidRows);

    W().ButtonImport->click();
    EXPECT_EQ(sink_.Texts(), QStringList({"0" + MessageTable::Infos(79) + "\n\n" +
                                          ImportRefusal::ReportTitle() + "\nLignes 2-5 : " + why}));
    EXPECT_EQ(Count("T_UTILISATEURS_UTI"), 1);
}

TEST_F(ImportPageTest, TheReportNamesARecordTheDatabaseRefused) {
    // A name a rule of the database refuses passes validation but is refused when written.
    Exec("ALTER TABLE T_INFOS_UTILISATEURS_IFU ADD CONSTRAINT CK_NAME CHECK "
         "(IFU_NOM IS NULL OR IFU_NOM <> 'Refus')");
    W().show();
    Import("M1;Dupont\nM2;Refus\nM3;Martin\n", {{1, "Matricule"}, {2, "Nom"}});
    EXPECT_FALSE(W().HasInvalidRows);
    EXPECT_EQ(Preview().columnCount(), 2);
    W().ButtonImport->click();
    EXPECT_EQ(sink_.Texts(),
              QStringList({"2" + MessageTable::Infos(79) + "\n\n" + ImportRefusal::ReportTitle() +
                           "\nLigne 2 : " + ImportRefusal::WriteRefusedText()}));
    EXPECT_EQ(Count("T_UTILISATEURS_UTI"), 3);
}

// Names the site cannot hold and a badge number repeated in the file: the preview shows those
// records red with the run's own reasons, and counts as many valid records as the run writes.
TEST_F(ImportPageTest, ThePreviewRefusesWhatTheRunRefusesSoTheirCountsAgree) {
    W().show();
    Import("Dupont;Jean;Badge;Actif;1001\n"
           "Dœuf;Anne;Badge;Actif;1002\n"
           "Martin;Çağla;Badge;Actif;1003\n"
           "Petit;Luc;Badge;Actif;1001\n"
           "Durand;Zoé;Badge;Actif;1004\n"
           "Leroy;Léa;Badge;Actif;1002\n",
           userTitles);
    ASSERT_EQ(Preview().rowCount(), 6);
    const int reasonColumn = 5;
    ASSERT_EQ(Preview().columnCount(), 6);
    const QString exists = "Numéro Badge 1 : " + MessageTable::Infos(86);
    const struct {
        int row;
        int column; // the red cell, -1 for none
        QString reason;
        QString tip; // the red cell's tool tip
    } expected[] = {
        {0, -1, "", ""},
        {1, 0, "« œ » ne peut pas être enregistré dans Nom",
         "« œ » ne peut pas être enregistré dans Nom"},
        {2, 1, "« ğ » ne peut pas être enregistré dans Prénom",
         "« ğ » ne peut pas être enregistré dans Prénom"},
        {3, 4, exists, MessageTable::Infos(86)},
        {4, -1, "", ""},
        // 1002 was not written with line 2, which was refused: this one is.
        {5, -1, "", ""},
    };
    int valid = 0;
    for (const auto& e : expected) {
        SCOPED_TRACE(e.row);
        for (int c = 0; c < 5; ++c) {
            // A refused record is red across its row; its own error marks the field.
            EXPECT_EQ(Preview().State(e.row, c) == ImportPreviewModel::Invalid, e.column >= 0)
                << "column " << c;
            EXPECT_EQ(Preview().Error(e.row, c) != Record::NoError, c == e.column)
                << "column " << c;
        }
        EXPECT_EQ(PreviewData(e.row, reasonColumn, Qt::DisplayRole).toString(), e.reason);
        if (e.column >= 0)
            EXPECT_EQ(PreviewData(e.row, e.column, Qt::ToolTipRole).toString(), e.tip);
        else
            ++valid;
    }
    EXPECT_EQ(W().PanelStat->text(), Caption(6, 3));

    const int badges = Count("T_BADGES_BDG");
    W().ButtonImport->click();
    ASSERT_EQ(sink_.Texts().size(), 1);
    EXPECT_TRUE(sink_.Texts()[0].startsWith(QString::number(valid) + MessageTable::Infos(79)))
        << sink_.Texts()[0].toStdString();
    EXPECT_FALSE(sink_.Texts()[0].contains(ImportRefusal::WriteRefusedText()));
    EXPECT_EQ(Count("T_UTILISATEURS_UTI"), 1 + valid);
    EXPECT_EQ(Count("T_BADGES_BDG"), badges + valid);
}

TEST_F(ImportPageTest, PageButtonsDoNothingWhileTheRecordsAreWalked) {
    W().show();
    int calls = 0;
    W().SetMessagePump([&] {
        ++calls;
        EXPECT_TRUE(W().IsWalkingRecords());
        W().btnPrecedent->setEnabled(true); // even a button the operator could reach
        W().btnPrecedentClick();
        W().btnSuivantClick();
        W().ButtonImportClick();
        EXPECT_EQ(W().ActivePageIndex(), Wizard::tsImportation);
        W().btnPrecedent->setEnabled(false);
    });
    Import(Users(450), userTitles);
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(W().ActivePageIndex(), Wizard::tsImportation);
    EXPECT_EQ(W().PageHistory, QList<int>({0, 1}));
    EXPECT_EQ(W().ImportRecords.size(), 450);
    EXPECT_EQ(Preview().rowCount(), 450);
    EXPECT_TRUE(W().btnPrecedent->isEnabled());
    EXPECT_TRUE(W().isVisible());
    EXPECT_TRUE(sink_.Messages().empty());
    EXPECT_EQ(Count("T_UTILISATEURS_UTI"), 1);
}

TEST_F(ImportPageTest, ACloseDuringTheBuildWaitsForItsEnd) {
    const std::function<void(Wizard&)> closes[] = {
        [](Wizard& w) { w.btnAnnuler->click(); },
        [](Wizard& w) { w.close(); },
        [](Wizard& w) { QTest::keyClick(&w, Qt::Key_Escape); },
    };
    for (const auto& close : closes) {
        wizard_ = std::make_unique<Wizard>(nullptr, Site(), sink_);
        W().show();
        int calls = 0;
        W().SetMessagePump([&] {
            if (calls++ == 0)
                close(W());
            EXPECT_TRUE(W().isVisible());
        });
        Import(Users(450), userTitles);
        EXPECT_EQ(calls, 4);
        EXPECT_EQ(Preview().rowCount(), 450);
        EXPECT_FALSE(W().isVisible());
        EXPECT_EQ(W().result(), QDialog::Rejected);
    }
}

TEST_F(ImportPageTest, ACloseDuringTheRunWaitsForEveryValidRecord) {
    W().show();
    Import(Users(450), userTitles);
    int calls = 0;
    W().SetMessagePump([&] {
        if (calls++ == 0) {
            W().btnAnnuler->click();
            W().btnPrecedentClick();
            W().btnSuivantClick();
        }
        EXPECT_TRUE(W().isVisible());
        EXPECT_EQ(W().ActivePageIndex(), Wizard::tsImportation);
    });
    W().ButtonImport->click();
    // After "Importer" is disabled, then after the 200th and the 400th user written.
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(Count("T_UTILISATEURS_UTI"), 451);
    EXPECT_EQ(Count("T_BADGES_BDG"), 450);
    EXPECT_EQ(sink_.Texts(), QStringList({"450" + MessageTable::Infos(79)}));
    EXPECT_FALSE(W().isVisible());
}

TEST_F(ImportPageTest, AFileThatCannotBeReadAgainStopsTheEntry) {
    OpenMapping("Dupont;x\nDurand;x\n");
    Choose(1, "Nom");
    QFile::remove(dir_.filePath("import.csv"));
    W().btnSuivantClick();
    EXPECT_EQ(W().ActivePageIndex(), Wizard::tsImportation);
    ASSERT_EQ(sink_.Messages().size(), 1u);
    EXPECT_EQ(sink_.Messages()[0].kind, MessageKind::Error);
    EXPECT_TRUE(W().ImportRecords.isEmpty());
    EXPECT_FALSE(W().btnPrecedent->isEnabled());
}

} // namespace
} // namespace tess::test
