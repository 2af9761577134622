#pragma once

#include "common/link/TControllerIdentity.h"
#include "workstation/link/ConnectionSettings.h"
#include "workstation/link/ConnectionTest.h"
#include "workstation/link/IdentificationRows.h"
#include "workstation/link/ParameterTransfer.h"
#include "workstation/link/TransferFailureWindow.h"

#include <QDialog>
#include <QSqlDatabase>
#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTableWidget;

namespace tess {

class MessageSink;

// "Connexion centrale(s).": the connection settings of the open site and the parameter
// transfer. The window holds the controls; the transfer itself is ParameterTransfer, the
// settings rules ConnectionSettings and the login test ConnectionTest, all driven from here.
// Codes and keys are shown masked. The identification rows and the network checks are
// IdentificationRows and NetworkValidation; the window binds them to its grid and pages.
class TForm_Connexion : public QDialog {
    Q_OBJECT
public:
    TForm_Connexion(MessageSink& sink, QSqlDatabase site, TransferDatabases databases,
                    const QString& operatorCode, bool spanish, QWidget* owner = nullptr);
    ~TForm_Connexion() override;

    bool IsSelectionValid() const;
    ParameterTransfer& Transfer() { return transfer_; }
    ConnectionTest& Test() { return test_; }
    // The list of what the last transfer left aside; null until a transfer ended with one.
    TransferFailureWindow* FailureWindow() const { return failures_; }
    const TControllerIdentities& id_cent() const { return id_cent_; }
    const ConnectionSettings& Settings() const { return settings_; }

    // Controls the tests reach.
    QStackedWidget* PageControl = nullptr;
    QWidget* TabSheet_Reglages = nullptr;
    QWidget* TabSheet_Parametrage = nullptr;
    QWidget* TabSheet_Identification = nullptr;
    QWidget* TabSheet_Reseaux_IP = nullptr;
    QPushButton* Button_Identification = nullptr;
    QPushButton* Button_Parametrage = nullptr;
    QPushButton* Button_Reglages = nullptr;
    QCheckBox* CheckBox_Demarrage_Auto = nullptr;
    QGroupBox* RadioGroup_Fonctionnement = nullptr;
    QRadioButton* RadioButton_Parametrage = nullptr;
    QRadioButton* RadioButton_Exploitation = nullptr;
    QCheckBox* CheckBox_Memorise_Reglages = nullptr;
    QGroupBox* GroupBox_Selection_Centrales = nullptr;
    std::array<QCheckBox*, MaxControllers> CheckBox_Selection_Centrale{};
    QRadioButton* RadioButton_Usb = nullptr;
    QRadioButton* RadioButton_Tcp = nullptr;
    QComboBox* ComboBox_Choix_Centrale_USB = nullptr;
    QComboBox* ComboBox_Centrale_Principale = nullptr;
    QRadioButton* RadioButton_PcToController = nullptr;
    QRadioButton* RadioButton_ControllerToPc = nullptr;
    QListWidget* SrcList = nullptr;
    QListWidget* DstList = nullptr;
    QPushButton* IncludeBtn = nullptr;
    QPushButton* IncAllBtn = nullptr;
    QPushButton* ExcludeBtn = nullptr;
    QPushButton* ExAllBtn = nullptr;
    QPushButton* Button_Connexion = nullptr;
    QProgressBar* ProgressBar_Transfert_Centrale = nullptr;
    QProgressBar* ProgressBar_Transfert_Fonctions = nullptr;
    QLabel* Label_Progression_Transfert_Cent = nullptr;
    QLabel* Label_Progression_Transfert_Fonct = nullptr;
    // The identification grid (codes and key masked) and the editors of its current row.
    QTableWidget* DBGrid_Identification = nullptr;
    QSpinBox* SpinBox_Num_Cent = nullptr;
    QLineEdit* Edit_Cod_Distant = nullptr;
    QLineEdit* Edit_Cod_Util = nullptr;
    QComboBox* ComboBox_Reference = nullptr;
    QComboBox* ComboBox_Version = nullptr;
    QLineEdit* Edit_Encrypt = nullptr;
    QPushButton* Button_Test_Connexion = nullptr;
    // The network page of the current row.
    QLabel* Label_Reseaux_Centrale = nullptr;
    QLineEdit* Edit_Adresse_Lan = nullptr;
    QSpinBox* SpinBox_Port_Lan = nullptr;
    QLineEdit* Edit_Adresse_Wan = nullptr;
    QSpinBox* SpinBox_Port_Wan = nullptr;
    QLineEdit* Edit_Adresse_Gprs = nullptr;
    QSpinBox* SpinBox_Port_Gprs = nullptr;
    QButtonGroup* DBRadioGroup_Choix_Reseaux = nullptr;
    QPushButton* Button_Reseaux_Ident = nullptr;

    // The rows of the identification page as edited (pending until the page is left).
    const QList<IdentificationRows::Row>& GridRows() const { return gridRows_; }
    int CurrentGridRow() const { return currentRow_; }
    void SelectGridRow(int index);

    void Button_ParametrageClick();
    void Button_IdentificationClick();
    void Button_ReglagesClick();
    void DBEdit_Adr_IPClick();
    void Button_Reseaux_IdentClick();
    // Drag and drop between the function lists: a drag is accepted when the other list has
    // entries; a drop moves the other list's selected entries.
    bool SrcListDragOver() const;
    bool DstListDragOver() const;
    void SrcListDragDrop();
    void DstListDragDrop();
    void Button_ConnexionClick();
    void Button_Test_ConnexionClick();
    void IncAllBtnClick();
    void ExAllBtnClick();
    void IncludeBtnClick();
    void ExcludeBtnClick();
    // Refreshes the readiness of the transfer button (the idle handler).
    void UpdateReadiness();
    // Escape: goes through the close, its refusal and its saves.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildSettingsPage();
    QWidget* BuildTransferPage();
    QWidget* BuildIdentificationPage();
    QWidget* BuildNetworkPage();
    void BuildControls();
    void ShowPage(QWidget* page);
    void LoadIdentities(const QString& operatorCode);
    void ShowNetworkChoice();
    void ShowOperatingMode();
    void ApplyIdentification();
    void FillGrid();
    void ShowGridRow(int index);
    void ShowCurrentRow();
    void ReadCurrentRow();
    void ShowNetworks();
    void ReadNetworks();
    void UpdateListButtons();
    void FillChoices();
    void ShowSettings();
    void ReadControls();
    void RefillMainController();
    void SetSelectionEnabled(bool enabled);
    void OnFinished(const QString& text, bool success);
    void OnDirectionChanged();

    MessageSink& sink_;
    QSqlDatabase site_;
    bool spanish_ = false;
    ParameterTransfer transfer_;
    ConnectionTest test_;
    ConnectionSettings settings_;
    TControllerIdentities id_cent_;
    QList<int> mainControllers_;
    QList<IdentificationRows::Row> gridRows_;
    int currentRow_ = -1;
    bool showingRow_ = false;
    // Set while the close event hands the window to QDialog, whose reject hides it.
    bool closing_ = false;
    TransferFailureWindow* failures_ = nullptr;
};

extern TForm_Connexion* Form_Connexion;

} // namespace tess
