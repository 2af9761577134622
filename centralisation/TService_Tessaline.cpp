#include "centralisation/TService_Tessaline.h"

#include "centralisation/ControllerEventFrame.h"
#include "centralisation/EventProcessing.h"
#include "centralisation/EventStore.h"
#include "centralisation/LocalCommandMessage.h"
#include "centralisation/OutageCause.h"
#include "common/PasswordCipher.h"
#include "common/RegistryHelpers.h"
#include "common/ServiceDatabaseLogin.h"
#include "common/firebird/ClientConfiguration.h"
#include "common/firebird/DatabaseAttachment.h"
#include "common/firebird/FirebirdUnavailableError.h"
#include "common/net/HeldPort.h"
#include "common/platform/ExceptionChain.h"
#include "common/platform/IniFile.h"
#include "common/platform/Registry.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPromise>
#include <QSqlError>
#include <QSqlQuery>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace tess {

namespace {

const QString CentralisationSection = QStringLiteral("Centralisation");

// A database file inside a folder given with or without its last separator.
QString FileInFolder(const QString& folder, const QString& file) {
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder + file;
    return folder + QLatin1Char('/') + file;
}

// Longer than a lock wait between two attempts: an outage ends with the first event through
// after that long without one given up.
std::chrono::milliseconds OutageQuietPeriod(const ServiceParameters& parameters) {
    return std::chrono::milliseconds(2 * parameters.reattachMs +
                                     1000 * parameters.lockTimeoutSeconds);
}

} // namespace

TService_Tessaline::TService_Tessaline(ServiceParameters parameters, QObject* parent,
                                       ServerVariant variant)
    : QObject(parent), parameters_(std::move(parameters)),
      log_(parameters_.dataFolder, std::move(variant)), refusedFrames_(parameters_.dataFolder),
      forwarding_(
          log_, [this] { return commandPort_.GatewayConnection(); },
          [this](const QByteArray& record, int id) { SendToLocalClient(record, id); }),
      outage_(log_, OutageQuietPeriod(parameters_)), applicationOutage_(log_),
      controllerServer_(monitored_, ControllerServices()) {
    // A server that does not forward keeps recognising the gateway's login (its data is never a
    // command) but neither updates the supervision tables nor sends it anything.
    SetEventProcessor(EventProcessing(log_, {}, log_.Variant().forwards ? &forwarding_ : nullptr,
                                      &applicationOutage_),
                      DatabaseThread::Transactions::SiteStatements);
    dataFolder_ = parameters_.dataFolder;
    controllerServer_.SetIntervals(parameters_.silenceTickMs, parameters_.connectionEventMs);
    timerDemarrage_.setInterval(parameters_.startDelayMs);
    connect(&timerDemarrage_, &QTimer::timeout, this, &TService_Tessaline::Timer_DemarrageTimer);
    deferredRestart_.setSingleShot(true);
    connect(&deferredRestart_, &QTimer::timeout, this, [this] { AskRestart(); });
    reattachTimer_.setInterval(parameters_.reattachMs);
    connect(&reattachTimer_, &QTimer::timeout, this, &TService_Tessaline::ReattachDatabases);
    eventPortRetry_.setInterval(parameters_.silenceTickMs);
    connect(&eventPortRetry_, &QTimer::timeout, this, [this] { OpenControllerServer(eventPort_); });
    database_.Run([this](DatabaseSession& session) {
        session.SetEventLockTimeout(parameters_.lockTimeoutSeconds);
        session.SetConnectTimeout(parameters_.connectTimeoutSeconds);
        session.SetWords([this](const QString& french) { return log_.Words(french); });
    });
    // The lock folder removed or replaced under the attached databases: the connections are
    // detached already; frames are answered "BUSY" until the site is attached again, through a
    // lock folder that passes the checks. One line names the folder, also during an outage
    // begun for another reason.
    database_.SetLockFolderLost([this](const QString& line) {
        if (outage_.IsUnderWay())
            log_.WriteText(SiteOutage::StartText, ServiceLog::Error, line);
        outage_.EventGivenUp(FirebirdFailure::Unavailable, line, false);
        QMetaObject::invokeMethod(
            this, [this] { StartReattachTimer(); }, Qt::QueuedConnection);
    });
    // A server port held by another account during an outage: the attempts to attach again are
    // refused before any statement, and the holder gets one line (a start's failed opening has
    // its own line, which names it too).
    DatabaseAttachment::SetRefusalTold([this](const QString& line) {
        if (outage_.IsUnderWay() || applicationOutage_.IsUnderWay())
            log_.WriteLog(line, ServiceLog::Error);
    });
    database_.SetWatchdog(std::chrono::seconds(parameters_.answerTimeoutSeconds),
                          [this] { DatabaseNotAnswering(); });

    // The command port listens from the loading of the service, whatever the state of the
    // databases and of the controller server.
    connect(&commandPort_, &LocalCommandPort::DataReceived, this,
            &TService_Tessaline::ServerSocket_TessalineClientRead);
    connect(&commandPort_, &LocalCommandPort::ClientError, this,
            &TService_Tessaline::ServerSocket_TessalineClientError);
    commandPort_.SetLogWords([this](const QString& french) { return log_.Words(french); });
    connect(&commandPort_, &LocalCommandPort::Refused, this,
            [this](const QString& line) { log_.WriteLog(line, ServiceLog::Warning); });
    if (!commandPort_.Listen(parameters_.commandAddress, parameters_.commandPort))
        log_.WriteLog(log_.Words(QStringLiteral("Port de commande %1 : %2, tenu par %3"))
                          .arg(QStringLiteral("%1:%2")
                                   .arg(parameters_.commandAddress.toString())
                                   .arg(parameters_.commandPort),
                               commandPort_.ErrorString(), commandPort_.Holder()),
                      ServiceLog::Error);
    HoldEventPortForStart();
}

