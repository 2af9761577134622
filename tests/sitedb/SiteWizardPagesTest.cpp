/*
 * Drives the site wizard's window page by page through its real buttons and checks what each step
 * shows and stores. The chosen method and the box for several sectors decide which pages "Suivant
 * >>" visits; "<< Précédent" goes back through the recorded history. Sectors, users and controller
 * modules are edited in the grids and trees and compared with the data the wizard holds. Messages
 * go to a recording sink, which also supplies scripted answers, and the sector dialog is replaced
 * by a function.
 */
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "common/texts/StringResources.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/sitedb/TAssistantSite.h"
#include "workstation/sitedb/TdmSite.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tess;

namespace {

// The wizard's pages need neither database: nothing here saves.
class SiteWizardPages : public ::testing::Test {
protected:
    // Some tests call this again in mid-test to go on with a fresh wizard on its first page. The
    // assignment destroys the old one, while the sink with its messages, `app_` and `site_` stay.
    // The window has to be shown, because isVisible() is false for any child of a hidden window.
    void SetUp() override {
        wizard_ = std::make_unique<TAssistantSite>(nullptr, app_, site_, sink_);
        wizard_->show();
    }
    // A disabled button ignores the click, so the wizard stays on its page when a required entry
    // is missing.
    void Next() { QTest::mouseClick(wizard_->btnSuivant, Qt::LeftButton); }
    void Back() { QTest::mouseClick(wizard_->btnPrecedent, Qt::LeftButton); }
    // Index 0 is the manual method, 1 the one that opens a search window, and 2 the empty site
    // that is described in the record dialog.
    void ChooseMethod(int method) { wizard_->methodButtons[method]->click(); }
    // From page 0 with the manual method to the controller page.
    void ToControllerPage(int controllers) {
        Next();
        // The name is required: "Suivant >>" stays disabled on this page while it is empty.
        wizard_->edSite->setText("Usine");
        Next();
        wizard_->edNbCentrales->setValue(controllers);
        Next();
        // A failure here leaves only this helper, and the calling test continues.
        ASSERT_EQ(wizard_->ActivePageIndex(), TAssistantSite::tsCentrales);
    }
    // Collects the module nodes only; the reader nodes below them are left out.
    QStringList TreeTexts(int bus) const {
        QStringList texts;
        QTreeWidget* tree = wizard_->TreeView(bus);
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            texts << tree->topLevelItem(i)->text(0);
        return texts;
    }

    // The order of these members matters: the sink must exist before `app_` takes it, and the
    // wizard, declared last, is destroyed before the objects it was given.
    RecordingMessageSink sink_;
    TdmApplication app_{sink_};
    TdmSite site_;
    std::unique_ptr<TAssistantSite> wizard_;
};

} // namespace

TEST_F(SiteWizardPages, StartsOnTheMethodPageWithOneSectorAndNoUser) {
    TAssistantSite& w = *wizard_;
    EXPECT_EQ(w.windowTitle(), "Assistant ajouter un site");
    EXPECT_EQ(w.property("HelpContext").toInt(), 3005);
    EXPECT_EQ(w.ActivePageIndex(), TAssistantSite::tsAccueil);
    EXPECT_TRUE(w.methodButtons[0]->isChecked());
    EXPECT_FALSE(w.btnPrecedent->isVisible());
    EXPECT_FALSE(w.btnPrecedent->isEnabled());
    EXPECT_TRUE(w.btnSuivant->isVisible());
    EXPECT_FALSE(w.btnTerminer->isVisible());
    EXPECT_EQ(w.sgSocietes->horizontalHeaderItem(0)->text(), StringResources::Localised(133));
    EXPECT_EQ(w.sgSocietes->horizontalHeaderItem(1)->text(), MessageTable::Textes(13));
    ASSERT_EQ(w.sgSocietes->rowCount(), 1);
    EXPECT_EQ(w.sgSocietes->item(0, 0)->text(), "Secteur 1");
    EXPECT_EQ(w.sgSocietes->item(0, 1)->text(), "Oui");
    // The grid and SectorList() describe the same sectors: validity 0 in the list appears as "Oui"
    // in the second column.
    ASSERT_EQ(w.SectorList().size(), 1u);
    EXPECT_EQ(w.SectorList()[0].label, "Secteur 1");
    EXPECT_EQ(w.SectorList()[0].validity, 0);
    // The only sector cannot be deleted; the button is enabled once there are more.
    EXPECT_FALSE(w.btnSupprimerSociete->isEnabled());
    EXPECT_EQ(w.sgUtilisateurs->rowCount(), 0);
    EXPECT_EQ(w.sgUtilisateurs->horizontalHeaderItem(0)->text(), "Matricule");
    EXPECT_EQ(w.sgUtilisateurs->horizontalHeaderItem(1)->text(), "Badge");
    EXPECT_EQ(w.ImageList().size(), 4);
    EXPECT_EQ(w.ListBoxAssistantSite->count(), 3);
    EXPECT_FALSE(w.ListBoxAssistantSite->isVisible());
    EXPECT_EQ(w.edNbCentrales->value(), 1);
    EXPECT_EQ(w.cbModele->currentText(), "6170");
    EXPECT_EQ(w.edSite->maxLength(), 36);
}

