/*
 * Joins output reports into frames, hands each whole frame to the simulated controller in the same
 * call, and queues its answer as input reports for a reader that waits with a timeout. Write and
 * Read meet at that queue, guarded by one mutex and signalled by one condition variable. Open has
 * to succeed first: before that, and again after Close, both return -1.
 */
#include "tests/transfer/UsbControllerBridge.h"

#include "common/link/TControllerRecordHeader.h"
#include "common/link/TLoginFrame.h"

#include <chrono>

namespace tess::test {
namespace {

constexpr int kPiece = 63;
constexpr unsigned char kLast = 0x80;

// The frame's own length from its head; output reports pad it to whole pieces.
int FrameLength(const QByteArray& frame) {
    if (frame.isEmpty())
        return 0;
    const int operation = static_cast<unsigned char>(frame[0]);
    if (operation == opLogin)
        return TLoginFrame::Size;
    // The body length is stored high byte first: bytes 1 and 4 mean 260 bytes after the header.
    // The size test keeps a short frame from being read past its end.
    if (operation == opWriteRecord && frame.size() >= TControllerRecordHeader::Size)
        return TControllerRecordHeader::Size + static_cast<unsigned char>(frame[4]) * 256 +
               static_cast<unsigned char>(frame[5]);
    return TControllerRecordHeader::Size;
}

} // namespace

bool UsbControllerBridge::Open(unsigned short, unsigned short) {
    std::lock_guard lock(mutex_);
    open_ = present_;
    session_ = {};
    return open_;
}

bool UsbControllerBridge::IsOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

int UsbControllerBridge::Write(const unsigned char* report, int length) {
    if (length < 2)
        return -1;
    QByteArray frame;
    {
        // This lock ends before HandleFrame runs, so a Read or Close on another thread is not held
        // up meanwhile.
        std::lock_guard lock(mutex_);
        if (!open_)
            return -1;
        pending_.append(reinterpret_cast<const char*>(report) + 2, length - 2);
        if (!(report[1] & kLast))
            return length;
        frame = pending_.left(std::max(
            0, static_cast<int>(std::min<qsizetype>(pending_.size(), FrameLength(pending_)))));
        pending_.clear();
        frames_ << frame;
    }
    const SimulatedController::Reply reply = controller_.HandleFrame(session_, frame);
    if (reply.action.kind != FrameAction::Kind::Answer || reply.answer.isEmpty())
        return length;
    std::lock_guard lock(mutex_);
    // Rounds up: a 100-byte answer gives (100 + 62) / 63 = 2 reports, the first with byte 0 at
    // 0x00 and 63 bytes, the second with 0x81, 37 bytes and zero padding.
    const int pieces = (static_cast<int>(reply.answer.size()) + kPiece - 1) / kPiece;
    for (int i = 0; i < pieces; ++i) {
        QByteArray input(64, '\0');
        input[0] = static_cast<char>(i | (i == pieces - 1 ? kLast : 0));
        const QByteArray part = reply.answer.mid(i * kPiece, kPiece);
        input.replace(1, part.size(), part);
        input_.push_back(input);
    }
    ready_.notify_all();
    return length;
}

int UsbControllerBridge::Read(unsigned char* buffer, int size, int timeoutMs) {
    std::unique_lock lock(mutex_);
    if (!open_)
        return -1;
    // Close also satisfies the condition, so a waiting reader wakes at once and gets -1; a timeout
    // gives 0.
    if (!ready_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [this] { return !input_.empty() || !open_; }))
        return 0;
    if (!open_)
        return -1;
    const QByteArray report = input_.front();
    input_.pop_front();
    const int count = std::min(size, static_cast<int>(report.size()));
    std::memcpy(buffer, report.constData(), count);
    return count;
}

void UsbControllerBridge::Close() {
    std::lock_guard lock(mutex_);
    open_ = false;
    input_.clear();
    pending_.clear();
    ready_.notify_all();
}

QList<QByteArray> UsbControllerBridge::Frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

} // namespace tess::test