void TService_Tessaline::HoldEventPortForStart() {
    // From the process start on, not from the first start sequence: while the databases are
    // read (or waited for) no other account can take the controllers' port and acknowledge
    // their events.
    if (!parameters_.startEventPort)
        return;
    const quint16 port = *parameters_.startEventPort;
    if (controllerServer_.HoldForStart(port, parameters_.controllerAddress))
        return;
    LogEventPortHeld(port);
}

void TService_Tessaline::LogEventPortHeld(quint16 port) {
    log_.WriteText(209, ServiceLog::Error,
                   log_.Words(QStringLiteral("port %1 : %2, tenu par %3 ; essayé de "
                                             "nouveau jusqu'à l'obtenir"))
                       .arg(port)
                       .arg(controllerServer_.ErrorString(),
                            HeldPort::Holder(parameters_.controllerAddress, port)));
}

TService_Tessaline::~TService_Tessaline() {
    // Waits for a line being told on the database thread.
    DatabaseAttachment::SetRefusalTold({});
    timerDemarrage_.stop();
    reattachTimer_.stop();
    controllerServer_.Close();
    commandPort_.Refusals().Flush();
}

// ------------------------------------------------------------------ lifecycle

void TService_Tessaline::ServiceStart() {
    stopDeadline_ = QDeadlineTimer(QDeadlineTimer::Forever);
    stoppedInTime_ = true;
    commandPort_.SetGatewayConnection(0);
    forwarding_.SetSequence(0);

    // The language of the machine, from its fixed settings file; an unreadable file keeps the
    // language as it was. A server that writes French only reads none.
    IniFile languageFile(parameters_.languageFile);
    if (log_.Variant().readsLanguageFile && languageFile.Load()) {
        languageCode_ = languageFile.ReadString(CentralisationSection, QStringLiteral("StrLangue"));
        log_.SetLanguageOffset(languageCode_ == QLatin1String("ESP") ? 1000 : 0);
    }

    dataFolder_ = parameters_.dataFolder;
    log_.WriteText(202, ServiceLog::Information);
    TellUnboundedConnections();
    // Read once for the server's whole life: a change counts at its next creation.
    if (log_.Variant().readsRegistryOnce) {
        ReadDatabaseRegistry();
        DecryptDatabasePassword(databasePass_);
    }
    ResetStatus();
    timerDemarrage_.setInterval(parameters_.startDelayMs);
    timerDemarrage_.start();
}

void TService_Tessaline::ServiceStop() {
    if (stopDeadline_.isForever())
        stopDeadline_ = QDeadlineTimer(parameters_.stopBoundMs);
    // An opening under way waits for no further attachment: the stop ends within one.
    database_.CancelOpenings();
    timerDemarrage_.stop();
    deferredRestart_.stop();
    restartAsked_ = false;
    log_.WriteText(203, ServiceLog::Information);
    StopControllerServer();
    CloseDatabases();
}

int TService_Tessaline::ServiceExecute() {
    const int code = QCoreApplication::exec();
    if (stopDeadline_.isForever())
        stopDeadline_ = QDeadlineTimer(parameters_.stopBoundMs);
    timerDemarrage_.stop();
    StopControllerServer();
    CloseDatabases();
    ShutDownDatabaseThread();
    return code;
}

QDeadlineTimer TService_Tessaline::WaitDeadline() const {
    if (!stopDeadline_.isForever())
        return stopDeadline_;
    return QDeadlineTimer(1000 * (parameters_.answerTimeoutSeconds + 1));
}

void TService_Tessaline::ShutDownDatabaseThread() {
    if (!stoppedInTime_ || database_.Shutdown(stopDeadline_))
        return;
    stoppedInTime_ = false;
    const QString database = database_.BusyDatabase();
    log_.WriteLog(log_.Words(QStringLiteral("Arrêt sans attendre la base de données qui ne "
                                            "répond pas : %1"))
                      .arg(database.isEmpty() ? QStringLiteral("?") : database),
                  ServiceLog::Error);
}

void TService_Tessaline::TellUnboundedConnections() {
    const QString root = qEnvironmentVariable("FIREBIRD");
    if (root.isEmpty() || ClientConfiguration::ConnectionTimeout(root))
        return;
    log_.WriteLog(log_.Words(QStringLiteral("Configuration Firebird sans ConnectionTimeout (%1) : "
                                            "une connexion à un serveur qui ne répond pas attend "
                                            "le délai du client (180 s), un arrêt au plus %2 s"))
                      .arg(root + QStringLiteral("/firebird.conf"))
                      .arg(parameters_.stopBoundMs / 1000),
                  ServiceLog::Warning);
}

