#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUdpSocket>
#include <array>

namespace tess::test {

// One controller as the network search sees it.
struct SimulatedDiscoveryController {
    using Address = std::array<quint8, 4>;

    QByteArray mac = QByteArray::fromHex("0050C2A1B2C3");
    int number = 1;
    char dhcp = 'N';
    quint16 port = 1025;
    Address ip{10, 0, 0xB2, 0xC3};
    Address mask{255, 255, 255, 0};
    Address gateway{};
    Address dns{};
    quint8 modelCode = 0x2B;
    quint8 major = 1;
    quint8 minor = 2;
    // Bytes of its answer: 64, or more (filled with 0xEE past the 64th) or fewer (cut).
    int answerSize = 64;
    // The centralisation address of the last configuration it took.
    Address pcAddress{};
    int configurations = 0;

    // A controller in its factory configuration (IP 10.0.m4.m5) with the number and the last
    // byte of its MAC address given.
    static SimulatedDiscoveryController Factory(int number, quint8 macTail);
};

// Controllers on the local network for the search window, on 127.0.0.1 only: each request
// ("?" in byte 19) is answered by every controller in the order they were added, to the
// port the test names (the window's listener); a configuration ("W") is applied by the
// controller whose MAC address it carries, and is not answered. Every datagram received is
// recorded.
class DiscoveryControllerSimulator : public QObject {
    Q_OBJECT
public:
    explicit DiscoveryControllerSimulator(QObject* parent = nullptr);

    // Binds 127.0.0.1 (port 0: any free port); false when the bind fails.
    bool Listen(quint16 port = 0);
    quint16 Port() const { return socket_.localPort(); }
    // Where answers go: 127.0.0.1 and this port.
    void SetReplyPort(quint16 port) { replyPort_ = port; }

    int Add(const SimulatedDiscoveryController& controller);
    SimulatedDiscoveryController& Controller(int index) { return controllers_[index]; }
    int Count() const { return static_cast<int>(controllers_.size()); }

    const QList<QByteArray>& Received() const { return received_; }
    int Requests() const;
    QList<QByteArray> Configurations() const;
    // Runs the event loop until `count` datagrams have been received in all (true) or the time
    // is out.
    bool WaitForReceived(int count, int timeoutMs = 5000);

    // Sends any bytes to the reply port, as another station on the network would.
    void SendRaw(const QByteArray& datagram);
    // The answer a controller gives, built field by field.
    static QByteArray Answer(const SimulatedDiscoveryController& controller);

private:
    void OnReadyRead();
    void Apply(const QByteArray& frame);

    QUdpSocket socket_;
    quint16 replyPort_ = 0;
    QList<SimulatedDiscoveryController> controllers_;
    QList<QByteArray> received_;
};

} // namespace tess::test
