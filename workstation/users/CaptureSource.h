#pragma once

#include <QImage>
#include <QList>
#include <QSize>

namespace tess {

// What the photo capture needs of a camera: up to kMaxDevices devices, connect and disconnect,
// the current format and the list of formats, the current frame. The Qt Multimedia source serves
// the workstation; tests give a fake source (the test machines have no camera).
class CaptureSource {
public:
    static constexpr int kMaxDevices = 10;

    virtual ~CaptureSource() = default;
    // Devices found, at most kMaxDevices.
    virtual int DeviceCount() const = 0;
    // Connects device index (0 based); false when refused. A connection replaces any former one.
    virtual bool Connect(int index) = 0;
    virtual void Disconnect() = 0;
    virtual bool IsConnected() const = 0;
    // The current format w x h (empty while disconnected).
    virtual QSize FrameSize() const = 0;
    virtual QList<QSize> Formats() const = 0;
    // Switches to format index of Formats(); false when refused.
    virtual bool SetFormat(int index) = 0;
    // The latest frame (null while nothing was received).
    virtual QImage CurrentFrame() const = 0;
};

} // namespace tess
