#pragma once

#include "workstation/access/AccessContext.h"
#include "workstation/access/ListRows.h"
#include "workstation/access/ListWindowParameters.h"
#include "workstation/core/TfrmParentChild.h"
#include "workstation/sitedb/SiteWindowConnection.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QString>

#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QToolBar;
class QToolButton;

namespace tess {

class ListRowsModel;
class Session;
struct FicheOperateur;

// The list window pattern: the rows of one parameter table of the open site, filtered by the
// operator's sectors and by the filter box, from which the operator adds, opens and deletes
// rows. One `ListWindowParameters` row tells one list from another; a list that needs more
// overrides the hooks (`CreateEditor`, `DeleteRow`).
//
// Rows are read on a connection of the window's own, opened for each read and closed again, so
// that nothing of the site stays held between two handlers (the site may be closed or dropped
// while the list is open). Every value reaches SQL bound; the filter box never reaches it.
class ListWindowBase : public TfrmParentChild {
    Q_OBJECT
public:
    ListWindowBase(QWidget* owner, Session* session, const AccessContext& context,
                   const ListWindowParameters& parameters);
    ~ListWindowBase() override;

    const ListWindowParameters& Parameters() const { return parameters_; }
    Session* OwnerSession() const { return session_; }

    // The rows shown (after the filter box), in order; item i of the list is row i.
    const QList<ListRow>& Rows() const { return shown_; }
    virtual QString HeaderCaption() const;
    virtual bool IsFiltered() const { return !filterText_.isEmpty(); }
    // The live update counts as on while `Label_Maj_Auto` is shown (from the last show).
    bool LiveUpdateOn() const;

    // The item the next Ouvrir or Supprimer applies to (-1: none).
    int SelectedIndex = -1;

    // --- the handlers, named as the window's components
    virtual void UpdateAddAction();
    virtual void UpdateHeaderCaption();
    virtual void SendDeleteRecord(qint32 id, const QString& label);
    void ActionNouveauExecute();
    void ActionOuvrirExecute();
    void ActionSupprimerExecute();
    // Prepares Ouvrir and Supprimer for the item under `position` (list viewport coordinates).
    virtual void PopupMenu1Popup(const QPoint& position);
    void DBAdvSmoothListBox1ItemDblClick(int index);
    virtual void DBAdvSmoothListBox1KeyDown(int key);
    virtual void DBAdvSmoothListBox1FilterChange(const QString& text);

    // The open MDI edition window of this list's kind for row `id`, or null.
    QWidget* FindEditor(qint32 id) const;

    // --- components
    QToolBar* ActionToolBar1 = nullptr;
    QWidget* Panel2 = nullptr;
    QLabel* Label_Maj_Auto = nullptr;
    QLabel* lblHeader = nullptr;
    QToolButton* btnFilter = nullptr;
    QLineEdit* edFilter = nullptr;
    QListView* DBAdvSmoothListBox1 = nullptr;
    QAction* ActionNouveau = nullptr;
    QAction* ActionOuvrir = nullptr;
    QAction* ActionSupprimer = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QList<QPixmap> ImageList1;

protected:
    // Fills the header's background with a gradient from light grey down to `end`, the text in
    // near black, through its palette: a style sheet set again on a shown label drops the font
    // it inherits from the window (the count then changed size at each reload).
    void FillHeader(const QColor& end);
    void FormShow() override;
    void FormClose(CloseAction& action) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The edition window of row `id` (the new-record id for a new row), not shown yet; the
    // list places it in the main window's MDI area. Null: nothing opens.
    virtual QWidget* CreateEditor(qint32 id) = 0;
    // Puts a new edition window into the main window's MDI area at `position`.
    virtual void PlaceEditor(QWidget* editor, const QPoint& position);
    // Deletes the row; false when the database refused.
    virtual bool DeleteRow(qint32 id);

    // The question asked before row `label` is deleted; true for Yes.
    virtual bool ConfirmDeletion(const QString& label);
    // Reads the rows and fills the list; false when the read failed. A list that reads its
    // rows another way hands them over with `ShowRows`.
    virtual bool LoadRows();
    // Fills the list box with `rows` (after the filter box).
    void ShowRows(const QList<ListRow>& rows);
    // The value of `role` for item `index` (of `Rows()`), asked when the list box shows it: by
    // default its caption (`Qt::DisplayRole`), its id (`ListItemDelegate::IdRole`) and its
    // validity line (`InfoRole`, `InfoColourRole`).
    virtual QVariant ItemData(int index, int role) const;

    const AccessContext& Context() const { return context_; }
    // The window's own connection to the site (closed between two reads).
    const QString& ConnectionName() const { return connection_->Name(); }
    const FicheOperateur& OperatorRecord() const;
    bool OperatorHasRight(qint32 mask) const;
    // The row of item `index`, or null.
    const ListRow* RowAt(int index) const;
    void OpenEditor(qint32 id);
    bool RefusedWhileBusy();
    void ApplyGate(QAction* action, bool allowed, ListWindowParameters::Gate gate);

private:
    void BuildComponents();
    void ShowRows();
    // Asks an open editor of the row to close; false when it stays open.
    bool CloseEditorOf(qint32 id);

    Session* session_;
    AccessContext context_;
    ListWindowParameters parameters_;
    std::unique_ptr<SiteWindowConnection> connection_;
    QList<ListRow> read_;
    QList<ListRow> shown_;
    QString filterText_;
    ListRowsModel* model_ = nullptr;
};

} // namespace tess
