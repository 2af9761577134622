/*
 * Shows the gateway's settings in a fixed-size window and writes them back on request.
 * Construction builds the controls and then loads them from Tessaline.ini and the machine
 * registry, keeping the database prefix in databaseLocation_ for the later write. Saving checks
 * the account and the addresses, asks for confirmation, writes both stores, then runs the database
 * server steps through a DatabaseServerTools object shared by those steps. Failures of the writes
 * are shown at once, those of the server steps together at the end, and the window then closes.
 */
#include "gateway/config/TForm_QuorvaneTessaline.h"

#include "common/RegistryHelpers.h"
#include "common/SupervisionHosts.h"
#include "common/platform/DataFolder.h"
#include "common/platform/IniFile.h"
#include "common/platform/MessageSink.h"
#include "common/platform/Registry.h"
#include "common/platform/SettingsFileLock.h"
#include "common/texts/TextTranslation.h"
#include "gateway/config/DatabaseLocationPort.h"
#include "gateway/config/DatabaseServerTools.h"
#include "gateway/config/FolderOwnerThread.h"
#include "gateway/config/QuorvaneConfigTexts.h"
#include "gateway/config/SavingAccount.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace tess {

namespace {

const QString DatabaseLocalValue = QStringLiteral("DatabaseLocal");
const QString FrontalSection = QStringLiteral("Frontal");
const QString VideoSection = QStringLiteral("Video");

// Why a settings file cannot be read.
QString ReadFailure(const IniFile& ini) {
    return ini.Path() + QStringLiteral(" : ") + ini.Problem();
}

} // namespace

// The default follows the effective user of the process; Tools() passes it on, where it decides
// between running systemctl directly and going through the elevation helper.
TForm_QuorvaneTessaline::Options::Options() : runningAsRoot(DatabaseServerTools::RunningAsRoot()) {}

