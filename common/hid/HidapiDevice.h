/*
 * Owns one hidapi handle behind the HidDevice interface; a null handle means closed, and reads and
 * writes then answer -1.
 */
#pragma once

#include "common/hid/HidDevice.h"

struct hid_device_;

namespace tess {

// The real HID device, through hidapi on the hidraw backend.
class HidapiDevice final : public HidDevice {
public:
    HidapiDevice() = default;
    ~HidapiDevice() override;
    // A copy would hold the same handle, and both destructors would close it.
    HidapiDevice(const HidapiDevice&) = delete;
    HidapiDevice& operator=(const HidapiDevice&) = delete;

    bool Open(unsigned short vendorId, unsigned short productId) override;
    bool IsOpen() const override { return handle_ != nullptr; }
    int Write(const unsigned char* report, int length) override;
    int Read(unsigned char* buffer, int size, int timeoutMs) override;
    void Close() override;

private:
    hid_device_* handle_ = nullptr;
};

} // namespace tess
