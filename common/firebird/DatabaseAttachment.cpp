/*
 * Splits a Firebird database string into host and port, and refuses an attachment or a tool run
 * when the gate finds another account at the server's end. Open goes through its stages in order:
 * normalise the name, look at the listener, open under a watch, then check the connections made;
 * what fails after opening is closed again. GuardTool does the look beforehand and leaves a watch
 * on the request for the time the tool runs. A string without a server prefix passes the account
 * checks at once. Refusals made here end in Tell, which shares one mutex-guarded record across the
 * process.
 */
#include "common/firebird/DatabaseAttachment.h"

#include "common/firebird/AnswerDeadline.h"
#include "common/firebird/AttachmentWatch.h"
#include "common/net/PortHolderAccount.h"
#include "common/net/ServerAccountGate.h"
#include "common/net/ToolConnectionCheck.h"
#include "common/texts/TextTranslation.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSqlDatabase>

#include <netdb.h>

namespace tess {

namespace {

// The callbacks run with the mutex held, and a QMutex is not recursive: a callback that calls a
// Set function, or causes another refusal on its own thread, would block on itself. In return,
// once a Set function has returned, the callback it replaced is no longer running.
struct Told {
    QMutex mutex;
    std::function<void(const QString&)> told;
    std::function<void(const QString&)> shutDown;
    std::function<void(const QString&)> progress;
    QString last;
};

Told& Telling() {
    static Told telling;
    return telling;
}

// The text before the first ':' of a database string is a server prefix unless it is a path
// (begins with '/'); "inet://host[:port]/path" is the client's other spelling.
std::optional<std::pair<QString, QString>> HostAndPort(const QString& database) {
    for (const QString scheme :
         {QStringLiteral("inet://"), QStringLiteral("inet4://"), QStringLiteral("inet6://")}) {
        if (!database.startsWith(scheme, Qt::CaseInsensitive))
            continue;
        const QString rest = database.mid(scheme.size());
        const QString authority = rest.left(rest.indexOf(QLatin1Char('/')));
        if (authority.startsWith(QLatin1Char('['))) {
            const qsizetype close = authority.indexOf(QLatin1Char(']'));
            // "[::1]:3051" has its bracket closed at 4, so the port is the text from 6 on, "3051";
            // the host is handed on without brackets.
            const QString port = authority.mid(close + 1).startsWith(QLatin1Char(':'))
                                     ? authority.mid(close + 2)
                                     : QString();
            return std::pair{authority.mid(1, close - 1), port};
        }
        const qsizetype colon = authority.indexOf(QLatin1Char(':'));
        return colon < 0 ? std::pair{authority, QString()}
                         : std::pair{authority.left(colon), authority.mid(colon + 1)};
    }
    if (database.startsWith(QLatin1Char('['))) {
        const qsizetype close = database.indexOf(QLatin1Char(']'));
        if (close < 0)
            return std::nullopt;
        // Searched from the bracket on, as the address holds colons of its own. In
        // "[::1]/3051:/data/x.fdb" the bracket closes at 4 and the colon is at 10, which leaves
        // "/3051" between them.
        const qsizetype colon = database.indexOf(QLatin1Char(':'), close);
        const QString after = database.mid(close + 1, colon - close - 1);
        return std::pair{database.mid(1, close - 1),
                         after.startsWith(QLatin1Char('/')) ? after.mid(1) : QString()};
    }
    const qsizetype colon = database.indexOf(QLatin1Char(':'));
    // The test for '/' keeps a local path with a colon in it, such as "/data/a:b.fdb", with the
    // embedded engine.
    if (colon <= 0 || database.startsWith(QLatin1Char('/')))
        return std::nullopt;
    const QString prefix = database.left(colon);
    // Here the port follows a slash, not a colon as in the URL form: "srv/3051:/data/x.fdb" gives
    // "srv" and "3051".
    const qsizetype slash = prefix.indexOf(QLatin1Char('/'));
    return slash < 0 ? std::pair{prefix, QString()}
                     : std::pair{prefix.left(slash), prefix.mid(slash + 1)};
}

// Empty text gives the default port; a number outside 1 to 65535, such as 70000, gives 0, which
// the checks take as a port to refuse. Text that is not a number is looked up as a TCP service
// name, with the reentrant call since several threads may attach at once, and gives 0 when not
// found.
quint16 PortOf(const QString& text) {
    if (text.isEmpty())
        return DatabaseAttachment::DefaultPort;
    bool number = false;
    const uint port = text.toUInt(&number);
    if (number)
        return port > 0 && port <= 65535 ? static_cast<quint16>(port) : 0;
    servent entry{};
    servent* found = nullptr;
    char buffer[1024];
    const QByteArray name = text.toLatin1();
    if (getservbyname_r(name.constData(), "tcp", &entry, buffer, sizeof buffer, &found) != 0 ||
        !found)
        return 0;
    // The services database returns the port in network byte order.
    return ntohs(static_cast<uint16_t>(found->s_port));
}

bool IsLocalhost(const QString& host) {
    return host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 ||
           host.compare(QStringLiteral("localhost.localdomain"), Qt::CaseInsensitive) == 0;
}

QString ServerText(const DatabaseAttachment::Server& server) {
    return QStringLiteral("%1/%2").arg(server.host).arg(server.port);
}

} // namespace

std::optional<DatabaseAttachment::Server> DatabaseAttachment::ServerOf(const QString& database) {
    const auto hostAndPort = HostAndPort(database);
    if (!hostAndPort)
        return std::nullopt;
    Server server;
    server.host =
        IsLocalhost(hostAndPort->first) ? QStringLiteral("127.0.0.1") : hostAndPort->first;
    server.port = PortOf(hostAndPort->second);
    QHostAddress address;
    // setAddress parses literal addresses and resolves no names, so a host name leaves the address
    // empty.
    if (address.setAddress(server.host))
        server.address = address;
    return server;
}

QString DatabaseAttachment::Normalised(const QString& database) {
    const auto hostAndPort = HostAndPort(database);
    if (!hostAndPort || !IsLocalhost(hostAndPort->first))
        return database;
    const qsizetype at = database.indexOf(hostAndPort->first, 0, Qt::CaseInsensitive);
    return database.left(at) + QStringLiteral("127.0.0.1") +
           database.mid(at + hostAndPort->first.size());
}

bool DatabaseAttachment::Open(QSqlDatabase& db, QString& refusal, std::chrono::seconds bound) {
    refusal.clear();
    db.setDatabaseName(Normalised(db.databaseName()));
    if (!CheckBeforeConnecting(db.databaseName(), refusal))
        return false;
    // Must exist before the driver opens: the watch tells the call's own sockets from those
    // already there when it started.
    AttachmentWatch watch(db.databaseName(), bound);
    const bool opened = db.open();
    refusal = watch.Stop();
    if (!refusal.isEmpty()) {
        // Opened just before its connection was shut down: nothing is run on it.
        db.close();
        return false;
    }
    // The refusal is empty here, which lets the caller tell the driver's own failure from a
    // refusal.
    if (!opened)
        return false;
    if (Check(db.databaseName(), refusal)) {
        // Its server answers again: the attachments to it are no longer taken as dead. The
        // sockets the watch saw it open are its own, the only ones a deadline on it cuts.
        AnswerDeadline::Attached(db, watch.Sockets());
        return true;
    }
    // Nothing was run on it: the driver detaches at once.
    db.close();
    return false;
}

bool DatabaseAttachment::Check(const QString& database, QString& refusal) {
    const std::optional<Server> server = ServerOf(database);
    if (!server)
        return true;
    if (server->port == 0)
        return Refuse(database, TextTranslation::Localised(QStringLiteral("inconnu")), refusal);
    const ServerAccountGate::Verdict verdict = ServerAccountGate::CheckConnections(
        server->port, server->address, ServerAccountGate::FirebirdServerAccounts());
    if (!verdict)
        return Refuse(database, verdict.holder, refusal);
    // Only this check, made on real connections, resets the last line told. CheckBeforeConnecting
    // does not, or a server whose listener passes but whose connections are refused would be
    // logged again at each attempt.
    Passed();
    return true;
}

bool DatabaseAttachment::CheckBeforeConnecting(const QString& database, QString& refusal) {
    const std::optional<Server> server = ServerOf(database);
    // A host given by name has no address to look a listener up by, so it is left to the checks
    // made once connected.
    if (!server || !server->address)
        return true;
    if (server->port == 0)
        return Refuse(database, TextTranslation::Localised(QStringLiteral("inconnu")), refusal);
    const ServerAccountGate::Verdict verdict = ServerAccountGate::CheckListener(
        *server->address, server->port, ServerAccountGate::FirebirdServerAccounts());
    return verdict ? true : Refuse(database, verdict.holder, refusal);
}

bool DatabaseAttachment::GuardTool(const QString& database, ProcessRunner::Request& request,
                                   QString& refusal) {
    refusal.clear();
    const std::optional<Server> server = ServerOf(database);
    if (!server)
        return true;
    if (!CheckBeforeConnecting(database, refusal))
        return false;
    // A tool sends its whole request the moment it connects, before the watch's first look: a
    // server of this computer must be listening under an admitted account now, or whoever takes
    // the free port before the tool connects gets that request. Nothing listening is a refusal.
    if (server->address && ServerAccountGate::IsThisComputer(*server->address) &&
        !PortHolderAccount::Find(*server->address, server->port)) {
        refusal = TextTranslation::Localised(
                      QStringLiteral("Serveur Firebird %1 : rien n'écoute sur son port, "
                                     "outil non lancé"))
                      .arg(ServerText(*server));
        Tell(refusal);
        return false;
    }
    const QList<uint> accounts = ServerAccountGate::FirebirdServerAccounts();
    // The request is changed only after the checks above have passed. The earlier watch is moved
    // into the new one, which owns it, and the accounts are copied, so the list stays as it was
    // when the tool was prepared.
    request.watch = [earlier = std::move(request.watch), database,
                     accounts](qint64 pid) -> QString {
        if (earlier)
            if (QString stop = earlier(pid); !stop.isEmpty())
                return stop;
        // An empty line lets the tool run on; a refusal fills it and is also told.
        const ServerAccountGate::Verdict verdict = ToolConnectionCheck::Check(pid, accounts);
        QString line;
        if (!verdict)
            Refuse(database, verdict.holder, line);
        return line;
    };
    return true;
}

// The template is translated before its places are filled, and both values go in with one arg
// call, so a "%2" inside the first is not replaced. Without a server, the database string stands
// in its place.
QString DatabaseAttachment::RefusalLine(const QString& database, const QString& holder) {
    const std::optional<Server> server = ServerOf(database);
    return TextTranslation::Localised(
               QStringLiteral("Serveur Firebird %1 tenu par le compte %2, ni root ni le "
                              "compte du serveur : connexion refusée avant toute requête"))
        .arg(server ? ServerText(*server) : database, holder);
}

void DatabaseAttachment::TellShutDown(const QString& line) {
    Told& telling = Telling();
    QMutexLocker lock(&telling.mutex);
    if (telling.shutDown)
        telling.shutDown(line);
}

void DatabaseAttachment::TellProgress(const QString& line) {
    Told& telling = Telling();
    QMutexLocker lock(&telling.mutex);
    if (telling.progress)
        telling.progress(line);
}

bool DatabaseAttachment::Refuse(const QString& database, const QString& holder, QString& refusal) {
    refusal = RefusalLine(database, holder);
    Tell(refusal);
    return false;
}

void DatabaseAttachment::Tell(const QString& refusal) {
    Told& telling = Telling();
    QMutexLocker lock(&telling.mutex);
    // Only a repeat of the last line is held back, and the line is remembered even when no
    // callback is set.
    if (telling.last != refusal) {
        telling.last = refusal;
        if (telling.told)
            telling.told(refusal);
    }
}

void DatabaseAttachment::Passed() {
    Told& telling = Telling();
    QMutexLocker lock(&telling.mutex);
    telling.last.clear();
}

void DatabaseAttachment::SetRefusalTold(std::function<void(const QString&)> told) {
    Told& telling = Telling();
    QMutexLocker lock(&telling.mutex);
    telling.told = std::move(told);
    // Forgotten so that a new receiver gets the next refusal even if it repeats the last one.
    telling.last.clear();
}

void DatabaseAttachment::SetShutDownTold(std::function<void(const QString&)> told) {
    Told& telling = Telling();
    QMutexLocker lock(&telling.mutex);
    telling.shutDown = std::move(told);
}

void DatabaseAttachment::SetProgressTold(std::function<void(const QString&)> told) {
    Told& telling = Telling();
    QMutexLocker lock(&telling.mutex);
    telling.progress = std::move(told);
}

} // namespace tess
