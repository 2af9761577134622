#pragma once

#include "centralisation/ApplicationOutage.h"
#include "centralisation/ControllerEventServer.h"
#include "centralisation/ControllerServerOpening.h"
#include "centralisation/DatabaseReattach.h"
#include "centralisation/DatabaseThread.h"
#include "centralisation/EventHandOver.h"
#include "centralisation/LocalCommandPort.h"
#include "centralisation/MonitoredControllerTable.h"
#include "centralisation/RefusedFrames.h"
#include "centralisation/ServerVariant.h"
#include "centralisation/ServiceLog.h"
#include "centralisation/ServiceParameters.h"
#include "centralisation/ServiceStatusBlock.h"
#include "centralisation/SiteOutage.h"
#include "centralisation/StartSequenceReading.h"
#include "centralisation/SupervisionForwarding.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QTimer>

#include <QMap>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace tess {

// `Service_Tessaline`: the centralisation server. It learns the open site from Tessaline.ini,
// opens the application and site databases with the machine's database settings, serves the
// controllers' event connections (`ControllerEventServer`), reports its state on the local
// command port and writes what happens to `Tessaline.log`.
//
// Threads: the main thread owns both servers, the timers, the status block and the tables;
// `Database()` owns the connections and the event catalogue and runs every database step. The
// main thread never waits for a database: the start sequence hands its openings and reads over
// as steps and goes on when they report (the command port answers meanwhile); controller
// frames are handed over with `ProcessEvent` and answered once their step has ended.
//
// Site database out of service under the running server (`SiteOutage`): an event that the
// database cannot take now (lost, shut down, a lock held past the lock time-out) is not
// acknowledged and not forwarded; frames are answered "BUSY" until the site is attached again
// (every `reattachMs`) or, after a lock, until an event goes through; one log line when the
// outage begins and one when it ends. A frame whose event cannot be stored for any other reason
// (a row refused, a decoding or a commit that fails) is kept whole in the data folder
// (`RefusedFrames`, `TramesRefusees.log`), logged, and only then acknowledged. A server that does
// not answer begins the same outage once a step has waited `answerTimeoutSeconds`, its attachments
// then ended under the step.
//
// Application database lost alone (`ApplicationOutage`): events go on, operator events without
// the operator's name; attached again every `reattachMs`, or by the site's reattach when both
// were lost; one line at each end.
//
// Databases that cannot be opened by the start sequence: tried again every `reattachMs`, the
// controller server closed until both are open; the first failure is logged with the
// database's message, and the opening after failures with one line.
//
// Lifecycle: constructed = the command port listens; `ServiceStart` = the first start sequence
// armed; `ServiceStop` (the service manager's stop: SIGTERM) and the end of `ServiceExecute`
// close everything.
class TService_Tessaline : public QObject {
    Q_OBJECT
public:
    static constexpr int ControllerCount = 10;

    // One monitored controller, entry n - 1 for controller n; the table the controller event
    // server reads and counts down.
    using id_cent = tess::id_cent;
    using MonitoredTable = MonitoredControllerTable;

    // What `ProcessEvent` runs for one frame on the database thread: decoding and storage.
    // An exception means the frame was not processed (no acknowledgement).
    using EventProcessor = EventHandOver::Processor;

    // `variant`: the service itself, or the workstation's in-process server
    // (`ServerVariant::InProcess`), whose `ServiceStart` is run by its window's constructor and
    // `ServiceStop` by its destruction.
    explicit TService_Tessaline(ServiceParameters parameters = ServiceParameters::Defaults(),
                                QObject* parent = nullptr,
                                ServerVariant variant = ServerVariant::Service());
    ~TService_Tessaline() override;

    // ------------------------------------------------------------ lifecycle
    void ServiceStart();
    void ServiceStop();
    // Runs the event loop until `Terminate`, then stops the timers and the controller server
    // and closes the databases. Returns the loop's exit code.
    int ServiceExecute();
    // The service manager's stop (SIGTERM, SIGINT): `ServiceStop`, then the end of
    // `ServiceExecute`. Safe before the loop runs.
    void Terminate();
    // False once a stop found the database thread still waiting on a server at its bound
    // (`stopBoundMs` from the stop): the database is logged, and the program must exit without
    // waiting further (its destruction would wait for nothing, but the thread stays).
    bool StoppedInTime() const { return stoppedInTime_; }
    // Ends the database thread by the stop's deadline (`stopBoundMs` from now when no stop set
    // one), its queued steps run first, and ends a replay under way. False when the thread did
    // not end in time: a step still under way uses this server's objects when it returns, so
    // the server must then be left to it, never destroyed. Main thread; the destruction runs it.
    bool StopDatabaseThread();

