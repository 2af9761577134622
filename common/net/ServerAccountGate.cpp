/*
 * Judges a server by the account that owns the far end of this process's connections to it. Socket
 * inodes are read from a process's descriptor folder, the kernel's table of established sockets is
 * dumped per address family and cut down to those inodes, and `Judge` then compares the owner of
 * each local far end with the accepted accounts. `CheckListener` is a separate path that needs no
 * connection and asks who holds the port. Two statics are shared by callers: the test lookup that
 * `Judge` consults, and the counter that numbers the dumps.
 */
#include "common/net/ServerAccountGate.h"

#include "common/RegistryHelpers.h"
#include "common/net/PortHolderAccount.h"
#include "common/net/SocketDiagnostics.h"
#include "common/net/SuiteAccounts.h"
#include "common/platform/Registry.h"
#include "common/texts/TextTranslation.h"

#include <QNetworkInterface>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tess {

namespace {

// Returned by reference so that `SetLookupForTests` replaces the very object `Judge` reads. An
// empty function tests false, which sends `Judge` to `LoopbackPeerAccount::Find`.
ServerAccountGate::Lookup& TestLookup() {
    static ServerAccountGate::Lookup lookup;
    return lookup;
}

std::optional<uint> AccountNamed(const QString& name) {
    if (name.isEmpty())
        return std::nullopt;
    // `getpwnam_r` wants the name in the system's own encoding, and the bytes must outlive the
    // loop below.
    const QByteArray bytes = name.toLocal8Bit();
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // `sysconf` answers -1 when the system states no size, hence the fallback of 16384 bytes as a
    // first try.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // ERANGE means the entry did not fit: the buffer doubles (1024, 2048, 4096...) and the call is
    // repeated. Any other failure leaves `found` null, so it reads the same as an unknown account.
    while (getpwnam_r(bytes.constData(), &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (!found)
        return std::nullopt;
    return static_cast<uint>(found->pw_uid);
}

// A far end in words: its account, or "inconnu" when the kernel names none.
QString Holder(std::optional<uint> uid) {
    return uid ? SuiteAccounts::NameAndNumber(*uid)
               : TextTranslation::Localised(QStringLiteral("inconnu"));
}

} // namespace

// Built afresh at each call, so a changed setting or account shows at the next one. Duplicates do
// no harm, since `Passes` tests membership alone: run as root, the list starts 0, 0.
QList<uint> ServerAccountGate::FirebirdServerAccounts() {
    // This process's own account too: a server of that account could read and change the
    // process anyway (a trial run's or a test's own server).
    QList<uint> accounts{0, static_cast<uint>(geteuid())};
    if (const std::optional<uint> firebird = AccountNamed(QStringLiteral("firebird")))
        accounts << *firebird;
    const std::optional<QString> named = Registry::ReadValue(
        Registry::Root::Machine, DatabaseRegistryKey, QStringLiteral("DatabaseServerAccount"));
    // A name that is blank after trimming, or that the system does not know, adds nothing; the
    // other accounts still stand.
    if (named)
        if (const std::optional<uint> uid = AccountNamed(named->trimmed()))
            accounts << *uid;
    return accounts;
}

bool ServerAccountGate::Passes(uint uid, const QList<uint>& accounts) {
    return accounts.contains(uid);
}

bool ServerAccountGate::IsThisComputer(const QHostAddress& address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    const QHostAddress plain = isV4 ? QHostAddress(v4) : address;
    if (plain.isLoopback())
        return true;
    // The interfaces are read at each call, so an address gained or lost since the last one
    // counts. A server reached through this machine's own network address is thus local too, and
    // its account gets checked.
    const QList<QHostAddress> own = QNetworkInterface::allAddresses();
    return std::any_of(own.begin(), own.end(), [&](const QHostAddress& mine) {
        return mine.isEqual(plain, QHostAddress::TolerantConversion);
    });
}

// The states are a bit mask: TCP_ESTABLISHED is 1, so the mask is 2. The 0 leaves this side's port
// open.
QByteArray ServerAccountGate::Request(quint16 port, int family, quint32 sequence) {
    // The kernel keeps to the connections whose far end is this port.
    return SocketDiagnostics::PortDump(family, 1U << TCP_ESTABLISHED, 0, port, sequence);
}

QList<LoopbackPeerAccount::Connection> ServerAccountGate::ReadAnswer(const QByteArray& answer,
                                                                     quint16 port,
                                                                     const QSet<quint64>& inodes,
                                                                     quint32 sequence) {
    QList<LoopbackPeerAccount::Connection> found;
    SocketDiagnostics::ForEachSocket(
        answer, sequence, [&](const SocketDiagnostics::SocketMessage& message) {
            const inet_diag_msg& socket = message.socket;
            // The tests are made again on the answer itself, which need not come from a filtered
            // dump. Ports arrive in network order, hence `ntohs`; port 0 lifts the port test.
            // Inode 0 means a socket no descriptor holds. A socket left out still answers true,
            // because false would end the walk.
            if (socket.idiag_state != TCP_ESTABLISHED ||
                (socket.idiag_family != AF_INET && socket.idiag_family != AF_INET6) ||
                (port != 0 && ntohs(socket.id.idiag_dport) != port) || socket.idiag_inode == 0 ||
                !inodes.contains(socket.idiag_inode))
                return true;
            // The table is seen from this process's socket: `dst` is the far end and goes first,
            // `src` is this end.
            found << LoopbackPeerAccount::Connection{
                SocketDiagnostics::AddressOf(socket.id.idiag_dst, socket.idiag_family),
                ntohs(socket.id.idiag_dport),
                SocketDiagnostics::AddressOf(socket.id.idiag_src, socket.idiag_family),
                ntohs(socket.id.idiag_sport)};
            return true;
        });
    return found;
}

namespace {

// The socket descriptors of a process's descriptor folder, each with its socket's inode.
QHash<quint64, int> SocketsIn(const char* folderPath) {
    QHash<quint64, int> sockets;
    DIR* folder = opendir(folderPath);
    if (!folder)
        return sockets;
    const int listing = dirfd(folder);
    while (const dirent* entry = readdir(folder)) {
        char target[64];
        // Entries that are not links, such as "." and "..", fail here and are passed over.
        // `readlinkat` writes no terminator, so one byte is kept back for it.
        const ssize_t length = readlinkat(listing, entry->d_name, target, sizeof target - 1);
        if (length <= 0)
            continue;
        target[length] = '\0';
        unsigned long long inode = 0;
        // Entry "7" pointing to `socket:[48213]` gives 48213 -> 7; files and pipes do not match.
        // When several descriptors share a socket, the last one listed is kept.
        if (std::sscanf(target, "socket:[%llu]", &inode) == 1)
            sockets.insert(inode, std::atoi(entry->d_name));
    }
    closedir(folder);
    return sockets;
}

QSet<quint64> SocketInodesIn(const char* folderPath) {
    const QHash<quint64, int> sockets = SocketsIn(folderPath);
    return QSet<quint64>(sockets.keyBegin(), sockets.keyEnd());
}

} // namespace

QSet<quint64> ServerAccountGate::OwnSocketInodes() {
    return SocketInodesIn("/proc/self/fd");
}

QHash<quint64, int> ServerAccountGate::OwnSocketDescriptors() {
    return SocketsIn("/proc/self/fd");
}

// An empty set, for a pid that is not positive or a folder that cannot be opened, makes
// `ConnectionsOf` return nothing without asking the kernel.
QSet<quint64> ServerAccountGate::SocketInodesOf(qint64 pid) {
    if (pid <= 0)
        return {};
    return SocketInodesIn(QByteArray("/proc/" + QByteArray::number(pid) + "/fd").constData());
}

// The inodes are taken at the moment of the call: a socket opened afterwards is not among them, so
// connect first, then ask.
QList<LoopbackPeerAccount::Connection>
ServerAccountGate::OwnConnections(quint16 port, const std::optional<QHostAddress>& address) {
    return ConnectionsOf(OwnSocketInodes(), port, address);
}

QList<LoopbackPeerAccount::Connection>
ServerAccountGate::ConnectionsOf(const QSet<quint64>& inodes, quint16 port,
                                 const std::optional<QHostAddress>& address) {
    // Atomic, so that calls on several threads draw different numbers; `ReadAnswer` uses the
    // number to pass over messages of another request.
    static std::atomic<quint32> lastSequence{0};
    QList<LoopbackPeerAccount::Connection> found;
    if (inodes.isEmpty())
        return found;
    for (int family : {AF_INET, AF_INET6}) {
        const quint32 sequence = ++lastSequence;
        SocketDiagnostics diagnostics;
        for (const LoopbackPeerAccount::Connection& connection :
             ReadAnswer(diagnostics.Dump(Request(port, family, sequence)), port, inodes, sequence))
            if (!address || connection.peer.isEqual(*address, QHostAddress::TolerantConversion))
                found << connection;
    }
    return found;
}

ServerAccountGate::Verdict
ServerAccountGate::CheckConnections(quint16 port, const std::optional<QHostAddress>& address,
                                    const QList<uint>& accounts) {
    return Judge(OwnConnections(port, address), accounts, Moment::Attached);
}

// The first far end that fails settles the verdict, so `checked` counts up to and including it:
// with accounts 0 and 1000 and owners 0, 65534, 1000, the result is a refusal with `checked` at 2
// and 65534 as holder.
ServerAccountGate::Verdict
ServerAccountGate::Judge(const QList<LoopbackPeerAccount::Connection>& connections,
                         const QList<uint>& accounts, Moment moment) {
    Verdict verdict;
    bool remote = false;
    for (const LoopbackPeerAccount::Connection& connection : connections) {
        if (!IsThisComputer(connection.peer)) {
            remote = true;
            continue;
        }
        const std::optional<uint> uid =
            TestLookup() ? TestLookup()(connection) : LoopbackPeerAccount::Find(connection);
        // Must come before the count, as a far end skipped here is not one that was checked.
        if (!uid && moment == Moment::ToolRunning)
            continue;
        ++verdict.checked;
        if (!uid || !Passes(*uid, accounts)) {
            verdict.holder = Holder(uid);
            return verdict;
        }
    }
    // Connections to other computers alone leave `checked` at 0 but set `remote`, and pass. With
    // no connection whatever, an attached program is refused with an unknown holder.
    if (moment == Moment::Attached && verdict.checked == 0 && !remote) {
        verdict.holder = Holder(std::nullopt);
        return verdict;
    }
    verdict.passes = true;
    return verdict;
}

ServerAccountGate::Verdict ServerAccountGate::CheckListener(const QHostAddress& address,
                                                            quint16 port,
                                                            const QList<uint>& accounts) {
    Verdict verdict;
    if (!IsThisComputer(address)) {
        verdict.passes = true;
        return verdict;
    }
    // No holder found passes with `checked` at 0, unlike an unnamed far end in `Judge` for an
    // attached program. Callers can tell "nobody listens" from "an accepted account listens" by
    // that count.
    const std::optional<uint> holder = PortHolderAccount::Find(address, port);
    verdict.checked = holder ? 1 : 0;
    verdict.passes = !holder || Passes(*holder, accounts);
    if (!verdict.passes)
        verdict.holder = Holder(holder);
    return verdict;
}

// The lookup stays in force for the whole process until replaced, so a test hands back an empty
// one when it is done.
void ServerAccountGate::SetLookupForTests(Lookup lookup) {
    TestLookup() = std::move(lookup);
}

} // namespace tess
