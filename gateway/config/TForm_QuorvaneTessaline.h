#pragma once

#include "gateway/config/AdministratorPasswordChange.h"

#include <QString>
#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tess {

class DatabaseServerTools;
class MessageSink;
class ProcessLauncher;

// "Configuration Quorvane Tessaline": the one window of QuorvaneConfig. It shows the gateway's
// settings of Tessaline.ini (sections Frontal and Video) and the port of the machine setting
// `DatabaseLocal`; "Enregistrer", once confirmed, writes them, switches the database server
// (DatabaseServerTools), shows in one box every run that failed, and closes the window.
class TForm_QuorvaneTessaline : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString dataFolder; // empty: the installation's data folder
        bool runningAsRoot; // runs the server tools without the elevation helper
        // Changes the administrator's password on the server (tests record it instead).
        AdministratorPasswordChange::Changer passwordChange = AdministratorPasswordChange::OnServer;
        Options();
    };

    TForm_QuorvaneTessaline(MessageSink& messages, ProcessLauncher& launcher,
                            Options options = Options(), QWidget* parent = nullptr);
    ~TForm_QuorvaneTessaline() override;

    // The start: the data folder, then the settings.
    void FormCreate();
    void ReadSettings();
    // False when the machine settings could not be read.
    bool ReadDatabasePort();
    // "Enregistrer": refused with a box, nothing written, under another account than the one
    // that owns the machine settings (`SavingAccount`: root in the installed set-up), and while
    // the supervision hosts hold an entry that is not an IPv4 address (the gateway would allow
    // nobody by it).
    void SaveSettings();
    void WriteSettings();
    void WriteDatabasePort();
    void RemoveDatabaseService();
    void ChangeAdministratorPassword();

    QString Text(int index) const;
    QString DataFolderPath() const { return dataFolder_; }
    QString DatabaseLocation() const { return databaseLocation_; }
    QString IniPath() const;
    // The caption of an edit's label.
    QString EditLabel(const QLineEdit* edit) const;

    // Components.
    QLineEdit* LabeledEdit_PortBaseDonnees = nullptr;
    QLineEdit* LabeledEdit_PortQuorvane = nullptr;
    QLineEdit* LabeledEdit_AdresseIpMirasys = nullptr;
    QLineEdit* LabeledEdit_PortMirasys = nullptr;
    // `[Frontal] SupervAllow`: the supervision hosts the gateway takes connections from.
    QLineEdit* LabeledEdit_PostesSupervision = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* Button_Enregistrer = nullptr;
    QListWidget* ListBoxConfigQuorvane = nullptr;

private:
    QLineEdit* AddLabeledEdit(const QString& caption, bool portOnly);
    void ShowFailure(int textIndex, const QString& messages);
    // False, after a box naming the account to run under, when this is not that account.
    bool CheckSavingAccount();
    // False, after a box naming them, when the supervision hosts hold unreadable entries.
    bool CheckSupervisionHosts();
    // The server switch of the current save, made on first use.
    DatabaseServerTools& Tools();

    MessageSink& messages_;
    ProcessLauncher& launcher_;
    Options options_;
    std::unique_ptr<DatabaseServerTools> tools_;
    QString dataFolder_;
    QString databaseLocation_;
    std::vector<std::pair<const QLineEdit*, QLabel*>> editLabels_;
};

} // namespace tess