void TService_Tessaline::Terminate() {
    // A second signal while the loop winds down changes nothing.
    if (terminating_)
        return;
    terminating_ = true;
    ServiceStop();
    // Queued, so that a stop asked before the loop runs still ends it at once.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
}

// ------------------------------------------------------------------ start sequence

void TService_Tessaline::Timer_DemarrageTimer() {
    timerDemarrage_.stop();
    // A port still sought belongs to the sequence before: this one reads its own.
    eventPortRetry_.stop();
    CloseDatabases();
    if (controllerServer_.IsOpen()) {
        // The start comes one tick later, once the controllers have been let go.
        StopControllerServer();
        timerDemarrage_.start();
        return;
    }
    timerDemarrage_.setInterval(parameters_.restartDelayMs);

    if (!log_.Variant().readsRegistryOnce) {
        ReadDatabaseRegistry();
        DecryptDatabasePassword(databasePass_);
    }

    // A sequence asked for ("R", "M", a restart) logs its failure again; an attempt after a
    // failure does not.
    if (!retryingStart_)
        failedOpening_ = 0;
    retryingStart_ = false;
    if (!ReadIniSettings()) {
        // Not tried again: the controllers are no longer answered (the port stays held).
        controllerServer_.EndStartHold();
        emit StartSequenceEnded(false);
        return;
    }
    PostStartSequence();
}

void TService_Tessaline::PostStartSequence() {
    // Off the main thread: an opening may wait seconds for a server that does not answer, and
    // the command port, the controllers and the workstation's windows go on meanwhile. Two
    // steps: the openings (no transaction of their own), then the reads in one transaction.
    auto reading = std::make_shared<StartReading>();
    startInFlight_ = true;
    const bool peers =
        ControllerEventServer::ReadCheckControllerPeers(parameters_.checkControllerPeers);
    database_.Post(
        [this, reading, ticket = database_.OpeningTicket(),
         login = DatabaseLogin{ApplicationDatabaseName(), SiteDatabaseName(), databaseUser_,
                               databasePass_}](DatabaseSession& session) {
            session.TakeOpeningTicket(ticket);
            if (OpenApplicationDatabase(session, login, *reading) &&
                OpenSiteDatabase(session, login, *reading))
                return;
            session.CloseDatabases();
            // A stop or a restart came meanwhile: nobody takes the result, but the log still
            // says which database did not answer (unless the stop could not wait for it: the
            // service may be gone).
            if (session.IsAbandoned())
                return;
            if (ticket != session.OpeningTicket() && reading->error != QLatin1String("cancelled"))
                log_.WriteText(reading->failedText, ServiceLog::Error,
                               QStringLiteral(" : ") + reading->error);
        },
        nullptr, {}, DatabaseThread::Transactions::None);
    database_.Post(
        [reading, peers](DatabaseSession& session) {
            if (reading->failedText == 0)
                ReadStartTables(session, peers, *reading);
        },
        this,
        [this, reading, generation = databaseGeneration_](std::exception_ptr error) {
            startInFlight_ = false;
            // A close since then ("A", a restart, the stop) leaves the result aside; a restart
            // asked meanwhile still comes.
            if (generation != databaseGeneration_) {
                if (std::exchange(restartAsked_, false) && !terminating_)
                    AskRestart();
                return;
            }
            // The reads' transaction that could not end (the step ended under the watchdog)
            // read nothing that can be trusted.
            if (error && reading->failedText == 0)
                reading->ReadFailed(207, ExceptionChain(error).join(QStringLiteral(" - ")));
            StartSequenceRead(*reading);
        });
}

void TService_Tessaline::StartSequenceRead(const StartReading& reading) {
    // Reads that failed after both openings are a failed start: the controllers would stay out
    // with no line and no retry.
    const bool running = reading.failedText == 0 && reading.readFailedText == 0;
    if (running) {
        // A restart during an outage attached both again; the site's outage ends once events
        // go through.
        applicationOutage_.Reattached();
        outage_.Reattached();
        if (failedOpening_ != 0)
            log_.WriteText(DatabasesOpenedText, ServiceLog::Information);
        failedOpening_ = 0;
        CheckSupervisionTables(reading);
        ReloadConfiguration(reading);
        ReplayKeptFrames();
        // A configuration that leaves the controller server off ends the start's "BUSY".
        controllerServer_.EndStartHold();
    } else {
        if (reading.failedText != 0) {
            OpeningFailed(reading.failedText, reading.error);
        } else {
            // The databases opened: they are closed again before the next attempt.
            CloseDatabases();
            OpeningFailed(reading.readFailedText, reading.readError);
        }
        // Tried again by itself until both open: a service started before its database server,
        // or while its site database is shut down or missing, starts storing once they are
        // there, with no command. The controller server stays closed meanwhile, so the
        // controllers keep their events.
        retryingStart_ = true;
        timerDemarrage_.setInterval(parameters_.reattachMs);
        timerDemarrage_.start();
    }
    // A restart asked while this one read its settings and databases: one more, which reads
    // them again (joined to the attempt just armed after a failure).
    if (std::exchange(restartAsked_, false))
        AskRestart();
    emit StartSequenceEnded(running);
}

void TService_Tessaline::ArmStartTimer() {
    if (!timerDemarrage_.isActive())
        timerDemarrage_.start();
}

