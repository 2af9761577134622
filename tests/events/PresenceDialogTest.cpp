// The persons-present dialog offscreen on a real site database opened by the site module: the
// zones each operator may see, the persons and the count of the checked zones, the refresh that
// keeps each zone's mark by its id, a zone read error, the report (preview, PDF, workbook read
// back) and user 1 of a new site followed into a zone by the event trigger.
#include "workstation/events/TDialogComptage.h"

#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "tests/sitedb/OpenSiteFixture.h"
#include "tests/support/WorkbookReader.h"
#include "workstation/reports/ReportPreview.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>
#include <memory>

namespace tess::test {
namespace {

class PresenceDialogTest : public OpenSiteFixture {
protected:
    void SetUp() override {
        OpenSiteFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        Exec("DELETE FROM SITES");
        Exec("INSERT INTO SITES (SITE, DATE_CREATION) VALUES ('Nord', CURRENT_TIMESTAMP)");
        Exec("INSERT INTO T_FAMILLES_FAM (FAM_ID, FAM_LIBELLE) VALUES (5, 'Visiteurs')");
    }

    void AddZone(qint32 id, const QString& label) {
        Exec("INSERT INTO T_ANTIPASSBACK_APB (APB_ID, APB_LIBELLE) VALUES (?, ?)", {id, label});
    }
    void AddReader(qint32 number, qint32 zone, qint64 sectors) {
        Exec("INSERT INTO LECTEURS (NUM_LECT, ID_CENTRALE, LIBELLE, ZONE_APB, SOCIETE) "
             "VALUES (?, 1, ?, ?, ?)",
             {number, QStringLiteral("L%1").arg(number), zone, sectors});
    }
    // A user present in `zone`; without `name` he has no information row.
    void AddPresent(qint32 number, qint32 zone, const QString& name, qint32 family = 5) {
        Exec("INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE, FAM_ID) VALUES (?, ?, ?)",
             {number, QStringLiteral("M%1").arg(number), family});
        if (!name.isEmpty())
            Exec("INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID, IFU_NOM, IFU_PRENOM) "
                 "VALUES (?, ?, ?)",
                 {number, name, QStringLiteral("P%1").arg(number)});
        Exec("UPDATE T_UTILISATEURS_SUP SET APB_ID = ? WHERE UTI_ID = ?", {zone, number});
    }
    // Zone 1 "Atelier" with two users, zone 2 "Bureaux" with three: one without an information
    // row, one whose family does not exist.
    void AddTwoZonesOfFive() {
        AddZone(2, "Bureaux");
        AddZone(1, "Atelier");
        AddPresent(10, 1, "Martin");
        AddPresent(11, 1, "Durand");
        AddPresent(12, 2, "Bernard");
        AddPresent(13, 2, QString());
        AddPresent(14, 2, "Petit", 99);
    }

    std::unique_ptr<TDialogComptage> Open(qint32 id = 1, qint32 mask = -1) {
        auto dialog =
            std::make_unique<TDialogComptage>(nullptr, Site(), SiteOperator{id, mask}, sink_);
        dialog->show();
        return dialog;
    }

