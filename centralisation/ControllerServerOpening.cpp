#include "centralisation/ControllerServerOpening.h"

#include "centralisation/ControllerEventServer.h"
#include "centralisation/DatabaseThread.h"
#include "centralisation/MonitoredControllerTable.h"
#include "centralisation/ServiceLog.h"
#include "centralisation/ServiceParameters.h"
#include "centralisation/ServiceStatusBlock.h"
#include "common/net/HeldPort.h"
#include "common/platform/ExceptionChain.h"

#include <QHostAddress>

#include <memory>

namespace tess {

ControllerServerOpening::ControllerServerOpening(const ServiceParameters& parameters,
                                                 const ServiceLog& log, ServiceStatusBlock& status,
                                                 MonitoredControllerTable& monitored,
                                                 ControllerEventServer& server,
                                                 DatabaseThread& database,
                                                 const quint64& databaseGeneration, QObject* parent)
    : QObject(parent), parameters_(parameters), log_(log), status_(status), monitored_(monitored),
      server_(server), database_(database), databaseGeneration_(databaseGeneration) {
    eventPortRetry_.setInterval(parameters_.silenceTickMs);
    connect(&eventPortRetry_, &QTimer::timeout, this, [this] { OpenControllerServer(eventPort_); });
}

void ControllerServerOpening::HoldEventPortForStart() {
    // From the process start on, not from the first start sequence: while the databases are
    // read (or waited for) no other account can take the controllers' port and acknowledge
    // their events.
    if (!parameters_.startEventPort)
        return;
    const quint16 port = *parameters_.startEventPort;
    if (server_.HoldForStart(port, parameters_.controllerAddress))
        return;
    LogEventPortHeld(port);
}

void ControllerServerOpening::LogEventPortHeld(quint16 port) {
    log_.WriteText(
        209, ServiceLog::Error,
        log_.Words(QStringLiteral("port %1 : %2, tenu par %3 ; essayé de "
                                  "nouveau jusqu'à l'obtenir"))
            .arg(port)
            .arg(server_.ErrorString(), HeldPort::Holder(parameters_.controllerAddress, port)));
}

void ControllerServerOpening::Reload(const StartSequenceReading::Reading& reading) {
    server_.ResetConnections();
    LoadControllers(reading);
    LoadControllerPeers(reading);
    StartControllerServer(reading);
    LogUnusableAddresses();
}

void ControllerServerOpening::LoadControllers(const StartSequenceReading::Reading& reading) {
    monitored_.Reset();
    if (!reading.controllers) {
        log_.WriteText(207, ServiceLog::Error);
        return;
    }
    // The table has ten entries; a number outside 1 to 10 names no controller.
    for (const StartSequenceReading::ControllerRow& row : *reading.controllers)
        monitored_.SetController(row.number, row.label, row.siteCode);
}

void ControllerServerOpening::LoadControllerPeers(const StartSequenceReading::Reading& reading) {
    const bool check =
        ControllerEventServer::ReadCheckControllerPeers(parameters_.checkControllerPeers);
    server_.SetCheckControllerPeers(check);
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

void ControllerServerOpening::ReadControllerAddressesAgain() {
    if (addressReadInFlight_ || !server_.CheckControllerPeers() || !server_.IsOpen() ||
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
            if (error || generation != databaseGeneration_ || !server_.IsOpen())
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

void ControllerServerOpening::LogUnusableAddresses(
    const std::array<QString, ControllerCount>& before, bool changedOnly) {
    if (!server_.IsOpen() || !server_.CheckControllerPeers())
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

void ControllerServerOpening::StartControllerServer(const StartSequenceReading::Reading& reading) {
    try {
        if (!reading.connexionError.isEmpty())
            throw TessalineError(reading.connexionError);
        const std::optional<StartSequenceReading::ConnexionRow>& row = reading.connexion;
        if (!row)
            return;

        for (int n = 1; n <= ControllerCount; ++n) {
            if (n > row->monitCent.size())
                throw TessalineError(
                    log_.Words(QStringLiteral("MONIT_CENT : caractère %1 hors limites")).arg(n));
            monitored_.SetControllerMonitoring(n, row->monitCent.at(n - 1));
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

void ControllerServerOpening::OpenControllerServer(quint16 port) {
    if (!server_.Open(port, parameters_.controllerAddress)) {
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

bool ControllerServerOpening::KeepHeldEventPort(quint16 refused) {
    // A new port ("M", "R" after a change of MONIT_PORT) that the service cannot bind while it
    // holds one already: the controllers moved there would deliver their events to whoever
    // listens on it. The new port is refused, the one held is served again, and the holder is
    // named; the next start sequence tries the new port again.
    if (!server_.HoldsPort())
        return false;
    const quint16 kept = server_.Port();
    const QString error = server_.ErrorString();
    if (kept == refused || !server_.Open(kept, parameters_.controllerAddress))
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

void ControllerServerOpening::StopControllerServer() {
    eventPortRetry_.stop();
    server_.EndStartHold();
    const bool wasOpen = server_.IsOpen();
    server_.Close();
    if (wasOpen)
        log_.WriteText(204, ServiceLog::Information);
    status_.Reset();
}

void ControllerServerOpening::RestartArmed() {
    if (server_.IsOpen() && !restartArmed_.isValid())
        restartArmed_.start();
}

qint64 ControllerServerOpening::RestartDeferredMs() const {
    if (!server_.IsOpen() || !serving_.isValid())
        return 0;
    return std::max<qint64>(0, lastRestartMs_ - serving_.elapsed());
}

} // namespace tess
