#pragma once

#include "common/link/TControllerIdentity.h"
#include "workstation/link/ConnectionSettings.h"
#include "workstation/link/ConnectionTest.h"
#include "workstation/link/ParameterTransfer.h"

#include <QDialog>
#include <QSqlDatabase>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace tess {

class MessageSink;

// "Connexion centrale(s).": the connection settings of the open site and the parameter
// transfer. The window holds the controls; the transfer itself is ParameterTransfer, the
// settings rules ConnectionSettings and the login test ConnectionTest, all driven from here.
// Codes and keys are shown masked.
class TForm_Connexion : public QDialog {
    Q_OBJECT
public:
    TForm_Connexion(MessageSink& sink, QSqlDatabase site, TransferDatabases databases,
                    const QString& operatorCode, bool spanish, QWidget* owner = nullptr);
    ~TForm_Connexion() override;

    bool IsSelectionValid() const;
    ParameterTransfer& Transfer() { return transfer_; }
    ConnectionTest& Test() { return test_; }
    const TControllerIdentities& id_cent() const { return id_cent_; }
    const ConnectionSettings& Settings() const { return settings_; }

    // Controls the tests reach.
    std::array<QCheckBox*, MaxControllers> CheckBox_Selection_Centrale{};
    QRadioButton* RadioButton_Usb = nullptr;
    QRadioButton* RadioButton_Tcp = nullptr;
    QComboBox* ComboBox_Choix_Centrale_USB = nullptr;
    QComboBox* ComboBox_Centrale_Principale = nullptr;
    QRadioButton* RadioButton_PcToController = nullptr;
    QRadioButton* RadioButton_ControllerToPc = nullptr;
    QListWidget* SrcList = nullptr;
    QListWidget* DstList = nullptr;
    QPushButton* Button_Connexion = nullptr;
    QProgressBar* ProgressBar_Transfert_Centrale = nullptr;
    QProgressBar* ProgressBar_Transfert_Fonctions = nullptr;
    QLabel* Label_Progression_Transfert_Cent = nullptr;
    QLabel* Label_Progression_Transfert_Fonct = nullptr;
    // The connection test row (codes and key masked).
    QSpinBox* SpinBox_Num_Cent = nullptr;
    QLineEdit* Edit_Cod_Distant = nullptr;
    QLineEdit* Edit_Cod_Util = nullptr;
    QLineEdit* Edit_Reference = nullptr;
    QLineEdit* Edit_Version = nullptr;
    QLineEdit* Edit_Encrypt = nullptr;
    QLineEdit* Edit_Adresse_Lan = nullptr;
    QSpinBox* SpinBox_Port_Lan = nullptr;
    QPushButton* Button_Test_Connexion = nullptr;

    void Button_ConnexionClick();
    void Button_Test_ConnexionClick();
    void IncAllBtnClick();
    void ExAllBtnClick();
    void IncludeBtnClick();
    void ExcludeBtnClick();
    // Refreshes the readiness of the transfer button (the idle handler).
    void UpdateReadiness();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void LoadIdentities(const QString& operatorCode);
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
};

extern TForm_Connexion* Form_Connexion;

} // namespace tess
