#pragma once

// The running service with a site of three controllers (site code 7777) and readers 5, 69 and
// 70, the fake gateway logged in on its command port and fake controllers on its event server.

#include "tests/centralisation/ServiceFixture.h"
#include "tests/simulators/EventControllerSimulator.h"
#include "tests/simulators/GatewaySimulator.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace tess::test {

// A short frame of the code from controller n (site code 7777) with the object bytes 16 to 19
// and the controller's counter.
QByteArray ControllerFrame(int n, int code, int byte16 = 0, int byte17 = 0, int byte18 = 0,
                           int byte19 = 0, quint16 counter = 0);

class ForwardingFixture : public ServiceFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the service and waits for its controller server.
    void Start();
    // Logs the fake gateway in and waits until the service knows it.
    void LoginGateway();
    // A fake controller connected to the event server (numbers 1 to 3).
    EventControllerSimulator& Controller(int n);

    static QByteArray Frame(int n, int code, int byte16 = 0, int byte17 = 0, int byte18 = 0,
                            int byte19 = 0) {
        return ControllerFrame(n, code, byte16, byte17, byte18, byte19);
    }
    // Sends the frame from controller n and waits for its acknowledgement.
    bool Send(int n, const QByteArray& frame);

    // Record bytes written in hexadecimal, "03 00 46 …".
    static QString Hex(const QByteArray& bytes);

    GatewaySimulator gateway_;
    std::vector<std::unique_ptr<EventControllerSimulator>> controllers_{3};
};

} // namespace tess::test