qint64 TService_Tessaline::RestartDeferredMs() const {
    if (!controllerServer_.IsOpen() || !serving_.isValid())
        return 0;
    return std::max<qint64>(0, lastRestartMs_ - serving_.elapsed());
}

void TService_Tessaline::AskRestart() {
    // Pending (its settings not read yet) or waiting for its turn: this one is the same.
    if (timerDemarrage_.isActive() || deferredRestart_.isActive())
        return;
    // Its settings read already: once it has ended, one more.
    if (startInFlight_) {
        restartAsked_ = true;
        return;
    }
    if (const qint64 wait = RestartDeferredMs(); wait > 0) {
        deferredRestart_.start(static_cast<int>(wait));
        return;
    }
    // From now on the controllers wait (answered "BUSY", then let go) until the server opens.
    if (controllerServer_.IsOpen() && !restartArmed_.isValid())
        restartArmed_.start();
    ArmStartTimer();
}

void TService_Tessaline::ReadDatabaseRegistry() {
    databaseLocal_.clear();
    databaseUser_.clear();
    databasePass_.clear();
    try {
        const auto read = [](const char* name, QString& into) {
            if (const auto value = Registry::ReadValue(Registry::Root::Machine, DatabaseRegistryKey,
                                                       QLatin1String(name)))
                into = *value;
        };
        read("DatabaseLocal", databaseLocal_);
        read("DatabaseUser", databaseUser_);
        read("DatabasePass", databasePass_);
        // The service's own Firebird user, whose login its account alone reads, when the
        // installer made one: the group's members hold the workstations' user only.
        ServiceDatabaseLogin::Read(databaseUser_, databasePass_);
    } catch (const std::exception& e) {
        log_.WriteText(200, ServiceLog::Error, QString::fromLocal8Bit(e.what()));
    }
}

void TService_Tessaline::DecryptDatabasePassword(QString& text) {
    // Only the failure's reason is logged: neither the stored nor the clear password.
    try {
        text = PasswordCipher().Decrypt(text);
    } catch (const std::exception& e) {
        log_.WriteText(201, ServiceLog::Error, QString::fromLocal8Bit(e.what()));
    }
}

bool TService_Tessaline::ReadIniSettings() {
    databasePath_.clear();
    databaseSite_.clear();
    IniFile ini(dataFolder_ + QStringLiteral("Tessaline.ini"));
    if (!ini.Load()) {
        log_.WriteText(211, ServiceLog::Error,
                       ini.Path() + QStringLiteral(" : ") + ini.Problem() + QLatin1Char('\n'));
        return false;
    }
    databasePath_ = ini.ReadString(CentralisationSection, QStringLiteral("DatabasePath"));
    databaseSite_ = ini.ReadString(CentralisationSection, QStringLiteral("DatabaseSite"));
    return CheckIniPaths();
}

bool TService_Tessaline::CheckIniPaths() {
    if (!databasePath_.isEmpty() && !databaseSite_.isEmpty())
        return true;
    StopControllerServer();
    CloseDatabases();
    log_.WriteText(210, ServiceLog::Error);
    return false;
}

QString TService_Tessaline::ApplicationDatabaseName() const {
    return databaseLocal_ + FileInFolder(databasePath_, QStringLiteral("Tessaline.fdb"));
}

QString TService_Tessaline::SiteDatabaseName() const {
    return databaseLocal_ + FileInFolder(databasePath_, databaseSite_);
}

bool TService_Tessaline::OpenApplicationDatabase(DatabaseSession& session,
                                                 const DatabaseLogin& login,
                                                 StartReading& reading) {
    if (session.OpenApplication(login.application, login.user, login.password, reading.error) &&
        session.OpenEventCatalogue(reading.error))
        return true;
    reading.failedText = 206;
    return false;
}

bool TService_Tessaline::OpenSiteDatabase(DatabaseSession& session, const DatabaseLogin& login,
                                          StartReading& reading) {
    if (session.OpenSite(login.site, login.user, login.password, reading.error))
        return true;
    reading.failedText = 205;
    return false;
}

void TService_Tessaline::OpeningFailed(int text, const QString& error) {
    // Once for a run of attempts that fail at the same database, with its message: the attempts
    // every few seconds add nothing to the log.
    if (failedOpening_ == text)
        return;
    failedOpening_ = text;
    // Text 209 ends on its own separator.
    const QString separator = text == 209 ? QString() : QStringLiteral(" : ");
    log_.WriteText(text, ServiceLog::Error, error.isEmpty() ? QString() : separator + error);
}

