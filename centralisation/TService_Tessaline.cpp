#include "centralisation/TService_Tessaline.h"

#include "centralisation/ControllerEventFrame.h"
#include "centralisation/EventProcessing.h"
#include "centralisation/EventStore.h"
#include "centralisation/LocalCommandMessage.h"
#include "centralisation/OutageCause.h"
#include "common/DatabaseMachineSettings.h"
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
      reattach_(parameters_, log_, database_, outage_, applicationOutage_, databaseGeneration_,
                [this] {
                    return StartSequenceReading::DatabaseLogin{ApplicationDatabaseName(),
                                                               SiteDatabaseName(), databaseUser_,
                                                               databasePass_};
                }),
      handOver_(database_, log_, refusedFrames_, outage_, applicationOutage_, forwarding_,
                reattach_),
      controllerServer_(monitored_, ControllerServices()),
      opening_(parameters_, log_, status_, monitored_, controllerServer_, database_,
               databaseGeneration_) {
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
        reattach_.StartSoon();
    });
    // A server port held by another account during an outage: the attempts to attach again are
    // refused before any statement, and the holder gets one line (a start's failed opening has
    // its own line, which names it too).
    DatabaseAttachment::SetRefusalTold([this](const QString& line) {
        if (outage_.IsUnderWay() || applicationOutage_.IsUnderWay())
            log_.WriteLog(line, ServiceLog::Error);
    });
    // A connection of an attempt shut down while it attached, its server's end another
    // account's: a line each time, whatever the attempts before it met.
    DatabaseAttachment::SetShutDownTold(
        [this](const QString& line) { log_.WriteLog(line, ServiceLog::Error); });
    // An attachment waited for past the bound of a server that does not answer, its connection
    // taken (an engine slow to start): a line while it is waited for.
    DatabaseAttachment::SetProgressTold(
        [this](const QString& line) { log_.WriteLog(line, ServiceLog::Warning); });
    database_.SetWatchdog(std::chrono::seconds(parameters_.answerTimeoutSeconds),
                          [this] { reattach_.NotAnswering(); });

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
    opening_.HoldEventPortForStart();
}