TEST_F(SiteWizardPages, NavigationFollowsTheMethodAndTheMultiSectorChoice) {
    struct Case {
        int method;
        bool multiSector;
        QList<int> pages; // pages reached by "Suivant >>" from page 0
    };
    // Without several sectors page 2 is left out, and method 1 leaves out the controller pages 3
    // and 4. Method 0 with one sector therefore goes 1, 3, 4, 5, and method 1 goes 1, 5.
    const Case cases[] = {
        {0, false, {1, 3, 4, 5}},
        {0, true, {1, 2, 3, 4, 5}},
        {1, false, {1, 5}},
        {1, true, {1, 2, 5}},
    };
    for (const Case& c : cases) {
        // Each case needs a new wizard, as the site name and the page reached would carry over
        // from the case before.
        SetUp();
        SCOPED_TRACE(testing::Message() << "method " << c.method << " multi " << c.multiSector);
        ChooseMethod(c.method);
        wizard_->chkSocietes->setChecked(c.multiSector);
        for (int page : c.pages) {
            // Typing the name lets the walk go on; on the other pages nothing has to be filled in.
            if (wizard_->ActivePageIndex() == TAssistantSite::tsSite) {
                EXPECT_FALSE(wizard_->btnSuivant->isEnabled()); // no name yet
                QTest::keyClicks(wizard_->edSite, "Usine");
                EXPECT_TRUE(wizard_->btnSuivant->isEnabled());
            }
            Next();
            EXPECT_EQ(wizard_->ActivePageIndex(), page);
        }
        // Last page: "Enregistrer" instead of "Suivant >>".
        EXPECT_FALSE(wizard_->btnSuivant->isVisible());
        EXPECT_TRUE(wizard_->btnTerminer->isVisible());
        // The search window exists only if page 0 was left with method 1.
        EXPECT_EQ(wizard_->SearchWindow() != nullptr, c.method == 1);
        // "<< Précédent" walks the same pages back.
        for (int i = int(c.pages.size()) - 2; i >= -1; --i) {
            Back();
            // The index -1 stands for page 0, which the table does not list. For {1, 5} the loop
            // expects page 1 and then page 0.
            EXPECT_EQ(wizard_->ActivePageIndex(), i >= 0 ? c.pages[i] : 0);
            EXPECT_TRUE(wizard_->btnSuivant->isVisible());
            EXPECT_FALSE(wizard_->btnTerminer->isVisible());
        }
        EXPECT_FALSE(wizard_->btnPrecedent->isVisible());
        // Going back removes the entries, so nothing is left of the history on page 0.
        EXPECT_TRUE(wizard_->PageHistory().isEmpty());
    }
}

