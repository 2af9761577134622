/*
 * Forks a child that plays the server on a loopback port and lets the test see what reached it.
 * The child runs one poll loop over the listening socket and its peers, answers packets by their
 * operation code and writes what happens as text lines to the report pipe. Those lines are all the
 * test's side has: the accessors parse what has arrived so far, so their results grow while the
 * child works. The constructor returns before the port is bound, so WaitListening comes before the
 * first client.
 */
#include "tests/support/FirebirdStandIn.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <vector>

namespace tess::test {

namespace {

constexpr quint32 OpAccept = 3;
constexpr quint32 OpDisconnect = 6;
constexpr quint32 OpResponse = 9;
constexpr quint32 OpAcceptData = 94;
constexpr quint32 OpConditionalAccept = 98;
constexpr quint32 BatchSend = 3; // ptype_batch_send: no deferred packets

qint64 NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<qint64>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Loops because a send may take only part of the bytes. MSG_NOSIGNAL turns a write to a departed
// peer into an error instead of a SIGPIPE that would end the child; on an error the rest is
// dropped.
void Send(int fd, const QByteArray& bytes) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.constData() + sent,
                               static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += n;
    }
}

// The protocol's encoding: big-endian 32-bit words, opaque data as its length and the bytes
// padded to a word.
void Word(QByteArray& out, quint32 value) {
    const quint32 big = htonl(value);
    out.append(reinterpret_cast<const char*>(&big), 4);
}
void Opaque(QByteArray& out, const QByteArray& data) {
    Word(out, static_cast<quint32>(data.size()));
    out += data;
    // The length word counts the data without its padding: 5 bytes get 3 zeros, and the outer
    // modulo keeps 8 bytes from getting a needless 4.
    out.append((4 - data.size() % 4) % 4, '\0');
}
// A word that would run past the end reads as 0, so a short packet gives a zero count or
// operation. The copy is there because the offset need not be aligned.
quint32 WordAt(const QByteArray& in, qsizetype at) {
    if (at + 4 > in.size())
        return 0;
    quint32 big = 0;
    memcpy(&big, in.constData() + at, 4);
    return ntohl(big);
}
// Steps over the length word and the padded data: a size of 5 rounds up to 8, so the result is at
// + 12. It may lie past the end, where WordAt gives 0.
qsizetype SkipOpaque(const QByteArray& in, qsizetype at) {
    const quint32 size = WordAt(in, at);
    return at + 4 + static_cast<qsizetype>((size + 3) / 4 * 4);
}

// The answer to a client's connection: its last protocol offered, accepted.
QByteArray AcceptConnection(const QByteArray& connect, FirebirdStandIn::Mode mode) {
    // op, operation, version, architecture, file, count, user identification, protocols.
    qsizetype at = SkipOpaque(connect, 16);
    const quint32 count = WordAt(connect, at);
    at = SkipOpaque(connect, at + 4);
    // These stand when the packet holds no complete protocol entry.
    quint32 version = 13 | 0x8000;
    quint32 architecture = 1;
    // An entry is five words, 20 bytes, of which the first two are used; each pass overwrites the
    // last, so the final complete entry wins. The size check bounds the loop whatever the count
    // says: a count of 3 with two whole entries ends on the second.
    for (quint32 i = 0; i < count && at + 20 <= connect.size(); ++i, at += 20) {
        version = WordAt(connect, at);
        architecture = WordAt(connect, at + 4);
    }
    QByteArray answer;
    const bool accept = mode != FirebirdStandIn::Mode::AskLegacy;
    Word(answer, accept ? OpAcceptData : OpConditionalAccept);
    Word(answer, version);
    Word(answer, architecture);
    Word(answer, BatchSend);
    Opaque(answer, {}); // the server's login data
    Opaque(answer, accept ? QByteArray() : "Legacy_Auth");
    Word(answer, accept); // authenticated
    Opaque(answer, {});   // wire encryption keys: none
    return answer;
}

// The same 32 bytes serve every request, so each object a client creates gets the handle 1.
QByteArray Success() {
    QByteArray answer;
    Word(answer, OpResponse);
    Word(answer, 1); // an object handle
    Word(answer, 0); // a blob id
    Word(answer, 0);
    Opaque(answer, {});
    Word(answer, 1); // isc_arg_gds, 0, isc_arg_end: success
    Word(answer, 0);
    Word(answer, 0);
    return answer;
}

// A line on the report pipe (a pipe: no `send`).
void Report(int fd, const QByteArray& line) {
    const QByteArray text = line + '\n';
    qsizetype written = 0;
    while (written < text.size()) {
        const ssize_t n =
            write(fd, text.constData() + written, static_cast<size_t>(text.size() - written));
        if (n <= 0)
            return;
        written += n;
    }
}

} // namespace