void TService_Tessaline::ReadStartTables(DatabaseSession& session, bool peers,
                                         StartReading& reading) {
    const auto errorOf = [](const QSqlError& error) {
        return error.databaseText().isEmpty() ? error.text() : error.databaseText();
    };
    // A site database always holds tables: none read is a read that failed.
    const QStringList tables = session.IBDatabase1().tables(QSql::Tables);
    if (tables.isEmpty())
        reading.ReadFailed(207, errorOf(session.IBDatabase1().lastError()));
    for (const QString& table : tables)
        if (table.trimmed() == QLatin1String("T_LECTEURS_SUP"))
            reading.supervision = true;

    QSqlQuery controllers(session.IBDatabase1());
    controllers.setForwardOnly(true);
    if (controllers.exec(
            QStringLiteral("SELECT CONFIG_NUM, REGL_LIBELLE, CENT_COD_SITE FROM CENTRALES"))) {
        reading.controllers.emplace();
        while (controllers.next())
            reading.controllers->push_back({controllers.value(0).toInt(),
                                            controllers.value(1).toString(),
                                            controllers.value(2).toString()});
        if (controllers.lastError().isValid()) {
            reading.controllers.reset();
            reading.ReadFailed(207, errorOf(controllers.lastError()));
        }
    } else {
        reading.ReadFailed(207, errorOf(controllers.lastError()));
    }

    if (peers) {
        try {
            reading.addresses =
                MonitoredControllerTable::ReadIdentificationAddresses(session.IBDatabase1());
        } catch (const std::exception& e) {
            const auto* error = dynamic_cast<const TessalineError*>(&e);
            reading.ReadFailed(207, error ? error->Message() : QString::fromLocal8Bit(e.what()));
        }
    }

    QSqlQuery connexion(session.IBDatabase1());
    connexion.setForwardOnly(true);
    if (!connexion.exec(
            QStringLiteral("SELECT MONIT_CENT, MONIT_PORT, MONIT_SERV FROM CONNEXION"))) {
        reading.connexionError = errorOf(connexion.lastError());
        reading.ReadFailed(209, reading.connexionError);
        return;
    }
    if (connexion.next())
        reading.connexion =
            ConnexionRow{connexion.value(0).toString(), connexion.value(1).toString(),
                         connexion.value(2).toString()};
    else if (connexion.lastError().isValid())
        reading.ReadFailed(209, errorOf(connexion.lastError()));
}

void TService_Tessaline::CheckSupervisionTables(const StartReading& reading) {
    supervision_ = reading.supervision;
    forwarding_.SetSupervision(supervision_);
}

void TService_Tessaline::ReloadConfiguration(const StartReading& reading) {
    controllerServer_.ResetConnections();
    LoadControllers(reading);
    LoadControllerPeers(reading);
    StartControllerServer(reading);
    LogUnusableAddresses();
}

void TService_Tessaline::LoadControllers(const StartReading& reading) {
    monitored_.Reset();
    if (!reading.controllers) {
        log_.WriteText(207, ServiceLog::Error);
        return;
    }
    // The table has ten entries; a number outside 1 to 10 names no controller.
    for (const ControllerRow& row : *reading.controllers)
        monitored_.SetController(row.number, row.label, row.siteCode);
}

void TService_Tessaline::SetControllerMonitoring(int controller, QChar letter) {
    monitored_.SetControllerMonitoring(controller, letter);
}

void TService_Tessaline::LoadControllerPeers(const StartReading& reading) {
    const bool check =
        ControllerEventServer::ReadCheckControllerPeers(parameters_.checkControllerPeers);
    controllerServer_.SetCheckControllerPeers(check);
    if (!check)
        return;
    // An unreadable table leaves every address empty: with the check on, every connection is
    // then refused as it is accepted.
    if (!reading.addresses) {
        log_.WriteText(207, ServiceLog::Error);
        return;
    }
    for (auto it = reading.addresses->begin(); it != reading.addresses->end(); ++it)
        monitored_.SetAddress(it.key(), it.value());
    addressesRead_.start();
}

void TService_Tessaline::ReadControllerAddressesAgain() {
    if (addressReadInFlight_ || !controllerServer_.CheckControllerPeers() ||
        !controllerServer_.IsOpen() ||
        (addressesRead_.isValid() && addressesRead_.elapsed() < parameters_.addressReadMs))
        return;
    addressReadInFlight_ = true;
    addressesRead_.start();
    auto addresses = std::make_shared<QMap<int, QString>>();
    database_.Post(
        [addresses](DatabaseSession& session) {
            *addresses =
                MonitoredControllerTable::ReadIdentificationAddresses(session.IBDatabase1());
        },
        this,
        [this, addresses, generation = databaseGeneration_](std::exception_ptr error) {
            addressReadInFlight_ = false;
            // Not read (an outage), or the configuration closed or loaded since: left as it is.
            if (error || generation != databaseGeneration_ || !controllerServer_.IsOpen())
                return;
            std::array<QString, ControllerCount> before;
            for (int n = 1; n <= ControllerCount; ++n) {
                before[n - 1] = monitored_.Entry(n).address;
                monitored_.SetAddress(n, addresses->value(n));
            }
            LogUnusableAddresses(before, true);
        },
        DatabaseThread::Transactions::SiteOnly);
}

void TService_Tessaline::LogUnusableAddresses(const std::array<QString, ControllerCount>& before,
                                              bool changedOnly) {
    if (!controllerServer_.IsOpen() || !controllerServer_.CheckControllerPeers())
        return;
    for (int n = 1; n <= ControllerCount; ++n) {
        const id_cent& controller = monitored_.Entry(n);
        if (!controller.monitored || (changedOnly && controller.address == before[n - 1]))
            continue;
        // A peer is named by its dotted IPv4 text: anything else never matches.
        const QHostAddress parsed(controller.address);
        if (parsed.protocol() == QAbstractSocket::IPv4Protocol &&
            parsed.toString() == controller.address)
            continue;
        log_.WriteText(UnusableAddressText, ServiceLog::Warning,
                       QString::number(n) + QStringLiteral(" : \"") + controller.address +
                           QLatin1Char('"'));
    }
}

