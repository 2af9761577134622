// The equipment window on a real site database: the tree a site gives (levels, texts, odd
// readers, unknown models, unreadable buses), the actions each state offers, the two choice
// dialogs, adding and deleting controllers and modules with their rows and messages, the
// editors it opens (stand-ins so far) and the moves to the output and lift group lists.
#include "common/texts/MessageTable.h"
#include "tests/access/EquipmentFixture.h"
#include "workstation/access/EquipmentChanges.h"
#include "workstation/access/TForm_Sorties_4390.h"
#include "workstation/access/TwizClonageQRN.h"
#include "workstation/access/EquipmentTree.h"
#include "workstation/access/TfrmCentraleEdition.h"
#include "workstation/access/TdlgCentraleChoix.h"
#include "workstation/access/TdlgModuleChoix.h"
#include "workstation/access/TfrmLecteurEdition.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace tess::test {
namespace {

// Keeps the box's order, so a comparison with the result also checks sorting and duplicates.
QStringList Items(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

// Each test fills the site, opens the window, then calls its action handlers directly or sends it
// clicks and keys. What it checks is the tree, the rows in the database and the message texts
// gathered by sink_. A question without a scripted answer counts as No.
class EquipmentWindowTest : public EquipmentFixture {
protected:
    // Answers the add-module dialog with model `model` and address `address`.
    void ChooseModule(int model, qint32 address) {
        // Captures by value, because the lambda runs later, when the action opens the dialog and
        // the arguments of ChooseModule are gone.
        answer = [=](QDialog& dialog) {
            auto* choice = dynamic_cast<TdlgModuleChoix*>(&dialog);
            // The pointer form of the cast gives null for another dialog, which is then simply
            // cancelled.
            if (!choice)
                return int(QDialog::Rejected);
            // The model comes first: the address list stays empty and disabled until a model is
            // chosen.
            choice->cbModele->setCurrentIndex(model);
            // An address that is not offered gives index -1, which leaves the box without a
            // choice.
            choice->cbAdresse->setCurrentIndex(
                choice->cbAdresse->findText(QString::number(address)));
            // No button is clicked here, so the button's state is checked by hand: the answer
            // accepts only what a user could have accepted.
            return choice->btnValider->isEnabled() ? int(QDialog::Accepted)
                                                   : int(QDialog::Rejected);
        };
    }
    QString Text(int index) { return MessageTable::Textes(index); }
};

// Without a controller there is nothing to open, delete or extend, so the one action left in the
// controllers' popup is Ajouter.
TEST_F(EquipmentWindowTest, AnEmptySiteOffersOnlyTheControllersAjouter) {
    TfrmEquipement* window = OpenEquipment();
    EXPECT_EQ(window->TreeView1->topLevelItemCount(), 0);
    EXPECT_EQ(window->windowTitle(), "Equipements");
    EXPECT_EQ(window->Tag(), TfrmParentChild::ListWindowTag);
    EXPECT_TRUE(window->ActionCentraleAjouter->isVisible());
    for (QAction* hidden : {window->ActionCentraleModifier, window->ActionCentraleCommandes,
                            window->ActionCentraleSupprimer, window->ActionModules,
                            window->actionAscenseurs, window->popupModules->menuAction()})
        EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    EXPECT_TRUE(window->popupCentrales->menuAction()->isVisible());
    EXPECT_TRUE(sink_.Texts().isEmpty());
}

TEST_F(EquipmentWindowTest, TheTreeShowsLevelsTextsAndTagsOfTheSite) {
    AddController(1, "6170");
    AddController(2, "XYZ"); // neither model: a 6150
    // Readers 4 and 5 are the pair of address 2 on controller 1, bus 1: half of 4, with the even
    // number first. Kind 2 makes it a 4350 module.
    AddReader(4, 1, 1, "2");
    AddReader(5, 1, 1, "2");
    // Reader 107 without its even partner: a module node of its own address (5).
    AddReader(107, 2, 2, "1", "Seul");
    // Added as 15 then 3 and expected as 3 then 15: output modules are listed by address as a
    // number, after the reader modules, whatever the order of insertion.
    AddOutputModule(2, 2, 15);
    AddOutputModule(2, 2, 3);
    TfrmEquipement* window = OpenEquipment();

    EXPECT_EQ(ChildTexts(*window, nullptr),
              (QStringList{QString::fromUtf8("Centrale JXR 6170  n° : 1"),
                           QString::fromUtf8("Centrale JXR 6150  n° : 2")}));
    // The model decides the number of buses: four for a 6170, two for a 6150. Buses without
    // modules are shown too.
    EXPECT_EQ(ChildTexts(*window, ControllerNode(*window, 1)),
              (QStringList{"Bus 1", "Bus 2", "Bus 3", "Bus 4"}));
    EXPECT_EQ(ChildTexts(*window, ControllerNode(*window, 2)), (QStringList{"Bus 1", "Bus 2"}));
    EXPECT_EQ(ChildTexts(*window, BusNode(*window, 1, 1)),
              QStringList{QString::fromUtf8("QRN 4350  n° : 2")});
    EXPECT_EQ(ChildTexts(*window, BusNode(*window, 1, 1)->child(0)),
              (QStringList{"Lecteur 4", "Lecteur 5"}));
    EXPECT_EQ(
        ChildTexts(*window, BusNode(*window, 2, 2)),
        (QStringList{QString::fromUtf8("QRN 4330  n° : 5"), QString::fromUtf8("VXM 4390  n° : 3"),
                     QString::fromUtf8("VXM 4390  n° : 15")}));
    QTreeWidgetItem* lone = BusNode(*window, 2, 2)->child(0);
    ASSERT_EQ(lone->childCount(), 1);
    EXPECT_EQ(lone->child(0)->text(0), "Seul");
    // The tag's fields are controller, bus, address, slot and model. Reader 107 is odd, so it has
    // slot 2 even though it is the only child of its module.
    EXPECT_EQ(TfrmEquipement::TagOf(lone->child(0)),
              (EquipmentNodeTag{2, 2, 5, 2, EquipmentModel::ReaderModule4330}));
    // A bus node has no module of its own: address and slot are 0 and the model is its
    // controller's.
    EXPECT_EQ(TfrmEquipement::TagOf(BusNode(*window, 2, 2)),
              (EquipmentNodeTag{2, 2, 0, 0, EquipmentModel::Controller6150}));
    EXPECT_EQ(TfrmEquipement::TagOf(BusNode(*window, 2, 2)->child(2)),
              (EquipmentNodeTag{2, 2, 15, 0, EquipmentModel::OutputModule4390}));
    EXPECT_EQ(TfrmEquipement::TagOf(BusNode(*window, 1, 1)->child(0)->child(0)),
              (EquipmentNodeTag{1, 1, 2, 1, EquipmentModel::ReaderModule4350}));

    EXPECT_EQ(window->ControllerCount(), 2);
    EXPECT_EQ(window->OutputModuleCount(), 2);
    // The first node is selected: controller 1, which has a module.
    EXPECT_EQ(window->TreeView1->currentItem(), ControllerNode(*window, 1));
    EXPECT_TRUE(window->HasModules());
    EXPECT_FALSE(window->ActionCentraleSupprimer->isVisible());
    EXPECT_TRUE(window->ActionModules->isVisible());
    EXPECT_TRUE(window->actionAscenseurs->isVisible());
    EXPECT_TRUE(window->TreeView1->isExpanded(window->TreeView1->model()->index(0, 0)));
}

// Ten is the limit: Ajouter goes away with numbers 1 to 10 in use and comes back once one is
// deleted. The freed number is then the only one offered.
TEST_F(EquipmentWindowTest, TenControllersWithdrawAjouterAndADeletionOffersTheFreedNumber) {
    for (qint32 n = 1; n <= 10; ++n)
        AddController(n, n % 2 ? "6150" : "6170");
    TfrmEquipement* window = OpenEquipment();
    EXPECT_FALSE(window->ActionCentraleAjouter->isVisible());

    Select(*window, ControllerNode(*window, 4));
    EXPECT_TRUE(window->ActionCentraleSupprimer->isVisible());
    // The answer has to be scripted before the action runs, since the question is asked inside it.
    sink_.ScriptAnswer(MessageAnswer::Yes);
    window->ActionCentraleSupprimerExecute();
    EXPECT_EQ(sink_.Texts(), QStringList{Text(93)});
    EXPECT_EQ(Count("CENTRALES"), 9);
    EXPECT_EQ(window->TreeView1->topLevelItemCount(), 9);
    EXPECT_TRUE(window->ActionCentraleAjouter->isVisible());

    QStringList offered;
    // Both flags start at the opposite of what is expected, so the test cannot pass if the dialog
    // is never run.
    bool validerAtFirst = true;
    bool validerAfterModel = false;
    answer = [&](QDialog& dialog) {
        // The cast to a reference throws if another dialog comes up, so a wrong window cannot pass
        // unnoticed.
        auto& choice = dynamic_cast<TdlgCentraleChoix&>(dialog);
        // The fixture's RunModal does not show the dialog, so the answer does it before it looks
        // at the numbers.
        choice.show();
        offered = Items(*choice.cbAdresse);
        validerAtFirst = choice.btnValider->isEnabled();
        choice.cbModele->setCurrentIndex(1);
        validerAfterModel = choice.btnValider->isEnabled();
        return int(QDialog::Rejected);
    };
    window->ActionCentraleAjouterExecute();
    // Nine of the ten numbers are still in use, which leaves only 4.
    EXPECT_EQ(offered, QStringList{"Adresse 4"});
    EXPECT_FALSE(validerAtFirst) << "no model chosen yet";
    EXPECT_TRUE(validerAfterModel);
    EXPECT_EQ(Count("CENTRALES"), 9) << "cancelled";
}

// The dialog is built directly on the site, without the equipment window. Numbers 2 and 5 are
// taken, so eight of the ten remain.
TEST_F(EquipmentWindowTest, TheControllerDialogOffersTheFreeNumbersInOrder) {
    AddController(2);
    AddController(5);
    TdlgCentraleChoix dialog(nullptr, &Site());
    EXPECT_EQ(dialog.windowTitle(), "Ajouter une centrale");
    EXPECT_EQ(Items(*dialog.cbModele), (QStringList{"6150", "6170"}));
    EXPECT_EQ(dialog.cbModele->currentIndex(), -1);
    dialog.show();
    EXPECT_EQ(Items(*dialog.cbAdresse),
              (QStringList{"Adresse 1", "Adresse 3", "Adresse 4", "Adresse 6", "Adresse 7",
                           "Adresse 8", "Adresse 9", "Adresse 10"}));
    EXPECT_EQ(dialog.SelectedNumber(), 1);
    // Index 2 is the third free number, 4. The result comes from the entry, not from its position,
    // which would give 3.
    dialog.cbAdresse->setCurrentIndex(2);
    EXPECT_EQ(dialog.SelectedNumber(), 4);
}

// The order matters: the row is written, the editor opens on it, and the tree follows only when
// the editor reports a save. In between the controller count is already 1 while the tree is still
// empty.
TEST_F(EquipmentWindowTest, ANewControllersEditorOpensBeforeTheTreeIsReadAgain) {
    TfrmEquipement* window = OpenEquipment();
    answer = [](QDialog& dialog) {
        auto& choice = dynamic_cast<TdlgCentraleChoix&>(dialog);
        choice.show();
        choice.cbModele->setCurrentIndex(choice.cbModele->findText("6170"));
        return int(QDialog::Accepted);
    };
    window->ActionCentraleAjouterExecute();
    EXPECT_EQ(Scalar("SELECT CONFIG_REF FROM CENTRALES WHERE CONFIG_NUM = 1").toString(), "6170");
    auto* editor = qobject_cast<TfrmCentraleEdition*>(Editor("TfrmCentraleEdition", 1));
    ASSERT_NE(editor, nullptr);
    // Tells an editor opened on a controller just added from one opened on an existing controller,
    // where it is false.
    EXPECT_TRUE(editor->CreatedHere());
    EXPECT_EQ(window->TreeView1->topLevelItemCount(), 0) << "not read again yet";
    EXPECT_EQ(window->ControllerCount(), 1);

    // Saved at its close, it reports the controller: the tree is read again.
    sink_.ScriptAnswer(MessageAnswer::Yes);
    // Closes the MDI frame around the editor, as a user would. The editor may be gone afterwards,
    // so the checks below use only the window.
    editor->parentWidget()->close();
    Pump();
    ASSERT_EQ(window->TreeView1->topLevelItemCount(), 1);
    EXPECT_EQ(window->TreeView1->topLevelItem(0)->text(0),
              QString::fromUtf8("Centrale JXR 6170  n° : 1"));
}

// The insert fails because number 1 already has a row. The one message is the failure's, and no
// editor may open for a controller this window did not create.
TEST_F(EquipmentWindowTest, AFailedControllerCreationOpensNoEditor) {
    TfrmEquipement* window = OpenEquipment();
    AddController(1); // in use behind the window's back
    answer = [](QDialog& dialog) {
        auto& choice = dynamic_cast<TdlgCentraleChoix&>(dialog);
        // The numbers as read before the other workstation's row.
        choice.cbAdresse->addItem("Adresse 1", 1);
        choice.cbModele->setCurrentIndex(0);
        return int(QDialog::Accepted);
    };
    // The dialog is accepted with number 1, so the clash appears only when the row is written.
    window->ActionCentraleAjouterExecute();
    EXPECT_EQ(sink_.Texts(), QStringList{Text(4)});
    EXPECT_EQ(Editor("TfrmCentraleEdition", 1), nullptr);
}

// Follows one position through both module families. Each controller spans 64 numbers and each bus
// 16, so controller 2, bus 3 starts at 64 + 32 = 96. Address 5 then gives readers 106 and 107, at
// two per module, and output module 101, at one per module.
TEST_F(EquipmentWindowTest, AModuleAtControllerTwoBusThreeAddressFive) {
    AddController(2, "6170");
    TfrmEquipement* window = OpenEquipment();
    EXPECT_FALSE(window->actionAscenseurs->isVisible());

    // The selected bus node supplies the controller and the bus; the dialog adds only the model
    // and the address.
    Select(*window, BusNode(*window, 2, 3));
    ChooseModule(EquipmentChanges::ModelQrn4330, 5);
    window->ActionModulesAjouterExecute();
    EXPECT_EQ(Scalar("SELECT LIBELLE FROM LECTEURS WHERE NUM_LECT = 106").toString(),
              "Lecteur 106");
    EXPECT_EQ(Scalar("SELECT LIBELLE FROM LECTEURS WHERE NUM_LECT = 107").toString(),
              "Lecteur 107");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM LECTEURS WHERE ID_CENTRALE = 2 AND NUMERO_BUS = 3 "
                     "AND TRIM(REF) = '1'")
                  .toInt(),
              2);
    // The module is looked up only after the action, since it did not exist in the tree before.
    QTreeWidgetItem* module = ModuleNode(*window, 2, 3, EquipmentModel::ReaderModule4330, 5);
    ASSERT_NE(module, nullptr) << "the tree was read again";
    EXPECT_EQ(ChildTexts(*window, module), (QStringList{"Lecteur 106", "Lecteur 107"}));

