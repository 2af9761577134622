/*
 * Builds and drives the dialog that commands the centralisation service through a command client
 * and edits the site's stored settings. The constructor makes the widgets, wires the client's
 * signals to the handlers and then opens the client; a show loads the controllers and settings
 * from the database and makes 'C' the current command. Answers come back as signals that repaint
 * the server and controller states. A click on the switch saves the settings, reloads the window,
 * queues 'M' or 'A', and starts or ends the notification program. Controller numbers run from 1
 * and array indexes from 0.
 */
#include "workstation/events/TForm_Cde_Centralisation.h"

#include "common/ControllerNumberPrefix.h"
#include "common/TextColour.h"
#include "common/platform/DataFolder.h"
#include "common/platform/LogFile.h"
#include "common/platform/MessageSink.h"
#include "common/platform/WindowMessages.h"
#include "common/texts/TextTranslation.h"
#include "workstation/core/HomeWindowFactory.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tess {

namespace {

// Read by position through the header's `Text` values, so the order here must follow that enum:
// item 3, "perte de connexion", is `TextConnectionLost`. A new text goes at the end, with its own
// enum value.
const QStringList WindowTexts = {
    QStringLiteral("BD erreur Connexion"),
    QStringLiteral("Serveur état marche"),
    QStringLiteral("Serveur état arrêt"),
    QStringLiteral("perte de connexion"),
    QStringLiteral("connectée"),
    QStringLiteral("déconnectée"),
    QStringLiteral("Centralisation"),
    QStringLiteral("Erreur connexion service Tessaline"),
    QStringLiteral("retenue"),
};

// The service's letter for a controller kept out by a hold on its claims (repeated wrong site
// codes from the address it must come from).
constexpr char HeldState = 'R';
// The colour of a held controller: an alert, told apart from the red of a lost connection.
const QColor HeldColour(0xC0, 0x60, 0x00);

// Kept out of `WindowTexts`, so it has no `Text` value and `WindowText` cannot return it.
const QString ControllersReadError = QStringLiteral("BD erreur Centrales");

} // namespace

