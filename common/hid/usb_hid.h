#pragma once

#include "common/hid/HidAnswerReassembly.h"
#include "common/hid/HidDevice.h"

#include <QByteArray>
#include <QString>
#include <QThread>
#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace tess {

// The USB HID transport to a door controller plugged in for a parameter transfer (product 1,
// channel 'C') or to the desk enroller of the enrolment dialogs (product 2, channels 'I' and
// 'U'). Frames go plain: no cipher, no key, no watchdog.
//
// The object lives on the user-interface thread, which opens, writes and closes; its own
// thread reads the input reports, joins a controller's answer from its pieces or passes an
// enroller report on, and hands the result back to the object's thread, where the signals are
// emitted: no receiver ever runs on the reader thread.
//
// The reader reads only while armed (after a complete Write) and sleeps on a condition
// variable otherwise; an armed read waits at most ReadTimeoutMs so that Close and Write are
// never held longer than that.
class usb_hid final : public QThread {
    Q_OBJECT
public:
    static constexpr unsigned short VendorId = 0x4D17;
    static constexpr unsigned short ControllerProductId = 1;
    static constexpr unsigned short EnrollerProductId = 2;
    static constexpr char ControllerChannel = 'C';
    static constexpr char BulkEnrolmentChannel = 'I';
    static constexpr char SingleEnrolmentChannel = 'U';
    static constexpr int InputReportSize = 65;
    static constexpr int EnrollerReportSize = 63;
    static constexpr int DefaultReadTimeoutMs = 100;

    // On the real device (hidapi). The reader thread starts at once, disarmed, with no device.
    explicit usb_hid(QObject* parent = nullptr);
    // On the given device (tests give a fake one).
    explicit usb_hid(std::unique_ptr<HidDevice> device, QObject* parent = nullptr);
    // Closes the device and waits for the reader thread to end.
    ~usb_hid() override;

    // Opens the first device of vendor 0x4D17 with this product identifier, for the channel
    // 'C', 'I' or 'U'. False when no such device is present (or the channel is unknown); the
    // reader then stays disarmed. A device still open is closed first; a reader ended by Close
    // is started again.
    bool Open(unsigned short productId, char channel);
    // Disarms, releases the device once no read is in progress, and asks the reader to end.
    // Nothing read before is delivered after this returns.
    void Close();
    // Sends the frame in output reports, then arms the reader. False, without arming, when no
    // device is open, when the frame cannot be carried on the channel, or when a report could
    // not be written (the write stops at that report).
    bool Write(const QByteArray& frame);
    bool Write(const char* frame, int count) { return Write(QByteArray(frame, count)); }

    bool IsDeviceOpen() const;
    bool IsArmed() const;
    char Channel() const;
    // How long one armed read waits; tests may shorten it.
    void SetReadTimeout(int milliseconds);

signals:
    // Channel 'C': a complete answer, not terminated, its length a multiple of 63.
    void AnswerReceived(const QByteArray& answer, int length);
    // Channels 'I' and 'U': the first 63 bytes of the enroller's report. The enrolment dialog
    // that opened the device receives it in its ReceiveEnrollerReport.
    void EnrollerReportReceived(char channel, const QByteArray& report, int count);
    // Channel 'C': an answer was discarded because a piece did not fit the join buffer.
    void DialogueError(const QString& text);

protected:
    void run() override { Execute(); }

private:
    // The thread body.
    void Execute();
    // Handles one input report, with the lock held; posts what is to be delivered.
    void Dispatch(int length, quint64 session);
    // Runs on the object's thread; drops what was read before a Close or a new Open.
    void Deliver(quint64 session, char channel, const QByteArray& data);
    void DeliverDialogueError(quint64 session);
    bool IsCurrent(quint64 session) const;
    // With the lock held: disarms, waits for a read in progress and releases the device.
    void ReleaseDevice(std::unique_lock<std::mutex>& lock);
    void StartReader();

    std::unique_ptr<HidDevice> device_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    // Everything below is guarded by mutex_.
    bool deviceOpen_ = false;
    // Answers owed to the frames written and not yet read whole: the reader is armed while
    // one is due.
    int answersDue_ = 0;
    bool endRequested_ = false;
    bool readerInRead_ = false;
    int writersWaiting_ = 0;
    char channel_ = '\0';
    // Counts Open and Close, so that a report read for an earlier device is never delivered.
    quint64 session_ = 0;
    int readTimeoutMs_ = DefaultReadTimeoutMs;
    std::array<unsigned char, InputReportSize> input_{};
    HidAnswerReassembly reassembly_;
};

} // namespace tess
