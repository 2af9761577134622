/*
 * Gathers the database settings from the machine's registry and Tessaline.ini, attaches to the
 * site database and copies its controllers and their ticks into memory, where the getters find
 * them. The steps feed one another through the members, so they run in order: registry, password,
 * ini, open, labels, ticks. A step that fails leaves its text in the single pending error, which
 * the caller looks at once the reads are over. The lock folder guard has its say before an
 * attachment is made, and closing goes through it too.
 */
#include "notification/NotificationStartup.h"

#include "common/CentralisationIni.h"
#include "common/DatabaseMachineSettings.h"
#include "common/PasswordCipher.h"
#include "common/firebird/DatabaseAttachment.h"
#include "common/firebird/FirebirdEnvironment.h"
#include "common/platform/LogFile.h"
#include "common/texts/TextTranslation.h"
#include "notification/NotificationTexts.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <stdexcept>

namespace tess {

namespace {

// Site databases speak 8-bit ISO 8859-1, as the workstation opens them.
const QString SiteConnectOptions = QStringLiteral("ISC_DPB_LC_CTYPE=ISO8859_1");

// The text is assigned only after Decrypt has returned, so an exception leaves the stored form in
// place.
bool DecipherWithSharedCipher(QString& text, QString& reason) {
    try {
        text = PasswordCipher().Decrypt(text);
        return true;
    } catch (const std::exception& e) {
        reason = QString::fromLocal8Bit(e.what());
        return false;
    }
}

QString WithReason(int textIndex, const QString& reason) {
    return NotificationTexts::Text(textIndex) + QLatin1Char(' ') + reason;
}

} // namespace

// The random part of the connection name keeps two of these objects apart: Qt's list of
// connections is shared by the whole process, and adding a name twice replaces the first
// connection.
NotificationStartup::NotificationStartup(QString dataFolder, Decipher decipher)
    : dataFolder_(std::move(dataFolder)),
      decipher_(decipher ? std::move(decipher) : Decipher(DecipherWithSharedCipher)),
      connectionName_(QStringLiteral("notification-") +
                      QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    // A lock folder lost or refused: one line in the log this program shows.
    lockFolder_.SetWords([](const QString& french) { return TextTranslation::Localised(french); });
    lockFolder_.SetTold([this](const QString& line) {
        LogFile(QDir(dataFolder_).filePath(QStringLiteral("Tessaline.log"))).Append(line);
    });
    lockFolder_.SetHalt(
        [this] { LockFolderGuard::Stop(QSqlDatabase::database(connectionName_, false)); });
}

NotificationStartup::~NotificationStartup() {
    CloseDatabase();
    // No QSqlDatabase copy may be alive here, as Qt warns when a connection in use is removed; the
    // methods above and below therefore keep theirs local.
    QSqlDatabase::removeDatabase(connectionName_);
}

void NotificationStartup::SetPendingError(int kind, const QString& text) {
    pending_ = {kind, text};
}

void NotificationStartup::ReadDatabaseRegistry() {
    // Starts from the current values and is copied back only after a successful read, so a failed
    // one changes no member.
    DatabaseMachineSettings::Stored stored{databaseLocal_, databaseUser_, databasePass_};
    QString reason;
    if (!DatabaseMachineSettings::Read(stored, &reason)) {
        SetPendingError(NotificationTray::BalloonError,
                        WithReason(NotificationTexts::DatabaseRegistryError, reason));
        return;
    }
    databaseLocal_ = stored.serverPrefix;
    databaseUser_ = stored.user;
    databasePass_ = stored.cipheredPassword;
}

void NotificationStartup::DecryptDatabasePassword() {
    // Only the failure's reason is shown, never the stored or the clear password.
    QString reason;
    // The window calls this even after a failed registry read; the password is then the one held
    // before (empty at first), and a failure here replaces the registry's message.
    if (!decipher_(databasePass_, reason))
        SetPendingError(NotificationTray::BalloonError,
                        WithReason(NotificationTexts::PasswordError, reason));
}

bool NotificationStartup::ReadIniSettings() {
    if (!ReadCentralisationSite(dataFolder_, databasePath_, databaseSite_)) {
        SetPendingError(NotificationTray::BalloonError,
                        NotificationTexts::Text(NotificationTexts::IniFileError));
        return false;
    }
    return CheckIniPaths();
}

bool NotificationStartup::CheckIniPaths() {
    if (!databasePath_.isEmpty() && !databaseSite_.isEmpty())
        return true;
    CloseDatabase();
    SetPendingError(NotificationTray::BalloonError,
                    NotificationTexts::Text(NotificationTexts::IniSettingsError));
    return false;
}

QString NotificationStartup::DatabaseName() const {
    return DatabaseMachineSettings::DatabaseName(databaseLocal_, databasePath_, databaseSite_);
}

bool NotificationStartup::OpenDatabase() {
    // A later opening reuses the named connection and only renews its settings, which count from
    // the next open.
    QSqlDatabase db = QSqlDatabase::contains(connectionName_)
                          ? QSqlDatabase::database(connectionName_, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), connectionName_);
    db.setConnectOptions(SiteConnectOptions);
    db.setDatabaseName(DatabaseName());
    db.setUserName(databaseUser_);
    db.setPassword(databasePass_);
    // Attached only through a lock folder that passes the checks, and watched from then on.
    QString refusal;
    LockFolderLost();
    // The order matters: a lost folder is dealt with first, a refusal by MayAttach stops the
    // condition before anything is opened, and Attached hears only of an attachment that
    // succeeded.
    if (lockFolder_.MayAttach(db.databaseName(), refusal, [this] { CloseDatabase(); }) &&
        DatabaseAttachment::Open(db, refusal)) {
        lockFolder_.Attached(db.databaseName());
        return true;
    }
    // The database's own message is not shown: the balloon tells what failed.
    CloseDatabase();
    SetPendingError(NotificationTray::BalloonError,
                    NotificationTexts::Text(NotificationTexts::DatabaseOpenError));
    return false;
}

