#pragma once

#include "common/platform/ProcessRunner.h"

#include <QHostAddress>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QSqlDatabase;

namespace tess {

// Every attachment of the programs to a database goes through here (the Qt driver's opening and
// the client library's own attachments alike), so that none is believed before the server's
// account is checked: for a database on a Firebird server of this computer, the account that
// holds the port is looked at before connecting (nothing is sent to a stand-in already there),
// and once attached, before any statement, the account at the far end of each of this process's
// connections to the server (`ServerAccountGate`) must be root, `firebird` or the account the
// machine settings name. A connection that fails is detached at once and the attachment fails
// as against a server gone (the service's outage, the workstation's refusal to open), with a
// line naming the account, told once (`SetRefusalTold`) until an attachment passes again. While
// the connection is made, until the attachment is, the process's new connections to the server
// are watched (`AttachmentWatch`): one whose far end is another account is shut down at once,
// and so is one not attached within the connection time-out, and the attachment fails as against
// a server gone. A database of the embedded engine (no server prefix) has no server to check;
// the programs' client configuration keeps it off the network (`Providers` without `Loopback`:
// a file the engine cannot open fails with the engine's own error).
//
// A server on this computer is named by its address, never `localhost`: that name may lead to
// the IPv6 side of the port, which another account can hold while the server listens on
// 127.0.0.1. A `localhost` prefix is read as 127.0.0.1.
class DatabaseAttachment {
public:
    static constexpr quint16 DefaultPort = 3050;

    struct Server {
        QString host;
        // Empty for a host given by name (a server of another computer, as far as the gate
        // can tell before connecting).
        std::optional<QHostAddress> address;
        quint16 port = DefaultPort;
    };
    // The server of a database string ("host/port:path", "host:path", "[v6]/port:path");
    // nothing for a file of the embedded engine. A port that is not a number or a known service
    // name gives port 0 (refused).
    static std::optional<Server> ServerOf(const QString& database);
    // The database string with a `localhost` server named 127.0.0.1.
    static QString Normalised(const QString& database);

    // Opens the connection (its database name normalised first), watched while the driver
    // opens it (`AttachmentWatch`, at most `bound`; 0: the client configuration's
    // `ConnectionTimeout`), and checks it; false when the driver could not open it, the watch
    // shut its connection down or the gate refused it (`refusal` then holds the line, and the
    // connection is closed again).
    static bool Open(QSqlDatabase& db, QString& refusal,
                     std::chrono::seconds bound = std::chrono::seconds(0));
    // For an attachment the client library made: true when it passes; else `refusal` holds the
    // line and the caller detaches it before anything else.
    static bool Check(const QString& database, QString& refusal);
    // Before a connection is made, or a Firebird tool started against the server: the account
    // listening on the server's port. False with the line when another account holds it.
    static bool CheckBeforeConnecting(const QString& database, QString& refusal);

    // A Firebird tool about to run against `database`'s server: the account listening on the
    // server's port before it starts (false with the line: it is not started, also when nothing
    // listens on the port of a server of this computer), then, while it
    // runs, the far end of each of the tool's own connections to this computer
    // (`ToolConnectionCheck`, set as the request's watch): one of another account stops the
    // tool, and the result's `stopped` holds the line. A watch the request already holds is
    // kept, asked first.
    static bool GuardTool(const QString& database, ProcessRunner::Request& request,
                          QString& refusal);

    // Where a refusal is told (the program's log); each distinct line once, until a check
    // passes. Empty: nowhere.
    static void SetRefusalTold(std::function<void(const QString&)> told);
    // Where a connection shut down while it attached, its far end another account's, is told
    // (the program's log): every time, as each handed that account a login and an attachment's
    // request. Empty: nowhere.
    static void SetShutDownTold(std::function<void(const QString&)> told);
    // Where an attachment still under way once its bound for a server that does not answer has
    // passed, its connection taken by the server (an engine slow to start), is told: once per
    // attachment, from the watch's own thread, while the caller waits on. Empty: nowhere.
    static void SetProgressTold(std::function<void(const QString&)> told);

private:
    friend class AttachmentWatch;
    // The gate's line for a server held by `holder`.
    static QString RefusalLine(const QString& database, const QString& holder);
    static void TellShutDown(const QString& line);
    static void TellProgress(const QString& line);
    static bool Refuse(const QString& database, const QString& holder, QString& refusal);
    // Tells a refusal line where refusals are told, once until a check passes.
    static void Tell(const QString& refusal);
    static void Passed();
};

} // namespace tess