    // The bus is looked up and selected again, because the tree has been read anew since the last
    // selection.
    Select(*window, BusNode(*window, 2, 3));
    // Address 5 is still free here: reader modules and output modules do not take addresses from
    // each other.
    ChooseModule(EquipmentChanges::ModelVxm4390, 5);
    window->ActionModulesAjouterExecute();
    EXPECT_EQ(Scalar("SELECT VXM_ID FROM T_VXM WHERE ID_CENTRALE = 2 AND VXM_BUS = 3 AND "
                     "VXM_ADR = 5")
                  .toInt(),
              101);
    // Each output module has eight outputs, numbered on from the modules before it: 101 * 8 + 1 =
    // 809 up to 816.
    EXPECT_EQ(Scalar("SELECT MIN(NUM_SORT) FROM T_SORTIES_VXM WHERE VXM_ID = 101").toInt(), 809);
    EXPECT_EQ(Scalar("SELECT MAX(NUM_SORT) FROM T_SORTIES_VXM WHERE VXM_ID = 101").toInt(), 816);
    EXPECT_EQ(
        Scalar("SELECT COUNT(*) FROM T_SORTIES_VXM WHERE VXM_ID = 101 AND TRIM(REF) = '2'").toInt(),
        8);
    EXPECT_NE(ModuleNode(*window, 2, 3, EquipmentModel::OutputModule4390, 5), nullptr);
    // The lifts category was hidden at the start and appears with the site's first output module.
    EXPECT_TRUE(window->actionAscenseurs->isVisible());
    EXPECT_TRUE(sink_.Texts().isEmpty());

