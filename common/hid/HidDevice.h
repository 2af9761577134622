#pragma once

namespace tess {

// The HID access the USB transport needs: the workstation uses the real device on hidapi,
// tests give a fake one that answers scripted reports and fails on demand.
//
// The transport never makes two calls on one device at the same time, and never closes it
// while a read is in progress, so implementations need no lock of their own for that.
class HidDevice {
public:
    virtual ~HidDevice() = default;

    // Opens the first device with this vendor and product identifier, whatever its serial
    // number. A device still open is closed first.
    virtual bool Open(unsigned short vendorId, unsigned short productId) = 0;
    virtual bool IsOpen() const = 0;
    // Writes one whole output report (report identifier first). Returns the bytes written, or
    // -1 on failure.
    virtual int Write(const unsigned char* report, int length) = 0;
    // Waits at most timeoutMs for one input report (without report identifier) and copies at
    // most size bytes of it. Returns its length, 0 when none came in time, -1 when the device
    // failed or was unplugged.
    virtual int Read(unsigned char* buffer, int size, int timeoutMs) = 0;
    virtual void Close() = 0;
};

} // namespace tess
