/*
 * Shows the controllers of a site, with their buses, modules and readers, as a tree, and offers
 * the actions that fit the selected node. FormShow reads the site into an EquipmentTree and
 * ShowTree turns it into items, each carrying a packed tag; the handlers unpack the tag of the
 * current item to know which record to act on. A change of selection runs TreeView1Change, which
 * updates hasModules_ and then the visibility of the actions shared by the menu bar and the popup.
 * Deleting, adding a module and cloning write to the database and then rebuild the tree through
 * FormShow. The remembered_ field keeps the position of an opened node for such a rebuild.
 */
#include "workstation/access/TfrmEquipement.h"

#include "common/PictureHelpers.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "workstation/access/EditionWindowLookup.h"
#include "workstation/access/EquipmentChanges.h"
#include "workstation/access/EquipmentTree.h"
#include "workstation/access/TForm_Sorties_4390.h"
#include "workstation/access/TdlgCentraleChoix.h"
#include "workstation/access/TdlgModuleChoix.h"
#include "workstation/access/TfrmCentraleEdition.h"
#include "workstation/access/TfrmLecteurEdition.h"
#include "workstation/access/TwizClonageQRN.h"
#include "workstation/core/HomeWindowFactory.h"
#include "workstation/sitedb/TdmSite.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <memory>

