#pragma once

#include <QByteArray>
#include <QHostAddress>

#include <functional>

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/types.h>

namespace tess {

// The kernel's socket table asked over netlink (NETLINK_SOCK_DIAG), one socket per lookup:
// nothing is shared between threads, and a descriptor is held only for the lookup. The
// kernel answers within the send; the wait only bounds a kernel that says nothing.
class SocketDiagnostics {
public:
    static constexpr int AnswerWaitMs = 100;

    SocketDiagnostics();
    ~SocketDiagnostics();
    SocketDiagnostics(const SocketDiagnostics&) = delete;
    SocketDiagnostics& operator=(const SocketDiagnostics&) = delete;

    // The one datagram that answers an exact request (empty when none came).
    QByteArray Ask(const QByteArray& request);
    // The datagrams of a dump's answer, up to its end (or an error, or a kernel gone quiet).
    QByteArray Dump(const QByteArray& request);

    // A dump request for the TCP sockets of `family` in `states` (a mask of TCP states) whose
    // own port is `localPort` and whose far end's port is `remotePort` (0: any); the kernel
    // keeps to those ports itself.
    static QByteArray PortDump(int family, quint32 states, quint16 localPort, quint16 remotePort,
                               quint32 sequence);
    // A request for the TCP sockets of `family` in `states` between these ports, every field
    // else zero and no cookie: a dump (`dump`) or an exact request, whose caller names the
    // socket's addresses in `id` before sending `Bytes` of it.
    struct Request {
        nlmsghdr header;
        inet_diag_req_v2 request;
    };
    static Request TcpRequest(int family, quint32 states, quint16 localPort, quint16 remotePort,
                              quint32 sequence, bool dump);
    static QByteArray Bytes(const Request& request);
    // One socket of the kernel's answer: its message, and where its attributes lie in the
    // answer (from `attributes` up to `end`).
    struct SocketMessage {
        inet_diag_msg socket;
        qsizetype attributes = 0;
        qsizetype end = 0;
    };
    // Walks the answer to request `sequence` (its datagrams one after another): `onSocket` for
    // each socket message in order, messages of other requests passed over, a message too short
    // to hold a socket skipped. The walk ends at the end of the dump, an error, a cut message,
    // or when `onSocket` answers false.
    static void ForEachSocket(const QByteArray& answer, quint32 sequence,
                              const std::function<bool(const SocketMessage&)>& onSocket);
    // An address of the kernel's answer (its four words in network order) of `family`.
    static QHostAddress AddressOf(const __be32 (&words)[4], int family);

private:
    bool Send(const QByteArray& request);
    QByteArray Receive(int capacity);

    int fd_;
};

} // namespace tess