void TService_Tessaline::StartControllerServer(const StartReading& reading) {
    try {
        if (!reading.connexionError.isEmpty())
            throw TessalineError(reading.connexionError);
        const std::optional<ConnexionRow>& row = reading.connexion;
        if (!row)
            return;

        for (int n = 1; n <= ControllerCount; ++n) {
            if (n > row->monitCent.size())
                throw TessalineError(
                    log_.Words(QStringLiteral("MONIT_CENT : caractère %1 hors limites")).arg(n));
            SetControllerMonitoring(n, row->monitCent.at(n - 1));
        }

        bool isNumber = false;
        const int port = row->monitPort.trimmed().toInt(&isNumber);
        if (!isNumber || port < 0 || port > 65535)
            throw TessalineError(
                log_.Words(QStringLiteral("'%1' n'est pas une valeur entière correcte"))
                    .arg(row->monitPort));

        if (row->monitServ != QLatin1String("O"))
            return;
        OpenControllerServer(static_cast<quint16>(port));
    } catch (const std::exception& e) {
        const auto* error = dynamic_cast<const TessalineError*>(&e);
        log_.WriteText(209, ServiceLog::Error,
                       error ? error->Message() : QString::fromLocal8Bit(e.what()));
    }
}

void TService_Tessaline::OpenControllerServer(quint16 port) {
    if (!controllerServer_.Open(port, parameters_.controllerAddress)) {
        if (KeepHeldEventPort(port))
            return;
        // Another socket holds the port and the service holds none yet: said once with its
        // account, then tried again on each tick until it is had or the next start sequence.
        if (!eventPortRetry_.isActive())
            LogEventPortHeld(port);
        eventPort_ = port;
        eventPortRetry_.start();
        return;
    }
    eventPortRetry_.stop();
    lastEventPortRefusal_.clear();
    status_.SetServer('C');
    // The controllers are served again: the next restart asked waits as long as this one kept
    // them out.
    if (restartArmed_.isValid()) {
        lastRestartMs_ = restartArmed_.elapsed();
        restartArmed_.invalidate();
    }
    serving_.start();
    log_.WriteText(208, ServiceLog::Information);
}

bool TService_Tessaline::KeepHeldEventPort(quint16 refused) {
    // A new port ("M", "R" after a change of MONIT_PORT) that the service cannot bind while it
    // holds one already: the controllers moved there would deliver their events to whoever
    // listens on it. The new port is refused, the one held is served again, and the holder is
    // named; the next start sequence tries the new port again.
    if (!controllerServer_.HoldsPort())
        return false;
    const quint16 kept = controllerServer_.Port();
    const QString error = controllerServer_.ErrorString();
    if (kept == refused || !controllerServer_.Open(kept, parameters_.controllerAddress))
        return false;
    eventPortRetry_.stop();
    // `MONIT_PORT` keeps the port the operator asked for, so every later start sequence ("R")
    // tries it again: the refusal is logged once while the same account holds it, and again
    // when the holder or the port changes.
    const QString refusal =
        log_.Words(QStringLiteral("port %1 : %2, tenu par %3 ; refusé, les centrales "
                                  "restent sur le port %4"))
            .arg(refused)
            .arg(error, HeldPort::Holder(parameters_.controllerAddress, refused))
            .arg(kept);
    if (refusal != lastEventPortRefusal_)
        log_.WriteText(209, ServiceLog::Error, refusal);
    lastEventPortRefusal_ = refusal;
    status_.SetServer('C');
    log_.WriteText(208, ServiceLog::Information);
    return true;
}

void TService_Tessaline::StopControllerServer() {
    eventPortRetry_.stop();
    controllerServer_.EndStartHold();
    const bool wasOpen = controllerServer_.IsOpen();
    controllerServer_.Close();
    if (wasOpen)
        log_.WriteText(204, ServiceLog::Information);
    ResetStatus();
}

void TService_Tessaline::CloseDatabases() {
    // An opening under way (a start's, a reattach) gives up before its next attachment, and
    // its result is not taken any more.
    database_.CancelOpenings();
    ++databaseGeneration_;
    reattachTimer_.stop();
    // The event in progress is written and acknowledged before its database goes (a server
    // that does not answer holds it no longer than the watchdog's bound).
    controllerServer_.WaitForEventInProgress();
    // During an outage nothing is left to write: a server that does not answer must not hold
    // the closing (the service manager's stop, "A", a site closed on the workstation).
    if (outage_.IsUnderWay() || applicationOutage_.IsUnderWay())
        database_.AbortAttachments();
    // Handed over, not waited for: the steps run in order, so that every later step finds the
    // databases closed, and the main thread goes on while an attachment under way ends.
    database_.Post([](DatabaseSession& session) { session.CloseDatabases(); }, nullptr, {},
                   DatabaseThread::Transactions::None);
}

void TService_Tessaline::StartReattachTimer() {
    if ((outage_.IsUnderWay() || applicationOutage_.IsUnderWay()) && !reattachTimer_.isActive())
        reattachTimer_.start();
}

void TService_Tessaline::DatabaseNotAnswering() {
    // On the watchdog's thread, while a step waits: the outage begins with its own reason; the
    // step, its attachments ended next, then fails as against a server gone.
    outage_.EventGivenUp(
        FirebirdFailure::Unavailable,
        log_.Text(NotAnsweringText) + QString::number(parameters_.answerTimeoutSeconds), false);
    QMetaObject::invokeMethod(
        this, [this] { StartReattachTimer(); }, Qt::QueuedConnection);
}