namespace tess {

namespace {

// lstTextes 3 "Erreur de lecture des données", 4 "Erreur pendant la création",
// 93 "Voulez-vous supprimer cette centrale ?", 94 "Erreur lors de la suppression de la
// centrale", 95 "Voulez-vous supprimer ce module ?", 96 "Erreur lors de la suppression du
// module".
constexpr int kTextReadFailed = 3;
constexpr int kTextCreateFailed = 4;
constexpr int kTextDeleteController = 93;
constexpr int kTextControllerNotDeleted = 94;
constexpr int kTextDeleteModule = 95;
constexpr int kTextModuleNotDeleted = 96;

// The role under which column 0 of each item holds its packed tag. NewNode writes it and TagOf
// reads it back.
constexpr int TagRole = Qt::UserRole;

// Class names by which EditionWindowLookup finds an editor that is already open, together with a
// record number. They must follow the classes if those are renamed, or the lookups would miss the
// open windows.
const char* const ControllerEditorClass = "TfrmCentraleEdition";
const char* const ReaderEditorClass = "TfrmLecteurEdition";

// The pictures of the menu bar and of the tree, by position.
const char* const Pictures24[] = {"Centrales_24x24",   "TreeNode_16x16",
                                  "Modules_24x24",     "Ascenseurs_24x24",
                                  "Ajouter_24x24",     "Ouvrir_24x24",
                                  "Supprimer_24x24",   "Groupes_sorties_24x24",
                                  "VXM_Sorties_24x24", "Groupes_Ascenseurs_24x24"};
// NewNode uses a node's picture number as an index into this list, and the popup menu takes
// positions 0 and 3. Add new pictures at the end; an insertion would shift the icons.
const char* const Pictures16[] = {
    "Centrales_16x16",   "TreeNode_16x16",       "QRN_16x16",       "Lecteur_16x16",
    "Ajouter_16x16",     "Ouvrir_16x16",         "Supprimer_16x16", "Groupes_sorties_16x16",
    "VXM_Sorties_16x16", "Groupes_Sorties_16x16"};

// Taking the array by reference lets the compiler deduce its length N, so the loop always covers
// the whole table.
template <std::size_t N>
void LoadPictures(const char* const (&names)[N], int size, QList<QPixmap>& list) {
    list.clear();
    for (const char* name : names)
        if (!AddResourceBitmapToImageList(QString::fromLatin1(name), size, size, list)) {
            // The positions hold even without the picture.
            QPixmap blank(size, size);
            // A new QPixmap has undefined content until it is filled, so without this the
            // placeholder could show random pixels.
            blank.fill(Qt::transparent);
            list.append(blank);
        }
}

// Turns one node and, by recursion, everything below it into items. The result belongs to no tree
// yet: the caller must attach it, and the children belong to their parent item from addChildren
// on.
QTreeWidgetItem* NewNode(const EquipmentTreeNode& node, const QList<QPixmap>& pictures) {
    auto* item = new QTreeWidgetItem(QStringList{node.text});
    item->setData(0, TagRole, node.tag.Pack());
    // A picture number outside the list, negative ones included, leaves the item without an icon.
    if (node.picture >= 0 && node.picture < pictures.size())
        item->setIcon(0, QIcon(pictures[node.picture]));
    QList<QTreeWidgetItem*> children;
    children.reserve(node.children.size());
    for (const EquipmentTreeNode& child : node.children)
        children.append(NewNode(child, pictures));
    item->addChildren(children);
    return item;
}

} // namespace

// The pictures are loaded before BuildComponents, because the actions and the popup menu take
// their icons from ImageList24 and ImageList16 while they are created. The tree stays empty until
// FormShow.
TfrmEquipement::TfrmEquipement(QWidget* owner, Session* session, const AccessContext& context)
    : TfrmParentChild(owner), session_(session), context_(context) {
    setObjectName(QStringLiteral("frmEquipement"));
    setWindowTitle(QStringLiteral("Equipements"));
    setProperty("HelpContext", 9005);
    setMinimumSize(280, 330);
    // Every modal dialog of this window is run through this member, so replacing it changes how
    // all of them are run. Handlers compare the result with QDialog::Accepted.
    RunModal = [](QDialog& dialog) { return dialog.exec(); };
    LoadPictures(Pictures24, 24, ImageList24);
    LoadPictures(Pictures16, 16, ImageList16);
    BuildComponents();
}

TfrmEquipement::~TfrmEquipement() = default;

// Creates an action owned by the window. The picture is a position in the 24 pixel list, and a
// position outside it gives an action without an icon.
QAction* TfrmEquipement::NewAction(const char* name, const QString& caption, int picture) {
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    if (picture >= 0 && picture < ImageList24.size())
        action->setIcon(QIcon(ImageList24[picture]));
    return action;
}

// Creates the actions first, then the menu bar, the tree and the popup. Both menus hold the same
// QAction objects, so hiding an action removes it from both at once.
void TfrmEquipement::BuildComponents() {
    ActionCentraleAjouter = NewAction("ActionCentraleAjouter", QStringLiteral("&Ajouter"), 4);
    ActionCentraleModifier = NewAction("ActionCentraleModifier", QStringLiteral("&Ouvrir"), 5);
    ActionCentraleSupprimer = NewAction("ActionCentraleSupprimer", QStringLiteral("&Supprimer"), 6);
    ActionCentraleCommandes = NewAction("ActionCentraleCommandes", QStringLiteral("O&utils"), 0);
    ActionModulesAjouter = NewAction("ActionModulesAjouter", QStringLiteral("&Ajouter"), 4);
    ActionQRNCloner =
        NewAction("ActionQRNCloner", QString::fromUtf8("A&jouter à partir de ce modèle"), 4);
    ActionModuleSupprimer = NewAction("ActionModuleSupprimer", QStringLiteral("&Supprimer"), 6);
    ActionLecteurModifier = NewAction("ActionLecteurModifier", QStringLiteral("Ouvrir"), 5);
    ActionSorties4390 = NewAction("ActionSorties4390", QStringLiteral("&Sorties VXM 4390"), 8);
    ActionGroupesSorties =
        NewAction("ActionGroupesSorties", QStringLiteral("&Groupes de sorties"), 7);
    ActionGroupesAscenseurs =
        NewAction("ActionGroupesAscenseurs", QStringLiteral("G&roupes Ascenseurs"), 9);
    // Pairs each action with its handler. An action missing from this table would show in the
    // menus but do nothing when chosen.
    const std::pair<QAction*, void (TfrmEquipement::*)()> handlers[] = {
        {ActionCentraleAjouter, &TfrmEquipement::ActionCentraleAjouterExecute},
        {ActionCentraleModifier, &TfrmEquipement::ActionCentraleModifierExecute},
        {ActionCentraleSupprimer, &TfrmEquipement::ActionCentraleSupprimerExecute},
        {ActionCentraleCommandes, &TfrmEquipement::ActionCentraleCommandesExecute},
        {ActionModulesAjouter, &TfrmEquipement::ActionModulesAjouterExecute},
        {ActionQRNCloner, &TfrmEquipement::ActionQRNClonerExecute},
        {ActionModuleSupprimer, &TfrmEquipement::ActionModuleSupprimerExecute},
        {ActionLecteurModifier, &TfrmEquipement::ActionLecteurModifierExecute},
        {ActionSorties4390, &TfrmEquipement::ActionSorties4390Execute},
        {ActionGroupesSorties, &TfrmEquipement::ActionGroupesSortiesExecute},
        {ActionGroupesAscenseurs, &TfrmEquipement::ActionGroupesAscenseursExecute},
    };
    // The lambda copies the method pointer, as the table is gone when the action is triggered. The
    // form handler = handler is needed because, before C++20, a lambda can't capture a structured
    // binding by its bare name.
    for (const auto& [action, handler] : handlers)
        connect(action, &QAction::triggered, this,
                [this, handler = handler] { (this->*handler)(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The menu bar, by category.
    ActionMainMenuBar1 = new QMenuBar(this);
    ActionMainMenuBar1->setObjectName(QStringLiteral("ActionMainMenuBar1"));
    menuCentrales = ActionMainMenuBar1->addMenu(QStringLiteral("&Centrales"));
    menuCentrales->addActions({ActionCentraleAjouter, ActionCentraleModifier,
                               ActionCentraleSupprimer, ActionCentraleCommandes});
    menuModules = ActionMainMenuBar1->addMenu(QStringLiteral("&Modules"));
    menuModules->addActions({ActionModulesAjouter, ActionQRNCloner, ActionModuleSupprimer});
    // The action that stands for the whole submenu in the bar. Hiding it hides the category,
    // whatever the state of the entries inside.
    ActionModules = menuModules->menuAction();
    ActionModules->setObjectName(QStringLiteral("ActionModules"));
    menuAscenseurs = ActionMainMenuBar1->addMenu(QStringLiteral("&Ascenseurs"));
    menuAscenseurs->addActions({ActionSorties4390, ActionGroupesSorties, ActionGroupesAscenseurs});
    actionAscenseurs = menuAscenseurs->menuAction();
    actionAscenseurs->setObjectName(QStringLiteral("actionAscenseurs"));
    layout->setMenuBar(ActionMainMenuBar1);

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setColumnCount(1);
    TreeView1->setIconSize(QSize(16, 16));
    // Double-clicking is reserved for opening the node, so it must not fold the branch as well.
    TreeView1->setExpandsOnDoubleClick(false);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Two filters are needed because key presses go to the tree itself while mouse events go to
    // its viewport; eventFilter tells them apart by the watched object.
    TreeView1->installEventFilter(this);
    TreeView1->viewport()->installEventFilter(this);
    layout->addWidget(TreeView1, 1);
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] { TreeView1Change(); });

    // The popup of the tree: the controller's actions, then the modules'.
    menuEquipement = new QMenu(this);
    menuEquipement->setObjectName(QStringLiteral("menuEquipement"));
    // value() gives an empty pixmap when the position doesn't exist, where the index operator
    // would fail.
    popupCentrales =
        menuEquipement->addMenu(QIcon(ImageList16.value(0)), QStringLiteral("Centrales"));
    popupCentrales->addActions({ActionCentraleAjouter, ActionCentraleModifier,
                                ActionCentraleSupprimer, ActionCentraleCommandes});
    popupModules = menuEquipement->addMenu(QIcon(ImageList16.value(3)), QStringLiteral("Modules"));
    // Opening a reader is offered in this popup and not in the menu bar. The outputs entry is in
    // both, under the lifts category in the bar.
    popupModules->addActions({ActionModulesAjouter, ActionQRNCloner, ActionLecteurModifier,
                              ActionModuleSupprimer, ActionSorties4390});
    connect(popupModules->menuAction(), &QAction::triggered, this,
            [this] { actionAscenseursExecute(); });
    // The handler runs first, since it selects the node under the cursor and decides which entries
    // are visible; popup() then shows the menu in that state and returns at once. The position is
    // in viewport coordinates, hence the mapping.
    connect(TreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        menuEquipementPopup(position);
        menuEquipement->popup(TreeView1->viewport()->mapToGlobal(position));
    });
}

// -------------------------------------------------------------------------- the tree

void TfrmEquipement::FormShow() {
    // Rebuilds everything from the database. The tree's signals are blocked until the end of the
    // method, so clearing and filling don't run TreeView1Change on a half-built tree; ShowTree
    // calls it directly instead.
    const QSignalBlocker quiet(TreeView1);
    TreeView1->clear();
    controllerCount_ = 0;
    outputModuleCount_ = 0;
    hasModules_ = false;
    EquipmentTree tree;
    // Having no site is treated like a failed read: the user gets the same message and the window
    // closes.
    if (context_.site)
        tree = EquipmentTree::Read(*context_.site);
    else
        tree.controllersRead = false;
    if (!tree.controllersRead) {
        ShowError(kTextReadFailed);
        // Closed once this handler is over: the show that runs it is still being delivered.
        QMetaObject::invokeMethod(this, &TfrmParentChild::CloseWindow, Qt::QueuedConnection);
        return;
    }
    // A bus that couldn't be read doesn't stop the display: there is one message for each failure
    // counted, and the nodes that were read are still shown.
    for (int i = 0; i < tree.busReadFailures; ++i)
        ShowError(kTextReadFailed);
    ShowTree(tree);
}

// Fills a tree that FormShow has just emptied, then sets the selection. The counts are copied
// first because TreeView1Change passes them on to the rules for the actions.
void TfrmEquipement::ShowTree(const EquipmentTree& tree) {
    controllerCount_ = tree.controllerCount;
    outputModuleCount_ = tree.outputModuleCount;
    // Painting is suspended while items are added and expanded, so a large site appears in one go.
    TreeView1->setUpdatesEnabled(false);
    QList<QTreeWidgetItem*> controllers;
    controllers.reserve(tree.controllers.size());
    for (const EquipmentTreeNode& controller : tree.controllers)
        controllers.append(NewNode(controller, ImageList16));
    TreeView1->addTopLevelItems(controllers);
    // Comes after the items have joined the tree, as only items already in it can be expanded.
    TreeView1->expandAll();
    TreeView1->setUpdatesEnabled(true);
    if (TreeView1->topLevelItemCount() > 0)
        TreeView1->setCurrentItem(TreeView1->topLevelItem(0));
    // Called by hand because the signals are blocked here. It also covers an empty tree, where
    // nothing is selected and the actions still have to be updated.
    TreeView1Change();
    // After a save in an editor the node that was opened is selected again.
    if (remembered_ != 0)
        if (QTreeWidgetItem* node = NodeAt(remembered_)) {
            TreeView1->setCurrentItem(node);
            TreeView1Change();
        }
}

// No node gives a default tag, so callers can pass the current item without testing it first.
EquipmentNodeTag TfrmEquipement::TagOf(const QTreeWidgetItem* node) {
    return node ? EquipmentNodeTag::Unpack(node->data(0, TagRole).toUInt()) : EquipmentNodeTag{};
}

// Counts the ancestors of the node: 0 for a top-level controller, 1 for its direct children, 2 for
// theirs. The levels of EquipmentSelection must agree with this depth.
int TfrmEquipement::LevelOf(const QTreeWidgetItem* node) {
    if (!node)
        return EquipmentSelection::None;
    int level = 0;
    for (const QTreeWidgetItem* parent = node->parent(); parent; parent = parent->parent())
        ++level;
    return level;
}

int TfrmEquipement::SelectedLevel() const {
    return LevelOf(TreeView1->currentItem());
}

EquipmentNodeTag TfrmEquipement::SelectedTag() const {
    return TagOf(TreeView1->currentItem());
}

// Position of a node in a walk that visits a parent before its children and ignores what is
// folded. With two controllers of two empty buses each, the first controller is 0, its buses 1 and
// 2, and the second controller 3. A node not in the tree gives -1.
int TfrmEquipement::AbsoluteIndexOf(const QTreeWidgetItem* node) const {
    int index = 0;
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it, ++index)
        if (*it == node)
            return index;
    return -1;
}

