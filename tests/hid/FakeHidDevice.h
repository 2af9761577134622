#pragma once

#include "common/hid/HidDevice.h"

#include <QByteArray>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace tess::test {

// A HID device for the transport's tests. It records every output report, answers scripted
// input reports once it has received a whole frame, fails reads and writes on demand, blocks
// in Read up to the time-out like the real device, and notes any call that overlaps another or
// that reaches it while closed (which the transport must never do).
//
// A frame ends with the report whose piece byte has bit 7 set when the device is a controller
// (product 1), and with every report when it is the desk enroller.
class FakeHidDevice final : public HidDevice {
public:
    // Scripting, from the test's thread.
    void SetPresent(bool present);
    // The input reports (as the read delivers them, 64 bytes) of the answer to the next frame
    // received whole; answers queue up, one per frame.
    void ScriptAnswer(std::vector<QByteArray> inputReports);
    // An input report ready at once.
    void PushInput(const QByteArray& report);
    // The next read fails (-1), as when the device is unplugged.
    void FailNextRead();
    // The write of that number (0 = the first write since now) fails (-1).
    void FailWriteNumber(int number);

    std::vector<QByteArray> Writes() const;
    // The number of reads made before each write, in write order.
    std::vector<int> ReadsBeforeWrites() const;
    int ReadCount() const;
    bool InRead() const { return inRead_.load(); }
    int PendingInput() const;
    unsigned short OpenedVendor() const;
    unsigned short OpenedProduct() const;
    // A call overlapped another, or came while the device was closed.
    bool Misused() const { return misused_.load(); }

    // The device side.
    bool Open(unsigned short vendorId, unsigned short productId) override;
    bool IsOpen() const override;
    int Write(const unsigned char* report, int length) override;
    int Read(unsigned char* buffer, int size, int timeoutMs) override;
    void Close() override;

private:
    // Marks one call into the device; a second at the same time is a misuse.
    class CallGuard {
    public:
        explicit CallGuard(FakeHidDevice& device);
        ~CallGuard();

    private:
        FakeHidDevice& device_;
    };

    mutable std::mutex mutex_;
    std::condition_variable inputReady_;
    bool present_ = true;
    bool open_ = false;
    unsigned short vendor_ = 0;
    unsigned short product_ = 0;
    std::deque<std::vector<QByteArray>> answers_;
    std::deque<QByteArray> input_;
    bool failNextRead_ = false;
    int failWrite_ = -1;
    int writesSinceFailSet_ = 0;
    std::vector<QByteArray> writes_;
    std::vector<int> readsBeforeWrites_;
    int reads_ = 0;
    std::atomic<int> calls_{0};
    std::atomic<bool> inRead_{false};
    std::atomic<bool> misused_{false};
};

} // namespace tess::test
