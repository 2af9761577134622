#pragma once

#include "workstation/operators/CustomRightsGrid.h"
#include "workstation/operators/EventFilterGrid.h"
#include "workstation/operators/OperatorJournalModel.h"
#include "workstation/operators/OperatorRowEditor.h"
#include "workstation/sitedb/ModalResult.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableView;

namespace tess {

class GroupedCheckGrid;
class MessageSink;
class RadioGroup;
class Session;
class TdmApplication;

// "Edition de l'opérateur": the modal dialog in which an operator is created (id 0) or changed.
// Its tabs: identity (name, password, code and label, rights type, linked site), event filter,
// custom rights (type "Personnalisé" only), sectors (a linked site, never operator 1) and the
// journal (operator 1 edited by operator 1 only). The operator's row is edited through an
// `OperatorRowEditor`: a new operator reaches the database only when it is saved. The grids,
// statements and formats are the plain classes of this folder; the dialog binds them.
class TdlgOperateurEdition : public QDialog {
    Q_OBJECT
public:
    // The connection of the open site database (closed when no site is open).
    using SiteConnection = std::function<QSqlDatabase()>;

    static constexpr qint32 AdministratorId = 1;
    static constexpr int HelpContext = 3003;

    TdlgOperateurEdition(QWidget* owner, Session* session, qint32 operatorId,
                         TdmApplication& application, MessageSink& messages,
                         SiteConnection siteConnection);
    ~TdlgOperateurEdition() override;

    // --- state
    qint32 OperatorId() const { return operatorId; }
    bool IsModified() const { return modified; }
    bool IsNewOperator() const { return isNewOperator; }
    bool PurgeRequested() const { return purgeJournal; }
    // Whether a tab is among those shown.
    bool IsTabShown(QWidget* page) const;
    OperatorRowEditor& RowEditor() { return row_; }
    CustomRightsGrid& RightsGrid() { return rights_; }
    EventFilterGrid& FilterGrid() { return filter_; }
    OperatorJournalModel& Journal() { return journal_; }
    // The type of the selected `groupComboBox` item, 0 when none is selected.
    qint32 SelectedRightsType() const;

    // --- operations
    void FillRightsTypes();
    static qint32 NextOperatorId(const QSqlDatabase& cnxApplication);
    void RefreshCustomRights(bool applyStoredRights);
    void FillEventFilterGrid(qint32 id);
    void LoadSiteList();
    qint32 GetLinkedSiteId();
    void LoadSectorList();
    void LoadOperatorJournal();
    // The id of the linked site the save stores: the selected site's while the box is checked,
    // else 0.
    qint32 LinkedSiteForSave() const;
    // The sector mask the save stores (see the sector tab's rules).
    qint32 SectorMaskForSave() const;
    // Throws an error whose message is the text of the first rule the operator breaks.
    void ValidateOperator();
    // Writes the operator as one transaction: his custom rights, his row, his event filter and
    // the journal purge. On a failure everything is rolled back and its box shown: false.
    bool SaveOperator();
    void DeleteOperatorRights(qint32 id);
    void InsertOperatorRights(qint32 id);

    // --- handlers
    void FormShow();
    // Every way of closing passes here: the result the dialog closes with, or None when it
    // stays open.
    ModalResult FormClose(ModalResult result);
    void edMDP1Change();
    void btnValiderClick();
    void btnAnnulerClick();
    void groupComboBoxChange();
    void grpModeleClick();
    void rightsModelGroupBoxClick();
    void linkedSiteCheckBoxClick();
    void purgeJournalButtonClick();

    // --- components
    QTabWidget* pageControl = nullptr;
    QWidget* tsIdentifiant = nullptr;
    QGroupBox* groupGroupBox = nullptr;
    QComboBox* groupComboBox = nullptr;
    QGroupBox* gpIdentification = nullptr;
    QLineEdit* edOperateur = nullptr;
    QLineEdit* edMDP1 = nullptr;
    QLabel* lblMDP2 = nullptr;
    QLineEdit* edMDP2 = nullptr;
    QGroupBox* siteGroupBox = nullptr;
    QCheckBox* linkedSiteCheckBox = nullptr;
    QComboBox* sitesBox = nullptr;
    QGroupBox* centralIdGroupBox = nullptr;
    QLineEdit* edCode = nullptr;
    QLineEdit* edLibelle = nullptr;
    QWidget* tsEvenements = nullptr;
    RadioGroup* grpModele = nullptr;
    GroupedCheckGrid* AdvStringGrid2 = nullptr;
    QWidget* tsPrivileges = nullptr;
    RadioGroup* rightsModelGroupBox = nullptr;
    GroupedCheckGrid* rightsGrid = nullptr;
    QWidget* tsSecteurs = nullptr;
    QGroupBox* areaGroupBox = nullptr;
    QListWidget* areaListBox = nullptr;
    QWidget* tsJournal = nullptr;
    QPushButton* purgeJournalButton = nullptr;
    QTableView* journalGrid = nullptr;
    QPushButton* btnValider = nullptr;
    QPushButton* btnAnnuler = nullptr;

    // The dialog's own texts read by index: 0 "Lecture des informations de secteur...",
    // 38 "Consulter".
    static QString ListBoxOperateurEdition(int index);

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildIdentityTab();
    void BuildEventTab();
    void BuildRightsTab();
    void BuildSectorTab();
    void BuildJournalTab();
    void BuildButtons();
    void ShowTab(QWidget* page, bool shown);
    bool CanModifyOperators() const;
    bool ShowsJournal() const;
    // Closes the dialog, once the current handler has returned, as cancelled and without the
    // close box's question: what failed to load must not be offered for a save.
    void RequestClose();
    // Tells the home window's live event window that the operator's colours and sounds changed.
    void NotifyLiveEventWindows();

    const qint32 operatorId;
    bool modified = false;
    bool closedByButton = false;
    bool isNewOperator = false;
    bool purgeJournal = false;

    Session* session_;
    TdmApplication& application_;
    MessageSink& messages_;
    SiteConnection siteConnection_;
    OperatorRowEditor row_;
    CustomRightsGrid rights_;
    EventFilterGrid filter_;
    OperatorJournalModel journal_;
    // Whether the sector list was read: without it the save keeps the stored mask.
    bool sectorListRead_ = false;
    bool loadingSectors_ = false;
    bool shown_ = false;
};

} // namespace tess