// The reverse of AbsoluteIndexOf, using the same walk. A negative position or one past the last
// node gives null.
QTreeWidgetItem* TfrmEquipement::NodeAt(int absoluteIndex) const {
    int index = 0;
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it, ++index)
        if (index == absoluteIndex)
            return *it;
    return nullptr;
}

// -------------------------------------------------------------------------- actions offered

void TfrmEquipement::TreeView1Change() {
    // Starts from false, so an empty selection counts as having no modules.
    hasModules_ = false;
    QTreeWidgetItem* controller = TreeView1->currentItem();
    // Climbs to the top-level item, so the answer is the same whichever node of the controller is
    // selected.
    while (controller && controller->parent())
        controller = controller->parent();
    // The children of a controller are its buses, and the children of a bus its modules: one bus
    // with a child is enough to set the flag. TreeView1KeyDown relies on it to keep Delete away
    // from a controller that still has modules.
    if (controller)
        for (int b = 0; b < controller->childCount(); ++b)
            if (controller->child(b)->childCount() > 0)
                hasModules_ = true;
    UpdateActions();
}

// Reads the present visibility back from the actions themselves, so there is no second copy of
// this state to keep in step. Each field here needs its counterpart in ApplyActions.
EquipmentActionState TfrmEquipement::CurrentActions() const {
    EquipmentActionState s;
    s.popupControllers = popupCentrales->menuAction()->isVisible();
    s.popupModules = popupModules->menuAction()->isVisible();
    s.controllerAdd = ActionCentraleAjouter->isVisible();
    s.controllerOpen = ActionCentraleModifier->isVisible();
    s.controllerDelete = ActionCentraleSupprimer->isVisible();
    s.moduleAdd = ActionModulesAjouter->isVisible();
    s.moduleClone = ActionQRNCloner->isVisible();
    s.moduleDelete = ActionModuleSupprimer->isVisible();
    s.readerOpen = ActionLecteurModifier->isVisible();
    s.outputs4390 = ActionSorties4390->isVisible();
    s.modulesCategory = ActionModules->isVisible();
    s.liftsCategory = actionAscenseurs->isVisible();
    return s;
}