// Signals are connected before the client is opened at the end, so that an answer or failure
// following the opening finds its handler. The settings are not read here but in `FormShow`, so a
// window that stays hidden never touches the database while it sends its command.
TForm_Cde_Centralisation::TForm_Cde_Centralisation(QWidget* owner, char firstCommand,
                                                   MessageSink& messages, DatabaseProvider database,
                                                   WorkspaceProcesses processes, quint16 port)
    : QDialog(owner), messages_(messages), database_(std::move(database)),
      processes_(std::move(processes)), client_(firstCommand, port) {
    setObjectName(QStringLiteral("Form_Cde_Centralisation"));
    setWindowTitle(QStringLiteral("Commande centralisation"));
    setProperty("HelpContext", HelpContext);

    auto* commands = new QGroupBox(QStringLiteral(" Commandes serveur "), this);
    Edit_Port_Monitoring = new QLineEdit(QStringLiteral("10025"), commands);
    Edit_Port_Monitoring->setObjectName(QStringLiteral("Edit_Port_Monitoring"));
    Edit_Port_Monitoring->setMaxLength(5);
    // The line edit is the validator's parent and frees it.
    Edit_Port_Monitoring->setValidator(new QIntValidator(0, 99999, Edit_Port_Monitoring));
    Edit_Port_Monitoring->setToolTip(QStringLiteral("Port de la centralisation"));
    AdvSmoothSlider_Cde_Serveur = new QCheckBox(commands);
    AdvSmoothSlider_Cde_Serveur->setObjectName(QStringLiteral("AdvSmoothSlider_Cde_Serveur"));
    Label_Etat_Serveur = new QLabel(QStringLiteral("Serveur état inconnu"), commands);
    Label_Etat_Serveur->setObjectName(QStringLiteral("Label_Etat_Serveur"));
    AdvSmoothProgressBar = new QProgressBar(commands);
    AdvSmoothProgressBar->setObjectName(QStringLiteral("AdvSmoothProgressBar"));
    // The bar's full length is the client's whole countdown, so `CountdownShown` positions can be
    // set on it unscaled.
    AdvSmoothProgressBar->setRange(0, CentralisationCommandClient::StatusTicks);
    auto* commandsLayout = new QGridLayout(commands);
    commandsLayout->addWidget(new QLabel(QStringLiteral("Port de connexion"), commands), 0, 0);
    commandsLayout->addWidget(Edit_Port_Monitoring, 1, 0);
    commandsLayout->addWidget(new QLabel(QStringLiteral("Marche / arrêt"), commands), 0, 1);
    commandsLayout->addWidget(AdvSmoothSlider_Cde_Serveur, 1, 1);
    commandsLayout->addWidget(Label_Etat_Serveur, 2, 0, 1, 2);
    commandsLayout->addWidget(AdvSmoothProgressBar, 3, 0, 1, 2);

    // Made without a parent: the scroll area takes ownership in `setWidget` below.
    auto* selection = new QWidget;
    auto* selectionLayout = new QGridLayout(selection);
    for (int i = 0; i < CentralisationSettingsStore::ControllerCount; ++i) {
        // Object names and captions use the controller's number, the arrays its index: controller
        // 1 is "CheckBox_Selection_Centrale_1" at index 0.
        const int n = i + 1;
        auto* check = new QCheckBox(selection);
        check->setObjectName(QStringLiteral("CheckBox_Selection_Centrale_%1").arg(n));
        auto* label = new QLabel(QStringLiteral("Centrale %1").arg(n), selection);
        label->setObjectName(QStringLiteral("Label_Selection_Centrale_%1").arg(n));
        label->setToolTip(QStringLiteral("Centrale déconnectée."));
        // Both stay hidden until `ShowControllers` finds the controller present in the database.
        check->hide();
        label->hide();
        selectionLayout->addWidget(check, i, 0);
        selectionLayout->addWidget(label, i, 1);
        CheckBox_Selection_Centrale[i] = check;
        Label_Selection_Centrale[i] = label;
    }
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(selection);
    scroll->setWidgetResizable(true);

    // The list serves only as the store of texts for `WindowText`; it is hidden and left out of
    // the layout.
    ListBoxCdeCentralisation = new QListWidget(this);
    ListBoxCdeCentralisation->setObjectName(QStringLiteral("ListBoxCdeCentralisation"));
    ListBoxCdeCentralisation->addItems(WindowTexts);
    ListBoxCdeCentralisation->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(commands);
    layout->addWidget(new QLabel(QStringLiteral("Sélection centrale(s) surveillance des "
                                                "connexions. "),
                                 this));
    layout->addWidget(scroll);

    // `clicked` comes only from the operator, never from ShowServerSwitch.
    connect(AdvSmoothSlider_Cde_Serveur, &QCheckBox::clicked, this,
            [this](bool on) { AdvSmoothSlider_Cde_ServeurStateChanged(on); });
    connect(&client_, &CentralisationCommandClient::CountdownShown, this,
            [this](int position) { AdvSmoothProgressBar->setValue(position); });
    connect(&client_, &CentralisationCommandClient::StatusAnswered, this,
            &TForm_Cde_Centralisation::ShowServiceStatus);
    connect(&client_, &CentralisationCommandClient::ReloadAnswered, this,
            &TForm_Cde_Centralisation::ReloadAnswered);
    connect(&client_, &CentralisationCommandClient::NoAnswer, this,
            &TForm_Cde_Centralisation::CommandUnanswered);
    connect(&client_, &CentralisationCommandClient::ConnectionFailed, this,
            &TForm_Cde_Centralisation::ConnectionFailed);
    // Another account listening on the service's port: one line in the service's log, which
    // the notification program shows; the window says the service cannot be reached.
    connect(&client_, &CentralisationCommandClient::ListenerRefused, this, [](const QString& line) {
        LogFile(DataFolder() + QStringLiteral("Tessaline.log")).Append(line);
    });

    // FormCreate.
    client_.Open();
}

TForm_Cde_Centralisation::~TForm_Cde_Centralisation() {
    // A window used hidden may be freed without any close event, so the client is closed here as
    // well as in `closeEvent`.
    client_.Close();
}

void TForm_Cde_Centralisation::Register(HomeWindowFactory& factory, MessageSink& messages,
                                        DatabaseProvider database, WorkspaceProcesses processes,
                                        quint16 port) {
    // The maker keeps a reference to `messages`, which must therefore outlive the factory's use of
    // it; the provider, processes and port are held by value. The factory's number is the first
    // command's byte: 82 gives 'R', 0 gives the null character.
    factory.Register(
        QStringLiteral("TForm_Cde_Centralisation"),
        [&messages, database, processes, port](QWidget* owner, Session*, int command) -> QWidget* {
            return new TForm_Cde_Centralisation(owner, static_cast<char>(command), messages,
                                                database, processes, port);
        });
}

QString TForm_Cde_Centralisation::WindowText(int index) const {
    // An index outside the list gives a null item, and so an empty text instead of a crash.
    const QListWidgetItem* item = ListBoxCdeCentralisation->item(index);
    return item ? item->text() : QString();
}

void TForm_Cde_Centralisation::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TForm_Cde_Centralisation::FormShow() {
    // The labels and check boxes are filled before the state command is set, so a status answer
    // colours labels that already carry their controllers' names.
    LoadWindow();
    client_.SetCurrentCommand('C');
}