TEST_F(SiteWizardPages, TheMethodSetsTheFinalButtonAndLeavingPage0WithManualDropsTheSearch) {
    // Method 2 has no further page, so the final button takes the place of "Suivant >>" and
    // borrows its text.
    ChooseMethod(2);
    EXPECT_FALSE(wizard_->btnSuivant->isVisible());
    EXPECT_TRUE(wizard_->btnTerminer->isVisible());
    EXPECT_EQ(wizard_->btnTerminer->text(), "Suivant >>");
    ChooseMethod(0);
    EXPECT_TRUE(wizard_->btnSuivant->isVisible());
    EXPECT_FALSE(wizard_->btnTerminer->isVisible());
    EXPECT_EQ(wizard_->btnTerminer->text(), "Enregistrer");
    Next();
    EXPECT_EQ(wizard_->ActivePageIndex(), 1);

    Back();
    ChooseMethod(1);
    EXPECT_EQ(wizard_->btnTerminer->text(), "Suivant >>");
    // The search window is created on leaving page 0, not by choosing the method.
    Next();
    ASSERT_NE(wizard_->SearchWindow(), nullptr);
    Back();
    // The search window from the first pass still exists at this point; it is dropped when page 0
    // is left with the manual method.
    ChooseMethod(0);
    Next();
    EXPECT_EQ(wizard_->SearchWindow(), nullptr);
}

TEST_F(SiteWizardPages, EmptySiteMethodEndsWithNoAndAnnulerWithClose) {
    ChooseMethod(2);
    QTest::mouseClick(wizard_->btnTerminer, Qt::LeftButton);
    // No is not a cancellation: ResultOf turns it into the request to describe the site in the
    // record dialog.
    EXPECT_EQ(wizard_->Result(), ModalResult::No);
    EXPECT_EQ(TAssistantSite::ResultOf(wizard_->Result()),
              SiteWizardResult::DescribeInRecordDialog);
    EXPECT_FALSE(wizard_->isVisible());

    // The first wizard has ended, so "Annuler" is tried on a new one.
    SetUp();
    QTest::mouseClick(wizard_->btnAnnuler, Qt::LeftButton);
    EXPECT_EQ(wizard_->Result(), ModalResult::Close);
    EXPECT_EQ(TAssistantSite::ResultOf(wizard_->Result()), SiteWizardResult::Cancelled);
    // "Annuler" leaves without asking, unlike the close box.
    EXPECT_TRUE(sink_.Messages().empty());
}

// The site row holds ISO 8859-1: a name it cannot hold stops "Suivant >>" on its page with the
// character and the field named; a name of ISO 8859-1 letters goes on.
TEST_F(SiteWizardPages, ASiteNameTheSiteCannotHoldStaysOnItsPage) {
    Next();
    // "œ" has no place in ISO 8859-1, whereas the "é" used further down has one.
    wizard_->edSite->setText(QString::fromUtf8("Dœuf SA"));
    Next();
    EXPECT_EQ(wizard_->ActivePageIndex(), TAssistantSite::tsSite);
    EXPECT_EQ(sink_.Texts(),
              QStringList{QString::fromUtf8("« œ » ne peut pas être enregistré dans Nom du site")});
    sink_.Clear();
    wizard_->edSite->setText(QString::fromUtf8("Société Générale"));
    Next();
    // With one sector the sector page is skipped, so the count page follows directly.
    EXPECT_EQ(wizard_->ActivePageIndex(), TAssistantSite::tsNbCentrales);
    EXPECT_TRUE(sink_.Texts().isEmpty());
}

TEST_F(SiteWizardPages, TheCloseBoxAsksBeforeLeaving) {
    // The answers are used in this order, one for each close: the first keeps the window open, the
    // second lets it go.
    sink_.ScriptAnswer(MessageAnswer::No);
    sink_.ScriptAnswer(MessageAnswer::Yes);
    wizard_->close();
    EXPECT_TRUE(wizard_->isVisible());
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(28)});
    EXPECT_EQ(sink_.Messages()[0].buttons, MessageButtons::YesNo);
    wizard_->close();
    EXPECT_FALSE(wizard_->isVisible());
    // The close box gives Cancel, which tells it apart from the Close of "Annuler".
    EXPECT_EQ(wizard_->Result(), ModalResult::Cancel);
}