FirebirdStandIn::FirebirdStandIn(quint16 port, Mode mode, bool ipv6, int ms, uid_t uid, gid_t gid) {
    child_.Start(uid, gid, [=](int report) {
        const int server = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        int bound = -1;
        if (ipv6) {
            setsockopt(server, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
            sockaddr_in6 address{};
            address.sin6_family = AF_INET6;
            address.sin6_port = htons(port);
            address.sin6_addr = in6addr_loopback;
            bound = bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        } else {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            bound = bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        }
        // A failed socket makes the bind fail too, so one test covers all the steps. Exiting here
        // closes the pipe without a line, which ends WaitListening early.
        if (server < 0 || bound != 0 || listen(server, 64) != 0)
            return 1;
        Report(report, "listening");
        // Slot 0 is the listener, and acceptedAt runs parallel to this vector with a filler for
        // that slot. Slots are not removed: a closed peer's descriptor becomes -1, which poll
        // ignores, so the indexes stay matched.
        std::vector<pollfd> watched{{server, POLLIN, 0}};
        std::vector<qint64> acceptedAt{0};
        const qint64 end = NowMs() + ms;
        // The time left is counted from a fixed end, so traffic does not lengthen the child's
        // life.
        for (qint64 left = ms; left > 0; left = end - NowMs()) {
            if (poll(watched.data(), watched.size(), static_cast<int>(left)) <= 0)
                break;
            for (size_t i = 1; i < watched.size(); ++i) {
                if (watched[i].fd < 0 || !(watched[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                // One read is taken as one packet: its first word picks the reply, while the
                // "got:" line keeps all its bytes.
                char buffer[65536];
                const ssize_t got = recv(watched[i].fd, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    // Written only when the peer ended the connection or the read failed. A
                    // connection closed below after a disconnect request leaves no such line, so
                    // HeldMs does not list it.
                    Report(report, "closed:" + QByteArray::number(NowMs() - acceptedAt[i]));
                    close(watched[i].fd);
                    watched[i].fd = -1;
                    continue;
                }
                const QByteArray bytes(buffer, got);
                Report(report, "got:" + bytes.toHex());
                const quint32 operation = WordAt(bytes, 0);
                Report(report, "op:" + QByteArray::number(operation));
                // Tested before the hold, so the connection itself is answered in every mode.
                // After that AcceptThenHold only records, even for a disconnect request.
                if (operation == static_cast<quint32>(OpConnect))
                    Send(watched[i].fd, AcceptConnection(bytes, mode));
                else if (mode == Mode::AcceptThenHold)
                    continue;
                else if (operation == OpDisconnect) {
                    close(watched[i].fd);
                    watched[i].fd = -1;
                } else
                    Send(watched[i].fd, Success());
            }
            // Peers are added after the loop over them, so the vector does not grow under it. One
            // is taken per round; if more are waiting, the next poll returns at once.
            if (watched[0].revents & POLLIN) {
                const int peer = accept(server, nullptr, nullptr);
                if (peer >= 0) {
                    Report(report, "accepted");
                    watched.push_back({peer, POLLIN, 0});
                    acceptedAt.push_back(NowMs());
                }
            }
        }
        return 0;
    });
}

// The child's end also stops the wait, so a port that could not be bound does not cost the full
// time. The report is searched again afterwards, since the line may have come with the last check.
bool FirebirdStandIn::WaitListening(int ms) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!child_.Report().contains("listening\n") && !child_.Done() && elapsed.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return child_.Report().contains("listening\n");
}

int FirebirdStandIn::Accepted() {
    return static_cast<int>(child_.Report().count("accepted\n"));
}

// A read shorter than four bytes shows up here as operation 0.
QList<int> FirebirdStandIn::Operations() {
    QList<int> operations;
    for (const QByteArray& line : child_.Report().split('\n'))
        if (line.startsWith("op:"))
            operations << line.mid(3).toInt();
    return operations;
}

// In the order the connections ended, not the order they were accepted.
QList<int> FirebirdStandIn::HeldMs() {
    QList<int> held;
    for (const QByteArray& line : child_.Report().split('\n'))
        if (line.startsWith("closed:"))
            held << line.mid(7).toInt();
    return held;
}

// Reads of all connections are joined in the order they came, so the bytes of simultaneous peers
// interleave.
QByteArray FirebirdStandIn::Received() {
    QByteArray got;
    for (const QByteArray& line : child_.Report().split('\n'))
        if (line.startsWith("got:"))
            got += QByteArray::fromHex(line.mid(4));
    return got;
}

} // namespace tess::test