void TfrmEquipement::ApplyActions(const EquipmentActionState& s) {
    popupCentrales->menuAction()->setVisible(s.popupControllers);
    popupModules->menuAction()->setVisible(s.popupModules);
    ActionCentraleAjouter->setVisible(s.controllerAdd);
    ActionCentraleModifier->setVisible(s.controllerOpen);
    // The tools entry has no field of its own in the state: it follows the entry that opens the
    // controller.
    ActionCentraleCommandes->setVisible(s.controllerOpen);
    ActionCentraleSupprimer->setVisible(s.controllerDelete);
    ActionModulesAjouter->setVisible(s.moduleAdd);
    ActionQRNCloner->setVisible(s.moduleClone);
    ActionModuleSupprimer->setVisible(s.moduleDelete);
    ActionLecteurModifier->setVisible(s.readerOpen);
    ActionSorties4390->setVisible(s.outputs4390);
    ActionModules->setVisible(s.modulesCategory);
    actionAscenseurs->setVisible(s.liftsCategory);
}

// Gathers the selection and the counts and lets the free function of the same name decide. The
// tess:: prefix is required, as the member would otherwise hide that function.
void TfrmEquipement::UpdateActions() {
    EquipmentSelection selection;
    selection.level = SelectedLevel();
    selection.tag = SelectedTag();
    selection.controllerCount = controllerCount_;
    selection.outputModuleCount = outputModuleCount_;
    selection.hasModules = hasModules_;
    ApplyActions(tess::UpdateActions(selection, CurrentActions()));
}

