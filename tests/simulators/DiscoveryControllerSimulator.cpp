/*
 * Plays any number of controllers behind one UDP socket on loopback. OnReadyRead() records each
 * datagram, then goes by byte 19: a "?" gets one Answer() per controller, and a long enough "W"
 * goes to Apply(), which changes the controllers it matches, so later answers show the new
 * settings. SetReplyPort() must come before the first request, because a request that finds reply
 * port 0 is recorded but not answered.
 */
#include "tests/simulators/DiscoveryControllerSimulator.h"

#include "tests/simulators/EventControllerSimulator.h"

#include <QNetworkDatagram>

namespace tess::test {

namespace {

constexpr int kAnswerSize = 64;
// Apply() reads as far as byte 50, so a frame of this size covers all its reads.
constexpr int kConfigurationSize = 52;

void Put(QByteArray& bytes, int at, const SimulatedDiscoveryController::Address& address) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(address[i]);
}

SimulatedDiscoveryController::Address Get(const QByteArray& bytes, int at) {
    return {quint8(bytes[at]), quint8(bytes[at + 1]), quint8(bytes[at + 2]), quint8(bytes[at + 3])};
}

} // namespace

SimulatedDiscoveryController SimulatedDiscoveryController::Factory(int number, quint8 macTail) {
    SimulatedDiscoveryController c;
    c.number = number;
    c.mac[5] = char(macTail);
    c.ip = {10, 0, quint8(c.mac[4]), macTail};
    return c;
}

DiscoveryControllerSimulator::DiscoveryControllerSimulator(QObject* parent) : QObject(parent) {
    connect(&socket_, &QUdpSocket::readyRead, this, &DiscoveryControllerSimulator::OnReadyRead);
}

bool DiscoveryControllerSimulator::Listen(quint16 port) {
    return socket_.bind(QHostAddress::LocalHost, port);
}

// Returns the index to pass to Controller(). A reference obtained from Controller() earlier may
// dangle after this call, since the list can reallocate.
int DiscoveryControllerSimulator::Add(const SimulatedDiscoveryController& controller) {
    controllers_.append(controller);
    return static_cast<int>(controllers_.size()) - 1;
}

int DiscoveryControllerSimulator::Requests() const {
    int count = 0;
    for (const QByteArray& datagram : received_)
        if (datagram.size() >= 20 && datagram[19] == '?')
            ++count;
    return count;
}

QList<QByteArray> DiscoveryControllerSimulator::Configurations() const {
    QList<QByteArray> frames;
    for (const QByteArray& datagram : received_)
        if (datagram.size() >= 20 && datagram[19] == 'W')
            frames.append(datagram);
    return frames;
}

// The count is a total since construction, because received_ is never cleared.
bool DiscoveryControllerSimulator::WaitForReceived(int count, int timeoutMs) {
    return EventControllerSimulator::WaitUntil([&] { return received_.size() >= count; },
                                               timeoutMs);
}

void DiscoveryControllerSimulator::SendRaw(const QByteArray& datagram) {
    socket_.writeDatagram(datagram, QHostAddress::LocalHost, replyPort_);
}

QByteArray DiscoveryControllerSimulator::Answer(const SimulatedDiscoveryController& c) {
    // The buffer has at least 64 bytes even for a shorter answer, so the fixed offsets below stay
    // in range; the cut comes last. An answerSize of 40 thus ends after the first gateway byte.
    QByteArray bytes(std::max(c.answerSize, kAnswerSize), '\0');
    for (int i = kAnswerSize; i < bytes.size(); ++i)
        bytes[i] = char(0xEE);
    // The prefix is 21 bytes long, which puts its "R" at byte 19, where requests carry "?" and
    // configurations "W".
    const QByteArray prefix("Tessaline centrale R ");
    bytes.replace(0, prefix.size(), prefix);
    bytes[21] = char(c.number);
    bytes.replace(22, 6, c.mac.left(6));
    bytes[28] = c.dhcp;
    // High byte first: port 1025 (0x0401) goes out as 4, 1.
    bytes[29] = char(c.port >> 8);
    bytes[30] = char(c.port & 0xFF);
    Put(bytes, 31, c.ip);
    Put(bytes, 35, c.mask);
    Put(bytes, 39, c.gateway);
    Put(bytes, 43, c.dns);
    bytes[47] = char(c.modelCode);
    bytes[48] = char(c.major);
    bytes[49] = char(c.minor);
    return bytes.left(c.answerSize);
}

void DiscoveryControllerSimulator::OnReadyRead() {
    // Drains the socket, since one readyRead may stand for several datagrams.
    while (socket_.hasPendingDatagrams()) {
        const QByteArray datagram = socket_.receiveDatagram().data();
        received_.append(datagram);
        if (datagram.size() < 20)
            continue;
        if (datagram[19] == '?' && replyPort_ != 0) {
            for (const SimulatedDiscoveryController& controller : controllers_)
                SendRaw(Answer(controller));
        } else if (datagram[19] == 'W' && datagram.size() >= kConfigurationSize) {
            Apply(datagram);
        }
    }
}

void DiscoveryControllerSimulator::Apply(const QByteArray& frame) {
    // There is no break after a match: controllers sharing a MAC address all take the
    // configuration.
    for (SimulatedDiscoveryController& c : controllers_) {
        if (c.mac != frame.mid(22, 6))
            continue;
        c.number = quint8(frame[21]);
        c.dhcp = frame[28];
        // Without the quint8 casts, a byte above 0x7F would be sign-extended where char is signed
        // and spoil the port.
        c.port = quint16(quint8(frame[29]) << 8 | quint8(frame[30]));
        c.ip = Get(frame, 31);
        c.mask = Get(frame, 35);
        c.gateway = Get(frame, 39);
        c.dns = Get(frame, 43);
        // Bytes 47 to 50 differ from the answer's layout, which has the model and version from
        // byte 47.
        c.pcAddress = Get(frame, 47);
        ++c.configurations;
    }
}

} // namespace tess::test
