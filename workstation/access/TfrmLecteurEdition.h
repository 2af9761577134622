#pragma once

#include "workstation/access/AccessContext.h"
#include "workstation/access/ButtonCloseDialog.h"
#include "workstation/access/EditionRowBuffer.h"
#include "workstation/sitedb/SiteWindowConnection.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace tess {

class Session;

// "Paramétrage": the `LECTEURS` row of one reader of a 4330 or 4350 reader module, on a
// connection of the window's own. An MDI child opened by the equipment window; it creates no
// row, checks no right and sends nothing: the settings reach the controller with the next
// parameter transfer. After a save it posts `WM_RECORD_SAVED` with the reader number to its
// owner.
//
// The unbound lists (mode, zone, automation schedule, crisis, model, door contact, degraded
// mode, push button, associated equipment), the validity buttons and the sectors are the
// window's changes (`Modified`); the bound controls (label, times, yes/no boxes, length, stored
// identifier, "Equipement") show their column and are written back when edited, without
// counting as a change: closing with only such an edit asks nothing and drops it.
class TfrmLecteurEdition : public ButtonCloseDialog {
    Q_OBJECT
public:
    TfrmLecteurEdition(QWidget* owner, Session* session, qint32 model, qint32 readerNumber,
                       const AccessContext& context);
    ~TfrmLecteurEdition() override;

    qint32 RecordId() const { return readerNumber_; }
    // The module's model: 4330 or 4350.
    qint32 Model() const { return model_; }
    Session* OwnerSession() const { return session_; }
    const EditionRowBuffer& Buffer() const { return buffer_; }

    // The reader's sectors while it is edited.
    qint32 SectorMask = 0;

    // How the schedule view runs (`exec` by default; tests answer it directly).
    std::function<int(QDialog&)> RunModal;

    enum Page { PageDefinition, PageConfiguration, PageSettings, PageMoreSettings };

    // --- handlers named as the window's components
    void FormShow();
    void grpValidationClick();
    void cbChange();
    void lboxSocietesClickCheck(QListWidgetItem* item);
    void TabSheet_SuiteShow();
    void btnVueHorairesAutoClick();
    void DataSource1UpdateData();
    // A blank bound edit stores NULL.
    void ClearIfEmpty(QLineEdit* edit);
    // Writes the row in its five steps; true when it was written. Shows its own message and
    // the page of the failing step.
    bool SaveRecord();

    // --- components
    QTabWidget* PageControl1 = nullptr;
    QLabel* lblModule = nullptr;
    // Page "Définition"
    QLineEdit* edLibelle = nullptr;
    QGroupBox* grpValidation = nullptr;
    QRadioButton* rbtnOui = nullptr;
    QRadioButton* rbtnNon = nullptr;
    QCheckBox* chkExclu = nullptr;
    QListWidget* lboxSocietes = nullptr;
    // Page "Configuration"
    QComboBox* cbModele = nullptr;
    QSpinBox* edLongueurBadge = nullptr;
    QGroupBox* gpAccesLibre = nullptr;
    QComboBox* cbAutomatisme = nullptr;
    QPushButton* btnVueHorairesAuto = nullptr;
    QCheckBox* chkPresence = nullptr;
    QComboBox* cbModeAPB4330 = nullptr;
    QComboBox* cbModeAPB4350 = nullptr;
    QLabel* lblZoneAPB = nullptr;
    QComboBox* cbZoneAPB = nullptr;
    QGroupBox* gpCrise = nullptr;
    QComboBox* cbCrise = nullptr;
    QCheckBox* chkSAS = nullptr;
    // Page "Réglages"
    QComboBox* cbContactPorte = nullptr;
    QSpinBox* edPassage = nullptr;
    QSpinBox* edPorteOuverte = nullptr;
    QCheckBox* chkForce = nullptr;
    QCheckBox* chkBuzzer = nullptr;
    QCheckBox* chkRelais = nullptr;
    QSpinBox* edTempoRelais = nullptr;
    QComboBox* cbDegrade = nullptr;
    QLineEdit* DBEdit_Badge = nullptr;
    QComboBox* cbPoussoir = nullptr;
    // Page "Suite réglages"
    QSpinBox* edAccompagne = nullptr;
    QGroupBox* gpEquipement = nullptr;
    QRadioButton* rgEquipement[2] = {};
    QGroupBox* gpRaccordement = nullptr;
    QComboBox* cbClavierBus = nullptr;
    QComboBox* cbClavierAdr = nullptr;
    QComboBox* cbClavierNum = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // "Annuler" drops the pending edits with the row.
    void DropEdits() override { editing_ = false; }

private:
    void BuildComponents();
    QWidget* BuildDefinitionPage();
    QWidget* BuildConfigurationPage();
    QWidget* BuildSettingsPage();
    QWidget* BuildMoreSettingsPage();
    void ApplyModel();
    void ConnectChanges();
    void FillLists();
    void LoadRow();
    void LoadBoundControls(const TRecordRow& row);
    void LoadLists(const TRecordRow& row);
    void UpdateDependents();
    // The five steps of the save; false with the message text and the page at fault.
    bool SaveSteps(QString& error, int& page);
    void WriteBoundControls();
    bool WriteRow();
    void Error(const QString& text) const;

    Session* session_;
    AccessContext context_;
    QPointer<QWidget> owner_;
    qint32 model_;
    qint32 readerNumber_;
    QString caption_;
    std::unique_ptr<SiteWindowConnection> connection_;
    EditionRowBuffer buffer_;
    // The row is loaded and may be written.
    bool editing_ = false;
    // Controls are being filled: their changes are not the operator's.
    bool loading_ = false;
    bool shown_ = false;
};

} // namespace tess
