#pragma once

#include <QByteArray>
#include <QGroupBox>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QIODevice;
class QLabel;
class QPushButton;

namespace tess {

class CaptureSource;
class MessageSink;

// The "Photo " group of the user editor: the photo shown, loaded from a picture file, captured
// with the camera or erased. What changed is stored by the editor's save as the information
// row's IFU_PHOTO: the JPEG form of the chosen file, or no photo after an erase; a picture
// whose JPEG form exceeds `PhotoLimit` bytes is shown but not stored.
class UserPhotoGroup : public QGroupBox {
    Q_OBJECT
public:
    static constexpr int PhotoLimit = 20480;
    // lstTextes 59 "Erreur lors du chargement de l'image", 123 the picture too large.
    static constexpr int TextPictureError = 59;
    static constexpr int TextTooLarge = 123;
    // The file the photo capture writes in the current folder.
    static constexpr const char* CaptureFile = "Capture.jpg";

    UserPhotoGroup(MessageSink* messages, QWidget* parent);

    // The photo stored in the information row (JPEG bytes), or the placeholder when empty.
    void ShowStored(const QByteArray& jpeg);
    // IFU_PHOTO to write; false when nothing is to be written (unchanged, or too large).
    bool StoredValue(QVariant& photo) const;

    QString PhotoFileName;
    // The JPEG form of `PhotoFileName` taken when it was chosen or captured (empty when it
    // failed or was too large): what the save stores.
    QByteArray PhotoJpeg;
    bool PhotoChanged = false;
    bool PhotoTooLarge = false;

    // Seams: the picture-file dialog (empty: none chosen), the camera, the JPEG conversion.
    std::function<QString()> ChoosePictureFile;
    std::function<std::unique_ptr<CaptureSource>()> MakeCaptureSource;
    std::function<bool(QIODevice& picture, QIODevice& jpeg)> ConvertToJpeg;

    void btnImageClick();
    void btnCameraClick();
    void btnEffacerClick();

    QLabel* imgUtilisateur = nullptr;
    QPushButton* btnOuvrir1 = nullptr;
    QPushButton* btnCamera1 = nullptr;
    QPushButton* btnEffacer1 = nullptr;

signals:
    // The operator changed the photo (the editor's `Modified`).
    void Changed();

private:
    void ShowPlaceholder();
    // Shows the picture the device holds; false (the reader's reason in `error`) when it is
    // not one.
    bool LoadPicture(QIODevice& picture, QString* error);
    // `PhotoJpeg` from the picture the device holds, read again from its start (the one that was
    // shown); lstTextes 59 or 123 (and `PhotoTooLarge`) when it fails.
    void TakeJpeg(QIODevice& picture);
    void Error(const QString& text) const;

    MessageSink* messages_;
};

} // namespace tess