    // ------------------------------------------------------------ start sequence
    void Timer_DemarrageTimer();
    void ReadDatabaseRegistry();
    void DecryptDatabasePassword(QString& text);
    bool ReadIniSettings();
    bool CheckIniPaths();

    // What a start sequence reads from its databases, on the database thread
    // (`StartSequenceReading`).
    using StartReading = StartSequenceReading::Reading;

    // Main thread, with what the start's steps read; the controller server's part is
    // `ControllerServerOpening`'s.
    void CheckSupervisionTables(const StartReading& reading);
    bool IsSeekingEventPort() const { return opening_.IsSeekingEventPort(); }
    // Closes the controller server; the disconnection events it raises are handed over at once
    // while the databases are open (else they wait for the next opening).
    void StopControllerServer();
    void CloseDatabases();
    void ResetStatus();
    // Arms `Timer_Demarrage` unless it is armed already (an armed timer keeps its expiry).
    void ArmStartTimer();
    // A restart asked ("R", "M"): joined to the one pending or under way (a start sequence whose
    // openings run asks for one more restart once it has ended), and, while the controller server
    // is open, armed no sooner than the server has served for as long as the last restart kept
    // the controllers out, so that restarts asked without end leave it open half the time at
    // least. `RestartDeferredMs` says how long the next one would wait now.
    void AskRestart();
    qint64 RestartDeferredMs() const;
    bool IsRestartDeferred() const { return deferredRestart_.isActive(); }
    // How long the last restart kept the controllers out, from its arming to the reopening.
    qint64 LastRestartMs() const { return opening_.LastRestartMs(); }
    // Each `reattachMs` while a database is out of service: attaches the site again (lost or
    // shut down), or lets the next frame try again (a lock); else attaches the application
    // database again. Main thread.
    void ReattachDatabases();

    void WriteLog(const QString& text, int level) const;

    // ------------------------------------------------------------ local command port
    void ServerSocket_TessalineClientRead(const QByteArray& data, int connectionId);
    void ServerSocket_TessalineClientError(int connectionId, int textNumber);
    // True when the connection is the gateway's (it just sent the login, or did earlier).
    bool CheckGatewayLogin(const QByteArray& data, int connectionId);
    // Safe from any thread.
    void SendToLocalClient(const QByteArray& bytes, int connectionId);

    // ------------------------------------------------------------ controller frames
    // `transactions`: what the step of each frame runs in. A processor that runs Qt queries on
    // `IBDatabase1` takes the driver's transaction (`SiteOnly`); one that runs only the
    // session's statements kept prepared on the site (`EventProcessing`) takes theirs
    // (`SiteStatements`), as the service's own processor does.
    void SetEventProcessor(EventProcessor processor, DatabaseThread::Transactions transactions =
                                                         DatabaseThread::Transactions::SiteOnly) {
        handOver_.SetProcessor(std::move(processor), transactions);
    }
    // Runs the event processor on the frame on the database thread; `done` then runs on the
    // main thread with true when the step ended normally. The future ends on the database
    // thread once the step's transaction has ended (true when committed, the gateway's record
    // then sent, or when the frame was kept whole): the controller event server waits on it
    // when it must (stop, "A", restart, connection events). A site database that cannot take the
    // event now begins or continues the outage (`Outage()`) and leaves the frame unacknowledged,
    // with its controller; any other error (a row refused, a decoding that throws, a commit
    // refused) keeps the frame whole in `RefusedFrames` and logs it, and only once it is kept
    // does the future say true. Stored, or kept whole and told: never acknowledged and lost.
    QFuture<bool> ProcessEvent(const QByteArray& frame, int connectionId,
                               std::function<void(bool processed)> done = {});

    // ------------------------------------------------------------ state
    const ServiceParameters& Parameters() const { return parameters_; }
    const ServerVariant& Variant() const { return log_.Variant(); }
    ServiceLog& Log() { return log_; }
    ServiceStatusBlock& Status() { return status_; }
    MonitoredTable& MonitoredControllers() { return monitored_; }
    DatabaseThread& Database() { return database_; }
    LocalCommandPort& CommandPort() { return commandPort_; }
    // The supervision tables and the gateway's event records (sequence counter included).
    SupervisionForwarding& Forwarding() { return forwarding_; }
    ControllerEventServer& ControllerServer() { return controllerServer_; }
    const SiteOutage& Outage() const { return outage_; }
    const ApplicationOutage& ApplicationDatabaseOutage() const { return applicationOutage_; }

