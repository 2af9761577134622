/*
 * Asks the kernel for TCP sockets over netlink and takes its binary answer apart. A request is
 * built as a struct, turned into bytes, sent on the socket the object owns, and the datagrams
 * received are joined into one array that `ForEachSocket` walks. The sequence number given to the
 * request is what ties messages to it. A socket that did not open, a failed send and a silent
 * kernel all show as an empty or shortened answer, not as an error.
 */
#include "common/net/SocketDiagnostics.h"

#include <cstring>
#include <linux/inet_diag.h>

#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tess {

namespace {

// Whether a datagram holds the end of a dump (its last message, or an error).
bool EndsTheDump(const QByteArray& datagram) {
    qsizetype offset = 0;
    while (datagram.size() - offset >= static_cast<qsizetype>(sizeof(nlmsghdr))) {
        nlmsghdr header;
        // Copied out rather than cast, since a position inside a byte array promises no alignment
        // for the struct.
        std::memcpy(&header, datagram.constData() + offset, sizeof header);
        // A length below the header's own size cannot be stepped over: a length of 0 would keep
        // the loop on the same spot. It therefore counts as an end.
        if (header.nlmsg_type == NLMSG_DONE || header.nlmsg_type == NLMSG_ERROR ||
            header.nlmsg_len < sizeof header)
            return true;
        // Messages start on 4-byte boundaries: one of 78 bytes is followed by the next at 80.
        offset += static_cast<qsizetype>(NLMSG_ALIGN(header.nlmsg_len));
    }
    return false;
}

} // namespace

// A failed open leaves -1, which `Send` turns into false and the destructor leaves alone.
SocketDiagnostics::SocketDiagnostics()
    : fd_(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)) {}

SocketDiagnostics::~SocketDiagnostics() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool SocketDiagnostics::Send(const QByteArray& request) {
    if (fd_ < 0)
        return false;
    // The zeroed `nl_pid` is the kernel's own address on netlink.
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    return ::sendto(fd_, request.constData(), static_cast<size_t>(request.size()), 0,
                    reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) == request.size();
}

QByteArray SocketDiagnostics::Receive(int capacity) {
    // A timeout gives 0 and a failure -1; both end as an empty answer.
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, AnswerWaitMs) != 1)
        return {};
    // The capacity must hold a whole datagram: `recv` drops what does not fit, and the message cut
    // by it stops the walk in `ForEachSocket`.
    QByteArray datagram(capacity, Qt::Uninitialized);
    const ssize_t got = ::recv(fd_, datagram.data(), static_cast<size_t>(datagram.size()), 0);
    if (got <= 0)
        return {};
    datagram.truncate(static_cast<qsizetype>(got));
    return datagram;
}

QByteArray SocketDiagnostics::Ask(const QByteArray& request) {
    return Send(request) ? Receive(8192) : QByteArray();
}

QByteArray SocketDiagnostics::Dump(const QByteArray& request) {
    QByteArray answer;
    if (!Send(request))
        return answer;
    // The wait applies to each datagram, not to the whole dump. When one fails to come, what was
    // gathered so far is returned, so a caller cannot tell a full answer from a partial one.
    for (;;) {
        const QByteArray datagram = Receive(32768);
        if (datagram.isEmpty())
            return answer;
        answer += datagram;
        if (EndsTheDump(datagram))
            return answer;
    }
}

QByteArray SocketDiagnostics::PortDump(int family, quint32 states, quint16 localPort,
                                       quint16 remotePort, quint32 sequence) {
    return Bytes(TcpRequest(family, states, localPort, remotePort, sequence, true));
}

SocketDiagnostics::Request SocketDiagnostics::TcpRequest(int family, quint32 states,
                                                         quint16 localPort, quint16 remotePort,
                                                         quint32 sequence, bool dump) {
    // Zeroed first, so the addresses and the interface match anything in a dump.
    Request message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | (dump ? NLM_F_DUMP : 0);
    message.header.nlmsg_seq = sequence;
    message.request.sdiag_family = static_cast<__u8>(family);
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = states;
    message.request.id.idiag_sport = htons(localPort);
    message.request.id.idiag_dport = htons(remotePort);
    // Tells the kernel not to compare the socket's cookie, which the caller does not know.
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    return message;
}

// The length in the header is the size of this same struct (16 + 56 = 72 bytes), so the two agree
// as long as the struct is sent whole.
QByteArray SocketDiagnostics::Bytes(const Request& request) {
    return QByteArray(reinterpret_cast<const char*>(&request), sizeof request);
}

void SocketDiagnostics::ForEachSocket(const QByteArray& answer, quint32 sequence,
                                      const std::function<bool(const SocketMessage&)>& onSocket) {
    qsizetype offset = 0;
    while (answer.size() - offset >= static_cast<qsizetype>(sizeof(nlmsghdr))) {
        nlmsghdr header;
        std::memcpy(&header, answer.constData() + offset, sizeof header);
        if (header.nlmsg_len < sizeof header ||
            static_cast<qsizetype>(header.nlmsg_len) > answer.size() - offset)
            return;
        const qsizetype payload = offset + static_cast<qsizetype>(NLMSG_HDRLEN);
        const qsizetype end = offset + static_cast<qsizetype>(header.nlmsg_len);
        // Moved on before the tests below, so that each `continue` lands on the next message. The
        // sequence is tested before the type: the end of another request's dump does not stop this
        // walk.
        offset += static_cast<qsizetype>(NLMSG_ALIGN(header.nlmsg_len));
        if (header.nlmsg_seq != sequence)
            continue;
        if (header.nlmsg_type != SOCK_DIAG_BY_FAMILY)
            return; // the end of the dump, or an error
        if (header.nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
            continue;
        SocketMessage message;
        std::memcpy(&message.socket, answer.constData() + payload, sizeof message.socket);
        // For a message at offset 0, the payload starts at 16 and the 72-byte socket record puts
        // the attributes at 88.
        message.attributes = payload + static_cast<qsizetype>(NLMSG_ALIGN(sizeof message.socket));
        message.end = end;
        if (!onSocket(message))
            return;
    }
}

QHostAddress SocketDiagnostics::AddressOf(const __be32 (&words)[4], int family) {
    // `QHostAddress` takes an IPv4 number in host order, hence `ntohl`; its IPv6 form takes the
    // bytes in network order, as they come.
    if (family == AF_INET)
        return QHostAddress(ntohl(words[0]));
    Q_IPV6ADDR v6;
    std::memcpy(v6.c, words, 16);
    return QHostAddress(v6);
}

} // namespace tess