void NotificationStartup::CloseDatabase() {
    lockFolder_.CloseConnection(connectionName_);
}

void NotificationStartup::EndEngine() {
    CloseDatabase();
    if (IsDatabaseOpen())
        return;
    lockFolder_.Release();
    FirebirdEnvironment::EndEngine();
}

bool NotificationStartup::LockFolderLost() {
    return lockFolder_.LostOrStillLost([this] { CloseDatabase(); });
}

bool NotificationStartup::IsDatabaseOpen() const {
    // The `false` keeps the question free of side effects: by default database() opens a closed
    // connection.
    return QSqlDatabase::contains(connectionName_) &&
           QSqlDatabase::database(connectionName_, false).isOpen();
}

// Fills the table that IsPresent reads, so it must come before ReadMonitoredControllers; with an
// empty table no controller could be ticked.
bool NotificationStartup::ReadControllerLabels() {
    LockFolderLost();
    CentralisationSettingsStore store(QSqlDatabase::database(connectionName_, false));
    if (store.LoadControllers(controllers_))
        return true;
    SetPendingError(NotificationTray::BalloonError,
                    NotificationTexts::Text(NotificationTexts::ControllersError));
    return false;
}

bool NotificationStartup::ReadMonitoredControllers() {
    LockFolderLost();
    CentralisationSettingsStore store(QSqlDatabase::database(connectionName_, false));
    CentralisationSettingsStore::Settings settings;
    const auto read = store.LoadSettings(settings);
    // Without a row the ticks keep their values, all false from the initialiser at a first read.
    if (read == CentralisationSettingsStore::Read::NoRow)
        return true;
    if (read == CentralisationSettingsStore::Read::Loaded) {
        const QString& letters = settings.monitoredControllers;
        // With the letters "ONO" and only controllers 1 and 2 present, 1 is ticked, 2 is not
        // because of its N, 3 is not because it is absent, and n = 4 leaves the loop. The tick of
        // 1 stays although the error below is then recorded.
        for (int n = 1; n <= ControllerCount; ++n) {
            if (letters.size() < n)
                break;
            monitored_[n - 1] = letters.at(n - 1) != QLatin1Char('N') && IsPresent(n);
        }
        if (letters.size() >= ControllerCount)
            return true;
    }
    SetPendingError(NotificationTray::BalloonError,
                    NotificationTexts::Text(NotificationTexts::ConnexionError));
    return false;
}

bool NotificationStartup::IsPresent(int controller) const {
    // The range is tested before the index is used, so 0 or 11 gives false; controller 10 reads
    // element 9.
    return controller >= 1 && controller <= ControllerCount && controllers_[controller - 1].present;
}

bool NotificationStartup::IsMonitored(int controller) const {
    return controller >= 1 && controller <= ControllerCount && monitored_[controller - 1];
}

} // namespace tess
