#pragma once

#include "workstation/access/ListWindowBase.h"
#include "workstation/users/UserListPictures.h"
#include "workstation/users/UserListQuery.h"
#include "workstation/users/UserListSettings.h"
#include "workstation/users/UserReportPrinter.h"
#include "workstation/users/UsersContext.h"

class QAction;
class QMenu;

namespace tess {

// The user list: the list window pattern over the users of the open site, read through the
// site module's `IBDatabase1` with the sort and filter of `UserListSettings`. Its filter field
// selects the first matching item instead of filtering; a failed read is silent; a deletion
// removes the user with his identifiers in one transaction and sends the user delete record.
class TfrmUtilisateurs : public ListWindowBase {
    Q_OBJECT
public:
    // The number of users at which Ajouter and Importer are no longer offered.
    static constexpr qint32 UserCapacity = 10000;

    TfrmUtilisateurs(QWidget* owner, Session* session, const UsersContext& context);

    UserListSettings Settings;
    const QList<UserRow>& Users() const { return users_; }
    // The statement of the last load.
    const UserListQuery::Statement& LastStatement() const { return statement_; }

    bool LoadUsers();
    void UpdateAddAction() override;
    void UpdateHeaderCaption() override;
    QString HeaderCaption() const override;
    bool IsFiltered() const override { return filtered_; }
    void SendDeleteRecord(qint32 id, const QString& label) override;
    void DBAdvSmoothListBox1FilterChange(const QString& text) override;

    void DBAdvSmoothListBox2ItemClick(int index);
    void ActionUtilisateurTrierExecute();
    void ActionUtilisateurImporterExecute();
    void ImprimerActionExecute();
    void I1Click();
    void OutilsExecute();
    void Exporter1Click();
    // Where "Outils" opens its menu: the home window's Left + 80, Top + 90.
    QPoint OutilsPosition() const;

    QAction* ActionUtilisateurTrier = nullptr;
    QAction* ActionUtilisateurImporter = nullptr;
    QAction* ImprimerAction = nullptr;
    QAction* Outils = nullptr;
    QAction* Exporter = nullptr;
    QAction* I1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    // The user list report and the user sheet.
    UserReportPrinter Reports;

protected:
    void FormShow() override;
    void FormClose(CloseAction& action) override;
    bool LoadRows() override { return LoadUsers(); }
    QVariant ItemData(int index, int role) const override;
    bool ConfirmDeletion(const QString& label) override;
    QWidget* CreateEditor(qint32 id) override;

private:
    bool AnyUserEditorOpen() const;

    UsersContext usersContext_;
    QList<UserRow> users_;
    // The pictures of the items painted, read as the view asks for them.
    mutable UserListPictures pictures_;
    UserListQuery::Statement statement_;
    bool filtered_ = false;
    bool spanish_ = false;
};

} // namespace tess