void TService_Tessaline::ReattachDatabases() {
    const bool site = outage_.IsUnderWay();
    if (!site && !applicationOutage_.IsUnderWay()) {
        reattachTimer_.stop();
        return;
    }
    if (reattachInFlight_)
        return;
    if (!site || !outage_.IsRefusing()) {
        if (applicationOutage_.IsUnderWay())
            ReattachApplicationDatabase();
        return;
    }
    // After a lock the attachment stands: the next frame tries again.
    if (outage_.Failure() == FirebirdFailure::LockConflict) {
        outage_.Resume();
        return;
    }
    // Off the main thread: attaching to a server that does not answer may take long, and the
    // controllers are answered "BUSY" meanwhile.
    PostReattach(
        [this, site = SiteDatabaseName(), application = ApplicationDatabaseName(),
         user = databaseUser_, password = databasePass_](DatabaseSession& session) {
            QString error;
            bool applicationBack = false;
            if (!session.Reattach(site, application, user, password, error, &applicationBack) ||
                session.IsAbandoned())
                return false;
            // The operators' names come back with the site, before its first event: the
            // operators' outage ends in this step.
            if (applicationBack)
                applicationOutage_.Reattached();
            return true;
        },
        [this] { outage_.Reattached(); });
}

void TService_Tessaline::ReattachApplicationDatabase() {
    // The operators' database alone: the events go on meanwhile; the catalogue in memory stays.
    // The outage ends in the step, before the next event's.
    PostReattach(
        [this, application = ApplicationDatabaseName(), user = databaseUser_,
         password = databasePass_](DatabaseSession& session) {
            QString error;
            if (!session.OpenApplication(application, user, password, error) ||
                session.IsAbandoned())
                return false;
            applicationOutage_.Reattached();
            return true;
        },
        {});
}

void TService_Tessaline::PostReattach(std::function<bool(DatabaseSession&)> attach,
                                      std::function<void()> attached) {
    reattachInFlight_ = true;
    auto done = std::make_shared<bool>(false);
    database_.Post(
        [done, attach = std::move(attach),
         ticket = database_.OpeningTicket()](DatabaseSession& session) {
            session.TakeOpeningTicket(ticket);
            *done = attach(session);
        },
        this,
        [this, done, attached = std::move(attached),
         generation = databaseGeneration_](std::exception_ptr) {
            reattachInFlight_ = false;
            // A close since then (stop, "A", restart) leaves the result aside.
            if (generation == databaseGeneration_ && *done && attached)
                attached();
        },
        DatabaseThread::Transactions::None);
}

void TService_Tessaline::ResetStatus() {
    status_.Reset();
}

void TService_Tessaline::WriteLog(const QString& text, int level) const {
    log_.WriteLog(text, level);
}

// ------------------------------------------------------------------ local command port

bool TService_Tessaline::CheckGatewayLogin(const QByteArray& data, int connectionId) {
    if (LocalCommandMessage::IsGatewayLogin(data))
        commandPort_.SetGatewayConnection(connectionId);
    return commandPort_.GatewayConnection() == connectionId;
}

void TService_Tessaline::ServerSocket_TessalineClientRead(const QByteArray& data,
                                                          int connectionId) {
    const LocalCommandMessage::Command command = LocalCommandMessage::CommandOf(data);
    if (command == LocalCommandMessage::Command::None)
        return;
    // The gateway's data is never a command and never answered.
    if (CheckGatewayLogin(data, connectionId))
        return;

    switch (command) {
    case LocalCommandMessage::Command::Status:
        SendToLocalClient(status_.Bytes(), connectionId);
        break;
    case LocalCommandMessage::Command::Stop:
        // A start pending is left alone: the server stays stopped until the next command or
        // restart. Attempts to open the databases stop with it.
        if (retryingStart_) {
            timerDemarrage_.stop();
            retryingStart_ = false;
        }
        CloseDatabases();
        eventPortRetry_.stop();
        controllerServer_.EndStartHold();
        if (controllerServer_.IsOpen())
            StopControllerServer();
        SendToLocalClient(data, connectionId);
        log_.WriteText(270, ServiceLog::Information);
        break;
    case LocalCommandMessage::Command::Restart:
    case LocalCommandMessage::Command::None:
        // "M" and "R" both restart the start sequence; they differ only in the log text.
        SendToLocalClient(data, connectionId);
        log_.WriteText(data.at(0) == 'M' ? 271 : 272, ServiceLog::Information);
        AskRestart();
        break;
    }
}

void TService_Tessaline::ServerSocket_TessalineClientError(int /*connectionId*/, int textNumber) {
    log_.WriteText(273, ServiceLog::Error, log_.Text(textNumber));
}

void TService_Tessaline::SendToLocalClient(const QByteArray& bytes, int connectionId) {
    commandPort_.SendToLocalClient(bytes, connectionId);
}

// ------------------------------------------------------------------ controller frames

QFuture<bool> TService_Tessaline::ProcessEvent(const QByteArray& frame, int connectionId,
                                               std::function<void(bool processed)> done) {
    return HandOverEvent(frame, connectionId, std::move(done), false);
}

