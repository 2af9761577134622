#pragma once

#include <QImage>
#include <QRect>
#include <QString>

namespace tess {

// The photo of the capture: the framed part of a picture stretched to 120 x 160, written as a
// baseline colour JPEG at quality 90.
class CapturePhoto {
public:
    static constexpr int kWidth = 120;
    static constexpr int kHeight = 160;
    static constexpr int kJpegQuality = 90;
    static constexpr const char* kFileName = "Capture.jpg";

    // The source rectangle of picture stretched into a 120 x 160 thumbnail; a null image when the
    // picture is null or the rectangle lies outside it.
    static QImage Thumbnail(const QImage& picture, const QRect& source);

    // Writes the thumbnail to path through a temporary file, so that a failure leaves no
    // half-written photo behind, and never through a link (`LinkSafeFolder::Rewrite`); false
    // when it could not be encoded or written. `written`, when given, takes the bytes written:
    // what the file held when it was renamed into place, which the caller uses rather than
    // open the path again (another account may change what stands there in a shared folder).
    static bool WriteJpeg(const QImage& thumbnail, const QString& path,
                          QByteArray* written = nullptr);
};

} // namespace tess