    // The same module again: the row is refused, nothing is read again.
    Select(*window, BusNode(*window, 2, 3));
    // Address 5 is now taken and no longer in the list, so the first entry is renamed to 5 to
    // bring about the clash.
    answer = [](QDialog& dialog) {
        auto& choice = dynamic_cast<TdlgModuleChoix&>(dialog);
        choice.cbModele->setCurrentIndex(EquipmentChanges::ModelVxm4390);
        choice.cbAdresse->setItemText(0, "5"); // as offered before the other row came
        return int(QDialog::Accepted);
    };
    window->ActionModulesAjouterExecute();
    // The list was empty before this last attempt, so the single message belongs to the refused
    // row.
    EXPECT_EQ(sink_.Texts(), QStringList{Text(4)});
}

// Reader modules have addresses 0 to 7 and output modules 0 to 15, and each family looks only at
// its own rows of this controller and bus.
TEST_F(EquipmentWindowTest, TheModuleDialogOffersTheAddressesEachFamilyLeavesFree) {
    AddController(1, "6170");
    AddReader(0, 1, 2);  // reader module at 0
    AddReader(7, 1, 2);  // second reader of the module at 3
    AddReader(16, 1, 1); // another bus
    AddOutputModule(1, 2, 0);
    AddOutputModule(1, 2, 15);
    TdlgModuleChoix dialog(nullptr, &Site(), 1, 2);
    EXPECT_EQ(dialog.windowTitle(), "Choix du module");
    EXPECT_FALSE(dialog.cbAdresse->isEnabled());
    EXPECT_FALSE(dialog.btnValider->isEnabled());
    // 0 is also a real address, so this value does not tell whether one is chosen; the disabled
    // button does.
    EXPECT_EQ(dialog.Address(), 0);
    // Each choice reads the bus anew; switching families does not carry one's addresses over.
    const struct {
        // The position of the model in cbModele, and the addresses expected for it. Readers 0 and
        // 7 block addresses 0 and 3; output modules block 0 and 15.
        int model;
        QStringList offered;
    } cases[] = {
        {EquipmentChanges::ModelQrn4330, {"1", "2", "4", "5", "6", "7"}},
        {EquipmentChanges::ModelVxm4390,
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14"}},
        {EquipmentChanges::ModelQrn4350, {"1", "2", "4", "5", "6", "7"}},
    };
    // The reader family comes before and after the output family, so entries left over from either
    // would show.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        dialog.cbModele->setCurrentIndex(c.model);
        EXPECT_EQ(Items(*dialog.cbAdresse), c.offered);
        EXPECT_TRUE(dialog.cbAdresse->isEnabled());
        EXPECT_TRUE(dialog.btnValider->isEnabled());
        // Address 0 is taken in both families, so the first entry, which is chosen by default, is
        // 1.
        EXPECT_EQ(dialog.Address(), 1);
    }

    // A full bus offers nothing.
    for (qint32 a = 1; a < 8; ++a)
        AddReader(2 * a, 1, 2);
    // The box already stands on the 4350, and setting the same index again signals no change.
    // Going through the 4330 first makes the dialog read the bus again.
    dialog.cbModele->setCurrentIndex(EquipmentChanges::ModelQrn4330);
    dialog.cbModele->setCurrentIndex(EquipmentChanges::ModelQrn4350);
    EXPECT_EQ(dialog.cbAdresse->count(), 0);
    EXPECT_FALSE(dialog.cbAdresse->isEnabled());
    EXPECT_FALSE(dialog.btnValider->isEnabled());
}

