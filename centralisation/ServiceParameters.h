#pragma once

#include <QHostAddress>
#include <QString>
#include <optional>

namespace tess {

// What the centralisation server takes from outside: the folders, the ports and the paces.
// The service program uses the defaults; tests shorten the intervals, give port 0 and point
// the folders at temporary ones.
struct ServiceParameters {
    // Where Tessaline.ini (section Centralisation: DatabasePath, DatabaseSite) and
    // Tessaline.log lie; ends with a separator.
    QString dataFolder;
    // The file holding the language code `StrLangue`: always this fixed file, never one derived
    // from the data folder, so that the service speaks the language of the machine.
    QString languageFile = QStringLiteral("/var/lib/tessaline/Tessaline.ini");

    // The local command port (status, stop, start, reload, gateway login), on loopback only:
    // its clients are this computer's.
    QHostAddress commandAddress = QHostAddress(QHostAddress::LocalHost);
    quint16 commandPort = 10023;
    // The controller event server listens here, on the port in `MONIT_PORT` of `CONNEXION`.
    QHostAddress controllerAddress = QHostAddress(QHostAddress::AnyIPv4);
    // The controllers' port held from the process start, before the databases are read, every
    // frame answered "BUSY" until they are (the service program: its unit's port, 10025 unless
    // told); none for a server that holds its port from its first start sequence on.
    std::optional<quint16> startEventPort;
    // The controller event server's peer check when the machine setting CheckControllerPeers
    // is missing: on, so that only the controllers' own addresses (ADRESSE_IP) reach it.
    bool checkControllerPeers = true;

    // `Timer_Demarrage`: the first start sequence after `startDelayMs`, every later one after
    // `restartDelayMs`.
    int startDelayMs = 10000;
    int restartDelayMs = 1000;
    // `Timer_Tempo_Connexion` (silence and alarm counters) and `Timer_Def_Cent` (connection
    // events) of the controller event server.
    int silenceTickMs = 1000;
    int connectionEventMs = 100;

    // The controllers' addresses are read again, when a connection is refused for its
    // address, at most once in this time.
    int addressReadMs = 60 * 1000;

    // The site database out of service under the running server: attached again every
    // `reattachMs` while it is lost, tried again as often after a lock. An event's transaction
    // waits at most `lockTimeoutSeconds` for a lock held by another program; every other
    // controller is answered "BUSY" meanwhile.
    int reattachMs = 2000;
    int lockTimeoutSeconds = 3;
    // No wait on the database is left without end. An opening's attachments wait at most
    // `connectTimeoutSeconds` for a server that does not take their connection, and up to the
    // client's `ConnectionTimeout` (30 s in the programs' firebird.conf) for one that took it
    // and is slow to answer (an engine slow to start; `AttachmentWatch`); a database step that runs
    // longer than `answerTimeoutSeconds` (longer than a lock wait and its commit) is waiting for a
    // server that does not answer: it begins an outage and its attachments are ended under it. A
    // stop, "A" or a site closed on the workstation waits at most that long.
    int connectTimeoutSeconds = 4;
    int answerTimeoutSeconds = 5;
    // A stop (the service manager's, "A" is not one) ends within this, whatever the server does
    // and whatever the client's configuration holds: the main thread waits for the database
    // thread that long at most, then the program logs the database that did not answer and
    // exits. Below the 10 s promised to the installer, the log line and the exit included.
    int stopBoundMs = 8000;

    // The service's own settings: data folder from the environment (DataFolder()).
    static ServiceParameters Defaults();
};

} // namespace tess