TEST_F(SiteWizardPages, ControllerCountMustLieBetween1And10AndNamesTheTabs) {
    Next();
    wizard_->edSite->setText("Usine");
    Next();
    ASSERT_EQ(wizard_->ActivePageIndex(), TAssistantSite::tsNbCentrales);
    // Only the line edit inside the spin box can be made empty; setValue() always leaves a number
    // there.
    QLineEdit* text = wizard_->edNbCentrales->findChild<QLineEdit*>();
    ASSERT_NE(text, nullptr);
    text->clear();
    EXPECT_FALSE(wizard_->btnSuivant->isEnabled());
    QTest::keyClicks(text, "3");
    EXPECT_TRUE(wizard_->btnSuivant->isEnabled());
    Next();
    // One tab for each controller, with captions counted from 1 while the tab index starts at 0.
    ASSERT_EQ(wizard_->TabControl1->count(), 3);
    EXPECT_EQ(wizard_->TabControl1->tabText(0), "Centrale 1");
    EXPECT_EQ(wizard_->TabControl1->tabText(2), "Centrale 3");
}

TEST_F(SiteWizardPages, SectorButtonsAddModifyAndDeleteThroughTheSectorDialog) {
    // Used up in order: the first two answer the two additions, the third the modification. After
    // that the runner returns Close.
    QList<std::pair<qint32, QString>> answers{{1, "Bureaux"}, {2, "Parking"}, {0, "Atelier"}};
    QList<std::pair<qint32, QString>> asked;
    // Stands in for the modal sector dialog. `asked` records the values the wizard passes in,
    // before the answer overwrites them.
    wizard_->SetSectorDialogRunner([&](QWidget*, qint32& validity, QString& label) {
        asked.append({validity, label});
        if (answers.isEmpty())
            return ModalResult::Close;
        std::tie(validity, label) = answers.takeFirst();
        return ModalResult::Ok;
    });
    QTest::mouseClick(wizard_->btnAjouterSociete, Qt::LeftButton);
    QTest::mouseClick(wizard_->btnAjouterSociete, Qt::LeftButton);
    // A new sector is offered with validity 0 and an empty label.
    EXPECT_EQ(asked.front(), (std::pair<qint32, QString>{0, QString()}));
    ASSERT_EQ(wizard_->sgSocietes->rowCount(), 3);
    // Row 0 is the sector present from the start, so the additions are rows 1 and 2. Validity 1
    // reads "Non" and 2 reads "Exclu".
    EXPECT_EQ(wizard_->sgSocietes->item(1, 1)->text(), "Non");
    EXPECT_EQ(wizard_->sgSocietes->item(2, 1)->text(), "Exclu");
    EXPECT_TRUE(wizard_->btnSupprimerSociete->isEnabled());

    wizard_->sgSocietes->setCurrentCell(1, 0);
    QTest::mouseClick(wizard_->btnModifierSociete, Qt::LeftButton);
    // A modification starts from the values stored for the selected row.
    EXPECT_EQ(asked.back(), (std::pair<qint32, QString>{1, QString("Bureaux")}));
    EXPECT_EQ(wizard_->SectorList()[1].label, "Atelier");
    EXPECT_EQ(wizard_->sgSocietes->item(1, 1)->text(), "Oui");
    // Any other result than OK changes nothing.
    QTest::mouseClick(wizard_->btnModifierSociete, Qt::LeftButton);
    EXPECT_EQ(wizard_->SectorList()[1].label, "Atelier");

    wizard_->sgSocietes->setCurrentCell(0, 0);
    QTest::mouseClick(wizard_->btnSupprimerSociete, Qt::LeftButton);
    // The first sector goes and the others move up, in the list and in the grid alike.
    ASSERT_EQ(wizard_->SectorList().size(), 2u);
    EXPECT_EQ(wizard_->sgSocietes->rowCount(), 2);
    EXPECT_EQ(wizard_->sgSocietes->item(0, 0)->text(), "Atelier");
    EXPECT_EQ(wizard_->sgSocietes->item(1, 0)->text(), "Parking");

    // At most 32 sectors.
    wizard_->SetSectorDialogRunner([](QWidget*, qint32&, QString& label) {
        label = "S";
        return ModalResult::Ok;
    });
    // The handler is called directly because a click would no longer arrive once the button is
    // disabled. Two sectors exist, so 30 of the 40 calls add one and the last ten change nothing.
    for (int i = 0; i < 40; ++i)
        wizard_->btnAjouterSocieteClick();
    EXPECT_EQ(wizard_->SectorList().size(), 32u);
    EXPECT_FALSE(wizard_->btnAjouterSociete->isEnabled());
}

