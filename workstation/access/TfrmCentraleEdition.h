#pragma once

#include "workstation/access/AccessContext.h"
#include "workstation/access/ButtonCloseDialog.h"
#include "workstation/access/EditionRowBuffer.h"
#include "workstation/sitedb/SiteWindowConnection.h"

#include <QPointer>
#include <QStringList>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace tess {

// "Paramétrage centrale": the `CENTRALES` row of one controller, on a connection of the
// window's own. An MDI child of fixed size opened by the equipment window, for an existing
// controller or for the row it has just appended (created here: the window then counts as
// modified, and a close without saving deletes that row). No right is checked and nothing is
// sent: the row reaches the controller with the next parameter transfer. After a save, and
// after dropping a new row, the window posts `WM_RECORD_SAVED` with the controller number to
// its owner.
//
// Bound controls show their column as read and write it back at the save; the unbound ones
// (ports, addresses, the combos, the dates, the DHCP and DNS radios) are filled at show and
// written by `SaveRecord` page by page with their checks. Ports, dates and the DHCP and DNS
// radios do not count as changes.
class TfrmCentraleEdition : public ButtonCloseDialog {
    Q_OBJECT
public:
    TfrmCentraleEdition(QWidget* owner, bool createdHere, qint32 number,
                        const AccessContext& context);
    ~TfrmCentraleEdition() override;

    qint32 Number() const { return number_; }
    bool CreatedHere() const { return createdHere_; }
    // The row as shown and written (columns upper case).
    const EditionRowBuffer& Buffer() const { return buffer_; }

    // --- the pages, in tab order
    enum Page {
        PageConfiguration,
        PageSecurity,
        PageOutputs,
        PageNetwork,
        PageCentralisation,
        PageSettings,
        PageClock,
        PageDdns,
        PageInformation
    };

    // --- handlers named as the window's components
    void FormShow();
    void cbChange();
    void DataSource1DataChange();
    void DataSource1UpdateData();
    void DBRadioGroup1Change();
    void RadioButton_Dhcp_Click();
    void RadioButton_DhcpDns_Click();
    // The control shows the address of `column`, or stays blank.
    void LoadIpAddress(QLineEdit* control, const QString& column);
    // The control's address into `column` (0.0.0.0: NULL).
    bool StoreIpAddress(const QString& column, QLineEdit* control);
    // A blank bound edit stores NULL, not an empty text.
    void ClearEmptyField(QLineEdit* edit);
    // Writes the row; true when it was written. Shows its own messages and the page at fault.
    bool SaveRecord();

    // The window's own texts: [1] "Port centrale invalide", [11] "Port de connexion
    // invalide", [12] "Port serveur invalide", the others the address texts.
    static const QStringList ListeTextes;

    // --- components
    QTabWidget* PageControl1 = nullptr;
    // Page 0
    QGroupBox* gpMateriel = nullptr;
    QComboBox* DBComboBox1 = nullptr;
    QComboBox* cbVersion = nullptr;
    QComboBox* cbFonctionnement = nullptr;
    QComboBox* cbArchitecture = nullptr;
    QComboBox* cbConfiguration = nullptr;
    QLineEdit* edPortMaitre = nullptr;
    QLabel* txtNumero = nullptr;
    QLineEdit* ed_COD_DIST = nullptr;
    // Page 1
    QGroupBox* gpSecurite = nullptr;
    QCheckBox* DBCheckBox1 = nullptr;
    QCheckBox* DBCheckBox_Reseau_Entrant_Autorise = nullptr;
    QLineEdit* IpFirewall[5] = {};
    QLineEdit* DBEdit_Encrypt = nullptr;
    // Page 2
    QComboBox* cbSortie[4] = {};
    // Page 3
    QRadioButton* RadioButton_Dhcp_oui = nullptr;
    QRadioButton* RadioButton_Dhcp_non = nullptr;
    QGroupBox* gpIPCentrale = nullptr;
    QLineEdit* IpAddress = nullptr;
    QLineEdit* IpMask = nullptr;
    QLineEdit* IpGateway = nullptr;
    QGroupBox* gpDNS = nullptr;
    QRadioButton* RadioButton_DhcpDns_oui = nullptr;
    QRadioButton* RadioButton_DhcpDns_non = nullptr;
    QLineEdit* IpDns = nullptr;
    QLineEdit* edPortLAN = nullptr;
    // Page 4
    QLineEdit* edCentralisation = nullptr;
    QLineEdit* edPortCentralisation = nullptr;
    QLineEdit* edCodeSite = nullptr;
    QRadioButton* DBRadioGroup2[2] = {};
    QGroupBox* gpEncryptage = nullptr;
    QLineEdit* DBEdit1 = nullptr;
    // Page 5
    QLineEdit* edLibelle = nullptr;
    QSpinBox* edEnergie = nullptr;
    // Page 6
    QRadioButton* DBRadioGroup1[3] = {};
    QGroupBox* gpSNTP = nullptr;
    QLineEdit* DBEdit3 = nullptr;
    QLineEdit* edPortSNTP = nullptr;
    QComboBox* cbFuseau = nullptr;
    QRadioButton* DBRadioGroup3[3] = {};
    QDateEdit* dateEte = nullptr;
    QDateEdit* dateHiver = nullptr;
    // Page 7 (tab hidden)
    QComboBox* cbDdnsServeur = nullptr;
    QLineEdit* edDdnsHote = nullptr;
    QLineEdit* edDdnsUtilisateur = nullptr;
    QLineEdit* edDdnsMotDePasse = nullptr;
    QSpinBox* edDdnsIntervalle = nullptr;
    // Page 8 (tab hidden)
    QLineEdit* edNom = nullptr;
    QLineEdit* memoCommentaire = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // "Annuler" drops the pending edits with the row.
    void DropEdits() override { editing_ = false; }

private:
    void BuildComponents();
    QWidget* BuildConfigurationPage();
    QWidget* BuildSecurityPage();
    QWidget* BuildOutputsPage();
    QWidget* BuildNetworkPage();
    QWidget* BuildCentralisationPage();
    QWidget* BuildSettingsPage();
    QWidget* BuildClockPage();
    QWidget* BuildDdnsPage();
    QWidget* BuildInformationPage();
    void ConnectChanges();
    void LoadBoundControls(const TRecordRow& row);
    bool LoadUnboundControls(const TRecordRow& row);
    void WriteBoundControls();
    // The sections of the save in page order; false with the message and the page at fault.
    bool SaveSections(QString& error, int& page);
    bool StorePort(const QString& column, QLineEdit* edit, int text, QString& error);
    bool WriteRow();
    void Error(const QString& text) const;

    AccessContext context_;
    QPointer<QWidget> owner_;
    qint32 number_;
    bool createdHere_;
    QString caption_;
    std::unique_ptr<SiteWindowConnection> connection_;
    EditionRowBuffer buffer_;
    // The row is loaded and may be written.
    bool editing_ = false;
    // Controls are being filled: their changes are not the operator's.
    bool loading_ = false;
    bool shown_ = false;
    bool saved_ = false;
};

} // namespace tess
