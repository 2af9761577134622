#pragma once

#include "workstation/access/AccessContext.h"
#include "workstation/access/EquipmentActions.h"
#include "workstation/access/EquipmentNodeTag.h"
#include "workstation/core/TfrmParentChild.h"

#include <QList>
#include <QPixmap>
#include <functional>

class QAction;
class QDialog;
class QMenu;
class QMenuBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace tess {

class Session;
struct EquipmentTree;

// "Equipements": the hardware of the open site as a tree (controllers, their reader buses, the
// modules of each bus, the readers of each reader module), from which the operator adds and
// deletes controllers and modules and opens their editors. The tree is read again from the
// database after every change made here and whenever an editor reports a saved record; nothing
// is patched in place. No right is checked and nothing is sent to the controllers: the rows
// reach them with the next parameter transfer.
class TfrmEquipement : public TfrmParentChild {
    Q_OBJECT
public:
    TfrmEquipement(QWidget* owner, Session* session, const AccessContext& context);
    ~TfrmEquipement() override;

    Session* OwnerSession() const { return session_; }

    // How the modal windows are run (`exec` by default; tests answer them directly).
    std::function<int(QDialog&)> RunModal;

    // --- state of the last build and of the selection
    int ControllerCount() const { return controllerCount_; }
    int OutputModuleCount() const { return outputModuleCount_; }
    bool HasModules() const { return hasModules_; }
    // The position of the node whose editor was opened last (0: none), selected again after
    // each build.
    int RememberedNode() const { return remembered_; }
    // Level of the selected node (-1 none, 0 controller ... 3 reader) and its tag.
    int SelectedLevel() const;
    EquipmentNodeTag SelectedTag() const;
    static EquipmentNodeTag TagOf(const QTreeWidgetItem* node);
    static int LevelOf(const QTreeWidgetItem* node);
    // Nodes by their position counted from the first node, every node expanded or not.
    int AbsoluteIndexOf(const QTreeWidgetItem* node) const;
    QTreeWidgetItem* NodeAt(int absoluteIndex) const;

    // --- the handlers, named as the window's components
    void TreeView1Change();
    void TreeView1Click();
    // The node under `position` (viewport coordinates).
    void TreeView1DblClick(const QPoint& position);
    void TreeView1KeyDown(int key);
    void menuEquipementPopup(const QPoint& position);
    void ActionCentraleAjouterExecute();
    void ActionCentraleModifierExecute();
    void ActionCentraleSupprimerExecute();
    void ActionCentraleCommandesExecute();
    void ActionModulesAjouterExecute();
    void ActionQRNClonerExecute();
    void ActionModuleSupprimerExecute();
    void ActionLecteurModifierExecute();
    void ActionSorties4390Execute();
    void ActionGroupesSortiesExecute();
    void ActionGroupesAscenseursExecute();
    // The two categories' own actions do nothing.
    void actionAscenseursExecute() {}
    void ActionModulesExecute() {}
    void UpdateActions();

    // --- components
    QMenuBar* ActionMainMenuBar1 = nullptr;
    QMenu* menuCentrales = nullptr;
    QMenu* menuModules = nullptr;
    QMenu* menuAscenseurs = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QMenu* menuEquipement = nullptr;
    QMenu* popupCentrales = nullptr;
    QMenu* popupModules = nullptr;
    QAction* ActionCentraleAjouter = nullptr;
    QAction* ActionCentraleModifier = nullptr;
    QAction* ActionCentraleSupprimer = nullptr;
    QAction* ActionCentraleCommandes = nullptr;
    QAction* ActionModules = nullptr;
    QAction* ActionModulesAjouter = nullptr;
    QAction* ActionQRNCloner = nullptr;
    QAction* ActionModuleSupprimer = nullptr;
    QAction* ActionLecteurModifier = nullptr;
    QAction* actionAscenseurs = nullptr;
    QAction* ActionSorties4390 = nullptr;
    QAction* ActionGroupesSorties = nullptr;
    QAction* ActionGroupesAscenseurs = nullptr;
    QList<QPixmap> ImageList24;
    QList<QPixmap> ImageList16;

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildComponents();
    QAction* NewAction(const char* name, const QString& caption, int picture);
    void ShowTree(const EquipmentTree& tree);
    EquipmentActionState CurrentActions() const;
    void ApplyActions(const EquipmentActionState& state);
    void ShowError(int text) const;
    bool Confirm(int text) const;
    void OpenControllerEditor(qint32 number, bool createdHere);
    // Closes the open editor of that class and record; false when it stays open.
    bool CloseEditor(const char* className, qint32 recordId);
    void OpenGroupList(const QString& name);

    Session* session_;
    AccessContext context_;
    int controllerCount_ = 0;
    int outputModuleCount_ = 0;
    bool hasModules_ = false;
    int remembered_ = 0;
};

} // namespace tess