// Selects the node under the cursor before the menu opens, so the entries apply to the node that
// was clicked and not to the one selected earlier.
void TfrmEquipement::menuEquipementPopup(const QPoint& position) {
    if (QTreeWidgetItem* node = TreeView1->itemAt(position)) {
        TreeView1->setCurrentItem(node);
        TreeView1Change();
        return;
    }
    // The click fell on an empty area, so the entries that open or delete a controller and the
    // modules submenu are withdrawn. The selection doesn't change. The two actions are shared with
    // the menu bar and disappear there too, until the next update of the actions.
    ActionCentraleModifier->setVisible(false);
    ActionCentraleSupprimer->setVisible(false);
    popupModules->menuAction()->setVisible(false);
}

// -------------------------------------------------------------------------- mouse and keyboard

void TfrmEquipement::TreeView1Click() {
    // Drops the remembered position, so the next rebuild settles on the first node.
    remembered_ = 0;
}

// The position comes from an event of the viewport, which is the coordinate system itemAt expects.
// The node is made current first, because the handlers called below read the current item.
void TfrmEquipement::TreeView1DblClick(const QPoint& position) {
    QTreeWidgetItem* node = TreeView1->itemAt(position);
    if (!node)
        return;
    TreeView1->setCurrentItem(node);
    TreeView1Change();
    const EquipmentNodeTag tag = TagOf(node);
    // A controller opens its editor, an output module the outputs window and a reader its own
    // editor. A bus does nothing, nor does a module of another kind: its readers are opened one by
    // one.
    switch (LevelOf(node)) {
    case EquipmentSelection::ControllerLevel:
        ActionCentraleModifierExecute();
        break;
    case EquipmentSelection::ModuleLevel:
        if (tag.IsOutputModule())
            ActionSorties4390Execute();
        break;
    case EquipmentSelection::ReaderLevel:
        if (tag.IsReaderModule())
            ActionLecteurModifierExecute();
        break;
    default:
        break;
    }
}

