#include "common/hid/usb_hid.h"

#include "common/hid/HidapiDevice.h"
#include "common/hid/THidOutputReport.h"
#include "common/texts/MessageTable.h"

namespace tess {

usb_hid::usb_hid(QObject* parent) : usb_hid(std::make_unique<HidapiDevice>(), parent) {}

usb_hid::usb_hid(std::unique_ptr<HidDevice> device, QObject* parent)
    : QThread(parent), device_(std::move(device)) {
    StartReader();
}

usb_hid::~usb_hid() {
    Close();
    wait();
}

void usb_hid::StartReader() {
    {
        std::lock_guard lock(mutex_);
        endRequested_ = false;
    }
    start();
}

bool usb_hid::Open(unsigned short productId, char channel) {
    if (channel != ControllerChannel && channel != BulkEnrolmentChannel &&
        channel != SingleEnrolmentChannel)
        return false;
    bool readerEnded = false;
    {
        std::lock_guard lock(mutex_);
        readerEnded = endRequested_;
    }
    // Closed before: the reader is ending; let it end, then run a new one.
    if (readerEnded || !isRunning()) {
        wait();
        StartReader();
    }
    std::unique_lock lock(mutex_);
    ReleaseDevice(lock);
    if (!device_->Open(VendorId, productId))
        return false;
    deviceOpen_ = true;
    channel_ = channel;
    reassembly_.Clear();
    return true;
}

void usb_hid::Close() {
    std::unique_lock lock(mutex_);
    ReleaseDevice(lock);
    endRequested_ = true;
    wake_.notify_all();
}

void usb_hid::ReleaseDevice(std::unique_lock<std::mutex>& lock) {
    answersDue_ = 0;
    ++session_;
    // The handle must outlive any read of it: wait for the read in progress to return.
    wake_.wait(lock, [this] { return !readerInRead_; });
    if (deviceOpen_) {
        device_->Close();
        deviceOpen_ = false;
    }
}

bool usb_hid::Write(const QByteArray& frame) {
    std::unique_lock lock(mutex_);
    if (!deviceOpen_)
        return false;
    const std::vector<QByteArray> reports = THidOutputReport::Split(channel_, frame);
    if (reports.empty())
        return false;
    // Writes wait for a read in progress rather than share the device with it; a waiting
    // writer keeps the reader from starting another read meanwhile.
    ++writersWaiting_;
    wake_.wait(lock, [this] { return !readerInRead_; });
    --writersWaiting_;
    bool written = true;
    for (const QByteArray& report : reports) {
        if (device_->Write(reinterpret_cast<const unsigned char*>(report.constData()),
                           static_cast<int>(report.size())) < 0) {
            written = false;
            break;
        }
    }
    // Armed only once the whole frame is out, so that no answer is taken before its request.
    // Each frame written is owed its own answer: a frame written before the answer to the one
    // before it was read (a poll, then the frame sent again) leaves the reader armed for both,
    // so that the later answer is not left unread behind the earlier one.
    if (written)
        ++answersDue_;
    wake_.notify_all();
    return written;
}

void usb_hid::Execute() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] {
            return endRequested_ || (answersDue_ > 0 && deviceOpen_ && writersWaiting_ == 0);
        });
        if (endRequested_)
            return;
        const quint64 session = session_;
        const int timeoutMs = readTimeoutMs_;
        readerInRead_ = true;
        lock.unlock();
        const int length = device_->Read(input_.data(), InputReportSize, timeoutMs);
        lock.lock();
        readerInRead_ = false;
        wake_.notify_all();
        // Nothing came yet, or the device was closed or replaced during the read.
        if (length == 0 || session != session_)
            continue;
        // A failed read (device error, unplugged) delivers nothing and disarms; the user gets
        // no answer.
        if (length < 0) {
            answersDue_ = 0;
            continue;
        }
        Dispatch(length, session);
    }
}

void usb_hid::Dispatch(int length, quint64 session) {
    if (channel_ == ControllerChannel) {
        switch (reassembly_.Take(input_.data(), length)) {
        case HidAnswerReassembly::Outcome::Incomplete:
            return; // the rest of this answer is still due
        case HidAnswerReassembly::Outcome::Complete:
            answersDue_ = std::max(0, answersDue_ - 1);
            QMetaObject::invokeMethod(
                this,
                [this, session, answer = reassembly_.Answer()] {
                    Deliver(session, ControllerChannel, answer);
                },
                Qt::QueuedConnection);
            return;
        case HidAnswerReassembly::Outcome::Overrun:
            answersDue_ = std::max(0, answersDue_ - 1);
            QMetaObject::invokeMethod(
                this, [this, session] { DeliverDialogueError(session); }, Qt::QueuedConnection);
            return;
        }
        return;
    }
    answersDue_ = std::max(0, answersDue_ - 1);
    QByteArray report(EnrollerReportSize, '\0');
    std::copy(input_.cbegin(), input_.cbegin() + std::min(length, EnrollerReportSize),
              report.begin());
    QMetaObject::invokeMethod(
        this, [this, session, channel = channel_, report] { Deliver(session, channel, report); },
        Qt::QueuedConnection);
}

void usb_hid::Deliver(quint64 session, char channel, const QByteArray& data) {
    if (!IsCurrent(session))
        return;
    if (channel == ControllerChannel)
        emit AnswerReceived(data, static_cast<int>(data.size()));
    else
        emit EnrollerReportReceived(channel, data, static_cast<int>(data.size()));
}

void usb_hid::DeliverDialogueError(quint64 session) {
    if (IsCurrent(session))
        emit DialogueError(MessageTable::Infos(52));
}

bool usb_hid::IsCurrent(quint64 session) const {
    std::lock_guard lock(mutex_);
    return session == session_;
}

bool usb_hid::IsDeviceOpen() const {
    std::lock_guard lock(mutex_);
    return deviceOpen_;
}

bool usb_hid::IsArmed() const {
    std::lock_guard lock(mutex_);
    return answersDue_ > 0;
}

char usb_hid::Channel() const {
    std::lock_guard lock(mutex_);
    return channel_;
}

void usb_hid::SetReadTimeout(int milliseconds) {
    std::lock_guard lock(mutex_);
    readTimeoutMs_ = std::max(1, milliseconds);
}

} // namespace tess