void TForm_Cde_Centralisation::closeEvent(QCloseEvent* event) {
    client_.Close();
    QDialog::closeEvent(event);
}

// ------------------------------------------------------------------------ the protocol

void TForm_Cde_Centralisation::PostDoneToOwner() {
    if (QWidget* owner = parentWidget())
        PostWindowMessage(owner, WM_CENTRALISATION_DONE);
}

void TForm_Cde_Centralisation::CommandUnanswered(char command) {
    // The box is shown for whatever command went unanswered, but only 'R' tells the owner; an
    // unanswered 'A' or 'C' posts nothing. The progress bar comes back with the next status answer
    // that starts with 'C'.
    ShowErrorBox(WindowText(TextErrorCaption), WindowText(TextServiceError), Qt::red);
    // The home window goes on as if the reload were done.
    if (command == 'R')
        PostDoneToOwner();
    AdvSmoothProgressBar->hide();
}

void TForm_Cde_Centralisation::ReloadAnswered() {
    // Visibility tells the two uses apart: with the window on screen the operator is at work and
    // the notification program is started; hidden, the owner is waiting for the message before it
    // goes on.
    if (isVisible())
        processes_.startNotificationProgram();
    else
        PostDoneToOwner();
}

void TForm_Cde_Centralisation::ConnectionFailed() {
    // Unlike `CommandUnanswered`, this posts to the owner whatever the command was, so an owner
    // waiting on a hidden window is released.
    ShowErrorBox(WindowText(TextErrorCaption), WindowText(TextServiceError), Qt::red);
    PostDoneToOwner();
}

void TForm_Cde_Centralisation::ShowErrorBox(const QString& caption, const QString& text,
                                            const QColor&) {
    // The sink's error box carries its own caption and colours.
    Q_UNUSED(caption);
    messages_.Error(text);
}

void TForm_Cde_Centralisation::ShowServiceStatus() {
    // Byte 0 is the controller server's state and byte n that of controller n, so the answer must
    // hold at least `ControllerCount` + 1 bytes: `at` does no bounds handling of its own. An
    // answer starting "CCA" means server running, controller 1 connected, controller 2 with its
    // connection lost.
    const QByteArray& answer = client_.Answer();
    if (answer.at(0) == 'C') {
        SetTextColour(Label_Etat_Serveur, Qt::darkGreen);
        Label_Etat_Serveur->setText(WindowText(TextServerRunning));
        AdvSmoothProgressBar->show();
    } else {
        SetTextColour(Label_Etat_Serveur, WindowTextColour());
        Label_Etat_Serveur->setText(WindowText(TextServerStopped));
        AdvSmoothProgressBar->hide();
    }
    for (int n = 1; n <= CentralisationSettingsStore::ControllerCount; ++n) {
        // These letters are states, not commands: 'A' here is a lost connection, while 'A' sent
        // through `QueueCommand` switches the server off. A letter not tested below shows as
        // disconnected.
        const char state = answer.at(n);
        if (state == 'A')
            SetControllerState(n, Qt::red, WindowText(TextConnectionLost));
        else if (state == HeldState)
            SetControllerState(n, HeldColour, WindowText(TextHeld));
        else if (state == 'C')
            SetControllerState(n, Qt::darkGreen, WindowText(TextConnected));
        else
            SetControllerState(n, WindowTextColour(), WindowText(TextDisconnected));
    }
}

void TForm_Cde_Centralisation::SetControllerState(int controller, const QColor& colour,
                                                  const QString& text) {
    // `controller` must lie between 1 and `ControllerCount`. Only the colour and tooltip change,
    // since the label's text belongs to `ShowControllers`. Where the translation leaves the word
    // as it is, controller 3 connected gives "Centrale 3 connectée".
    QLabel* label = Label_Selection_Centrale[controller - 1];
    SetTextColour(label, colour);
    label->setToolTip(TextTranslation::Localised(QStringLiteral("Centrale")) +
                      QStringLiteral(" %1 ").arg(controller) + text);
}

// ------------------------------------------------------------------------ the settings

void TForm_Cde_Centralisation::LoadWindow() {
    // The order matters: `ShowControllers` and, through `SetControllerCheck`, the settings both
    // read the `present` flags that `LoadControllers` fills. Settings applied first would be
    // judged against the previous list.
    LoadControllers();
    ShowControllers();
    LoadCentralisationSettings();
}

void TForm_Cde_Centralisation::LoadControllers() {
    // The connection is asked for at each use and not kept. Without a provider the store gets an
    // invalid `QSqlDatabase`.
    CentralisationSettingsStore store(database_ ? database_() : QSqlDatabase());
    if (!store.LoadControllers(controllers_))
        messages_.Information(ControllersReadError);
}