void TfrmEquipement::TreeView1KeyDown(int key) {
    if (key != Qt::Key_Delete)
        return;
    // A deletion shifts the positions of the nodes after it, so a position remembered earlier
    // could point at another node.
    remembered_ = 0;
    if (!TreeView1->currentItem())
        return;
    const EquipmentNodeTag tag = SelectedTag();
    // Modules are tested first. A controller is offered for deletion from the keyboard only when
    // none of its buses has a module.
    if (tag.IsReaderModule() || tag.IsOutputModule())
        ActionModuleSupprimerExecute();
    else if (tag.IsControllerModel() && !hasModules_)
        // A bus node carries its controller's model: Delete there offers the controller.
        ActionCentraleSupprimerExecute();
}

// Returning true swallows the event. Delete and the double click stop here, while a mouse release
// is passed on so the tree can still finish its own handling of the click.
bool TfrmEquipement::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TreeView1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        TreeView1KeyDown(Qt::Key_Delete);
        return true;
    }
    if (watched == TreeView1->viewport()) {
        if (event->type() == QEvent::MouseButtonRelease) {
            TreeView1Click();
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            TreeView1DblClick(static_cast<QMouseEvent*>(event)->position().toPoint());
            return true;
        }
    }
    return TfrmParentChild::eventFilter(watched, event);
}

// -------------------------------------------------------------------------- messages

void TfrmEquipement::ShowError(int text) const {
    // Without a message sink the error goes unreported, and the callers carry on in the same way.
    if (context_.messages)
        context_.messages->Error(MessageTable::Textes(text));
}

// Only a clear Yes counts. Without a message sink nobody can answer, so the result is false and
// the deletion that asked doesn't take place.
bool TfrmEquipement::Confirm(int text) const {
    return context_.messages &&
           context_.messages->Question(MessageTable::Textes(text), MessageButtons::YesNo) ==
               MessageAnswer::Yes;
}

// -------------------------------------------------------------------------- controllers

void TfrmEquipement::ActionCentraleAjouterExecute() {
    if (!context_.site)
        return;
    qint32 number = 0;
    QString model;
    {
        // The dialog lives only within this block: the number and the model are copied out, and it
        // is destroyed before the row is written and the editor opens. Cancelling leaves the
        // database untouched.
        TdlgCentraleChoix dialog(nullptr, context_.site);
        if (RunModal(dialog) != QDialog::Accepted)
            return;
        number = dialog.SelectedNumber();
        model = dialog.cbModele->currentText();
    }
    // Zero means success here, unlike the bool that AddModule returns.
    if (EquipmentChanges::AddController(*context_.site, number, model) != 0) {
        ShowError(kTextCreateFailed);
        return;
    }
    // The tree isn't read again at this point, so the count is kept up by hand, and the Add entry
    // disappears once the capacity is reached.
    ++controllerCount_;
    ActionCentraleAjouter->setVisible(controllerCount_ < ControllerCapacity);
    // No rebuild now: the editor reports the controller saved when it closes, also after it
    // has dropped the row it was opened for.
    OpenControllerEditor(number, true);
}

// Shared by adding and opening. The createdHere argument tells the editor that the row was
// inserted just for it, which is so after an addition and not when an existing controller is
// opened.
void TfrmEquipement::OpenControllerEditor(qint32 number, bool createdHere) {
    const QPoint position = GetNextChildPosition();
    auto* editor = new TfrmCentraleEdition(this, createdHere, number, context_);
    EditionWindowLookup::Place(MdiAreaOf(Owner()), editor, position);
}

