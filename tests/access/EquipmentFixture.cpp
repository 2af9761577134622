/*
 * Builds a site database without controllers and opens the equipment window on it, so that a test
 * can add rows, open the window and look at its tree. Rows go in by plain SQL, so those added
 * after OpenEquipment show only once the window reads its tree again. The node finders build on
 * each other, from controller to bus to module, and compare node tags, not texts. Modal windows
 * wait for no user: their class names go to modals and answer gives the result.
 */
#include "tests/access/EquipmentFixture.h"

#include "workstation/access/AccessWindows.h"
#include "workstation/access/EditionWindowLookup.h"

#include <QMdiSubWindow>
#include <QTreeWidget>

namespace tess::test {

void EquipmentFixture::SetUp() {
    AccessFixture::SetUp();
    // A fatal failure in the base SetUp leaves only that function, so it is checked here before
    // its objects are used.
    ASSERT_FALSE(HasFatalFailure());
    RegisterAccessWindows(factory_, context_);
    // The factory command window of the selected controller: its number is recorded.
    factory_.Register(QStringLiteral("TForm_Cde_Usine"), [this](QWidget* owner, Session*, int n) {
        factoryCommands << n;
        auto* dialog = new QDialog(owner);
        dialog->setObjectName(QStringLiteral("Form_Cde_Usine"));
        return dialog;
    });
    context_.windows = &factory_;
    // A new site has no controller.
    Exec("DELETE FROM CENTRALES");
}

TfrmEquipement* EquipmentFixture::OpenEquipment() {
    auto* window = new TfrmEquipement(home_.get(), session_.get(), context_);
    // The lambda reads answer at each call, so a test may set or change it after the window is
    // open.
    window->RunModal = [this](QDialog& dialog) {
        modals << EditionWindowLookup::ClassNameOf(&dialog);
        return answer ? answer(dialog) : int(QDialog::Rejected);
    };
    window->SubWindow()->resize(320, 600);
    window->SubWindow()->show();
    Pump();
    return window;
}

void EquipmentFixture::AddController(qint32 number, const QString& model) {
    Exec("INSERT INTO CENTRALES (CONFIG_NUM, CONFIG_REF) VALUES (?, ?)", {number, model});
}

void EquipmentFixture::AddReader(qint32 number, qint32 controller, qint32 bus, const QString& ref,
                                 const QString& label) {
    Exec("INSERT INTO LECTEURS (NUM_LECT, ID_CENTRALE, NUMERO_BUS, LIBELLE, REF) "
         "VALUES (?, ?, ?, ?, ?)",
         {number, controller, bus,
          label.isEmpty() ? QStringLiteral("Lecteur %1").arg(number) : label, ref});
}

void EquipmentFixture::AddOutputModule(qint32 controller, qint32 bus, qint32 address) {
    Exec("INSERT INTO T_VXM (ID_CENTRALE, VXM_BUS, VXM_ADR) VALUES (?, ?, ?)",
         {controller, bus, address});
}

QTreeWidgetItem* EquipmentFixture::ControllerNode(TfrmEquipement& window, qint32 controller) {
    for (int i = 0; i < window.TreeView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = window.TreeView1->topLevelItem(i);
        if (TfrmEquipement::TagOf(node).controller == controller)
            return node;
    }
    return nullptr;
}

// A missing controller gives a null parent, which ends the loop at once and returns null.
QTreeWidgetItem* EquipmentFixture::BusNode(TfrmEquipement& window, qint32 controller, qint32 bus) {
    QTreeWidgetItem* parent = ControllerNode(window, controller);
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (TfrmEquipement::TagOf(parent->child(i)).bus == bus)
            return parent->child(i);
    return nullptr;
}

// The address alone is not enough: a reader module and an output module can both sit at address 5
// of one bus.
QTreeWidgetItem* EquipmentFixture::ModuleNode(TfrmEquipement& window, qint32 controller, qint32 bus,
                                              qint32 model, qint32 address) {
    QTreeWidgetItem* parent = BusNode(window, controller, bus);
    for (int i = 0; parent && i < parent->childCount(); ++i) {
        const EquipmentNodeTag tag = TfrmEquipement::TagOf(parent->child(i));
        if (tag.model == model && tag.address == address)
            return parent->child(i);
    }
    return nullptr;
}

// On a null node the assertion leaves only Select; the calling test goes on with its old
// selection.
void EquipmentFixture::Select(TfrmEquipement& window, QTreeWidgetItem* node) {
    ASSERT_NE(node, nullptr);
    window.TreeView1->setCurrentItem(node);
}

// Null means the top level, so a failed lookup passed here gives the controllers' texts, not an
// empty list.
QStringList EquipmentFixture::ChildTexts(TfrmEquipement& window, QTreeWidgetItem* node) {
    QStringList texts;
    const int count = node ? node->childCount() : window.TreeView1->topLevelItemCount();
    for (int i = 0; i < count; ++i)
        texts << (node ? node->child(i) : window.TreeView1->topLevelItem(i))->text(0);
    return texts;
}

QWidget* EquipmentFixture::Editor(const char* className, qint32 recordId) {
    return EditionWindowLookup::Find(Area(), QString::fromLatin1(className), recordId);
}

} // namespace tess::test