// Readers 18 and 19 are address 1 of bus 2: the bus starts at 16 and each address takes two
// numbers.
TEST_F(EquipmentWindowTest, DeletingAReaderModuleTakesBothReadersAndTheirEditors) {
    AddController(1, "6150");
    AddReader(18, 1, 2, "2");
    AddReader(19, 1, 2, "2");
    TfrmEquipement* window = OpenEquipment();
    QTreeWidgetItem* module = ModuleNode(*window, 1, 2, EquipmentModel::ReaderModule4350, 1);
    ASSERT_NE(module, nullptr);
    // Opens one editor for each reader of the module, so that the deletion has two windows to
    // close.
    for (int slot : {0, 1}) {
        Select(*window, module->child(slot));
        window->ActionLecteurModifierExecute();
    }
    // QPointer turns null when the editor is freed, so the later checks hold for a closed editor
    // whether it is deleted or only hidden.
    QPointer<QWidget> first = Editor("TfrmLecteurEdition", 18);
    QPointer<QWidget> second = Editor("TfrmLecteurEdition", 19);
    ASSERT_TRUE(first && second);

    // The answer No leaves everything.
    Select(*window, module->child(1));
    // The selection is a reader, not the module, yet the question and the deletion concern the
    // whole module.
    window->ActionModuleSupprimerExecute();
    EXPECT_EQ(Count("LECTEURS"), 2);

    sink_.ScriptAnswer(MessageAnswer::Yes);
    window->ActionModuleSupprimerExecute();
    Pump();
    EXPECT_EQ(Count("LECTEURS"), 0);
    EXPECT_FALSE(first && first->isVisible());
    EXPECT_FALSE(second && second->isVisible());
    // One question for the refused attempt and one for the accepted attempt, not one for each
    // reader.
    EXPECT_EQ(sink_.Texts(), (QStringList{Text(95), Text(95)}));
    // The bus is looked up again instead of using module, whose node may be gone after the
    // deletion.
    EXPECT_TRUE(ChildTexts(*window, BusNode(*window, 1, 2)).isEmpty());
}

