/*
 * Runs one camera at a time and keeps its latest picture for callers that poll. The sink's signal
 * turns each new frame into `frame_`, and `CurrentFrame` hands that out, null until a first frame
 * has come. `Connect` has to succeed before sizes and formats mean anything, and `Disconnect`
 * clears them again.
 */
#include "workstation/users/QtCaptureSource.h"

#include <QCamera>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

namespace tess {

QtCaptureSource::QtCaptureSource(QObject* parent) : QObject(parent), sink_(new QVideoSink(this)) {
    // Taken once, so indexes stay stable for the life of the object; a camera plugged in later is
    // not in the list.
    devices_ = QMediaDevices::videoInputs().mid(0, kMaxDevices);
    session_.setVideoSink(sink_);
    connect(sink_, &QVideoSink::videoFrameChanged, this,
            [this](const QVideoFrame& frame) { frame_ = frame.toImage(); });
}

QtCaptureSource::~QtCaptureSource() {
    Disconnect();
}

int QtCaptureSource::DeviceCount() const {
    return int(devices_.size());
}

// The current camera is released first, even when `index` then proves invalid. `camera_` is set
// only at the end, so after a failure `IsConnected` is false.
bool QtCaptureSource::Connect(int index) {
    Disconnect();
    if (index < 0 || index >= devices_.size())
        return false;
    auto camera = std::make_unique<QCamera>(devices_[index]);
    if (camera->error() != QCamera::NoError)
        return false;
    // Distinct sizes only: the list is offered as a choice of w x h.
    formats_.clear();
    for (const QCameraFormat& format : devices_[index].videoFormats()) {
        bool known = false;
        // The first format of each size is kept. A device offering 640x480 twice and then 1280x720
        // gives two entries, and index 1 is 1280x720.
        for (const QCameraFormat& kept : formats_)
            known = known || kept.resolution() == format.resolution();
        if (!known)
            formats_.push_back(format);
    }
    session_.setCamera(camera.get());
    camera->start();
    if (camera->error() != QCamera::NoError) {
        // The session holds a plain pointer, and the local `camera` is destroyed on return.
        session_.setCamera(nullptr);
        formats_.clear();
        return false;
    }
    camera_ = std::move(camera);
    return true;
}

void QtCaptureSource::Disconnect() {
    if (!camera_)
        return;
    camera_->stop();
    session_.setCamera(nullptr);
    camera_.reset();
    formats_.clear();
    // Otherwise the next camera would start with the last picture of this one.
    frame_ = QImage();
}

bool QtCaptureSource::IsConnected() const {
    return camera_ != nullptr;
}

// Falls back in steps: the format set on the camera, the latest frame, the first listed format,
// and 320 x 240 when the device lists none.
QSize QtCaptureSource::FrameSize() const {
    if (!camera_)
        return QSize();
    const QSize chosen = camera_->cameraFormat().resolution();
    if (chosen.isValid() && !chosen.isEmpty())
        return chosen;
    if (!frame_.isNull())
        return frame_.size();
    return formats_.isEmpty() ? QSize(320, 240) : formats_.front().resolution();
}

QList<QSize> QtCaptureSource::Formats() const {
    QList<QSize> sizes;
    for (const QCameraFormat& format : formats_)
        sizes.push_back(format.resolution());
    return sizes;
}

// `index` counts in the list `Formats` returns, not in the device's own list.
bool QtCaptureSource::SetFormat(int index) {
    if (!camera_ || index < 0 || index >= formats_.size())
        return false;
    camera_->setCameraFormat(formats_[index]);
    return camera_->error() == QCamera::NoError;
}

QImage QtCaptureSource::CurrentFrame() const {
    return frame_;
}

} // namespace tess
