// The reader module cloning wizard on a real site database (its pages, the buses by model, the
// free addresses) and the copy the equipment window makes from its choice.
#include "common/texts/MessageTable.h"
#include "tests/access/EquipmentFixture.h"
#include "workstation/access/TwizClonageQRN.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace tess::test {
namespace {

using Wizard = TwizClonageQRN;

// The texts in display order, which lets a test check both the content and the sorting of a
// drop-down.
QStringList Items(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Provides one controller of each model used here, because the model decides how many buses the
// wizard offers: two for the 6150, four for the 6170.
class ReaderModuleCloningTest : public EquipmentFixture {
protected:
    void SetUp() override {
        EquipmentFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        AddController(1, "6150");
        AddController(2, "6170");
    }
    // Goes to the address page of `controllerItem`, bus `busItem`.
    static void ToAddresses(Wizard& wizard, int controllerItem, int busItem) {
        // Takes item indexes, not numbers: items 1 and 2 lead to controller 2 and bus 3. The bus
        // may be set only after the first click, since that step fills the bus list for the chosen
        // controller.
        wizard.cbCentrales->setCurrentIndex(controllerItem);
        wizard.btnSuivant->click();
        wizard.cbBus->setCurrentIndex(busItem);
        wizard.btnSuivant->click();
    }
};

TEST_F(ReaderModuleCloningTest, ThePagesOfferTheControllersTheirBusesAndTheButtons) {
    Wizard wizard(nullptr, &Site());
    // The checks on button visibility need a shown window; in a hidden one isVisible is false for
    // every child.
    wizard.show();
    EXPECT_EQ(wizard.windowTitle(), "Assistant de clonage de module QRN");
    EXPECT_EQ(wizard.PageControl1->currentIndex(), Wizard::PageController);
    EXPECT_EQ(wizard.lblTitre->text(), QString::fromUtf8("Sélection de la centrale destination"));
    EXPECT_EQ(Items(wizard.cbCentrales), (QStringList{"1", "2"}));
    EXPECT_EQ(wizard.cbCentrales->currentIndex(), 0);
    EXPECT_TRUE(wizard.btnSuivant->isVisible());
    EXPECT_FALSE(wizard.btnTerminer->isVisible());

    wizard.btnSuivant->click();
    EXPECT_EQ(wizard.PageControl1->currentIndex(), Wizard::PageBus);
    EXPECT_EQ(Items(wizard.cbBus), (QStringList{"Bus 1", "Bus 2"})) << "a 6150";
    wizard.imgPrecedent->click();
    EXPECT_EQ(wizard.PageControl1->currentIndex(), Wizard::PageController);
    // Going back from the first page has no effect.
    wizard.imgPrecedent->click();
    EXPECT_EQ(wizard.PageControl1->currentIndex(), Wizard::PageController);
    wizard.cbCentrales->setCurrentIndex(1);
    wizard.btnSuivant->click();
    EXPECT_EQ(Items(wizard.cbBus), (QStringList{"Bus 1", "Bus 2", "Bus 3", "Bus 4"})) << "a 6170";
    wizard.cbBus->setCurrentIndex(2);
    wizard.btnSuivant->click();
    EXPECT_EQ(wizard.PageControl1->currentIndex(), Wizard::PageAddress);
    EXPECT_EQ(wizard.lblTitre->text(), QString::fromUtf8("Sélection de l'adresse"));
    EXPECT_FALSE(wizard.btnSuivant->isVisible());
    EXPECT_TRUE(wizard.btnTerminer->isVisible());
    EXPECT_TRUE(wizard.btnTerminer->isEnabled());
    // Looked up by text because used addresses are left out of the list, so an index is not the
    // address.
    wizard.cbAdresse->setCurrentIndex(wizard.cbAdresse->findText("5"));
    wizard.btnTerminer->click();
    EXPECT_EQ(wizard.result(), int(QDialog::Accepted));
    EXPECT_EQ(wizard.DestinationController(), 2);
    EXPECT_EQ(wizard.DestinationBus(), 3);
    EXPECT_EQ(wizard.DestinationAddress(), 5);
}

// A module has two readers, so the address is (number mod 16) div 2: readers 0 and 1 take address
// 0, readers 4 and 5 take address 2. Address 3 stays on offer despite the output module there.
TEST_F(ReaderModuleCloningTest, TheAddressPageNeverOffersAUsedAddress) {
    for (const qint32 n : {0, 1, 4, 5})
        AddReader(n, 1, 1, "2");
    AddOutputModule(1, 1, 3); // output modules have their own addresses
    Wizard wizard(nullptr, &Site());
    wizard.show();
    ToAddresses(wizard, 0, 0);
    EXPECT_EQ(Items(wizard.cbAdresse), (QStringList{"1", "3", "4", "5", "6", "7"}));
    EXPECT_TRUE(wizard.cbAdresse->isEnabled());

    // Back and forward again reads the bus anew; a full bus offers nothing and creates nothing.
    for (qint32 a = 1; a < 8; ++a)
        if (a != 2)
            AddReader(2 * a, 1, 1, "1");
    wizard.imgPrecedent->click();
    wizard.btnSuivant->click();
    EXPECT_TRUE(Items(wizard.cbAdresse).isEmpty());
    EXPECT_FALSE(wizard.cbAdresse->isEnabled());
    EXPECT_FALSE(wizard.btnTerminer->isEnabled());
    // Calls the handler directly, as click does nothing on a disabled button. The handler itself
    // must refuse to finish without an address.
    wizard.btnTerminerClick();
    EXPECT_TRUE(wizard.isVisible());
    EXPECT_NE(wizard.result(), int(QDialog::Accepted));
}

TEST_F(ReaderModuleCloningTest, CreerCopiesBothReadersWithEverySetting) {
    AddReader(4, 1, 1, "2");
    AddReader(5, 1, 1, "2");
    Exec("UPDATE LECTEURS SET SOCIETE = 6, ZONE_APB = 3, MODE_APB = 'S', CLAVIER = 1,"
         " CLAVIER_BUS = 2, CLAVIER_ADR = 6, CLAVIER_NUM = 2, ACC_LIBRE = 4, BADGE = '777'"
         " WHERE NUM_LECT IN (4, 5)");
    TfrmEquipement* window = OpenEquipment();
    Select(*window, ModuleNode(*window, 1, 1, EquipmentModel::ReaderModule4350, 2));
    // Runs in place of the user when the equipment window opens the wizard, and hands back the
    // dialog's result.
    answer = [](QDialog& dialog) {
        auto& wizard = dynamic_cast<Wizard&>(dialog);
        wizard.show();
        ToAddresses(wizard, 1, 2);
        wizard.cbAdresse->setCurrentIndex(wizard.cbAdresse->findText("5"));
        wizard.btnTerminer->click();
        return wizard.result();
    };
    window->ActionQRNClonerExecute();
    EXPECT_TRUE(sink_.Texts().isEmpty());
    // Controller 2, bus 3, address 5 gives 1 * 64 + 2 * 16 + 5 * 2 = 106 for the first reader and
    // 107 for the second.
    for (const qint32 n : {106, 107}) {
        SCOPED_TRACE(n);
        // Joined into one text so a single comparison covers the row. In SQL a null in one column
        // makes the whole text null, so a setting that was not copied cannot slip through.
        const QVariant row = Scalar(
            "SELECT LIBELLE || '|' || ID_CENTRALE || '|' || NUMERO_BUS || '|' || TRIM(REF) || '|' "
            "||"
            " SOCIETE || '|' || ZONE_APB || '|' || TRIM(MODE_APB) || '|' || CLAVIER || '|' ||"
            " CLAVIER_BUS || '|' || CLAVIER_ADR || '|' || CLAVIER_NUM || '|' || ACC_LIBRE || '|' ||"
            " BADGE FROM LECTEURS WHERE NUM_LECT = ?",
            {n});
        // The label, controller and bus follow the new number; the remaining settings are those of
        // the source. The keypad's bus 2 and address 6 are copied as they stand and not moved to
        // the new place.
        EXPECT_EQ(row.toString(), QStringLiteral("Lecteur %1|2|3|2|6|3|S|1|2|6|2|4|777").arg(n));
    }
    QTreeWidgetItem* copy = ModuleNode(*window, 2, 3, EquipmentModel::ReaderModule4350, 5);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ChildTexts(*window, copy), (QStringList{"Lecteur 106", "Lecteur 107"}));
}

// The source module has its first reader alone, so the copy must not invent a second one.
TEST_F(ReaderModuleCloningTest, AFirstReaderAloneGivesOneRowAndARefusedCopyIsReported) {
    AddReader(4, 1, 1, "1");
    TfrmEquipement* window = OpenEquipment();
    Select(*window, ModuleNode(*window, 1, 1, EquipmentModel::ReaderModule4330, 2));
    answer = [](QDialog& dialog) {
        // Sets controller 2, bus 1, address 0 without walking through the pages, which makes the
        // new number 64.
        dynamic_cast<Wizard&>(dialog).Choose(2, 1, 0);
        return int(QDialog::Accepted);
    };
    window->ActionQRNClonerExecute();
    EXPECT_EQ(Count("LECTEURS WHERE ID_CENTRALE = 2"), 1);
    EXPECT_EQ(Scalar("SELECT LIBELLE FROM LECTEURS WHERE NUM_LECT = 64").toString(), "Lecteur 64");
    EXPECT_TRUE(sink_.Texts().isEmpty());

    // The same destination again: the number is in use, the table refuses it.
    Select(*window, ModuleNode(*window, 1, 1, EquipmentModel::ReaderModule4330, 2));
    window->ActionQRNClonerExecute();
    // The wizard's pages would not offer a used address, but Choose goes past them, so the refusal
    // comes from the insert and is reported as one message.
    EXPECT_EQ(sink_.Texts(), QStringList{MessageTable::Textes(4)});
    // Still the source 4 and the first copy 64: the refused attempt left no row behind.
    EXPECT_EQ(Count("LECTEURS"), 2);
    EXPECT_NE(ModuleNode(*window, 2, 1, EquipmentModel::ReaderModule4330, 0), nullptr);
}

} // namespace
} // namespace tess::test
