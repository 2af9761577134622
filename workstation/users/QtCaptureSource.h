#pragma once

#include "workstation/users/CaptureSource.h"

#include <QCameraDevice>
#include <QCameraFormat>
#include <QMediaCaptureSession>
#include <QObject>
#include <memory>

class QCamera;
class QVideoSink;

namespace tess {

// The workstation's camera through Qt Multimedia: the video inputs of QMediaDevices (the first
// ten), one QCamera at a time in a capture session whose video sink keeps the latest frame.
class QtCaptureSource : public QObject, public CaptureSource {
    Q_OBJECT
public:
    explicit QtCaptureSource(QObject* parent = nullptr);
    ~QtCaptureSource() override;

    int DeviceCount() const override;
    bool Connect(int index) override;
    void Disconnect() override;
    bool IsConnected() const override;
    QSize FrameSize() const override;
    QList<QSize> Formats() const override;
    bool SetFormat(int index) override;
    QImage CurrentFrame() const override;

private:
    QList<QCameraDevice> devices_;
    QList<QCameraFormat> formats_;
    QMediaCaptureSession session_;
    std::unique_ptr<QCamera> camera_;
    QVideoSink* sink_ = nullptr;
    QImage frame_;
};

} // namespace tess