TForm_QuorvaneTessaline::TForm_QuorvaneTessaline(MessageSink& messages, ProcessLauncher& launcher,
                                                 Options options, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      messages_(messages), launcher_(launcher), options_(std::move(options)) {
    setObjectName(QStringLiteral("Form_QuorvaneTessaline"));
    setWindowTitle(QStringLiteral("Configuration Quorvane Tessaline"));
    // The layout must exist before the first AddLabeledEdit call, which adds its widgets through
    // layout().
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    LabeledEdit_PortBaseDonnees =
        AddLabeledEdit(QStringLiteral("Port de connexion base de données"), true);
    LabeledEdit_PortQuorvane =
        AddLabeledEdit(QStringLiteral("Port de connexion serveur Quorvane"), true);
    LabeledEdit_AdresseIpMirasys =
        AddLabeledEdit(QStringLiteral("Adresse IP serveur vidéo Mirasys"), false);
    LabeledEdit_PortMirasys =
        AddLabeledEdit(QStringLiteral("Port de connexion vidéo Mirasys"), true);
    LabeledEdit_PostesSupervision =
        AddLabeledEdit(QStringLiteral("Postes de supervision autorisés (adresses IPv4)"), false);
    LabeledEdit_PostesSupervision->setToolTip(
        QStringLiteral("Adresses séparées par des virgules, 127.0.0.1 pour ce poste"));

    CheckBox1 = new QCheckBox(QStringLiteral("Activer messages d'avertissements"), this);
    // This is the state shown when the ini file cannot be loaded; otherwise ReadSettings replaces
    // it.
    CheckBox1->setChecked(true);
    layout->addWidget(CheckBox1);

    Button_Enregistrer = new QPushButton(QStringLiteral("Enregistrer"), this);
    // Saving switches the database server as root: the button says so, as the desktop marks
    // actions that ask for elevation.
    Button_Enregistrer->setIcon(style()->standardIcon(QStyle::SP_VistaShield));
    layout->addWidget(Button_Enregistrer);
    connect(Button_Enregistrer, &QPushButton::clicked, this,
            &TForm_QuorvaneTessaline::SaveSettings);

    // The hidden list is where Text() gets the messages from, by row, so its rows must keep the
    // order of QuorvaneConfigTexts::Index.
    ListBoxConfigQuorvane = new QListWidget(this);
    ListBoxConfigQuorvane->addItems(QuorvaneConfigTexts::All());
    ListBoxConfigQuorvane->setVisible(false);

    // Each call places its second widget right after its first, so the chain is built from front
    // to back.
    setTabOrder(Button_Enregistrer, LabeledEdit_PortBaseDonnees);
    setTabOrder(LabeledEdit_PortBaseDonnees, LabeledEdit_PortQuorvane);
    setTabOrder(LabeledEdit_PortQuorvane, LabeledEdit_AdresseIpMirasys);
    setTabOrder(LabeledEdit_AdresseIpMirasys, LabeledEdit_PortMirasys);
    setTabOrder(LabeledEdit_PortMirasys, LabeledEdit_PostesSupervision);
    setTabOrder(LabeledEdit_PostesSupervision, ListBoxConfigQuorvane);
    setTabOrder(ListBoxConfigQuorvane, CheckBox1);
    Button_Enregistrer->setFocus();

    // The size must be settled before centring, because rect() is used below. On a 1920x1080 area
    // starting at 0,0, a 400x300 window goes to (959,539) - (199,149) = (760,390).
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Loading comes last: it fills the edits and may show a failure whose text is read from the
    // list, so both must already exist.
    FormCreate();
}

TForm_QuorvaneTessaline::~TForm_QuorvaneTessaline() = default;

// For ports, the validator limits typing to at most five digits but lets through an empty field or
// 99999. The range of the database port is checked on saving, by DatabaseLocationPort::WithPort.
QLineEdit* TForm_QuorvaneTessaline::AddLabeledEdit(const QString& caption, bool portOnly) {
    auto* label = new QLabel(caption, this);
    auto* edit = new QLineEdit(this);
    label->setBuddy(edit);
    if (portOnly) {
        edit->setMaxLength(5);
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]{0,5}")), edit));
    }
    layout()->addWidget(label);
    layout()->addWidget(edit);
    // The pair is kept so that EditLabel can find the caption from the edit; the widgets
    // themselves belong to the form.
    editLabels_.emplace_back(edit, label);
    return edit;
}

// Gives an empty text for an edit that AddLabeledEdit did not make.
QString TForm_QuorvaneTessaline::EditLabel(const QLineEdit* edit) const {
    for (const auto& [owner, label] : editLabels_)
        if (owner == edit)
            return label->text();
    return QString();
}

QString TForm_QuorvaneTessaline::Text(int index) const {
    // item() returns null for a row outside the list, which becomes an empty text here.
    const QListWidgetItem* item = ListBoxConfigQuorvane->item(index);
    return item ? item->text() : QString();
}

QString TForm_QuorvaneTessaline::IniPath() const {
    return dataFolder_ + QStringLiteral("Tessaline.ini");
}

void TForm_QuorvaneTessaline::ShowFailure(int textIndex, const QString& messages) {
    // The failure texts end with a line feed, so the messages start on a line of their own.
    messages_.Error(Text(textIndex) + messages + QLatin1Char('\n'));
}

void TForm_QuorvaneTessaline::FormCreate() {
    dataFolder_ = options_.dataFolder.isEmpty() ? ::tess::DataFolder() : options_.dataFolder;
    // IniPath() joins the names directly: without the slash, "/srv/data" would give
    // "/srv/dataTessaline.ini".
    if (!dataFolder_.endsWith(QLatin1Char('/')))
        dataFolder_ += QLatin1Char('/');
    ReadSettings();
}

