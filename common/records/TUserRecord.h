#pragma once

#include "common/link/TControllerRecordHeader.h"
#include "common/records/TNewUserStatement.h"
#include "common/records/TRecordBatch.h"
#include "common/records/TRecordBody.h"
#include "common/records/TRecordLayout.h"
#include "common/records/TRecordReport.h"
#include "common/records/TRecordRowSet.h"
#include "common/records/TUserIdentifierSync.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSqlDatabase>
#include <optional>

namespace tess {

// The user record (table 0x0C, 102 bytes): one user with creation date, sectors, label,
// personal code, family, rights and their crisis variants, validity dates and three
// identifiers. Written one record per user row, index NUMERO - 1; read from index 0 upwards,
// each user written at once with its details row and identifiers in one transaction, until the
// first empty slot (no creation date) or the controller's capacity of 10000 users.
class TUserRecord {
public:
    static constexpr TTableCode Code = TTableCode::tcUsers;
    static constexpr int Length = 102;
    // The user capacity of a controller: a read never asks beyond it.
    static constexpr int Capacity = 10000;
    // `lstInfos` 28 "BD erreur utilisateurs".
    static constexpr int InfoIndex = 28;
    // `lstInfos` 47 "BD erreur ajout infos utilisateurs".
    static constexpr int InfoRowInfoIndex = 47;
    // `lstInfos` 52 "Erreur dialogue centrale": a controller answering an index that does not
    // move the read forward.
    static constexpr int DialogueInfoIndex = 52;
    // Users stored per commit of the read.
    static constexpr int UsersPerCommit = 100;

    static constexpr int CreationDateOffset = 0;
    static constexpr int CodeOffset = 24;
    static constexpr int CodeBytes = 3;
    static constexpr int IdentifierOffsets[3] = {30, 39, 48};
    static constexpr int IdentifierBytes = 8;
    static constexpr int AccessCountOffset = 74;
    static constexpr int ValidFromOffset = 77;
    static constexpr int ValidUntilOffset = 82;
    static constexpr int EscortOffset = 91;
    static constexpr int LiftOffset = 100;
    static constexpr int CrisisLiftOffset = 101;
    // The lift byte of a user allowed on every lift (UTI_ASCENSEURS = 1).
    static constexpr int AllLifts = 'e';

    // The fields packed as they are; dates, digits, identifiers, words and lifts are the
    // record's own.
    static const TRecordLayout& Layout();
    static QString Query();
    // The body of one user row (the user editor's live update too). A NULL creation date or an
    // empty letter column throws std::out_of_range.
    static TRecordBody BodyFromRow(const TRecordRow& row);
    // The columns a received body stores; the validity dates only when their bytes are not all
    // 0. A creation date that is no date throws std::out_of_range.
    static TRecordRow RowFromBody(const TRecordBody& body);
    // Whether a body is an empty user slot of the controller (bytes 0 to 2 all 0).
    static bool IsEmptySlot(const TRecordBody& body);
    // The user deletion: the head with index NUMERO - 1 and body length 0, alone.
    static QByteArray DeleteFrame(int number);

    // n packed bytes back to their digit text (PackDigits undone); n zero bytes give "".
    static QString UnpackDigits(const QByteArray& packed);
    // Three packed decimal bytes dd, mm, yy as the date 20yy-mm-dd (invalid when they give none).
    static QDate FormatBcdDate(const TRecordBody& body, int offset);
    // Five bytes yy, mm, dd, hh, nn as 20yy-mm-dd hh:nn:00 (invalid when they give none).
    static QDateTime FormatDateTime5(const TRecordBody& body, int offset);

    // `memberDb` runs the statements of the read (the site's second connection): a user's
    // rows, details row and identifiers must share its transaction. An invalid one means `db`,
    // which reads the user rows.
    explicit TUserRecord(QSqlDatabase db, QSqlDatabase memberDb = QSqlDatabase());

    // Write direction: reads the user rows and packs each one as it comes; throws TRecordError
    // (lstInfos 28).
    void Open();
    void Close();
    bool IsOpen() const { return open_; }
    // The number of records to write: one per user row.
    int RowCount();
    // Record n (1 to RowCount()): the body of the n-th user row and its frame, index
    // NUMERO - 1. A user that could not be packed throws TRecordError (lstInfos 28).
    TRecordBody Build(int n);
    QByteArray Frame(int n);

    // Read direction: the user numbers and the identifier snapshot, taken once; throws
    // TRecordError (lstInfos 28 or 44).
    void StartRead();
    // Stores the answer to the request for index `counter` and returns the next index to ask:
    // the answer's index + 1, or Capacity at the first empty slot (the read ends). The user's
    // rows are written together, committed with the batch of users they belong to (every
    // UsersPerCommit users, at Finish, and at Close): a refused user row or commit throws
    // TRecordError (lstInfos 28); a failed details-row or identifier statement rolls the user's
    // rows back, is noted in Report() (lstInfos 47, 45 or 46) and the read goes on. An answer whose
    // index is below `counter` or beyond the capacity would keep the read from ending: it throws
    // TRecordError (lstInfos 52) and nothing is stored.
    int Store(int counter, const QByteArray& answer);
    // The index Store returns for that answer, worked out from the answer alone (it throws as
    // Store does for an index that does not move the read forward): the next request can go out
    // while the answer is stored.
    static int Following(int counter, const QByteArray& answer);
    // Whether the read is over once `counter` is the next index.
    static bool ReadEnds(int counter) { return counter >= Capacity; }
    // The end of the read: commits the users still held (a refused commit throws TRecordError,
    // lstInfos 28, and they are lost).
    void Finish();

    const TRecordReport& Report() const { return report_; }
    const TUserIdentifierSync& Identifiers() const { return identifiers_; }

private:
    // A user of the write direction, packed when read: its number and body, or why it could
    // not be packed (thrown at its turn, after the users before it have gone).
    struct PackedUser {
        int number = 0;
        std::optional<TRecordBody> body;
        QString error;
    };
    using PackedUsers = QList<PackedUser>;

    // The body of an answer to the request for `counter`, and the index that follows it
    // (Capacity for an empty slot); an index that does not move the read forward throws.
    static TRecordBody Answered(int counter, const QByteArray& answer, int& following);
    // Read direction: only the numbers of the users the site holds.
    void OpenNumbers();
    void WriteUser(int number, TRecordRow& row);

    QSqlDatabase db_;
    QSqlDatabase memberDb_;
    bool open_ = false;
    PackedUsers packed_;
    QHash<int, bool> known_;
    TUserIdentifierSync identifiers_;
    TRecordBatch batch_;
    TNewUserStatement newUser_;
    TRecordReport report_;
};

} // namespace tess
