#pragma once

#include "centralisation/StartSequenceReading.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>

namespace tess {

class ControllerEventServer;
class DatabaseThread;
class MonitoredControllerTable;
class ServiceLog;
class ServiceStatusBlock;
struct ServiceParameters;

// The controller server's part of a start sequence, on the main thread: the configuration read
// by the start (`StartSequenceReading`) loaded into the monitored controller table (controllers,
// their addresses, the monitoring letters of `CONNEXION`), and the controller event server
// opened on `MONIT_PORT` (or the port held kept when a new one cannot be had, or the port sought
// again each tick while another socket holds it); its closing before the next start, and the
// port held from the process start. It also keeps how long the last restart kept the
// controllers out, so that restarts asked without end leave the server open half the time.
class ControllerServerOpening : public QObject {
    Q_OBJECT
public:
    static constexpr int ControllerCount = 10;
    // A monitored controller whose address no connection can come from (followed by the
    // number, " : " and the address in quotes).
    static constexpr int UnusableAddressText = 285;

    // `databaseGeneration`: moved by each closing of the databases; a read of the addresses
    // that ends after one is not taken.
    ControllerServerOpening(const ServiceParameters& parameters, const ServiceLog& log,
                            ServiceStatusBlock& status, MonitoredControllerTable& monitored,
                            ControllerEventServer& server, DatabaseThread& database,
                            const quint64& databaseGeneration, QObject* parent = nullptr);

    // `ReloadConfiguration`: every connection let go, the controllers, their addresses and the
    // monitoring loaded, the server opened as `CONNEXION` says.
    void Reload(const StartSequenceReading::Reading& reading);
    void LoadControllers(const StartSequenceReading::Reading& reading);
    // The machine setting CheckControllerPeers and, when it is on, the controllers' addresses
    // (IDENTIFICATION.ADRESSE_IP) that their first frames must come from.
    void LoadControllerPeers(const StartSequenceReading::Reading& reading);
    void StartControllerServer(const StartSequenceReading::Reading& reading);
    // The addresses read again off the main thread, when a connection was refused for its
    // address and they were last read `addressReadMs` ago or more (the workstation may have
    // changed IDENTIFICATION since): a controller given a new address is accepted without "R".
    void ReadControllerAddressesAgain();
    // Logs each monitored controller whose address can never match a connection (empty, or
    // not a dotted IPv4 address: a host name), with the server open and the peer check on;
    // `changedOnly`: only those whose address differs from `before`.
    void LogUnusableAddresses(const std::array<QString, ControllerCount>& before = {},
                              bool changedOnly = false);
    // Opens the controller server on the port. A port another socket holds is refused while the
    // service holds another (`KeepHeldEventPort`); while it holds none, it is logged once (text
    // 209 naming the holder's account) and tried again each `silenceTickMs` until it is had
    // (then text 208) or the next start sequence, "A" or the stop.
    void OpenControllerServer(quint16 port);
    // The port held already served again when `refused` cannot be had (its holder named in the
    // log once: `MONIT_PORT` still names the port asked for, and each later start sequence tries
    // it again, silent while the same account holds it); false when the service holds no other
    // port.
    bool KeepHeldEventPort(quint16 refused);
    // `ServiceParameters::startEventPort` held from the construction on, frames answered
    // "BUSY"; a port another socket holds is named (text 209), and sought by the start sequence.
    void HoldEventPortForStart();
    // One line: the controllers' port another socket holds, its holder named, tried again.
    void LogEventPortHeld(quint16 port);
    bool IsSeekingEventPort() const { return eventPortRetry_.isActive(); }
    // A port still sought belongs to the sequence before: the next one reads its own.
    void StopSeekingEventPort() { eventPortRetry_.stop(); }
    // `StopControllerServer`: the hold for the start ended, the server closed (text 204 when it
    // was open), the status block reset.
    void StopControllerServer();

    // A restart is armed: from now on the controllers wait until the server opens again.
    void RestartArmed();
    // How long the next restart would wait now: until the server has served for as long as the
    // last restart kept the controllers out.
    qint64 RestartDeferredMs() const;
    // How long the last restart kept the controllers out, from its arming to the reopening.
    qint64 LastRestartMs() const { return lastRestartMs_; }

private:
    const ServiceParameters& parameters_;
    const ServiceLog& log_;
    ServiceStatusBlock& status_;
    MonitoredControllerTable& monitored_;
    ControllerEventServer& server_;
    DatabaseThread& database_;
    const quint64& databaseGeneration_;

    // When the controllers' addresses were last read (invalid before the first read), and a
    // read under way.
    QElapsedTimer addressesRead_;
    bool addressReadInFlight_ = false;
    // The controllers' port another socket held at the start, tried again on each tick.
    QTimer eventPortRetry_;
    quint16 eventPort_ = 0;
    // The last refusal of a new controllers' port, as logged; cleared once a port asked for is
    // had.
    QString lastEventPortRefusal_;
    // Since a restart was armed while the server served (invalid when none), how long the last
    // one kept the controllers out, and since the server opened.
    QElapsedTimer restartArmed_;
    qint64 lastRestartMs_ = 0;
    QElapsedTimer serving_;
};

} // namespace tess
