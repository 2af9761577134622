#include "common/net/PortHolderAccount.h"

#include "common/net/SocketDiagnostics.h"

#include "common/net/SuiteAccounts.h"

#include <atomic>
#include <cstring>

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tess {

namespace {

bool IsWildcard(const QHostAddress& address) {
    return address == QHostAddress(QHostAddress::AnyIPv4) ||
           address == QHostAddress(QHostAddress::AnyIPv6) ||
           address == QHostAddress(QHostAddress::Any);
}

bool HasIPv4Form(const QHostAddress& address) {
    bool isV4 = false;
    address.toIPv4Address(&isV4);
    return isV4;
}

// How well a socket bound to `bound` takes what reaches `wanted`: 2 the same address (or any
// address when `wanted` is a wildcard), 1 through a wildcard, 0 not at all.
int Reach(const QHostAddress& bound, int family, bool v6Only, const QHostAddress& wanted) {
    if (IsWildcard(wanted) || bound.isEqual(wanted, QHostAddress::ConvertV4MappedToIPv4))
        return 2;
    if (family == AF_INET)
        return bound == QHostAddress(QHostAddress::AnyIPv4) && HasIPv4Form(wanted) ? 1 : 0;
    if (bound != QHostAddress(QHostAddress::AnyIPv6))
        return 0;
    return !HasIPv4Form(wanted) || !v6Only ? 1 : 0;
}

// Whether an IPv6 socket takes IPv6 only, from the attributes after the message; a socket
// that does not say is taken as dual-stack.
bool IsV6Only(const QByteArray& answer, qsizetype from, qsizetype end) {
    qsizetype offset = from;
    while (end - offset >= static_cast<qsizetype>(sizeof(rtattr))) {
        rtattr attribute;
        std::memcpy(&attribute, answer.constData() + offset, sizeof attribute);
        if (attribute.rta_len < sizeof attribute ||
            static_cast<qsizetype>(attribute.rta_len) > end - offset)
            return false;
        if (attribute.rta_type == INET_DIAG_SKV6ONLY && attribute.rta_len > RTA_LENGTH(0))
            return answer.at(offset + static_cast<qsizetype>(RTA_LENGTH(0))) != 0;
        offset += static_cast<qsizetype>(RTA_ALIGN(attribute.rta_len));
    }
    return false;
}

} // namespace

std::optional<uint> PortHolderAccount::Find(const QHostAddress& address, quint16 port) {
    static std::atomic<quint32> lastSequence{0};
    Found best;
    // The listening sockets first; a port bound and not listened on is looked for only when
    // none listens (that dump walks the kernel's whole table of bound ports).
    for (quint32 states : {Listening, BoundOnly}) {
        for (int family : {AF_INET, AF_INET6}) {
            const quint32 sequence = ++lastSequence;
            SocketDiagnostics diagnostics;
            const Found found = ReadAnswer(
                diagnostics.Dump(Request(port, family, states, sequence)), address, port, sequence);
            if (found.rank > best.rank)
                best = found;
        }
        if (best.rank > 0)
            return best.uid;
    }
    return std::nullopt;
}

QString PortHolderAccount::Describe(std::optional<uint> holder) {
    return holder ? SuiteAccounts::NameAndNumber(*holder) : QStringLiteral("compte inconnu");
}

QString PortHolderAccount::Holder(const QHostAddress& address, quint16 port) {
    return Describe(Find(address, port));
}

QByteArray PortHolderAccount::Request(quint16 port, int family, quint32 states, quint32 sequence) {
    // The kernel keeps to the listening sockets of this port.
    return SocketDiagnostics::PortDump(family, states, port, 0, sequence);
}

PortHolderAccount::Found PortHolderAccount::ReadAnswer(const QByteArray& answer,
                                                       const QHostAddress& address, quint16 port,
                                                       quint32 sequence) {
    Found best;
    SocketDiagnostics::ForEachSocket(
        answer, sequence, [&](const SocketDiagnostics::SocketMessage& message) {
            const inet_diag_msg& socket = message.socket;
            const bool listening = socket.idiag_state == TCP_LISTEN;
            if ((!listening && socket.idiag_state != TCP_CLOSE && socket.idiag_state != 13) ||
                (socket.idiag_family != AF_INET && socket.idiag_family != AF_INET6) ||
                ntohs(socket.id.idiag_sport) != port)
                return true;
            const bool v6Only = socket.idiag_family == AF_INET6 &&
                                IsV6Only(answer, message.attributes, message.end);
            const int reach =
                Reach(SocketDiagnostics::AddressOf(socket.id.idiag_src, socket.idiag_family),
                      socket.idiag_family, v6Only, address);
            const int rank = reach == 0 ? 0 : reach + (listening ? 2 : 0);
            if (rank > best.rank)
                best = Found{socket.idiag_uid, rank};
            return true;
        });
    return best;
}

} // namespace tess