TEST_F(SiteWizardPages, UserRowsAreNumberedLimitedToTenAndNotRenumbered) {
    for (int i = 0; i < 10; ++i)
        QTest::mouseClick(wizard_->btnOperateurAjouter, Qt::LeftButton);
    EXPECT_TRUE(sink_.Messages().empty());
    ASSERT_EQ(wizard_->sgUtilisateurs->rowCount(), 10);
    EXPECT_EQ(wizard_->sgUtilisateurs->item(0, 0)->text(), "Utilisateur 1");
    EXPECT_EQ(wizard_->sgUtilisateurs->item(9, 0)->text(), "Utilisateur 10");
    // The cursor waits in the badge column of the new row, the cell still to be filled in.
    EXPECT_EQ(wizard_->sgUtilisateurs->currentColumn(), 1);
    QTest::mouseClick(wizard_->btnOperateurAjouter, Qt::LeftButton);
    // The eleventh row is refused with one message, and the grid stays at ten.
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(140)});
    EXPECT_EQ(wizard_->sgUtilisateurs->rowCount(), 10);

    wizard_->sgUtilisateurs->setCurrentCell(1, 0);
    QTest::mouseClick(wizard_->btnOperateurSupprimer, Qt::LeftButton);
    ASSERT_EQ(wizard_->sgUtilisateurs->rowCount(), 9);
    // The row after the deleted one moves up and keeps its text "Utilisateur 3".
    EXPECT_EQ(wizard_->sgUtilisateurs->item(1, 0)->text(), "Utilisateur 3");
    QTest::mouseClick(wizard_->btnOperateurAjouter, Qt::LeftButton);
    // The number comes from the count of rows, nine plus one, and not from the gap left by
    // "Utilisateur 2".
    EXPECT_EQ(wizard_->sgUtilisateurs->item(9, 0)->text(), "Utilisateur 10");
}

TEST_F(SiteWizardPages, UserCellsRefuseWhatTheSiteDatabaseWouldRefuse) {
    for (int i = 0; i < 2; ++i)
        wizard_->btnOperateurAjouterClick();
    // Gives row 0 the badge that the duplicate case tries on row 1.
    wizard_->sgUtilisateurs->item(0, 1)->setText("123456");
    // Column 0 is the name, column 1 the badge. The lengths show the limits of a badge: 3 and 17
    // digits are refused, 4 and 16 accepted.
    const struct {
        int column;
        QString value;
        QString message; // empty: accepted
    } cases[] = {
        {0, "", MessageTable::Textes(7)},
        {0, "Hélène", MessageTable::Textes(8)},
        {0, "Dupont", ""},
        {1, "", MessageTable::Textes(89)},
        {1, "123", MessageTable::Textes(89)},
        {1, "12345678901234567", MessageTable::Textes(89)},
        {1, "123456", MessageTable::Textes(85)},
        {1, "1234", ""},
        {1, "1234567890123456", ""},
    };
    for (const auto& c : cases) {
        sink_.Clear();
        // Returns true exactly when no message is given. The value is passed in directly, so the
        // cases do not depend on one another.
        EXPECT_EQ(wizard_->sgUtilisateursCellValidate(1, c.column, c.value), c.message.isEmpty())
            << c.value.toStdString();
        EXPECT_EQ(sink_.Texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message})
            << c.value.toStdString();
    }
    // Its own badge is not a duplicate of itself.
    EXPECT_TRUE(wizard_->sgUtilisateursCellValidate(0, 1, "123456"));
}

