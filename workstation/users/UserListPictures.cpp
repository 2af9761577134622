/*
 * Decodes user photos into small pictures on demand and caches them by user number. Picture looks
 * in the cache, on a miss has ReadBlock load the whole block around the index, then looks again.
 * Reset has to supply the numbers first, since an index outside them gives a null picture.
 */
#include "workstation/users/UserListPictures.h"

#include "common/firebird/FirebirdStatementSet.h"

#include <QBuffer>
#include <QImageReader>
#include <QSet>

namespace tess {

namespace {

// The photos of a block of users: as many markers as `BlockSize`, the unused ones bound to the
// block's first user again.
const char* const kBlockPhotos =
    "SELECT UTI_ID, IFU_PHOTO FROM T_INFOS_UTILISATEURS_IFU WHERE UTI_ID IN "
    "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

} // namespace

UserListPictures::UserListPictures()
    : pictures_(Capacity), statements_(std::make_unique<FirebirdStatementSet>()) {}

UserListPictures::~UserListPictures() = default;

void UserListPictures::Reset(QList<qint32> numbers) {
    numbers_ = std::move(numbers);
    pictures_.clear();
}

QPixmap UserListPictures::Picture(QSqlDatabase& db, int index) {
    if (index < 0 || index >= numbers_.size())
        return QPixmap();
    const qint32 number = numbers_[index];
    if (const QPixmap* held = pictures_.object(number))
        return *held;
    // Index 37 falls in block 2, which covers items 32 to 47. Each entry costs 1 and a block adds
    // at most 16 to a cache of 256, so the picture just read is still held at the second lookup.
    ReadBlock(db, index / BlockSize);
    const QPixmap* read = pictures_.object(number);
    return read ? *read : QPixmap();
}

void UserListPictures::ReadBlock(QSqlDatabase& db, int block) {
    const qsizetype first = qsizetype(block) * BlockSize;
    const qsizetype end = qMin(first + BlockSize, numbers_.size());
    QVariantList values;
    for (qsizetype i = first; i < end; ++i)
        if (!pictures_.contains(numbers_[i]))
            values << numbers_[i];
    if (values.isEmpty())
        return;
    QSet<qint32> missing;
    for (const QVariant& value : values)
        missing.insert(value.toInt());
    // The statement has a fixed number of markers. A number repeated inside IN brings no extra
    // row, so a last block of 5 users is filled up with 11 copies of its first.
    while (values.size() < BlockSize)
        values << values.first();
    statements_->Attach(db);
    QString error;
    ++reads_;
    statements_->Select(
        kBlockPhotos, values,
        [this, &missing](const QVariantList& row) {
            const qint32 number = row.value(0).toInt();
            // The removal succeeds once per number, so a repeated row is not decoded again. The
            // cache owns the new pixmap.
            if (missing.remove(number))
                pictures_.insert(number, new QPixmap(ItemPicture(row.value(1).toByteArray())));
            return true;
        },
        error);
    // Users without a detail row any more, and every user of a block whose read failed, show no
    // picture until the next load.
    for (const qint32 number : missing)
        pictures_.insert(number, new QPixmap());
}

void UserListPictures::Close(QSqlDatabase& db) {
    statements_->Attach(db);
    statements_->Close();
}

QPixmap UserListPictures::ItemPicture(const QByteArray& photo) {
    if (photo.isEmpty())
        return QPixmap();
    QBuffer buffer;
    buffer.setData(photo);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Asking for the size first lets the reader scale while it decodes: 400 x 600 comes out as 33
    // x 50. A format that cannot tell its size beforehand is decoded at full size.
    const QSize size = reader.size();
    if (size.isValid())
        reader.setScaledSize(size.scaled(40, 50, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

} // namespace tess