void TfrmEquipement::ActionCentraleModifierExecute() {
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (!node)
        return;
    // Stored before the lookup, so it holds whether a new editor opens or an open one comes to the
    // front.
    remembered_ = AbsoluteIndexOf(node);
    const qint32 number = TagOf(node).controller;
    // One editor per controller: a second request brings the first window forward instead of
    // creating another for the same row.
    if (QWidget* open = EditionWindowLookup::Find(
            MdiAreaOf(Owner()), QString::fromLatin1(ControllerEditorClass), number)) {
        EditionWindowLookup::BringToFront(open);
        return;
    }
    OpenControllerEditor(number, false);
}

// True when no editor is open for the record or when it agreed to close; false means that it is
// still open, and the caller must then give up its deletion.
bool TfrmEquipement::CloseEditor(const char* className, qint32 recordId) {
    QWidget* open =
        EditionWindowLookup::Find(MdiAreaOf(Owner()), QString::fromLatin1(className), recordId);
    return !open || EditionWindowLookup::Close(open);
}

// The order matters: ask, close the editor, delete, then rebuild. Each step that fails or is
// refused ends the method before the next one.
void TfrmEquipement::ActionCentraleSupprimerExecute() {
    if (!TreeView1->currentItem() || !context_.site)
        return;
    const qint32 number = SelectedTag().controller;
    if (!Confirm(kTextDeleteController))
        return;
    // An editor kept open (Cancel at its question) would write into a deleted row.
    if (!CloseEditor(ControllerEditorClass, number))
        return;
    // Any result other than Deleted is reported with the same message, and the tree is left as it
    // was.
    if (EquipmentChanges::DeleteController(*context_.site, number) !=
        EquipmentChanges::ControllerDeletion::Deleted) {
        ShowError(kTextControllerNotDeleted);
        return;
    }
    FormShow();
}

void TfrmEquipement::ActionCentraleCommandesExecute() {
    if (!TreeView1->currentItem() || !context_.windows)
        return;
    // The pointer destroys the window when the method ends, although it also has this window as
    // parent. A window that isn't a QDialog, or none at all, is simply not run.
    std::unique_ptr<QWidget> window(context_.windows->Create(
        QStringLiteral("TForm_Cde_Usine"), this, session_, SelectedTag().controller));
    if (auto* dialog = qobject_cast<QDialog*>(window.get()))
        RunModal(*dialog);
}

// -------------------------------------------------------------------------- modules and readers

void TfrmEquipement::ActionModulesAjouterExecute() {
    // Adds a module to the bus that the selected node belongs to; the tag supplies both controller
    // and bus.
    if (!TreeView1->currentItem() || !context_.site)
        return;
    const EquipmentNodeTag tag = SelectedTag();
    int model = -1;
    qint32 address = 0;
    {
        // The dialog is destroyed at the end of the block, after the model and the address have
        // been copied out of it.
        TdlgModuleChoix dialog(nullptr, context_.site, tag.controller, tag.bus);
        if (RunModal(dialog) != QDialog::Accepted)
            return;
        model = dialog.ModelIndex();
        address = dialog.Address();
    }
    // A refused module gives a message and leaves the tree alone, since nothing new needs showing.
    // Only a success leads to the rebuild.
    if (!EquipmentChanges::AddModule(*context_.site, tag.controller, tag.bus, model, address)) {
        ShowError(kTextCreateFailed);
        return;
    }
    FormShow();
}

// Handles two kinds of module, told apart by the tag; for any other node it does nothing.
void TfrmEquipement::ActionModuleSupprimerExecute() {
    if (!TreeView1->currentItem() || !context_.site)
        return;
    const EquipmentNodeTag tag = SelectedTag();
    if (tag.IsReaderModule()) {
        if (!Confirm(kTextDeleteModule))
            return;
        // A reader module has two readers with consecutive numbers: if the first is 5, the editors
        // of readers 5 and 6 must close. If one of them stays open nothing is deleted, though an
        // editor closed before it stays closed.
        const qint32 n = tag.FirstReader();
        for (const qint32 reader : {n, n + 1})
            if (!CloseEditor(ReaderEditorClass, reader))
                return;
        // The tree is rebuilt even after a failure, so that it shows what the database now holds.
        if (!EquipmentChanges::DeleteReaderModule(*context_.site, tag))
            ShowError(kTextModuleNotDeleted);
        FormShow();
    } else if (tag.IsOutputModule()) {
        if (!Confirm(kTextDeleteModule))
            return;
        // The result is the number of deletions that failed, and the user gets one message for
        // each. Zero means that all went well.
        const int failures = EquipmentChanges::DeleteOutputModule(*context_.site, tag);
        for (int i = 0; i < failures; ++i)
            ShowError(kTextModuleNotDeleted);
        FormShow();
    }
}

