#pragma once

#include "common/hid/HidDevice.h"
#include "tests/hid/FakeHidDevice.h"

#include <memory>

namespace tess::test {

// Hands a fake device to a transport that the code under test creates and frees: the test
// keeps the fake (its writes, its scripted reports) after the transport is gone.
class SharedHidDevice final : public HidDevice {
public:
    explicit SharedHidDevice(std::shared_ptr<FakeHidDevice> device) : device_(std::move(device)) {}

    bool Open(unsigned short vendorId, unsigned short productId) override {
        return device_->Open(vendorId, productId);
    }
    bool IsOpen() const override { return device_->IsOpen(); }
    int Write(const unsigned char* report, int length) override {
        return device_->Write(report, length);
    }
    int Read(unsigned char* buffer, int size, int timeoutMs) override {
        return device_->Read(buffer, size, timeoutMs);
    }
    void Close() override { device_->Close(); }

private:
    std::shared_ptr<FakeHidDevice> device_;
};

} // namespace tess::test
