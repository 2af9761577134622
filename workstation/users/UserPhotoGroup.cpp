#include "workstation/users/UserPhotoGroup.h"

#include "common/PictureHelpers.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "common/texts/TextTranslation.h"
#include "workstation/users/QtCaptureSource.h"
#include "workstation/users/TdlgCaptureVideo.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace tess {

namespace {
// The photo's frame: the 120 x 160 pictures of the capture.
constexpr int kPhotoWidth = 120;
constexpr int kPhotoHeight = 160;
} // namespace

UserPhotoGroup::UserPhotoGroup(MessageSink* messages, QWidget* parent)
    : QGroupBox(QStringLiteral("Photo "), parent), messages_(messages) {
    setObjectName(QStringLiteral("grpPhoto"));
    auto* layout = new QVBoxLayout(this);
    imgUtilisateur = new QLabel(this);
    imgUtilisateur->setObjectName(QStringLiteral("imgUtilisateur"));
    imgUtilisateur->setFixedSize(kPhotoWidth, kPhotoHeight);
    imgUtilisateur->setFrameShape(QFrame::Box);
    imgUtilisateur->setScaledContents(true);
    imgUtilisateur->setAlignment(Qt::AlignCenter);
    layout->addWidget(imgUtilisateur, 0, Qt::AlignHCenter);
    auto* buttons = new QHBoxLayout;
    btnOuvrir1 = new QPushButton(QStringLiteral("Ouvrir"), this);
    btnOuvrir1->setObjectName(QStringLiteral("btnOuvrir1"));
    btnCamera1 = new QPushButton(QString::fromUtf8("Caméra"), this);
    btnCamera1->setObjectName(QStringLiteral("btnCamera1"));
    btnEffacer1 = new QPushButton(this);
    btnEffacer1->setObjectName(QStringLiteral("btnEffacer1"));
    // Through the image list, which makes the bitmap's magenta background transparent.
    QList<QPixmap> erase;
    if (AddResourceBitmapToImageList(QStringLiteral("Supprimer_24x24"), 24, 24, erase))
        btnEffacer1->setIcon(QIcon(erase.first()));
    btnEffacer1->setToolTip(QStringLiteral("Effacer"));
    for (QPushButton* button : {btnOuvrir1, btnCamera1, btnEffacer1})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    layout->addStretch(1);
    connect(btnOuvrir1, &QPushButton::clicked, this, [this] { btnImageClick(); });
    connect(btnCamera1, &QPushButton::clicked, this, [this] { btnCameraClick(); });
    connect(btnEffacer1, &QPushButton::clicked, this, [this] { btnEffacerClick(); });

    ConvertToJpeg = [](QIODevice& picture, QIODevice& jpeg) {
        return ConvertImageToJpeg(picture, jpeg);
    };
    ChoosePictureFile = [this] {
        return QFileDialog::getOpenFileName(
            this, QString(), QString(),
            TextTranslation::Localised(QStringLiteral(
                "Tous (*.gif *.png *.jpg *.jpeg *.bmp *.tif *.tiff);;GIF (*.gif);;PNG "
                "(*.png);;JPEG (*.jpg *.jpeg);;Bitmaps (*.bmp);;TIFF (*.tif *.tiff)")));
    };
    MakeCaptureSource = [] { return std::make_unique<QtCaptureSource>(); };
    ShowPlaceholder();
}

void UserPhotoGroup::ShowStored(const QByteArray& jpeg) {
    QPixmap picture;
    if (!jpeg.isEmpty() && picture.loadFromData(jpeg, "JPEG")) {
        imgUtilisateur->setText(QString());
        imgUtilisateur->setPixmap(picture);
        return;
    }
    ShowPlaceholder();
}

void UserPhotoGroup::ShowPlaceholder() {
    imgUtilisateur->setPixmap(QPixmap());
    imgUtilisateur->setText(TextTranslation::Localised(QStringLiteral("Photo")));
}

bool UserPhotoGroup::LoadPicture(QIODevice& picture, QString* error) {
    QImageReader reader(&picture);
    const QImage image = reader.read();
    if (image.isNull()) {
        if (error)
            *error = reader.errorString();
        return false;
    }
    imgUtilisateur->setText(QString());
    imgUtilisateur->setPixmap(QPixmap::fromImage(image));
    return true;
}

void UserPhotoGroup::TakeJpeg(QIODevice& picture) {
    // The JPEG form is taken at once, from what was shown: the file may be gone or rewritten by
    // the save (another editor's capture rewrites "Capture.jpg"), and the photo stored must be
    // the one shown.
    PhotoJpeg.clear();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.seek(0) || !ConvertToJpeg || !ConvertToJpeg(picture, buffer)) {
        Error(MessageTable::Textes(TextPictureError));
    } else if (jpeg.size() > PhotoLimit) {
        PhotoTooLarge = true;
        Error(MessageTable::Textes(TextTooLarge));
    } else {
        PhotoJpeg = jpeg;
    }
}

void UserPhotoGroup::btnImageClick() {
    const QString file = ChoosePictureFile ? ChoosePictureFile() : QString();
    if (file.isEmpty())
        return;
    // Opened once: the picture shown is the one stored.
    QFile picture(file);
    QString failure;
    bool loaded = false;
    if (picture.open(QIODevice::ReadOnly))
        loaded = LoadPicture(picture, &failure);
    else
        failure = picture.errorString();
    if (!loaded) {
        // Nothing changes: the save keeps the photo still shown (the former one, or none after
        // an erase), not a file that could not be read.
        Error(MessageTable::Textes(TextPictureError) + QStringLiteral(":") + failure);
        Error(MessageTable::Textes(TextPictureError));
        return;
    }
    PhotoFileName = file;
    PhotoChanged = true;
    emit Changed();
    PhotoTooLarge = false;
    TakeJpeg(picture);
}

void UserPhotoGroup::btnCameraClick() {
    std::unique_ptr<CaptureSource> source = MakeCaptureSource ? MakeCaptureSource() : nullptr;
    if (!source)
        return;
    TdlgCaptureVideo capture(this, *source, messages_);
    if (capture.exec() != int(ModalResult::Ok))
        return;
    // The bytes the capture wrote, not "Capture.jpg" read again by its name: in a shared current
    // folder another account could have put something else there meanwhile.
    PhotoFileName = QLatin1String(CaptureFile);
    QByteArray written = capture.Jpeg();
    QBuffer picture(&written);
    picture.open(QIODevice::ReadOnly);
    LoadPicture(picture, nullptr);
    PhotoTooLarge = false;
    PhotoChanged = true;
    emit Changed();
    TakeJpeg(picture);
}

void UserPhotoGroup::btnEffacerClick() {
    PhotoChanged = true;
    PhotoFileName.clear();
    PhotoJpeg.clear();
    PhotoTooLarge = false;
    ShowPlaceholder();
    emit Changed();
}

bool UserPhotoGroup::StoredValue(QVariant& photo) const {
    if (!PhotoChanged || PhotoTooLarge)
        return false;
    if (PhotoFileName.isEmpty()) {
        photo = QVariant(QMetaType::fromType<QByteArray>());
        return true;
    }
    // A picture whose JPEG form failed keeps the stored photo (lstTextes 59 was shown).
    if (PhotoJpeg.isEmpty())
        return false;
    photo = PhotoJpeg;
    return true;
}

void UserPhotoGroup::Error(const QString& text) const {
    if (messages_)
        messages_->Error(text);
}

} // namespace tess