TService_Tessaline::~TService_Tessaline() {
    // Waits for a line being told on the database thread.
    DatabaseAttachment::SetRefusalTold({});
    DatabaseAttachment::SetShutDownTold({});
    DatabaseAttachment::SetProgressTold({});
    timerDemarrage_.stop();
    reattach_.Stop();
    controllerServer_.Close();
    // The database thread ends while everything its steps use is still here (the log, the
    // outage, the forwarding and its command port): the steps still queued run first.
    StopDatabaseThread();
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

bool TService_Tessaline::StopDatabaseThread() {
    if (stopDeadline_.isForever())
        stopDeadline_ = QDeadlineTimer(parameters_.stopBoundMs);
    ShutDownDatabaseThread();
    return stoppedInTime_;
}

void TService_Tessaline::ShutDownDatabaseThread() {
    const bool ended = !stoppedInTime_ || database_.Shutdown(stopDeadline_);
    // What a replay has not stored or kept yet (its steps dropped by a stop that could not wait
    // included) stays for the next start.
    handOver_.EndReplay();
    if (ended)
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
    if (root.isEmpty())
        return;
    if (QString reason; !ClientConfiguration::KeepsPathsOffTheNetwork(root, &reason))
        log_.WriteLog(log_.Words(QStringLiteral("Configuration Firebird (%1) : %2 ; un chemin "
                                                "que le moteur intégré ne peut ouvrir part vers "
                                                "le port Firebird de localhost"))
                          .arg(root + QStringLiteral("/firebird.conf"), reason),
                      ServiceLog::Warning);
    if (ClientConfiguration::ConnectionTimeout(root))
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
    opening_.StopSeekingEventPort();
    if (controllerServer_.IsOpen()) {
        // The controllers let go first, while the databases still take their disconnection
        // events; the start comes one tick later.
        StopControllerServer();
        CloseDatabases();
        timerDemarrage_.start();
        return;
    }
    CloseDatabases();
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
    startInFlight_ = true;
    const bool peers =
        ControllerEventServer::ReadCheckControllerPeers(parameters_.checkControllerPeers);
    StartSequenceReading::Post(
        database_, log_,
        StartSequenceReading::DatabaseLogin{ApplicationDatabaseName(), SiteDatabaseName(),
                                            databaseUser_, databasePass_},
        peers, this,
        [this, generation = databaseGeneration_](StartReading& reading, std::exception_ptr error) {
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
            if (error && reading.failedText == 0)
                reading.ReadFailed(207, ExceptionChain(error).join(QStringLiteral(" - ")));
            StartSequenceRead(reading);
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
        databasesOpen_ = true;
        if (failedOpening_ != 0)
            log_.WriteText(DatabasesOpenedText, ServiceLog::Information);
        failedOpening_ = 0;
        CheckSupervisionTables(reading);
        opening_.Reload(reading);
        handOver_.ReplayKeptFrames();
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
    return opening_.RestartDeferredMs();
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
    opening_.RestartArmed();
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
    return DatabaseMachineSettings::DatabaseName(databaseLocal_, databasePath_,
                                                 QStringLiteral("Tessaline.fdb"));
}

QString TService_Tessaline::SiteDatabaseName() const {
    return DatabaseMachineSettings::DatabaseName(databaseLocal_, databasePath_, databaseSite_);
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

void TService_Tessaline::CheckSupervisionTables(const StartReading& reading) {
    supervision_ = reading.supervision;
    forwarding_.SetSupervision(supervision_);
}

void TService_Tessaline::StopControllerServer() {
    opening_.StopControllerServer();
    // The disconnection events of the connections just closed are handed over now, while the
    // databases that take them are open (a closing comes next); with the databases closed they
    // wait in the server for the next opening.
    if (databasesOpen_)
        controllerServer_.Timer_Def_CentTimer();
}

void TService_Tessaline::CloseDatabases() {
    // An opening under way (a start's, a reattach) gives up before its next attachment, and
    // its result is not taken any more.
    database_.CancelOpenings();
    ++databaseGeneration_;
    databasesOpen_ = false;
    reattach_.Stop();
    // No further part of a replay: the one handed over is stored before the databases close.
    handOver_.CutReplay();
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

void TService_Tessaline::ReattachDatabases() {
    reattach_.Reattach();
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
        // The controllers let go before the databases close, which take their disconnection
        // events.
        opening_.StopSeekingEventPort();
        controllerServer_.EndStartHold();
        if (controllerServer_.IsOpen())
            StopControllerServer();
        CloseDatabases();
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
    return handOver_.HandOver(frame, connectionId, std::move(done), false);
}

ControllerServerServices TService_Tessaline::ControllerServices() {
    ControllerServerServices services;
    services.writeLog = [this](const QString& text, int level) { log_.WriteLog(text, level); };
    services.text = [this](int n) { return log_.Text(n); };
    services.words = [this](const QString& french) { return log_.Words(french); };
    services.setControllerStatus = [this](int n, char letter) { status_.SetController(n, letter); };
    services.isStartPending = [this] { return timerDemarrage_.isActive(); };
    services.waitDeadline = [this] { return WaitDeadline(); };
    // With the databases closed (between a closing and the next opening) nothing is handed
    // over either: an event would meet no catalogue and be taken for a code the site does not
    // record. Connection events wait in the server meanwhile.
    services.isRefusingEvents = [this] { return outage_.IsRefusing() || !databasesOpen_; };
    services.eventRefused = [this] {
        if (outage_.IsRefusing())
            outage_.FrameRefused();
    };
    services.peerRefused = [this] { opening_.ReadControllerAddressesAgain(); };
    services.handOver = [this](const QByteArray& frame, ConnectionId connection) {
        // The processor's number of the connection; the server itself keeps the full id.
        return ProcessEvent(frame, static_cast<int>(connection));
    };
    return services;
}

} // namespace tess
