#pragma once

#include "workstation/access/ListWindowBase.h"
#include "workstation/users/EnrolmentDialogBase.h"
#include "workstation/users/IdentifierListQuery.h"
#include "workstation/users/IdentifierListSettings.h"

#include <functional>

class QAction;

namespace tess {

// "Paramétrage identifiants": the list window pattern over the site's identifiers (personal
// codes never), sorted and filtered by `TdlgBadgeTri` with its choice kept per user, filtered
// again on the client by the typed digits. No "Ajouter": identifiers are enrolled. "Recycler"
// takes an assigned identifier off its holder (and tells the controllers), "Supprimer" deletes
// a free one; "Gérer" opens the management dialog.
class TfrmBadges : public ListWindowBase {
    Q_OBJECT
public:
    // Active identifiers beyond which "Enrôler" is no longer offered.
    static constexpr qint32 EnrolLimit = 19999;

    TfrmBadges(QWidget* owner, Session* session, const AccessContext& context);

    IdentifierListSettings Settings;
    const QList<IdentifierRow>& Identifiers() const { return identifiers_; }
    // The identifier of list item `index`, or null.
    const IdentifierRow* IdentifierAt(int index) const;
    const QString& TypedDigits() const { return typed_; }

    // Seams: the management dialog (`TDialogIdentifiantGestion` when unset) and the enrolment
    // dialogs' devices.
    std::function<void(QWidget* owner)> OpenManagement;
    EnrolmentDialogBase::Seams EnrolmentSeams;

    bool LoadIdentifiers();
    void UpdateAddAction() override;
    void UpdateHeaderCaption() override;
    QString HeaderCaption() const override;
    bool IsFiltered() const override { return Settings.Filtre != 0 || !typed_.isEmpty(); }
    void DBAdvSmoothListBox1FilterChange(const QString& text) override;
    void PopupMenu1Popup(const QPoint& position) override;
    void DBAdvSmoothListBox1KeyDown(int key) override;

    void DBAdvSmoothListBox1ItemClick(int index);
    void ActionUtilisateurTrierExecute();
    void actionEnrolerExecute();
    void gestionExecute();
    void ActionRecyclerExecute();
    void SendIdentifierCommand(const IdentifierRow& row);

    QAction* ActionUtilisateurTrier = nullptr;
    QAction* actionEnroler = nullptr;
    QAction* gestion = nullptr;
    QAction* ActionRecycler = nullptr;

protected:
    void FormShow() override;
    bool LoadRows() override { return LoadIdentifiers(); }
    QVariant ItemData(int index, int role) const override;
    bool ConfirmDeletion(const QString& label) override;
    QWidget* CreateEditor(qint32 id) override;

private:
    void ShowIdentifiers();

    QList<IdentifierRow> identifiers_;
    // The rows shown, as indexes into `identifiers_`, in list order.
    QList<int> shownRows_;
    QString typed_;
};

} // namespace tess