void TForm_QuorvaneTessaline::ReadSettings() {
    IniFile ini(IniPath());
    // Returning early also leaves databaseLocation_ unfilled, so after a failed load at start-up a
    // save refuses to write the database port.
    if (!ini.Load()) {
        // The controls keep what they show and the database port is not read.
        ShowFailure(QuorvaneConfigTexts::IniReadError, ReadFailure(ini));
        return;
    }
    LabeledEdit_PortQuorvane->setText(ini.ReadString(FrontalSection, QStringLiteral("SupervPort")));
    // Only the exact text "0" clears the box; an empty value leaves warnings on.
    CheckBox1->setChecked(ini.ReadString(FrontalSection, QStringLiteral("SupervMesg")) !=
                          QLatin1String("0"));
    LabeledEdit_PortMirasys->setText(ini.ReadString(VideoSection, QStringLiteral("VideoPort")));
    LabeledEdit_AdresseIpMirasys->setText(ini.ReadString(VideoSection, QStringLiteral("VideoIp")));
    // The list in force: an upgraded site without the key shows the local host alone.
    LabeledEdit_PostesSupervision->setText(SupervisionHosts::Effective(
        ini.ReadString(SupervisionHosts::Section, SupervisionHosts::Key)));
    ReadDatabasePort();
}

bool TForm_QuorvaneTessaline::ReadDatabasePort() {
    // Cleared first so that a failed read leaves no old prefix behind; WithPort refuses an empty
    // one, which keeps a later save from writing a prefix built on a guess.
    databaseLocation_.clear();
    QString reason;
    // Readability is asked separately because an absent value is no failure: it just shows an
    // empty port.
    if (!Registry::IsReadable(Registry::Root::Machine, &reason)) {
        ShowFailure(QuorvaneConfigTexts::PortReadError, reason);
        return false;
    }
    if (const auto value =
            Registry::ReadValue(Registry::Root::Machine, DatabaseRegistryKey, DatabaseLocalValue))
        databaseLocation_ = *value;
    LabeledEdit_PortBaseDonnees->setText(DatabaseLocationPort::PortText(databaseLocation_));
    return true;
}

bool TForm_QuorvaneTessaline::CheckSupervisionHosts() {
    QStringList unreadable;
    // Only the entries that could not be read matter here; the parsed addresses are not used.
    SupervisionHosts::Parse(LabeledEdit_PostesSupervision->text(), &unreadable);
    if (unreadable.isEmpty())
        return true;
    messages_.Error(TextTranslation::Localised(
                        QStringLiteral("Adresses non valables dans les postes de supervision :")) +
                    QLatin1Char(' ') + unreadable.join(QStringLiteral(", ")));
    LabeledEdit_PostesSupervision->setFocus();
    return false;
}

bool TForm_QuorvaneTessaline::CheckSavingAccount() {
    // The file checked is the one behind the machine registry root, which WriteDatabasePort and
    // the password storage write to.
    const QString refusal = SavingAccount::Refusal(Registry::RootFile(Registry::Root::Machine));
    if (refusal.isEmpty())
        return true;
    messages_.Error(refusal);
    return false;
}

void TForm_QuorvaneTessaline::SaveSettings() {
    // The account is checked before the addresses, and both before the question, so a refusal
    // leaves everything unwritten.
    if (!CheckSavingAccount() || !CheckSupervisionHosts())
        return;
    if (messages_.Question(Text(QuorvaneConfigTexts::Confirmation), MessageButtons::YesNo) !=
        MessageAnswer::Yes)
        return;
    WriteSettings();
    // The port is written before the tools are built, because DatabaseToolSettings::Read takes the
    // server's port from DatabaseLocal: a port just accepted is the one the password change
    // connects to. A failed write does not stop the steps that follow.
    WriteDatabasePort();
    // The tool settings as they are now, and no failure of an earlier save.
    tools_.reset();
    RemoveDatabaseService();
    ChangeAdministratorPassword();
    // Every run that did not do its work is told before the program ends, in one box.
    const QString report = Tools().FailureReport();
    if (!report.isEmpty())
        messages_.Error(report);
    // The window closes even when something failed; the messages have been shown by then.
    close();
}