    static QStringList Labels(const TDialogComptage& dialog) {
        QStringList labels;
        for (int i = 0; i < dialog.checkListBoxZone->count(); ++i)
            labels << dialog.checkListBoxZone->item(i)->text();
        return labels;
    }
    static QList<bool> Checks(const TDialogComptage& dialog) {
        QList<bool> checks;
        for (int i = 0; i < dialog.checkListBoxZone->count(); ++i)
            checks << (dialog.checkListBoxZone->item(i)->checkState() == Qt::Checked);
        return checks;
    }
    static void Check(TDialogComptage& dialog, const QString& label, bool on) {
        const QList<QListWidgetItem*> items =
            dialog.checkListBoxZone->findItems(label, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << label.toStdString();
        items.first()->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    // The names in the grid, top to bottom.
    static QStringList Names(const TDialogComptage& dialog) {
        QStringList names;
        const QAbstractItemModel* model = dialog.DBAdvGrid2->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row, 0).data().toString();
        return names;
    }

    RecordingMessageSink sink_;
};

TEST_F(PresenceDialogTest, OpensWithEveryZoneCheckedAndCountsEveryoneInThem) {
    AddTwoZonesOfFive();
    auto dialog = Open();
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Personnes présentes"));
    EXPECT_EQ(dialog->property("HelpContext").toInt(), 6010);
    EXPECT_EQ(Labels(*dialog), (QStringList{"Atelier", "Bureaux"}));
    EXPECT_EQ(Checks(*dialog), (QList<bool>{true, true}));
    EXPECT_EQ(dialog->Zones(), (QList<PresenceZone>{{1, "Atelier"}, {2, "Bureaux"}}));
    EXPECT_EQ(dialog->LastStatement().values, (QVariantList{1, 2}));

    // By name; the users without an information row or family are left out of the grid only.
    EXPECT_EQ(Names(*dialog), (QStringList{"Bernard", "Durand", "Martin"}));
    const QAbstractItemModel* model = dialog->DBAdvGrid2->model();
    QStringList headers;
    for (int column = 0; column < model->columnCount(); ++column)
        headers << model->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(headers,
              (QStringList{"Nom", QString::fromUtf8("Prénom"), "Matricule", "Famille", "Zone"}));
    EXPECT_EQ(dialog->Rows().first(),
              (QStringList{"12", "Bernard", "P12", "M12", "Visiteurs", "Bureaux"}));
    EXPECT_EQ(dialog->nbUserLabel->text(),
              QString::fromUtf8(" Les zones selectionnées contiennent 5 personne(s)"));

    // One zone left checked: its two users.
    Check(*dialog, "Bureaux", false);
    dialog->AdvMetroToolButtonActualiser->click();
    EXPECT_EQ(Names(*dialog), (QStringList{"Durand", "Martin"}));
    EXPECT_EQ(dialog->nbUserLabel->text(),
              QString::fromUtf8(" Les zones selectionnées contiennent 2 personne(s)"));
    EXPECT_TRUE(sink_.Texts().isEmpty()) << sink_.Texts().join('\n').toStdString();
}

TEST_F(PresenceDialogTest, NoZoneCheckedKeepsGridAndCountAndCannotPrint) {
    AddTwoZonesOfFive();
    auto dialog = Open();
    Check(*dialog, "Atelier", false);
    Check(*dialog, "Bureaux", false);
    dialog->AdvMetroToolButtonActualiser->click();
    EXPECT_EQ(Names(*dialog), (QStringList{"Bernard", "Durand", "Martin"}));
    EXPECT_EQ(dialog->nbUserLabel->text(),
              QString::fromUtf8(" Les zones selectionnées contiennent 5 personne(s)"));
    EXPECT_TRUE(dialog->LastStatement().values.isEmpty());

    int previews = 0;
    dialog->ExecPreview = [&previews](ReportPreview&) { ++previews; };
    dialog->AdvMetroToolButtonPrinter->click();
    EXPECT_EQ(previews, 0);
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(303)});
    EXPECT_EQ(MessageTable::Textes(303),
              "Pour imprimer un rapport, veuillez ajouter des zones APB");
}

// Which zones an operator may see: every reader of the zone inside his sectors.
TEST_F(PresenceDialogTest, ListsOnlyZonesWhoseEveryReaderLiesInTheOperatorsSectors) {
    AddZone(1, "Inside");      // readers in sector 1 and in sectors 1+2
    AddZone(2, "OneOutside");  // one reader in sector 1, one in sector 3
    AddZone(3, "Overlapping"); // one reader in sectors 2+3
    AddZone(4, "NoReader");
    AddReader(1, 1, 1);
    AddReader(2, 1, 3);
    AddReader(3, 2, 1);
    AddReader(4, 2, 4);
    AddReader(5, 3, 6);
    AddPresent(10, 2, "Martin");
    AddPresent(11, 4, "Durand");

    const struct {
        qint32 id;
        qint32 mask;
        QStringList listed;
    } cases[] = {
        {1, 0, {"Inside", "NoReader", "OneOutside", "Overlapping"}}, // operator 1 sees all
        {2, 0x3, {"Inside"}},
        {2, 0x7, {"Inside", "OneOutside", "Overlapping"}},
        {2, -1, {"Inside", "OneOutside", "Overlapping"}},
        {2, 0x8, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        auto dialog = Open(c.id, c.mask);
        EXPECT_EQ(Labels(*dialog), c.listed);
    }

    // With no zone listed the label keeps its designed text and no one is shown, not even the
    // users present in zones the operator may not see.
    auto dialog = Open(2, 0x8);
    EXPECT_EQ(dialog->nbUserLabel->text(),
              QString::fromUtf8("Les zones selectionnées contiennent 000000 personne(s)"));
    EXPECT_EQ(dialog->DBAdvGrid2->model()->rowCount(), 0);
    EXPECT_TRUE(sink_.Texts().isEmpty());
}

TEST_F(PresenceDialogTest, RefreshKeepsEachZonesMarkByItsId) {
    AddZone(1, "B-Hall");
    AddZone(2, "D-Quai");
    AddZone(4, "F-Stock");
    AddPresent(10, 1, "Martin");
    AddPresent(11, 2, "Durand");
    AddPresent(12, 4, "Bernard");
    auto dialog = Open();
    Check(*dialog, "D-Quai", false);

    // A zone comes first in the list and the first one goes: by position, the new zone would
    // take the removed one's mark.
    AddZone(3, "A-Cour");
    AddPresent(13, 3, "Petit");
    Exec("UPDATE T_UTILISATEURS_SUP SET APB_ID = NULL WHERE APB_ID = 1");
    Exec("DELETE FROM T_ANTIPASSBACK_APB WHERE APB_ID = 1");
    dialog->AdvMetroToolButtonActualiser->click();

    EXPECT_EQ(Labels(*dialog), (QStringList{"A-Cour", "D-Quai", "F-Stock"}));
    EXPECT_EQ(Checks(*dialog), (QList<bool>{false, false, true}));
    EXPECT_EQ(dialog->CheckedZoneIds(), QList<qint32>{4});
    EXPECT_EQ(Names(*dialog), QStringList{"Bernard"});
    EXPECT_EQ(dialog->nbUserLabel->text(),
              QString::fromUtf8(" Les zones selectionnées contiennent 1 personne(s)"));

    // The new zone, once checked, counts.
    Check(*dialog, "A-Cour", true);
    dialog->AdvMetroToolButtonActualiser->click();
    EXPECT_EQ(Names(*dialog), (QStringList{"Bernard", "Petit"}));
}

TEST_F(PresenceDialogTest, ZoneReadErrorClosesTheDialogAtRefreshButNotAtOpening) {
    AddTwoZonesOfFive();
    auto dialog = Open();
    ASSERT_EQ(Labels(*dialog).size(), 2);
    ASSERT_TRUE(dialog->isVisible());

    // The zone statement reads a column that is gone.
    Exec("ALTER TABLE T_ANTIPASSBACK_APB DROP APB_VALIDE");
    dialog->AdvMetroToolButtonActualiser->click();
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(3)});
    EXPECT_EQ(MessageTable::Textes(3), QString::fromUtf8("Erreur de lecture des données"));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);

    // At opening the dialog is not shown yet: it opens with no zone and no one listed.
    sink_.Clear();
    auto opened = Open();
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(3)});
    EXPECT_TRUE(opened->isVisible());
    EXPECT_EQ(opened->checkListBoxZone->count(), 0);
    EXPECT_EQ(opened->DBAdvGrid2->model()->rowCount(), 0);
}

