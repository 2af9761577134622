#pragma once

#include "common/hid/HidDevice.h"
#include "tests/simulators/SimulatedController.h"

#include <QByteArray>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace tess::test {

// A controller plugged in over USB for the transfer's tests: the simulated controller behind
// a HID device. Output reports are joined into a frame (piece index in byte 1, bit 7 on the
// last piece), the frame goes plain to the controller, and its answer comes back as input
// reports of 63 bytes each, as the controllers split them. The controller is only touched on
// the writer's thread; the reader thread takes prepared reports under the lock.
class UsbControllerBridge final : public HidDevice {
public:
    explicit UsbControllerBridge(SimulatedController& controller, bool present = true)
        : controller_(controller), present_(present) {}

    bool Open(unsigned short vendorId, unsigned short productId) override;
    bool IsOpen() const override;
    int Write(const unsigned char* report, int length) override;
    int Read(unsigned char* buffer, int size, int timeoutMs) override;
    void Close() override;

    // The frames received whole, plain and without the report padding.
    QList<QByteArray> Frames() const;

private:
    SimulatedController& controller_;
    SimulatedController::Session session_;
    const bool present_;
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    bool open_ = false;
    QByteArray pending_;
    std::deque<QByteArray> input_;
    QList<QByteArray> frames_;
};

} // namespace tess::test
