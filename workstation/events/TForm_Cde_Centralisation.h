#pragma once

#include "common/CentralisationCommandClient.h"
#include "common/firebird/CentralisationSettingsStore.h"
#include "workstation/core/WorkspaceProcesses.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QSqlDatabase>
#include <array>
#include <functional>

namespace tess {

class HomeWindowFactory;
class MessageSink;

// "Commande centralisation": the control window of the centralisation service. Shown modally
// by the event windows (command 0), it polls the service's state, shows the controller server
// and controllers 1 to 10, switches the controller server on ("M") or off ("A") and edits the
// site's centralisation settings. Created hidden by the home window, it sends a single command
// ("R" or "A"); after an "R" answered while hidden, an "R" unanswered, or any connection
// failure, it posts WM_CENTRALISATION_DONE to its owner.
class TForm_Cde_Centralisation : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 8000;
    using DatabaseProvider = std::function<QSqlDatabase()>;

    // Texts of the window's hidden list.
    enum Text {
        TextDatabaseError = 0,
        TextServerRunning = 1,
        TextServerStopped = 2,
        TextConnectionLost = 3,
        TextConnected = 4,
        TextDisconnected = 5,
        TextErrorCaption = 6,
        TextServiceError = 7,
        TextHeld = 8,
    };

    // `database` gives the site's connection (dmSite's second connection); `port` is the
    // service's command port.
    TForm_Cde_Centralisation(QWidget* owner, char firstCommand, MessageSink& messages,
                             DatabaseProvider database,
                             WorkspaceProcesses processes = WorkspaceProcesses::Defaults(),
                             quint16 port = CentralisationCommandClient::CommandPort);
    ~TForm_Cde_Centralisation() override;

    // Makes the home window create this window for its hand-overs ("TForm_Cde_Centralisation",
    // the command byte as the number).
    static void Register(HomeWindowFactory& factory, MessageSink& messages,
                         DatabaseProvider database,
                         WorkspaceProcesses processes = WorkspaceProcesses::Defaults(),
                         quint16 port = CentralisationCommandClient::CommandPort);

    CentralisationCommandClient& Client() { return client_; }

    void LoadControllers();
    void ShowControllers();
    void LoadCentralisationSettings();
    void LoadWindow();
    void SaveCentralisationSettings();
    void QueueCommand(char command);
    void ShowServiceStatus();
    void SetControllerState(int controller, const QColor& colour, const QString& text);
    void SetControllerCheck(int controller, QChar letter);
    QChar ControllerLetter(int controller) const;
    void ShowServerSwitch(bool running);
    void EnableSettings(bool enabled);
    void ShowErrorBox(const QString& caption, const QString& text, const QColor& colour);
    // The operator's action on the switch.
    void AdvSmoothSlider_Cde_ServeurStateChanged(bool on);

    // Components.
    QLineEdit* Edit_Port_Monitoring = nullptr;
    QCheckBox* AdvSmoothSlider_Cde_Serveur = nullptr;
    QLabel* Label_Etat_Serveur = nullptr;
    QProgressBar* AdvSmoothProgressBar = nullptr;
    std::array<QCheckBox*, CentralisationSettingsStore::ControllerCount>
        CheckBox_Selection_Centrale{};
    std::array<QLabel*, CentralisationSettingsStore::ControllerCount> Label_Selection_Centrale{};
    QListWidget* ListBoxCdeCentralisation = nullptr;

    QString WindowText(int index) const;
    const CentralisationSettingsStore::Controllers& Controllers() const { return controllers_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    void CommandUnanswered(char command);
    void ReloadAnswered();
    void ConnectionFailed();
    void PostDoneToOwner();

    MessageSink& messages_;
    DatabaseProvider database_;
    WorkspaceProcesses processes_;
    CentralisationCommandClient client_;
    CentralisationSettingsStore::Controllers controllers_;
};

} // namespace tess