// Works like the opening of a controller, with one editor per reader number. The model comes from
// the tag, because the editor needs it besides the number.
void TfrmEquipement::ActionLecteurModifierExecute() {
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (!node)
        return;
    remembered_ = AbsoluteIndexOf(node);
    const EquipmentNodeTag tag = TagOf(node);
    const qint32 number = tag.ReaderNumber();
    if (QWidget* open = EditionWindowLookup::Find(MdiAreaOf(Owner()),
                                                  QString::fromLatin1(ReaderEditorClass), number)) {
        EditionWindowLookup::BringToFront(open);
        return;
    }
    const QPoint position = GetNextChildPosition();
    auto* editor = new TfrmLecteurEdition(this, session_, tag.model, number, context_);
    EditionWindowLookup::Place(MdiAreaOf(Owner()), editor, position);
}

void TfrmEquipement::ActionQRNClonerExecute() {
    // Taken before the wizard runs, so the copy starts from the module that was selected when the
    // action was chosen.
    const EquipmentNodeTag source = SelectedTag();
    // Starts as true so that a cancelled wizard, or a source that isn't a reader module, isn't
    // reported as an error.
    bool copied = true;
    {
        TwizClonageQRN wizard(nullptr, context_.site);
        if (RunModal(wizard) == QDialog::Accepted && context_.site && source.IsReaderModule())
            copied = EquipmentChanges::CloneReaderModule(
                *context_.site, source, wizard.DestinationController(), wizard.DestinationBus(),
                wizard.DestinationAddress());
    }
    // A reader the table refused is reported as a failed module creation is.
    if (!copied)
        ShowError(kTextCreateFailed);
    // Whatever the wizard's result.
    FormShow();
}

void TfrmEquipement::ActionSorties4390Execute() {
    // The window lives on the stack and is destroyed when it closes. The tree isn't read again
    // afterwards.
    TForm_Sorties_4390 window(this, session_, context_);
    RunModal(window);
}

// -------------------------------------------------------------------------- the group lists

void TfrmEquipement::ActionGroupesSortiesExecute() {
    OpenGroupList(QStringLiteral("TfrmGroupeSorties"));
}

void TfrmEquipement::ActionGroupesAscenseursExecute() {
    OpenGroupList(QStringLiteral("TfrmGroupeAscenseurs"));
}

// Replaces this window by one of the two group lists. Everything needed later is copied to local
// variables first, so that nothing after CloseWindow reads a member of a window that may be gone.
void TfrmEquipement::OpenGroupList(const QString& name) {
    // The list takes this window's place: same owner (the home window), same height. The
    // home window opens this window again when the list closes.
    QWidget* owner = Owner();
    // Inside an MDI area the frame's height counts, otherwise the window's own. The same
    // distinction is made again when the list is resized.
    const int height = SubWindow() ? SubWindow()->height() : this->height();
    const HomeWindowFactory* windows = context_.windows;
    Session* session = session_;
    CloseWindow();
    if (!windows)
        return;
    QWidget* window = windows->Create(name, owner, session);
    // Gives null both when the factory made nothing and when the window is of another type. The
    // delete covers both cases, as deleting a null pointer does nothing.
    auto* list = qobject_cast<TfrmParentChild*>(window);
    if (!list) {
        delete window;
        return;
    }
    // Only the height is carried over; the list keeps its own width. In an MDI area the frame has
    // to be resized and shown, since it contains the list.
    if (QMdiSubWindow* frame = list->SubWindow()) {
        frame->resize(frame->width(), height);
        frame->show();
    } else {
        list->resize(list->width(), height);
        list->show();
    }
}

} // namespace tess