TEST_F(EquipmentWindowTest, DeletingAnOutputModuleTakesItsRowAndItsOutputs) {
    AddController(1, "6150");
    // AddModule also writes the eight output rows; the fixture's AddOutputModule writes only the
    // module's row and would leave nothing to check.
    ASSERT_TRUE(EquipmentChanges::AddModule(Site(), 1, 2, EquipmentChanges::ModelVxm4390, 3));
    ASSERT_TRUE(EquipmentChanges::AddModule(Site(), 1, 2, EquipmentChanges::ModelVxm4390, 4));
    TfrmEquipement* window = OpenEquipment();
    Select(*window, ModuleNode(*window, 1, 2, EquipmentModel::OutputModule4390, 3));
    EXPECT_TRUE(window->ActionSorties4390->isVisible());
    EXPECT_FALSE(window->ActionQRNCloner->isVisible());
    sink_.ScriptAnswer(MessageAnswer::Yes);
    window->ActionModuleSupprimerExecute();
    EXPECT_EQ(Count("T_VXM"), 1);
    // Module 3 of bus 2 has id 16 + 3 = 19, its neighbour 20. The neighbour must keep its eight
    // outputs.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T_SORTIES_VXM WHERE VXM_ID = 19").toInt(), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM T_SORTIES_VXM WHERE VXM_ID = 20").toInt(), 8);
    EXPECT_EQ(ChildTexts(*window, BusNode(*window, 1, 2)),
              QStringList{QString::fromUtf8("VXM 4390  n° : 4")});
    EXPECT_EQ(sink_.Texts(), QStringList{Text(95)});
}

// The controller's own row goes, but its identification row stays and is reset: no address, port
// 0, network LAN.
TEST_F(EquipmentWindowTest, DeletingAControllerClearsItsIdentificationAndItsConnectionLetter) {
    AddController(3, "6150");
    AddController(4, "6150");
    Exec("INSERT INTO IDENTIFICATION (NUM_CENT, ADRESSE_IP, PORT, ADRESSE_LAN, PORT_LAN, "
         "CHOIX_RESEAU) VALUES (3, '10.0.0.3', 1025, '10.0.0.3', 1025, 'WAN')");
    // The row a new site lacks.
    Exec("INSERT INTO CONNEXION (DEMARRAGE, CENT_TCP_IP) VALUES ('O', 'OOOOOOOOOO')");
    TfrmEquipement* window = OpenEquipment();
    Select(*window, ControllerNode(*window, 3));
    // Opens the controller's editor, so that the deletion also has to close it.
    window->ActionCentraleModifierExecute();
    QPointer<QWidget> editor = Editor("TfrmCentraleEdition", 3);
    ASSERT_TRUE(editor);

    sink_.ScriptAnswer(MessageAnswer::Yes);
    window->ActionCentraleSupprimerExecute();
    Pump();
    EXPECT_FALSE(editor && editor->isVisible()) << "its editor closed first";
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM CENTRALES WHERE CONFIG_NUM = 3").toInt(), 0);
    // The text holds one letter for each controller, in order. Deleting controller 3 turns the
    // third letter to N and leaves the others.
    EXPECT_EQ(Scalar("SELECT CENT_TCP_IP FROM CONNEXION").toString(), "OONOOOOOOO");
    EXPECT_TRUE(Scalar("SELECT ADRESSE_IP FROM IDENTIFICATION WHERE NUM_CENT = 3").isNull());
    EXPECT_EQ(Scalar("SELECT PORT_LAN FROM IDENTIFICATION WHERE NUM_CENT = 3").toInt(), 0);
    EXPECT_EQ(Scalar("SELECT CHOIX_RESEAU FROM IDENTIFICATION WHERE NUM_CENT = 3").toString(),
              "LAN");
    EXPECT_EQ(ChildTexts(*window, nullptr),
              QStringList{QString::fromUtf8("Centrale JXR 6150  n° : 4")});
}