void TForm_Cde_Centralisation::ShowControllers() {
    for (int i = 0; i < CentralisationSettingsStore::ControllerCount; ++i) {
        const int n = i + 1;
        Label_Selection_Centrale[i]->setText(ControllerNumberPrefix(n) + controllers_[i].label);
        // Only visibility follows `present`; the texts are set for absent controllers too.
        CheckBox_Selection_Centrale[i]->setVisible(controllers_[i].present);
        Label_Selection_Centrale[i]->setVisible(controllers_[i].present);
    }
}

void TForm_Cde_Centralisation::LoadCentralisationSettings() {
    CentralisationSettingsStore store(database_ ? database_() : QSqlDatabase());
    CentralisationSettingsStore::Settings settings;
    const auto read = store.LoadSettings(settings);
    // A failed read is reported, while a site with no settings row is a normal case: the window
    // silently keeps what it shows.
    if (read == CentralisationSettingsStore::Read::Failed) {
        messages_.Information(WindowText(TextDatabaseError));
        return;
    }
    if (read == CentralisationSettingsStore::Read::NoRow)
        return;
    for (int n = 1; n <= CentralisationSettingsStore::ControllerCount; ++n) {
        // The text holds one letter per controller. With only four letters, controllers 1 to 4 are
        // set, then n = 5 reports the error and leaves before the port and the switch are touched.
        if (settings.monitoredControllers.size() < n) {
            // What was set before the short text stays.
            messages_.Information(WindowText(TextDatabaseError));
            return;
        }
        SetControllerCheck(n, settings.monitoredControllers.at(n - 1));
    }
    Edit_Port_Monitoring->setText(settings.port);
    // Only "O" acts on the switch, and it also locks the settings. Any other value leaves both as
    // they were, so unlocking is left to the switch's own handler.
    if (settings.server == QLatin1String("O"))
        ShowServerSwitch(true);
}

void TForm_Cde_Centralisation::SetControllerCheck(int controller, QChar letter) {
    // Any letter except 'N' counts as chosen, but a controller absent from the site is never
    // checked, whatever its letter.
    CheckBox_Selection_Centrale[controller - 1]->setChecked(letter != QLatin1Char('N') &&
                                                            controllers_[controller - 1].present);
}

QChar TForm_Cde_Centralisation::ControllerLetter(int controller) const {
    return CheckBox_Selection_Centrale[controller - 1]->isChecked() ? QLatin1Char('O')
                                                                    : QLatin1Char('N');
}

void TForm_Cde_Centralisation::SaveCentralisationSettings() {
    // Controller 1 comes first, the order in which `LoadCentralisationSettings` reads the letters
    // back. With only controllers 1 and 3 checked, the text starts "ONO" and goes on with 'N'.
    QString letters;
    for (int n = 1; n <= CentralisationSettingsStore::ControllerCount; ++n)
        letters += ControllerLetter(n);
    CentralisationSettingsStore store(database_ ? database_() : QSqlDatabase());
    if (!store.SaveSettings(letters, Edit_Port_Monitoring->text(),
                            AdvSmoothSlider_Cde_Serveur->isChecked()))
        messages_.Information(WindowText(TextDatabaseError));
}

void TForm_Cde_Centralisation::ShowServerSwitch(bool running) {
    // The controllers and port can be edited only while the server is switched off.
    EnableSettings(!running);
    AdvSmoothSlider_Cde_Serveur->setChecked(running);
}

void TForm_Cde_Centralisation::EnableSettings(bool enabled) {
    for (QCheckBox* check : CheckBox_Selection_Centrale)
        check->setEnabled(enabled);
    Edit_Port_Monitoring->setEnabled(enabled);
}

void TForm_Cde_Centralisation::QueueCommand(char command) {
    // The save must come before the reload, which would otherwise overwrite the operator's edits
    // with the stored values. A failed save is reported and the command is queued all the same.
    SaveCentralisationSettings();
    LoadWindow();
    client_.QueueCommand(command);
}

void TForm_Cde_Centralisation::AdvSmoothSlider_Cde_ServeurStateChanged(bool on) {
    if (on) {
        // `QueueCommand` reads the check boxes and the port before they are locked below.
        QueueCommand('M');
        processes_.startNotificationProgram();
        EnableSettings(false);
    } else {
        QueueCommand('A');
        // The switch stops the service's controller server: the notification program goes
        // with it.
        processes_.endNotificationProgram();
        // Comes after `QueueCommand`, whose reload locks the settings again if the stored row
        // still says "O".
        EnableSettings(true);
    }
}

} // namespace tess