void TForm_QuorvaneTessaline::WriteSettings() {
    // What is written, taken from the controls here: the write itself may run on a thread of
    // the data folder's owner.
    const QString path = IniPath();
    const QList<std::pair<QString, QString>> frontal = {
        {QStringLiteral("SupervPort"), LabeledEdit_PortQuorvane->text()},
        {QStringLiteral("SupervMesg"),
         CheckBox1->isChecked() ? QStringLiteral("1") : QStringLiteral("0")},
        {SupervisionHosts::Key,
         SupervisionHosts::Effective(LabeledEdit_PostesSupervision->text())}};
    const QList<std::pair<QString, QString>> video = {
        {QStringLiteral("VideoIp"), LabeledEdit_AdresseIpMirasys->text()},
        {QStringLiteral("VideoPort"), LabeledEdit_PortMirasys->text()}};
    // Filled by reference from the lambda, possibly on another thread; it can be read below
    // because Run returns after that thread has been joined.
    QString failure;
    const auto write = [&] {
        // The workstation writes its own values into the same file: read, change and write
        // under the file's lock so that neither loses the other's.
        const SettingsFileLock lock(path);
        // The file is loaded again, so keys the form does not handle are saved with their current
        // values. The lock, declared first, is released after ini is gone and so after Save.
        IniFile ini(path);
        // A file that cannot be read is not written over: its other sections would be lost.
        if (!ini.Load()) {
            failure = ReadFailure(ini);
            return;
        }
        for (const auto& [key, value] : frontal)
            ini.WriteString(FrontalSection, key, value);
        for (const auto& [key, value] : video)
            ini.WriteString(VideoSection, key, value);
        if (!ini.Save())
            failure = ini.Path() + QStringLiteral(" : écriture impossible");
    };
    // Root writes the installed data folder as its owner does (the service's account, the
    // group tessaline): a file an operator rewrote last is the group's, never root's to touch.
    QString problem;
    // False means that the lambda never ran, so problem is the only reason there is and nothing it
    // reported is overwritten.
    if (!FolderOwnerThread::Run(dataFolder_, write, problem))
        failure = path + QStringLiteral(" : ") + problem;
    if (!failure.isEmpty())
        ShowFailure(QuorvaneConfigTexts::IniWriteError, failure);
}

void TForm_QuorvaneTessaline::WriteDatabasePort() {
    // The new port goes into the prefix read by ReadDatabasePort, not into a fresh reading, and
    // the host part stays as it was.
    const DatabaseLocationPort::Change change =
        DatabaseLocationPort::WithPort(databaseLocation_, LabeledEdit_PortBaseDonnees->text());
    if (!change.Accepted()) {
        ShowFailure(QuorvaneConfigTexts::PortWriteError, change.refusal);
        return;
    }
    if (!Registry::WriteValue(Registry::Root::Machine, DatabaseRegistryKey, DatabaseLocalValue,
                              change.value)) {
        ShowFailure(QuorvaneConfigTexts::PortWriteError,
                    Registry::RootFile(Registry::Root::Machine) +
                        QStringLiteral(" : écriture impossible"));
        return;
    }
    // Updated only after a successful write, so that it keeps matching the stored value.
    databaseLocation_ = change.value;
}

DatabaseServerTools& TForm_QuorvaneTessaline::Tools() {
    // Built on first use and kept, so that failures add up across the runs. SaveSettings resets it
    // to have the settings read again, including the port and the password stored since.
    if (!tools_)
        tools_ =
            std::make_unique<DatabaseServerTools>(launcher_, DatabaseToolSettings::Read(),
                                                  options_.runningAsRoot, options_.passwordChange);
    return *tools_;
}

void TForm_QuorvaneTessaline::RemoveDatabaseService() {
    // In a save this is the first call after the reset, so it is here that the tool settings are
    // read.
    Tools().RemoveDatabaseService();
}

void TForm_QuorvaneTessaline::ChangeAdministratorPassword() {
    // Uses the settings read for the service runs and adds any failure to the same list.
    Tools().ChangeAdministratorPassword();
}

} // namespace tess