// The tree knows only the modules it could read, so the selection looks empty and the deletion is
// offered. The refusal comes after the question, and both rows stay.
TEST_F(EquipmentWindowTest, AControllerWithReadersOnAnUnreadableBusIsNotDeleted) {
    AddController(1, "6170");
    // Bus 2's reader has a kind that is not a number: the bus cannot be read.
    AddReader(16, 1, 2, "X");
    TfrmEquipement* window = OpenEquipment();
    EXPECT_EQ(sink_.Texts(), QStringList{Text(3)});
    // A 6170 has four buses; the list stops at bus 2, where reading failed.
    EXPECT_EQ(ChildTexts(*window, ControllerNode(*window, 1)), (QStringList{"Bus 1", "Bus 2"}))
        << "the buses after the unreadable one are skipped";
    Select(*window, ControllerNode(*window, 1));
    EXPECT_FALSE(window->HasModules());
    EXPECT_TRUE(window->ActionCentraleSupprimer->isVisible());

    // Drops the reading failure reported at opening, so that only the messages of the deletion are
    // compared.
    sink_.Clear();
    sink_.ScriptAnswer(MessageAnswer::Yes);
    window->ActionCentraleSupprimerExecute();
    // First the question, then the refusal, although the answer was Yes.
    EXPECT_EQ(sink_.Texts(), (QStringList{Text(93), Text(94)}));
    EXPECT_EQ(Count("CENTRALES"), 1);
    EXPECT_EQ(Count("LECTEURS"), 1);
}

// What the key deletes depends on the level: a bus stands for its controller, but only while that
// controller has no modules, and a reader stands for its module.
TEST_F(EquipmentWindowTest, TheDeleteKeyOnBusAndReaderNodes) {
    AddController(1, "6150");
    AddController(2, "6150");
    AddReader(64, 2, 1);
    AddReader(65, 2, 1);
    TfrmEquipement* window = OpenEquipment();

    // A bus of a controller without modules asks for the controller.
    Select(*window, BusNode(*window, 1, 2));
    // The key goes to the tree widget itself, so this covers the way from the key to the action
    // and not just the action.
    window->TreeView1->setFocus();
    QTest::keyClick(window->TreeView1, Qt::Key_Delete);
    EXPECT_EQ(sink_.Texts(), QStringList{Text(93)});
    EXPECT_EQ(Count("CENTRALES"), 2) << "answered No";

    // A bus of a controller with modules: nothing.
    sink_.Clear();
    Select(*window, BusNode(*window, 2, 2));
    QTest::keyClick(window->TreeView1, Qt::Key_Delete);
    EXPECT_TRUE(sink_.Texts().isEmpty());

    // A reader asks for its whole module.
    Select(*window, ModuleNode(*window, 2, 1, EquipmentModel::ReaderModule4330, 0)->child(1));
    sink_.ScriptAnswer(MessageAnswer::Yes);
    // Readers 64 and 65 are address 0 of controller 2, bus 1. The key on the second one removes
    // both.
    QTest::keyClick(window->TreeView1, Qt::Key_Delete);
    EXPECT_EQ(sink_.Texts(), QStringList{Text(95)});
    EXPECT_EQ(Count("LECTEURS"), 0);
}

