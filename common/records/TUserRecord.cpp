/*
 * Packs user rows into 102-byte controller records for writing, and unpacks controller answers
 * into user rows for reading. When writing, Open fills packed_ once, and Build and Frame then
 * serve the records from it by position. When reading, StartRead fills known_ and the identifier
 * snapshot, Store checks an answer, turns it into a row and hands it to WriteUser, and Finish
 * commits what the batch still holds. Open and OpenNumbers both begin with Close and set the same
 * open_ flag, so one object serves one direction at a time. A number joins known_ only after its
 * rows have been written.
 */
#include "common/records/TUserRecord.h"

#include "common/records/RecordPacking.h"
#include "common/records/RecordWords.h"
#include "common/records/TRecordError.h"
#include "common/records/TRecordFrame.h"
#include "common/records/TRecordRowWriter.h"
#include "common/records/TRecordTransaction.h"

#include <stdexcept>

namespace tess {

using L = TRecordLayout;

namespace {

const QString kTable = QStringLiteral("T_UTILISATEURS_UTI");
const QString kNumber = QStringLiteral("NUMERO");
const QString kCreated = QStringLiteral("AJOUT_UTIL");
const QString kCode = QStringLiteral("CODE");
const QString kAccessCount = QStringLiteral("UTI_CPT_ACCES");
const QString kEscort = QStringLiteral("ACCOMPAGNE");
const QString kValidFrom = QStringLiteral("DATE_VALIDE");
const QString kValidUntil = QStringLiteral("DATE_EXPIRE");

// Ties a lift byte of the record to the two columns it stands for: the choice and, when the choice
// is a group, the group's number. BodyFromRow and RowFromBody both loop over kLifts, so packing
// and unpacking stay in step.
struct LiftColumns {
    int offset;
    const char* choice;
    const char* group;
};

const LiftColumns kLifts[] = {
    {TUserRecord::LiftOffset, "UTI_ASCENSEURS", "GRA_ID"},
    {TUserRecord::CrisisLiftOffset, "UTI_ASCENSEURS_CRISE", "GRA_ID_CRISE"},
};

// Lift choices of a user: none, every lift, the lift group of GRA_ID.
constexpr int kNoLift = 0;
constexpr int kEveryLift = 1;
constexpr int kLiftGroup = 2;

// Keeps the last two decimal digits, one per half byte: 2024 % 100 = 24 gives 2 * 16 + 4 = 36,
// which is 0x24.
int Bcd(int value) {
    return ((value / 10) % 10) * 16 + value % 10;
}

// Two packed decimal digits, or -1 when a half is not a digit.
int FromBcd(int byte) {
    const int high = byte >> 4;
    const int low = byte & 0x0F;
    return high > 9 || low > 9 ? -1 : high * 10 + low;
}

// In a Qt format MM is the month and mm the minutes, so the case of the letters matters. A NULL
// value gives an empty text.
QByteArray DateTimeText(const QVariant& value) {
    if (value.isNull())
        return {};
    return value.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm")).toLatin1();
}

} // namespace

// The offsets left out here (the creation date at 0, the code at 24, the identifiers from 30 to
// 56, the words, the validity dates and the lifts) are filled and read by hand in BodyFromRow and
// RowFromBody. A field added here must not overlap them, and its column must be in Query too.
const TRecordLayout& TUserRecord::Layout() {
    static const TRecordLayout layout{
        L::SectorMaskField(3, "UTI_SOCIETE"),
        L::TextField(7, 17, "UTI_LIBELLE"),
        L::ByteField(27, "FAM_ID"),
        L::LetterField(28, "CONTRAINTE"),
        L::ByteField(29, "MODIFICAT"),
        L::TextField(57, 17, "BDG_DETAIL"),
        L::LetterField(76, "BADG_CODE"),
        L::ByteField(87, "UTI_REST_HORAIRE"),
        L::ByteField(88, "UTI_REST_HORAIRE_CRISE"),
        L::ByteField(89, "UTI_STATUT"),
        L::ByteField(90, "UTI_STATUT_CRISE"),
        L::LetterField(93, "ANTIPASB"),
        L::ByteField(94, "UTI_LECTEURS"),
        L::ByteField(95, "GRL_PRINCIPAL"),
        L::ByteField(96, "GRL_ADDITIONNEL"),
        L::ByteField(97, "UTI_LECTEURS_CRISE"),
        L::ByteField(98, "GRL_PRINCIPAL_CRISE"),
        L::ByteField(99, "GRL_ADDITIONNEL_CRISE"),
    };
    return layout;
}

// There is no ORDER BY, so the position of a row says nothing about its NUMERO; Frame takes the
// index from the number kept with each packed user.
QString TUserRecord::Query() {
    return QStringLiteral(
        "SELECT NUMERO, AJOUT_UTIL, UTI_LIBELLE, CODE, FAM_ID, CONTRAINTE,"
        " MODIFICAT, BADG_CODE, DATE_VALIDE, DATE_EXPIRE, UTI_CPT_ACCES,"
        " UTI_REST_HORAIRE, UTI_REST_HORAIRE_CRISE, UTI_STATUT, UTI_STATUT_CRISE,"
        " ACCOMPAGNE, ANTIPASB, UTI_LECTEURS, GRL_PRINCIPAL, GRL_ADDITIONNEL,"
        " UTI_LECTEURS_CRISE, GRL_PRINCIPAL_CRISE, GRL_ADDITIONNEL_CRISE,"
        " UTI_ASCENSEURS, GRA_ID, UTI_ASCENSEURS_CRISE, GRA_ID_CRISE,"
        " BDG_TYPE1, BDG_NUMERO1, BDG_STATUT1, BDG_TYPE2, BDG_NUMERO2, BDG_STATUT2,"
        " BDG_TYPE3, BDG_NUMERO3, BDG_STATUT3, BDG_DETAIL, UTI_SOCIETE"
        " FROM T_UTILISATEURS_UTI");
}

TRecordBody TUserRecord::BodyFromRow(const TRecordRow& row) {
    TRecordBody body(Length);
    // Every record sent has a creation date: a slot without one is empty for the controller.
    const QDate created = row.value(kCreated).toDate();
    if (!created.isValid())
        throw std::out_of_range("user without creation date");
    body.PutByte(CreationDateOffset, Bcd(created.day()));
    body.PutByte(CreationDateOffset + 1, Bcd(created.month()));
    body.PutByte(CreationDateOffset + 2, Bcd(created.year() % 100));
    Layout().Fill(row, body);
    RecordPacking::PackDigits(TRecordBody::ToLatin1(row.value(kCode)), body.Data(), CodeOffset,
                              CodeBytes);
    // Each identifier takes nine bytes: eight of packed digits, then one for type and status. Slot
    // 1 fills bytes 30 to 37 and byte 38, and slot 2 starts at 39.
    for (int slot = 1; slot <= TUserIdentifierSync::Slots; ++slot) {
        const int at = IdentifierOffsets[slot - 1];
        RecordPacking::PackDigits(
            TRecordBody::ToLatin1(row.value(TUserIdentifierSync::SlotColumn("BDG_NUMERO", slot))),
            body.Data(), at, IdentifierBytes);
        // Type goes in the high half and status in the low half, so each must lie between 0 and
        // 15: type 2 with status 1 gives 33 (0x21), which RowFromBody splits back into 2 and 1.
        body.PutByte(at + IdentifierBytes,
                     row.value(TUserIdentifierSync::SlotColumn("BDG_TYPE", slot)).toInt() * 16 +
                         row.value(TUserIdentifierSync::SlotColumn("BDG_STATUT", slot)).toInt());
    }
    RecordWords::PutBigEndian16(body, AccessCountOffset, row.value(kAccessCount));
    RecordPacking::EncodeDateTime5(DateTimeText(row.value(kValidFrom)), body.Data(),
                                   ValidFromOffset);
    RecordPacking::EncodeDateTime5(DateTimeText(row.value(kValidUntil)), body.Data(),
                                   ValidUntilOffset);
    RecordWords::PutBigEndian16(body, EscortOffset, row.value(kEscort));
    for (const LiftColumns& lift : kLifts) {
        const int choice = row.value(QString::fromLatin1(lift.choice)).toInt();
        body.PutByte(lift.offset, choice == kEveryLift ? QVariant(AllLifts)
                                  : choice == kLiftGroup
                                      ? row.value(QString::fromLatin1(lift.group))
                                      : QVariant(0));
    }
    return body;
}

TRecordRow TUserRecord::RowFromBody(const TRecordBody& body) {
    TRecordRow row;
    const QDate created = FormatBcdDate(body, CreationDateOffset);
    if (!created.isValid())
        throw std::out_of_range("user creation date is no date");
    row[kCreated] = created;
    Layout().Read(body, row);
    // No digits become NULL rather than an empty text, because TUserIdentifierSync takes a NULL
    // number for an empty slot.
    const auto digits = [&body](int offset, int length) {
        const QString text = UnpackDigits(body.Bytes().mid(offset, length));
        return text.isEmpty() ? QVariant() : QVariant(text);
    };
    row[kCode] = digits(CodeOffset, CodeBytes);
    for (int slot = 1; slot <= TUserIdentifierSync::Slots; ++slot) {
        const int at = IdentifierOffsets[slot - 1];
        row[TUserIdentifierSync::SlotColumn("BDG_NUMERO", slot)] = digits(at, IdentifierBytes);
        row[TUserIdentifierSync::SlotColumn("BDG_TYPE", slot)] =
            body.Byte(at + IdentifierBytes) >> 4;
        row[TUserIdentifierSync::SlotColumn("BDG_STATUT", slot)] =
            body.Byte(at + IdentifierBytes) & 0x0F;
    }
    row[kAccessCount] = RecordWords::BigEndian16(body, AccessCountOffset);
    // Five zero bytes leave the stored validity date as it is.
    for (const auto& [offset, column] :
         {std::pair{ValidFromOffset, kValidFrom}, std::pair{ValidUntilOffset, kValidUntil}}) {
        bool zero = true;
        for (int i = 0; i < RecordPacking::DateTime5Size; ++i)
            zero = zero && body.Byte(offset + i) == 0;
        // Skipping leaves the column out of the row altogether. WriteUser names only the columns
        // the row holds, so its statements do not touch that date.
        if (zero)
            continue;
        const QDateTime when = FormatDateTime5(body, offset);
        if (!when.isValid())
            throw std::out_of_range("user validity date is no date");
        row[column] = when;
    }
    row[kEscort] = RecordWords::BigEndian16(body, EscortOffset);
    for (const LiftColumns& lift : kLifts) {
        const int value = body.Byte(lift.offset);
        // AllLifts must be tested first, since it is above 0 as well: 'e' (101) means every lift,
        // 7 means lift group 7 and 0 means none. The group column is set to NULL unless a group is
        // chosen, which clears a group stored earlier.
        const int choice = value == AllLifts ? kEveryLift : value > 0 ? kLiftGroup : kNoLift;
        row[QString::fromLatin1(lift.choice)] = choice;
        row[QString::fromLatin1(lift.group)] = choice == kLiftGroup ? QVariant(value) : QVariant();
    }
    return row;
}

bool TUserRecord::IsEmptySlot(const TRecordBody& body) {
    return body.Byte(0) == 0 && body.Byte(1) == 0 && body.Byte(2) == 0;
}

QByteArray TUserRecord::DeleteFrame(int number) {
    TControllerRecordHeader head = TControllerRecordHeader::Template(Code, opWriteRecord);
    head.bodyLength = 0;
    QByteArray frame = head.ToBytes();
    TControllerRecordHeader::SetIndex(frame, number - 1);
    return frame;
}

// A zero half is padding and adds nothing, while a real digit 0 is held as 0x0A. The bytes 0x00,
// 0x1A, 0x23 therefore give "1023".
QString TUserRecord::UnpackDigits(const QByteArray& packed) {
    QString text;
    const auto half = [&text](int value) {
        text += value == 0x0A ? QStringLiteral("0") : QString::number(value);
    };
    for (const char c : packed) {
        const int byte = static_cast<unsigned char>(c);
        if (byte > 15)
            half(byte >> 4);
        if ((byte & 0x0F) != 0)
            half(byte & 0x0F);
    }
    return text;
}

// A half byte above 9 makes the date invalid here, before QDate is asked. 0x15, 0x03, 0x24 give 15
// March 2024.
QDate TUserRecord::FormatBcdDate(const TRecordBody& body, int offset) {
    const int day = FromBcd(body.Byte(offset));
    const int month = FromBcd(body.Byte(offset + 1));
    const int year = FromBcd(body.Byte(offset + 2));
    if (day < 0 || month < 0 || year < 0)
        return {};
    return QDate(2000 + year, month, day);
}

// These bytes are plain binary, unlike the packed decimal creation date: 24, 3, 15, 8, 30 give 15
// March 2024 at 08:30.
QDateTime TUserRecord::FormatDateTime5(const TRecordBody& body, int offset) {
    const QDate date(2000 + body.Byte(offset), body.Byte(offset + 1), body.Byte(offset + 2));
    const QTime time(body.Byte(offset + 3), body.Byte(offset + 4), 0);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

// Members are initialised in the order of their declaration, so memberDb_ must stay declared
// before identifiers_ and batch_, which both take it.
TUserRecord::TUserRecord(QSqlDatabase db, QSqlDatabase memberDb)
    : db_(db), memberDb_(memberDb.isValid() ? memberDb : db), identifiers_(memberDb_, &batch_),
      batch_(memberDb_, InfoIndex, UsersPerCommit) {}

void TUserRecord::Open() {
    Close();
    // Each user row becomes its record as it is fetched: ten thousand users are never held as
    // rows of forty columns. A row that cannot be packed keeps its error for its own turn, so
    // that the users before it still go.
    TRecordRowSet::Visit(db_, Query(), {}, InfoIndex, [this](const TRecordRow& row) {
        PackedUser packed;
        packed.number = row.value(kNumber).toInt();
        try {
            packed.body = BodyFromRow(row);
        } catch (const std::exception& e) {
            packed.error = QString::fromLocal8Bit(e.what());
        }
        packed_.append(std::move(packed));
    });
    // Set last, so that a query that throws leaves the object closed and the next call reads the
    // rows again.
    open_ = true;
}

// Only the keys of known_ matter; WriteUser looks a number up there to choose between updating and
// inserting.
void TUserRecord::OpenNumbers() {
    Close();
    TRecordRowSet::Visit(
        db_, QStringLiteral("SELECT NUMERO FROM T_UTILISATEURS_UTI"), {}, InfoIndex,
        [this](const TRecordRow& row) { known_.insert(row.value(kNumber).toInt(), true); });
    open_ = true;
}

// Drops what either direction has loaded, so a new Open or StartRead never mixes with earlier
// rows.
void TUserRecord::Close() {
    batch_.Close();
    packed_.clear();
    known_.clear();
    identifiers_.Close();
    open_ = false;
}

int TUserRecord::RowCount() {
    try {
        if (!IsOpen())
            Open();
        return static_cast<int>(packed_.size());
    } catch (...) {
        TRecordError::Rethrow(InfoIndex);
    }
}

TRecordBody TUserRecord::Build(int n) {
    try {
        if (!IsOpen())
            Open();
        // n counts from 1 in the order the rows were fetched; it is not the user's NUMERO.
        if (n < 1 || n > packed_.size())
            throw TRecordError(InfoIndex, QStringLiteral("user row %1 out of range").arg(n));
        const PackedUser& packed = packed_.at(n - 1);
        if (!packed.body)
            throw TRecordError(InfoIndex,
                               QStringLiteral("user %1: %2").arg(packed.number).arg(packed.error));
        return *packed.body;
    } catch (...) {
        TRecordError::Rethrow(InfoIndex);
    }
}

QByteArray TUserRecord::Frame(int n) {
    // Build comes first because it opens the rows when needed and checks n, which the access to
    // packed_ below relies on.
    const TRecordBody body = Build(n);
    return TRecordFrame::Build(Code, packed_.at(n - 1).number - 1, body);
}

void TUserRecord::StartRead() {
    try {
        // OpenNumbers has to run before the identifier snapshot is opened, since its Close would
        // close that snapshot again.
        OpenNumbers();
        identifiers_.Open(Capacity * TUserIdentifierSync::Slots);
    } catch (...) {
        TRecordError::Rethrow(InfoIndex);
    }
}

TRecordBody TUserRecord::Answered(int counter, const QByteArray& answer, int& following) {
    TRecordBody body = TRecordFrame::AnswerBody(Code, answer, InfoIndex);
    // An empty slot ends the read whatever index its head carries, so it is tested before the
    // index.
    if (IsEmptySlot(body)) {
        following = Capacity;
        return body;
    }
    TControllerRecordHeader head;
    TControllerRecordHeader::FromBytes(answer, head);
    const int index = head.index;
    // An index above the one asked for is accepted, which lets the controller skip unused slots:
    // asked for 5 and answered 7, the read goes on at 8. A lower index could make it loop.
    if (index < counter || index >= Capacity)
        throw TRecordError(
            DialogueInfoIndex,
            QStringLiteral("user index %1 answered to the request for %2").arg(index).arg(counter));
    following = index + 1;
    return body;
}

int TUserRecord::Following(int counter, const QByteArray& answer) {
    try {
        int following = 0;
        Answered(counter, answer, following);
        return following;
    } catch (...) {
        TRecordError::Rethrow(InfoIndex);
    }
}

int TUserRecord::Store(int counter, const QByteArray& answer) {
    // The report covers a single answer, so the caller has to look at it before the next Store.
    report_.Clear();
    try {
        int following = 0;
        const TRecordBody body = Answered(counter, answer, following);
        if (IsEmptySlot(body))
            return following;
        // Both are tested because Open also sets open_, but without loading the numbers or the
        // identifiers a read needs.
        if (!IsOpen() || !identifiers_.IsOpen())
            StartRead();
        TRecordRow row = RowFromBody(body);
        // The next index is also the user's number, as the index is NUMERO - 1: index 7 belongs to
        // user 8.
        WriteUser(following, row);
        return following;
    } catch (...) {
        TRecordError::Rethrow(InfoIndex);
    }
}

void TUserRecord::Finish() {
    batch_.Commit();
}

void TUserRecord::WriteUser(int number, TRecordRow& row) {
    batch_.Begin();
    const bool exists = known_.contains(number);
    // The body does not hold the number, yet the statements and the identifier sync need it in the
    // row.
    row[kNumber] = number;
    if (!exists && identifiers_.CarriesOnlyNew(row)) {
        // A user the site does not hold, with identifiers it does not hold either (a read into
        // a new site): one statement writes everything. Refused, it leaves nothing behind and
        // the general path below runs the user again to word the refusal.
        const std::optional<QVariantList> keys = newUser_.Write(batch_, row.keys(), row);
        if (keys) {
            identifiers_.Inserted(row, *keys);
            identifiers_.Keep();
            known_.insert(number, true);
            batch_.Stored();
            return;
        }
    }
    // The user row, its details row and its identifiers are one savepoint of the batch: a user
    // is stored whole or not at all, and the read pays one commit per batch of users.
    TRecordTransaction transaction(memberDb_, InfoIndex);
    const TRecordRowWriter writer(memberDb_, InfoIndex, &batch_);
    QStringList columns = row.keys();
    // NUMERO is the key of the update, not a column to set; the insert below puts it back in
    // front, so it is named once.
    columns.removeOne(kNumber);
    // The user row goes first: a user the database refuses stops the read, and the rollback
    // leaves nothing of it behind.
    const bool inserted = !exists || writer.Update(kTable, columns, row, {kNumber}, row) == 0;
    if (inserted)
        writer.Insert(kTable, QStringList{kNumber} << columns, row);
    try {
        // Only a newly inserted user gets a details row; an updated one keeps its own.
        if (inserted) {
            try {
                TRecordRowWriter(memberDb_, InfoRowInfoIndex, &batch_)
                    .Execute(
                        QStringLiteral("INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID) VALUES (?)"),
                        {number});
            } catch (const TRecordError& e) {
                // Thrown again so that the message names the user, under the same index, which the
                // outer handler tests.
                throw TRecordError(
                    InfoRowInfoIndex,
                    QStringLiteral("details of user %1: %2").arg(number).arg(e.Detail()));
            }
        }
        identifiers_.Sync(row);
    } catch (const TRecordError& e) {
        // A details row or an identifier the database refuses is noted and the read goes on,
        // without the user: none of its rows are kept.
        transaction.Rollback();
        identifiers_.Discard();
        TRecordSubject subject{TRecordSubject::Kind::User, number};
        // When the details row fails, Sync has not run for this user, so Refused() could still
        // name an identifier of an earlier one. The index is tested to keep that number out of the
        // report.
        if (e.InfoIndex() != InfoRowInfoIndex && !identifiers_.Refused().isEmpty()) {
            subject.kind = TRecordSubject::Kind::Identifier;
            subject.text = identifiers_.Refused();
        }
        report_.Add(e.InfoIndex(),
                    QStringLiteral("%1; user %2 not stored").arg(e.Detail()).arg(number), subject);
        // Leaves without adding the number to known_ or counting the user in the batch.
        return;
    }
    try {
        transaction.Commit();
    } catch (...) {
        // The snapshot already holds what Sync wrote. It must forget it when the commit fails, or
        // a later user with the same identifier would be taken as having it stored.
        identifiers_.Discard();
        throw;
    }
    identifiers_.Keep();
    // Added only after the commit, so that a second answer for this number becomes an update.
    if (inserted)
        known_.insert(number, true);
    batch_.Stored();
}

} // namespace tess
