/*
 * Simulates a HID device in memory: a test queues answers, input reports and failures, and the
 * code under test meets them through Open, Write and Read. One mutex guards the queues and the
 * recorded calls, and a condition variable wakes a waiting Read when input or a failure arrives. A
 * write that completes a frame moves the next scripted answer into the input queue, from which
 * Read takes one report per call.
 */
#include "tests/hid/FakeHidDevice.h"

#include <algorithm>
#include <chrono>

namespace tess::test {

FakeHidDevice::CallGuard::CallGuard(FakeHidDevice& device) : device_(device) {
    // A count already above zero means another call is still inside. Callers build the guard
    // before locking the mutex, otherwise the lock would serialise the calls and hide the overlap.
    if (device_.calls_.fetch_add(1) != 0)
        device_.misused_ = true;
}

FakeHidDevice::CallGuard::~CallGuard() {
    device_.calls_.fetch_sub(1);
}

void FakeHidDevice::SetPresent(bool present) {
    std::lock_guard lock(mutex_);
    present_ = present;
}

void FakeHidDevice::ScriptAnswer(std::vector<QByteArray> inputReports) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(inputReports));
}

void FakeHidDevice::PushInput(const QByteArray& report) {
    std::lock_guard lock(mutex_);
    input_.push_back(report);
    inputReady_.notify_all();
}

void FakeHidDevice::FailNextRead() {
    std::lock_guard lock(mutex_);
    failNextRead_ = true;
    inputReady_.notify_all();
}

void FakeHidDevice::FailWriteNumber(int number) {
    std::lock_guard lock(mutex_);
    failWrite_ = number;
    writesSinceFailSet_ = 0;
}

std::vector<QByteArray> FakeHidDevice::Writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

std::vector<int> FakeHidDevice::ReadsBeforeWrites() const {
    std::lock_guard lock(mutex_);
    return readsBeforeWrites_;
}

int FakeHidDevice::ReadCount() const {
    std::lock_guard lock(mutex_);
    return reads_;
}

int FakeHidDevice::PendingInput() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(input_.size());
}

unsigned short FakeHidDevice::OpenedVendor() const {
    std::lock_guard lock(mutex_);
    return vendor_;
}

unsigned short FakeHidDevice::OpenedProduct() const {
    std::lock_guard lock(mutex_);
    return product_;
}

bool FakeHidDevice::Open(unsigned short vendorId, unsigned short productId) {
    CallGuard guard(*this);
    std::lock_guard lock(mutex_);
    // Opening an absent device also clears an earlier open state, while the recorded vendor and
    // product keep their last successful values.
    open_ = present_;
    if (open_) {
        vendor_ = vendorId;
        product_ = productId;
    }
    return open_;
}

bool FakeHidDevice::IsOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

int FakeHidDevice::Write(const unsigned char* report, int length) {
    CallGuard guard(*this);
    std::lock_guard lock(mutex_);
    if (!open_) {
        misused_ = true;
        return -1;
    }
    // After FailWriteNumber(1) the first write compares 0 with 1 and passes; the second matches,
    // fails once and disarms. A failed write is neither recorded nor answered.
    if (writesSinceFailSet_++ == failWrite_) {
        failWrite_ = -1;
        return -1;
    }
    writes_.emplace_back(reinterpret_cast<const char*>(report), length);
    readsBeforeWrites_.push_back(reads_);
    // Controller pieces 0x00, 0x01, 0x82 release the answer only at the third.
    const bool endsFrame = product_ != 1 || (length > 1 && (report[1] & 0x80) != 0);
    if (endsFrame && !answers_.empty()) {
        for (const QByteArray& input : answers_.front())
            input_.push_back(input);
        answers_.pop_front();
        inputReady_.notify_all();
    }
    return length;
}

int FakeHidDevice::Read(unsigned char* buffer, int size, int timeoutMs) {
    CallGuard guard(*this);
    std::unique_lock lock(mutex_);
    if (!open_) {
        misused_ = true;
        return -1;
    }
    ++reads_;
    inRead_ = true;
    // Waiting releases the mutex, so the test's thread can push input meanwhile.
    inputReady_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [this] { return failNextRead_ || !input_.empty(); });
    inRead_ = false;
    // A requested failure comes before queued input, which stays for the next read.
    if (failNextRead_) {
        failNextRead_ = false;
        return -1;
    }
    if (input_.empty())
        return 0;
    const QByteArray report = input_.front();
    input_.pop_front();
    // A report longer than the buffer is cut, and its remainder is lost because the report has
    // already left the queue.
    const int length = std::min(size, static_cast<int>(report.size()));
    std::copy(report.cbegin(), report.cbegin() + length, buffer);
    return length;
}

void FakeHidDevice::Close() {
    CallGuard guard(*this);
    std::lock_guard lock(mutex_);
    open_ = false;
}

} // namespace tess::test