TEST_F(EquipmentWindowTest, ADoubleClickOpensWhatEachLevelOpens) {
    AddController(1, "6150");
    AddReader(2, 1, 1, "2");
    AddReader(3, 1, 1, "2");
    AddOutputModule(1, 1, 0);
    TfrmEquipement* window = OpenEquipment();
    // Takes the middle of the node's visible rectangle as the click position, so the node is first
    // scrolled into view. The assertion on a missing node leaves only the lambda.
    auto doubleClick = [&](QTreeWidgetItem* node) {
        ASSERT_NE(node, nullptr);
        window->TreeView1->scrollToItem(node);
        window->TreeView1DblClick(window->TreeView1->visualItemRect(node).center());
        Pump();
    };

    doubleClick(ControllerNode(*window, 1));
    auto* controller = qobject_cast<TfrmCentraleEdition*>(Editor("TfrmCentraleEdition", 1));
    ASSERT_NE(controller, nullptr);
    EXPECT_FALSE(controller->CreatedHere());
    doubleClick(ControllerNode(*window, 1));
    EXPECT_EQ(TfrmParentChild::ChildrenWithTag(Area(), TfrmParentChild::EditionWindowTag).size(), 1)
        << "the open editor comes to the front";

    // A bus and a reader module have no window of their own: the number of editors stays at 1 and
    // no modal window is run.
    doubleClick(BusNode(*window, 1, 1));
    doubleClick(ModuleNode(*window, 1, 1, EquipmentModel::ReaderModule4350, 1));
    EXPECT_EQ(TfrmParentChild::ChildrenWithTag(Area(), TfrmParentChild::EditionWindowTag).size(),
              1);
    EXPECT_TRUE(modals.isEmpty());

    // An output module opens its outputs in a modal window, which is recorded in modals instead of
    // among the editors.
    doubleClick(ModuleNode(*window, 1, 1, EquipmentModel::OutputModule4390, 0));
    EXPECT_EQ(modals, QStringList{"TForm_Sorties_4390"});

    // The second reader of the module opens the odd number.
    doubleClick(ModuleNode(*window, 1, 1, EquipmentModel::ReaderModule4350, 1)->child(1));
    // Address 1 holds readers 2 and 3, so slot 2 leads to record 3.
    auto* reader = qobject_cast<TfrmLecteurEdition*>(Editor("TfrmLecteurEdition", 3));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->Model(), EquipmentModel::ReaderModule4350);
    doubleClick(ModuleNode(*window, 1, 1, EquipmentModel::ReaderModule4350, 1)->child(1));
    EXPECT_EQ(TfrmParentChild::ChildrenWithTag(Area(), TfrmParentChild::EditionWindowTag).size(),
              2);
    // A click in the tree forgets the node remembered for the editor.
    EXPECT_NE(window->RememberedNode(), 0);
    // 0 means that no node is remembered.
    window->TreeView1Click();
    EXPECT_EQ(window->RememberedNode(), 0);
}

// The tree is read again after a save, so the node is found by its position and not by its
// pointer, which may no longer be valid.
TEST_F(EquipmentWindowTest, ASaveInAnEditorLeavesTheOpenedNodeSelected) {
    AddController(1, "6150");
    AddReader(0, 1, 1);
    AddReader(1, 1, 1);
    TfrmEquipement* window = OpenEquipment();
    QTreeWidgetItem* second =
        ModuleNode(*window, 1, 1, EquipmentModel::ReaderModule4330, 0)->child(1);
    Select(*window, second);
    window->ActionLecteurModifierExecute();
    const int position = window->AbsoluteIndexOf(second);
    EXPECT_EQ(window->RememberedNode(), position);

    // Posts the message a saving editor would send, without editing anything. Pump has to deliver
    // it before the selection is checked.
    PostWindowMessage(window, WM_RECORD_SAVED, 1);
    Pump();
    ASSERT_NE(window->TreeView1->currentItem(), nullptr);
    EXPECT_EQ(window->AbsoluteIndexOf(window->TreeView1->currentItem()), position);
    // Reader 1 is the second reader of address 0, so the slot is 2 while the address stays 0.
    EXPECT_EQ(window->SelectedTag(),
              (EquipmentNodeTag{1, 1, 0, 2, EquipmentModel::ReaderModule4330}));
    EXPECT_TRUE(window->ActionLecteurModifier->isVisible());
}

// The popup first moves the selection to the node under the pointer, so the actions shown belong
// to that node and not to the one selected before.
TEST_F(EquipmentWindowTest, ThePopupSelectsTheNodeUnderThePointer) {
    AddController(1, "6150");
    AddReader(0, 1, 1);
    AddReader(1, 1, 1);
    TfrmEquipement* window = OpenEquipment();
    QTreeWidgetItem* reader =
        ModuleNode(*window, 1, 1, EquipmentModel::ReaderModule4330, 0)->child(0);
    window->menuEquipementPopup(window->TreeView1->visualItemRect(reader).center());
    EXPECT_EQ(window->TreeView1->currentItem(), reader);
    EXPECT_TRUE(window->popupModules->menuAction()->isVisible());
    EXPECT_FALSE(window->popupCentrales->menuAction()->isVisible());
    EXPECT_TRUE(window->ActionLecteurModifier->isVisible());

    // Below the last node: nothing under the pointer.
    window->menuEquipementPopup(QPoint(5, window->TreeView1->viewport()->height() - 2));
    EXPECT_FALSE(window->ActionCentraleModifier->isVisible());
    EXPECT_FALSE(window->ActionCentraleSupprimer->isVisible());
    EXPECT_FALSE(window->popupModules->menuAction()->isVisible());
}