QFuture<bool> TService_Tessaline::HandOverEvent(const QByteArray& frame, int connectionId,
                                                std::function<void(bool processed)> done,
                                                bool replayed) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    EventProcessor processor = eventProcessor_;
    database_.Post(
        [processor, frame, connectionId](DatabaseSession& session) {
            if (processor)
                processor(session, frame, connectionId);
        },
        nullptr,
        // On the database thread, once the step's transaction has ended: the gateway's record
        // goes only for an event stored, and a frame not stored is kept whole before the
        // future says it may be acknowledged.
        [this, promise, done, frame, connectionId, replayed](std::exception_ptr error) {
            // Names left out count once their event is stored: one given up comes again.
            applicationOutage_.EventEnded(error == nullptr);
            bool kept = false;
            if (!error) {
                forwarding_.ForwardPrepared();
                outage_.EventProcessed();
                // The operators' database lost under this event: attached again by the timer.
                if (applicationOutage_.IsUnderWay())
                    QMetaObject::invokeMethod(
                        this, [this] { StartReattachTimer(); }, Qt::QueuedConnection);
            } else {
                forwarding_.DropPrepared();
                kept = EventGivenUp(error, frame, connectionId != 0, replayed);
            }
            const bool processed = error == nullptr || kept;
            promise->addResult(processed);
            promise->finish();
            if (done)
                QMetaObject::invokeMethod(
                    this, [done, processed] { done(processed); }, Qt::QueuedConnection);
        },
        eventTransactions_);
    return future;
}

bool TService_Tessaline::EventGivenUp(std::exception_ptr error, const QByteArray& frame,
                                      bool fromController, bool replayed) {
    QString why;
    try {
        std::rethrow_exception(error);
    } catch (const FirebirdUnavailableError& unavailable) {
        // Not logged per event: the outage has a line when it begins and one when it ends,
        // which says the cause in the log's language before the client's message.
        outage_.EventGivenUp(
            unavailable.Failure(),
            OutageCause::Told(unavailable.Message(),
                              [this](const QString& french) { return log_.Words(french); }),
            fromController);
        QMetaObject::invokeMethod(
            this, [this] { StartReattachTimer(); }, Qt::QueuedConnection);
        // The controller keeps it and sends it again; a frame replayed from the file has no
        // controller to keep it.
        if (!replayed)
            return false;
        why = unavailable.Message();
    } catch (const RefusedRowError& refused) {
        why = refused.Message();
    } catch (...) {
        why = QStringLiteral("ProcessEvent : ") + ExceptionChain(error).join(QLatin1Char('\n'));
    }
    // Anything else would come back with the frame for ever and hold up every later event of
    // its controller: the frame is kept whole, then acknowledged.
    QString problem;
    const bool kept = refusedFrames_.Keep(frame, why, problem, replayed);
    const QString frameWords = log_.Words(QStringLiteral("centrale n° %1, compteur %2"))
                                   .arg(ControllerEventFrame::ControllerNumber(frame))
                                   .arg(RefusedFrames::CounterOf(frame));
    if (kept)
        log_.WriteLog(why + log_.Words(QStringLiteral(" ; trame gardée entière dans ")) +
                          refusedFrames_.Path() + " (" + frameWords + ")",
                      ServiceLog::Error);
    else
        log_.WriteLog(why + log_.Words(QStringLiteral(" ; trame non gardée, non acquittée (")) +
                          frameWords + ") : " + problem,
                      ServiceLog::Error);
    return kept;
}

void TService_Tessaline::ReplayKeptFrames() {
    QString problem;
    const std::optional<QList<QByteArray>> frames = refusedFrames_.TakeReplay(problem);
    if (!problem.isEmpty())
        log_.WriteLog(log_.Words(QStringLiteral("Trames à rejouer non lues : ")) + problem,
                      ServiceLog::Error);
    if (!frames)
        return;
    log_.WriteLog(log_.Words(QStringLiteral("Trames rejouées depuis ")) +
                      refusedFrames_.ReplayedPath() + " : " + QString::number(frames->size()),
                  ServiceLog::Information);
    // Acknowledged to nobody: each is stored, or kept again.
    for (const QByteArray& frame : *frames)
        HandOverEvent(frame, 0, {}, true);
}

ControllerServerServices TService_Tessaline::ControllerServices() {
    ControllerServerServices services;
    services.writeLog = [this](const QString& text, int level) { log_.WriteLog(text, level); };
    services.text = [this](int n) { return log_.Text(n); };
    services.words = [this](const QString& french) { return log_.Words(french); };
    services.setControllerStatus = [this](int n, char letter) { status_.SetController(n, letter); };
    services.isStartPending = [this] { return timerDemarrage_.isActive(); };
    services.waitDeadline = [this] { return WaitDeadline(); };
    services.isRefusingEvents = [this] { return outage_.IsRefusing(); };
    services.eventRefused = [this] { outage_.FrameRefused(); };
    services.peerRefused = [this] { ReadControllerAddressesAgain(); };
    services.handOver = [this](const QByteArray& frame, ConnectionId connection) {
        // The processor's number of the connection; the server itself keeps the full id.
        return ProcessEvent(frame, static_cast<int>(connection));
    };
    return services;
}

} // namespace tess
