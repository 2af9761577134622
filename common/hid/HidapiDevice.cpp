#include "common/hid/HidapiDevice.h"

#include <hidapi/hidapi.h>

namespace tess {

HidapiDevice::~HidapiDevice() {
    Close();
}

bool HidapiDevice::Open(unsigned short vendorId, unsigned short productId) {
    Close();
    // hid_open initialises the library on first use; the devices carry no serial number worth
    // choosing by, so the first one of the product is taken.
    handle_ = hid_open(vendorId, productId, nullptr);
    return handle_ != nullptr;
}

int HidapiDevice::Write(const unsigned char* report, int length) {
    if (!handle_ || length <= 0)
        return -1;
    return hid_write(handle_, report, static_cast<size_t>(length));
}

int HidapiDevice::Read(unsigned char* buffer, int size, int timeoutMs) {
    if (!handle_ || size <= 0)
        return -1;
    return hid_read_timeout(handle_, buffer, static_cast<size_t>(size), timeoutMs);
}

void HidapiDevice::Close() {
    if (!handle_)
        return;
    hid_close(handle_);
    handle_ = nullptr;
}

} // namespace tess
