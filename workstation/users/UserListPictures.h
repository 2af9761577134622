#pragma once

#include <QCache>
#include <QList>
#include <QPixmap>
#include <QSqlDatabase>

#include <memory>

namespace tess {

class FirebirdStatementSet;

// The small pictures of the user list (a user's photo scaled into the item's 40 x 50), read for
// the items the view paints instead of with the list: the list's statement reads no photo, so a
// site of ten thousand photos costs its first load no photo buffer at all.
//
// The photos are read a block of items at a time (the block of the item asked for, in list
// order) by one statement kept prepared on the site's attachment, each read in a short
// transaction of its own; the pictures are kept by user number, the least recently asked for
// dropped past `Capacity`. A new load of the list forgets them all: the photo of a user may have
// changed since.
class UserListPictures {
public:
    // The items whose photos one statement reads.
    static constexpr int BlockSize = 16;
    // The pictures kept (a few screenfuls).
    static constexpr int Capacity = 256;

    UserListPictures();
    ~UserListPictures();
    UserListPictures(const UserListPictures&) = delete;
    UserListPictures& operator=(const UserListPictures&) = delete;

    // The user numbers of the list's items, in order; the pictures held are forgotten.
    void Reset(QList<qint32> numbers);
    // The picture of item `index`, read from `db` with the rest of its block when not held; null
    // for a user without a photo, an unreadable photo or a read that failed (not tried again
    // before the next `Reset`).
    QPixmap Picture(QSqlDatabase& db, int index);
    // Frees the kept statement on `db`'s attachment, before the connection closes.
    void Close(QSqlDatabase& db);

    // Statements run since construction.
    int Reads() const { return reads_; }

    // `photo` (any image format) decoded straight to the item's 40 x 50, proportions kept; null
    // when unreadable.
    static QPixmap ItemPicture(const QByteArray& photo);

private:
    void ReadBlock(QSqlDatabase& db, int block);

    QList<qint32> numbers_;
    QCache<qint32, QPixmap> pictures_;
    std::unique_ptr<FirebirdStatementSet> statements_;
    int reads_ = 0;
};

} // namespace tess
