#pragma once

#include "workstation/commands/DiscoveryAnswerTable.h"
#include "workstation/commands/DiscoveryContext.h"
#include "workstation/commands/DiscoverySave.h"
#include "workstation/commands/TDiscoveryConfigFrame.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTimer;
class QUdpSocket;

namespace tess {

class HomeWindowFactory;

// "Recherche automatique des centrales JXR.": finds the controllers on the local network by a
// UDP broadcast, lists their answers, sets the network of a controller still in its factory
// configuration, and writes the controllers found into the open site (DiscoverySave).
//
// Both sockets live on the user-interface thread from the first show to destruction: the sender
// (local port 64505, broadcast) and the listener (port 4022, shared), whose answers are stored
// as they arrive. Each show starts a search; ten ticks later the answers are listed.
class TForm_Find_Centrales : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 9003;
    enum Column {
        colMac,
        colModel,
        colVersion,
        colNumber,
        colDhcp,
        colPort,
        colIp,
        colMask,
        colGateway,
        colDns,
        colValid,
        ColumnCount
    };
    // How the window is being closed, as the closing rules read it.
    enum CloseResult { CloseSave = 1, CloseTitleBar = 2, CloseAbort = 3 };

    TForm_Find_Centrales(QWidget* owner, const DiscoveryContext& context);
    ~TForm_Find_Centrales() override;

    // Puts the window on the home window's tile "connection_search", with the operator of the
    // session it is opened in.
    static void Register(HomeWindowFactory& factory, const DiscoveryContext& context);

    // --- handlers (the widgets, timers and sockets run them; tests call them as they would)

    void Button_RechercherClick();
    void UDPServerUDPRead();
    void Timer_Rep_CentTimer();
    void sgGrilleDblClickCell(int row);
    void Button_ConfigurationClick();
    void Timer_Conf_CentTimer();
    // Runs the closing rules for the result; the window closes unless they keep it open.
    void FormClose(CloseResult result);

    // --- state

    const DiscoveryAnswerTable& Answers() const { return answers_; }
    // The ports the sockets are bound to (the listener's is where controllers answer); 0
    // before the first show.
    quint16 ListenPort() const;
    quint16 SenderPort() const;
    const QString& PcAddressText() const { return pcAddress_; }
    // The answer being configured, -1 when none.
    int ChosenAnswer() const { return chosenAnswer_; }
    // The listed rows as the save reads them.
    QList<DiscoveryRow> Rows() const;
    QString Cell(int row, int column) const;
    bool IsRowChecked(int row) const;
    void SetRowChecked(int row, bool checked);

    // --- controls

    QTableWidget* sgGrille = nullptr;
    QPushButton* Button_Rechercher = nullptr;
    QLabel* Label_Patienter = nullptr;
    QProgressBar* AdvSmoothProgressBar = nullptr;
    QGroupBox* GroupBox_Configuration = nullptr;
    QLabel* Label_Adresse_Mac = nullptr;
    QComboBox* cbAdresse = nullptr;
    QLineEdit* edPortLAN = nullptr;
    QRadioButton* RadioButton_Dhcp_oui = nullptr;
    QRadioButton* RadioButton_Dhcp_non = nullptr;
    QGroupBox* gpIPCentrale = nullptr;
    QLineEdit* IpAddress = nullptr;
    QLineEdit* IpMask = nullptr;
    QLineEdit* IpGateway = nullptr;
    QLineEdit* IpDns = nullptr;
    QCheckBox* CheckBox_IpLocal = nullptr;
    QLabel* Label_Ip_Pc = nullptr;
    QPushButton* Button_Configuration = nullptr;
    QPushButton* Button_Enregistrer = nullptr;
    QPushButton* Button_Fermer = nullptr;
    QListWidget* ListBoxFindCentrales = nullptr;
    QTimer* Timer_Rep_Cent = nullptr;
    QTimer* Timer_Conf_Cent = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    // The title bar's close (and Escape).
    void reject() override;

private:
    void BuildControls();
    void ReadPcAddress();
    void OpenSockets();
    void SendRequest();
    void ResetWindow();
    void ClearAnswers();
    void ClearGrid();
    void ListAnswers();
    bool IsFactoryConfiguration(int answer) const;
    void InitIP(QLineEdit* field, const QString& text);
    void ClearIP(QLineEdit* field);
    TDiscoveryConfigFrame::Address GetIP(const QLineEdit* field) const;
    TDiscoveryConfigFrame::Address GetPcAddressBytes() const;
    QString Text(int index) const;

    DiscoveryContext context_;
    DiscoveryAnswerTable answers_;
    QUdpSocket* IdUDPClient1 = nullptr;
    QUdpSocket* UDPServer = nullptr;
    QString pcAddress_;
    QString siteCode_;
    int chosenAnswer_ = -1;
};

} // namespace tess