TEST_F(EquipmentWindowTest, CloningCopiesTheModuleAndEveryResultReadsTheTreeAgain) {
    AddController(1, "6150");
    AddController(2, "6170");
    AddReader(4, 1, 1, "2");
    AddReader(5, 1, 1, "2");
    // Gives the readers values that AddReader does not set, to show that the clone takes over more
    // than the model.
    Exec("UPDATE LECTEURS SET SOCIETE = 6, ZONE_APB = 3 WHERE NUM_LECT IN (4, 5)");
    TfrmEquipement* window = OpenEquipment();
    Select(*window, ModuleNode(*window, 1, 1, EquipmentModel::ReaderModule4350, 2));
    EXPECT_TRUE(window->ActionQRNCloner->isVisible());

    // Cancelled: nothing copied, the tree read again (a row added meanwhile shows).
    AddOutputModule(2, 4, 1);
    // No answer is set yet, so the wizard is rejected.
    window->ActionQRNClonerExecute();
    EXPECT_EQ(modals, QStringList{"TwizClonageQRN"});
    EXPECT_EQ(Count("LECTEURS"), 2);
    EXPECT_NE(ModuleNode(*window, 2, 4, EquipmentModel::OutputModule4390, 1), nullptr);

    Select(*window, ModuleNode(*window, 1, 1, EquipmentModel::ReaderModule4350, 2));
    // Controller 2, bus 3, address 5 is the target, so readers 4 and 5 are copied to 106 and 107.
    answer = [](QDialog& dialog) {
        dynamic_cast<TwizClonageQRN&>(dialog).Choose(2, 3, 5);
        return int(QDialog::Accepted);
    };
    window->ActionQRNClonerExecute();
    // The label is not copied: the source reads Lecteur 4, and the copy is named after its new
    // number.
    EXPECT_EQ(Scalar("SELECT LIBELLE FROM LECTEURS WHERE NUM_LECT = 106").toString(),
              "Lecteur 106");
    EXPECT_EQ(Scalar("SELECT SOCIETE FROM LECTEURS WHERE NUM_LECT = 107").toInt(), 6);
    EXPECT_EQ(Scalar("SELECT ZONE_APB FROM LECTEURS WHERE NUM_LECT = 107").toInt(), 3);
    QTreeWidgetItem* copy = ModuleNode(*window, 2, 3, EquipmentModel::ReaderModule4350, 5);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ChildTexts(*window, copy), (QStringList{"Lecteur 106", "Lecteur 107"}));
}

// The selection is a bus, and the command window still receives the number of its controller, 7.
TEST_F(EquipmentWindowTest, OutilsOpensTheFactoryCommandsOfTheSelectedController) {
    AddController(7, "6150");
    TfrmEquipement* window = OpenEquipment();
    Select(*window, BusNode(*window, 7, 2));
    window->ActionCentraleCommandesExecute();
    EXPECT_EQ(factoryCommands, QList<int>{7});
    // The registered window is a plain QDialog, and modals holds class names, not object names.
    EXPECT_EQ(modals, QStringList{"QDialog"});
}

// Both group lists follow the same steps: the equipment window closes and the list opens at its
// height.
TEST_F(EquipmentWindowTest, TheGroupListsTakeTheWindowsPlaceWithTheHomeWindowAsOwner) {
    for (const bool lift : {false, true}) {
        SCOPED_TRACE(lift);
        QPointer<TfrmEquipement> window = OpenEquipment();
        // A height other than the fixture's 600, so the check below proves that the list takes it
        // over from the window.
        window->SubWindow()->resize(320, 555);
        if (lift)
            window->ActionGroupesAscenseursExecute();
        else
            window->ActionGroupesSortiesExecute();
        Pump();
        // Carries out pending deferred deletions, without which the pointer could still be set
        // although the window has closed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(window) << "the equipment window closed";
        const QString name = lift ? "frmGroupeAscenseurs" : "frmGroupeSorties";
        TfrmParentChild* list = nullptr;
        // Searches by object name among all frames and skips those without a widget.
        for (QMdiSubWindow* frame : Area()->subWindowList())
            if (frame->widget() && frame->widget()->objectName() == name)
                list = qobject_cast<TfrmParentChild*>(frame->widget());
        ASSERT_NE(list, nullptr);
        // The owner must be the home window, since the equipment window that opened the list is
        // already gone.
        EXPECT_EQ(list->Owner(), home_.get());
        EXPECT_EQ(list->SubWindow()->height(), 555);
        EXPECT_EQ(list->Tag(), 1);
        // Closes the list, so that the second round starts without it.
        list->CloseWindow();
        Pump();
    }
}

// The site is closed before the window is made, so its first read fails: one message, then the
// window closes itself.
TEST_F(EquipmentWindowTest, AControllerListThatCannotBeReadClosesTheWindow) {
    Site().CloseSite();
    // Made here and not by OpenEquipment, so that the QPointer follows the window from before the
    // first Pump, during which it may close.
    QPointer<TfrmEquipement> window = new TfrmEquipement(home_.get(), session_.get(), context_);
    window->SubWindow()->show();
    Pump();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(sink_.Texts(), QStringList{Text(3)});
    EXPECT_FALSE(window) << "closed and freed";
}

} // namespace
} // namespace tess::test