    // Log texts: both databases opened after a failed start, and the reason of an outage begun
    // by a step that waited too long (followed by the seconds).
    static constexpr int DatabasesOpenedText = 276;
    static constexpr int NotAnsweringText = DatabaseReattach::NotAnsweringText;
    // A monitored controller whose address no connection can come from (followed by the
    // number, " : " and the address in quotes).
    static constexpr int UnusableAddressText = ControllerServerOpening::UnusableAddressText;

    bool IsStartTimerArmed() const { return timerDemarrage_.isActive(); }
    int StartTimerInterval() const { return timerDemarrage_.interval(); }
    // The site database has the supervision tables (T_LECTEURS_SUP).
    bool HasSupervisionTables() const { return supervision_; }
    QString LanguageCode() const { return languageCode_; }
    int LanguageOffset() const { return log_.LanguageOffset(); }
    QString DatabasePath() const { return databasePath_; }
    QString DatabaseSite() const { return databaseSite_; }

signals:
    // Each start sequence that got past its opening steps, and each that failed.
    void StartSequenceEnded(bool running);

private:
    // What the controller event server takes of the service.
    ControllerServerServices ControllerServices();
    QString SiteDatabaseName() const;
    QString ApplicationDatabaseName() const;
    // Hands the start's openings and reads to the database thread; `StartSequenceRead` goes
    // on with them on the main thread.
    void PostStartSequence();
    void StartSequenceRead(const StartReading& reading);
    // The deadline of a wait of the main thread for the database thread: the stop's, else a
    // step's longest wait (the watchdog's bound and a second).
    QDeadlineTimer WaitDeadline() const;
    // The database thread ended by the stop's deadline; else the database it waits on logged.
    void ShutDownDatabaseThread();
    // A client configuration that lets a path without a server reach the network (a
    // `Providers` list with Loopback, or none), or that leaves an attachment to a server that
    // does not answer without a bound of its own, is told once in the log.
    void TellUnboundedConnections();
    // Logs an opening that failed (text 205 or 206 and the database's message), once for
    // attempts that fail alike.
    void OpeningFailed(int text, const QString& error);

    ServiceParameters parameters_;
    ServiceLog log_;
    // Where the frames not stored are kept; read on the database thread.
    const RefusedFrames refusedFrames_;
    ServiceStatusBlock status_;
    MonitoredTable monitored_{};
    bool supervision_ = false;

    QString databasePath_;
    QString dataFolder_;
    QString databaseSite_;
    QString databasePass_;
    QString databaseLocal_;
    QString databaseUser_;
    QString languageCode_;

    QTimer timerDemarrage_;
    // A start sequence's openings and reads are under way, and a restart was asked meanwhile.
    bool startInFlight_ = false;
    bool restartAsked_ = false;
    // A restart waiting for its turn.
    QTimer deferredRestart_;
    bool terminating_ = false;
    // Set by the stop: every wait of the main thread for the database thread ends by then.
    QDeadlineTimer stopDeadline_{QDeadlineTimer::Forever};
    bool stoppedInTime_ = true;
    // The start timer is armed to try the databases again.
    bool retryingStart_ = false;
    // The text of the opening that failed last (0: none since the last success).
    int failedOpening_ = 0;
    // Moved by `CloseDatabases`: a reattach or a start's opening that ends after it is not
    // taken.
    quint64 databaseGeneration_ = 0;
    // A start sequence opened the databases and read them whole, and no closing came since:
    // events are handed over only then (an outage aside).
    bool databasesOpen_ = false;
    // Used on the database thread by the default event processor; declared before the
    // database thread, so that they outlive every step.
    SupervisionForwarding forwarding_;
    SiteOutage outage_;
    ApplicationOutage applicationOutage_;
    DatabaseReattach reattach_;
    EventHandOver handOver_;

    // Declared last: the servers go first, then the database thread closes the databases.
    DatabaseThread database_;
    LocalCommandPort commandPort_;
    ControllerEventServer controllerServer_;
    ControllerServerOpening opening_;
};

} // namespace tess