TEST_F(PresenceDialogTest, ReportShowsTheCheckedZonesAndExportsToPdfAndAWorkbook) {
    AddTwoZonesOfFive();
    auto dialog = Open();
    Check(*dialog, "Atelier", false);
    dialog->AdvMetroToolButtonActualiser->click();

    QTemporaryDir dir;
    const QString pdf = dir.filePath("presents.pdf");
    const QString workbook = dir.filePath("presents.xlsx");
    QStringList texts;
    QStringList tools;
    bool pdfWritten = false;
    bool workbookWritten = false;
    dialog->ExecPreview = [&](ReportPreview& preview) {
        for (const ReportPage& page : preview.Pages())
            texts << page.Texts();
        if (auto* bar = preview.findChild<QToolBar*>())
            for (QAction* action : bar->actions())
                if (!action->isSeparator())
                    tools << action->text();
        preview.ChoosePdfFile = [&pdf] { return pdf; };
        preview.ChooseSpreadsheetFile = [&workbook] { return workbook; };
        pdfWritten = preview.ExportPdfExecute();
        workbookWritten = preview.ExportSpreadsheetExecute();
    };
    dialog->AdvMetroToolButtonPrinter->click();
    EXPECT_TRUE(sink_.Texts().isEmpty()) << sink_.Texts().join('\n').toStdString();

    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.contains("Site : Nord"));
    EXPECT_TRUE(texts.contains(QString::fromUtf8("Personnes présentes")));
    for (const char* caption : {"N°", "Nom", "Prénom", "Matricule", "Famille", "Zone"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(caption))) << caption;
    EXPECT_TRUE(texts.contains("Bernard"));
    EXPECT_FALSE(texts.contains("Martin")); // his zone is not checked
    EXPECT_TRUE(texts.contains("Page 1"));
    EXPECT_EQ(tools.mid(0, 3), (QStringList{"Imprimer", "Exporter en PDF", "Exporter en tableur"}));

    ASSERT_TRUE(pdfWritten);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(4) == "%PDF");

    ASSERT_TRUE(workbookWritten);
    const Workbook book = Workbook::Read(workbook);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    ASSERT_EQ(book.sheetNames.size(), 1);
    EXPECT_FALSE(book.sheetNames.first().contains('/'));
    EXPECT_EQ(book.rows,
              (QList<QStringList>{{QString::fromUtf8("N°"), "Nom", QString::fromUtf8("Prénom"),
                                   "Matricule", "Famille", "Zone"},
                                  {"12", "Bernard", "P12", "M12", "Visiteurs", "Bureaux"}}));
}

