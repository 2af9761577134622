#pragma once

#include "workstation/users/CaptureSource.h"

#include <QColor>

namespace tess::test {

// A camera for the tests: a number of devices, connections that may be refused, a list of
// formats and a frame that is a known gradient (red = x scaled to 0..255, green = y scaled).
class FakeCaptureSource : public CaptureSource {
public:
    int devices = 1;
    bool refuseConnect = false;
    QList<QSize> formats{QSize(320, 240)};
    int format = 0;
    int connected = -1;
    int connectCount = 0;
    int disconnectCount = 0;

    int DeviceCount() const override { return devices; }
    bool Connect(int index) override {
        ++connectCount;
        if (refuseConnect || index < 0 || index >= devices)
            return false;
        connected = index;
        return true;
    }
    void Disconnect() override {
        ++disconnectCount;
        connected = -1;
    }
    bool IsConnected() const override { return connected >= 0; }
    QSize FrameSize() const override { return IsConnected() ? formats.value(format) : QSize(); }
    QList<QSize> Formats() const override { return formats; }
    bool SetFormat(int index) override {
        if (index < 0 || index >= formats.size())
            return false;
        format = index;
        return true;
    }
    QImage CurrentFrame() const override {
        if (!IsConnected())
            return QImage();
        return Gradient(FrameSize());
    }

    static QColor GradientAt(int x, int y, QSize size) {
        return QColor(x * 255 / (size.width() - 1), y * 255 / (size.height() - 1), 128);
    }
    static QImage Gradient(QSize size) {
        QImage image(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixelColor(x, y, GradientAt(x, y, size));
        return image;
    }
};

} // namespace tess::test