TEST_F(SiteWizardPages, ControllerPageDropsMovesBinsAndFollowsTabsAndModels) {
    ToControllerPage(2);
    for (int i = 0; i < 2; ++i)
        wizard_->TreeView1DragDrop(0, {TAssistantSite::DragSource::Picture, TModule::Reader4330});
    wizard_->TreeView1DragDrop(0, {TAssistantSite::DragSource::Picture, TModule::Vxm4390});
    // Sorted after the last drop: the VXM module comes first although it was placed last.
    EXPECT_EQ(TreeTexts(0), (QStringList{"VXM 4390 n° : 0", "QRN 4330 n° : 0", "QRN 4330 n° : 1"}));
    QTreeWidget* tree = wizard_->TreeView(0);
    EXPECT_EQ(tree->topLevelItem(1)->child(0)->text(0), "Lecteur 0");
    EXPECT_EQ(tree->topLevelItem(1)->child(1)->text(0), "Lecteur 1");

    // Select a module's reader node and move it to bus 2.
    tree->topLevelItem(2)->child(0)->setSelected(true);
    // The second value of the drag source is the bus the drag starts from, and the tree's own
    // selection says which modules go. Selecting one reader takes its whole module along.
    wizard_->TreeView1DragDrop(1, {TAssistantSite::DragSource::Tree, 0});
    EXPECT_EQ(TreeTexts(0), (QStringList{"VXM 4390 n° : 0", "QRN 4330 n° : 0"}));
    EXPECT_EQ(TreeTexts(1), QStringList{"QRN 4330 n° : 0"});
    // Bus index 1, address 0 gives reader 0 * 64 + 1 * 16 + 0 * 2 = 16, written without a blank as
    // after any move.
    EXPECT_EQ(wizard_->TreeView(1)->topLevelItem(0)->child(0)->text(0), "Lecteur16");

    // The recycle bin removes the selection.
    wizard_->TreeView(1)->topLevelItem(0)->setSelected(true);
    // The argument names the bus whose selected nodes are removed.
    wizard_->imgCorbeilleDragDrop(1);
    EXPECT_TRUE(TreeTexts(1).isEmpty());
    EXPECT_TRUE(wizard_->Modules().Modules(0, 1).empty());

    // An edit of a reader node renames the reader.
    QTreeWidgetItem* reader = tree->topLevelItem(1)->child(1);
    // Changing the item's text is enough to start the edit, just as typing in the tree would.
    reader->setText(0, "Porte hall");
    // The reader module was placed first, so it is front() in the list although it is second in
    // the tree.
    EXPECT_EQ(wizard_->Modules().Modules(0, 0).front()->SecondLabel, "Porte hall");
    reader->setText(0, "Porte hall numero 2");
    EXPECT_EQ(reader->text(0), "Porte hall"); // refused, shown again
    // One message in all: putting the old text back into the node does not count as another edit.
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Infos(1)});

    // Model "6150": buses 3 and 4 hidden; another tab shows its own model and empty trees.
    wizard_->cbModele->setCurrentIndex(0);
    // Called directly after the index is set in code, so the step does not depend on a signal of
    // the combo box.
    wizard_->cbModeleChange();
    EXPECT_FALSE(wizard_->TreeView(2)->isVisible());
    EXPECT_FALSE(wizard_->lbBus[3]->isVisible());
    wizard_->TabControl1->setCurrentIndex(1);
    // Each controller keeps its own model, and the second one still has the initial "6170".
    EXPECT_EQ(wizard_->cbModele->currentText(), "6170");
    EXPECT_TRUE(wizard_->TreeView(3)->isVisible());
    EXPECT_TRUE(TreeTexts(0).isEmpty());
    wizard_->TabControl1->setCurrentIndex(0);
    EXPECT_EQ(wizard_->cbModele->currentText(), "6150");
    // Switching tabs rebuilds the trees from the module list, so the nodes return in the order
    // placed, with the reader module first.
    EXPECT_EQ(TreeTexts(0), (QStringList{"QRN 4330 n° : 0", "VXM 4390 n° : 0"}));

    // Back to the count page and on again: the controller shown stays when it still exists.
    wizard_->TabControl1->setCurrentIndex(1);
    Back();
    Next();
    // The count is still 2, so index 1 remains valid, and the tab and the selected controller
    // agree.
    EXPECT_EQ(wizard_->TabControl1->currentIndex(), 1);
    EXPECT_EQ(wizard_->Modules().CurrentController(), 1);
}