// A new site's user 1 has his supervision row: the event of his entry moves him into the zone.
TEST_F(PresenceDialogTest, UserOneOfANewSiteEnteringAZoneIsCounted) {
    AddZone(3, "Hall");
    Exec("INSERT INTO T_EVENEMENTS_EVEN (EVEN_TIME_RECPT, EVEN_TIME_EVEN, EVEN_JXR, "
         "EVEN_COD_SITE, EVEN_NUMERO, EVEN_LIBELLE, EVEN_NUM_ACTION, EVEN_LIB_ACTION, "
         "EVEN_NUM_UTIL, EVEN_NUM_AUTRE) VALUES (CURRENT_TIMESTAMP, CURRENT_TIMESTAMP, 124, '1', "
         "1, 'Utilisateur', 24, 'Entree zone', 1, 3)");
    auto dialog = Open();
    EXPECT_EQ(dialog->nbUserLabel->text(),
              QString::fromUtf8(" Les zones selectionnées contiennent 1 personne(s)"));
    ASSERT_EQ(dialog->Rows().size(), 1);
    EXPECT_EQ(dialog->Rows().first().value(PresenceQueries::Numero), "1");
    EXPECT_EQ(dialog->Rows().first().value(PresenceQueries::Zone), "Hall");
}

} // namespace
} // namespace tess::test
