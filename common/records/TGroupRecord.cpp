/*
 * Translates between database rows and the fixed-length bodies exchanged with a controller, with
 * table names, column names and byte rules taken from a Kind. For sending, Frame wraps what Build
 * makes: Build finds the cached group row and its link rows, and BodyFromRows packs them. For
 * receiving, Store unwraps the answer, then StoreMembers and StoreGroupRow write it back. Both
 * directions open the caches on first use and keep them until Close, so rows changed elsewhere in
 * the meantime are not seen until the record is opened again.
 */
#include "common/records/TGroupRecord.h"

#include "common/records/TEquipmentNumbering.h"
#include "common/records/TRecordError.h"
#include "common/records/TRecordFrame.h"
#include "common/records/TRecordRowWriter.h"

namespace tess {

namespace {

QString Column(const char* name) {
    return QString::fromLatin1(name);
}

} // namespace

// The Kind is kept by reference, not copied, so the object passed in must outlive this record.
TGroupRecord::TGroupRecord(const Kind& kind, QSqlDatabase db, int controller, QSqlDatabase memberDb)
    : kind_(kind), db_(db), memberDb_(memberDb.isValid() ? memberDb : db), controller_(controller) {
}

// Table and column names cannot be bound as SQL parameters, so they are put into the text; they
// must therefore be plain identifiers from the Kind.
QString TGroupRecord::GroupQuery() const {
    QString columns = Column(kind_.idColumn) + ", " + Column(kind_.labelColumn) + ", " +
                      Column(kind_.validColumn);
    if (kind_.sectorColumn)
        columns += ", " + Column(kind_.sectorColumn);
    return QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
        .arg(columns, Column(kind_.groupTable), Column(kind_.idColumn));
}

QString TGroupRecord::MemberQuery() const {
    return QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %2 >= ? AND %2 < ? ORDER BY %1")
        .arg(Column(kind_.linkGroupColumn), Column(kind_.memberColumn), Column(kind_.valueColumn),
             Column(kind_.linkTable));
}

TRecordBody TGroupRecord::DefaultBody() {
    return TRecordBody(Length);
}

// A missing or NULL schedule reads as 0 and so goes out as 1, while schedule 5 goes out as 105.
// Under the other rules the low byte of the value itself is sent.
int TGroupRecord::MemberByte(const TRecordRow& member) const {
    const QVariant value = member.value(Column(kind_.valueColumn));
    if (kind_.rule == MemberRule::ReaderSchedule) {
        const int schedule = value.toInt();
        return schedule == 0 ? 1 : (schedule + 100) & 0xFF;
    }
    return value.toInt() & 0xFF;
}

// Reverses MemberByte for storing: under the schedule rule 1 gives 0, 105 gives 5 and 40 gives
// nothing. Byte 0 would also give nothing there, but StoreMembers drops it before calling here.
std::optional<int> TGroupRecord::StoredValue(int memberByte) const {
    if (kind_.rule != MemberRule::ReaderSchedule)
        return memberByte;
    if (memberByte == 1)
        return 0;
    if (memberByte < 100)
        return std::nullopt;
    return memberByte - 100;
}

TRecordBody TGroupRecord::BodyFromRows(const TRecordRow& group, const TRecordRows& members) const {
    TRecordBody body = DefaultBody();
    body.PutLetter(0, group.value(Column(kind_.validColumn)));
    body.PutText(LabelOffset, LabelWidth, group.value(Column(kind_.labelColumn)));
    if (kind_.sectorColumn)
        body.PutSectorMask(SectorOffset, group.value(Column(kind_.sectorColumn)));
    for (const TRecordRow& member : members) {
        const int number = member.value(Column(kind_.memberColumn)).toInt();
        // Without this test a member of another controller would land on a slot of this one,
        // because the remainder below drops the controller.
        if (!TEquipmentNumbering::BelongsTo(number, controller_))
            continue;
        // The remainder is the slot within the controller: member 70 gives slot 6, so byte 28.
        // StoreMembers counts slots from FirstNumber instead, and the two agree only while
        // FirstNumber is a multiple of Members.
        body.PutByte(MembersOffset + number % Members, MemberByte(member));
    }
    return body;
}

void TGroupRecord::Open() {
    Close();
    groups_.Open(db_, GroupQuery(), {}, kind_.queryInfoIndex);
    for (const TRecordRow& row : groups_.Rows()) {
        const int id = row.value(Column(kind_.idColumn)).toInt();
        if (!groupById_.contains(id))
            groupById_.insert(id, row);
    }
    const TRecordRows members =
        TRecordRowSet::Read(db_, MemberQuery(),
                            {TEquipmentNumbering::FirstNumber(controller_),
                             TEquipmentNumbering::FirstNumber(controller_ + 1)},
                            kind_.queryInfoIndex);
    for (const TRecordRow& row : members) {
        const int group = row.value(Column(kind_.linkGroupColumn)).toInt();
        const int member = row.value(Column(kind_.memberColumn)).toInt();
        membersByGroup_[group].append(row);
        // The exact lookup of a pair finds its first row.
        const QPair<int, int> key(group, member);
        if (!memberSnapshot_.contains(key))
            memberSnapshot_.insert(key, row.value(Column(kind_.valueColumn)));
    }
}

void TGroupRecord::Close() {
    groups_.Close();
    groupById_.clear();
    membersByGroup_.clear();
    memberSnapshot_.clear();
}

TRecordBody TGroupRecord::Build(int n) {
    try {
        if (!IsOpen())
            Open();
        const auto group = groupById_.constFind(n);
        if (group == groupById_.cend())
            return DefaultBody();
        // A group row without links still gets its label and mask, since value(n) then gives an
        // empty list.
        return BodyFromRows(*group, membersByGroup_.value(n));
    } catch (...) {
        TRecordError::Rethrow(kind_.queryInfoIndex);
    }
}

QByteArray TGroupRecord::Frame(int n) {
    return TRecordFrame::Build(kind_.code, n - 1, Build(n));
}

bool TGroupRecord::Store(int n, const QByteArray& answer) {
    report_.Clear();
    try {
        const TRecordBody body = TRecordFrame::AnswerBody(kind_.code, answer, kind_.queryInfoIndex);
        if (n < 1 || n > kind_.count)
            throw TRecordError(kind_.queryInfoIndex,
                               QStringLiteral("group record %1 out of range").arg(n));
        if (body.Byte(0) == 0)
            return false;
        if (!IsOpen())
            Open();
        // Links go first and their failed statements are only reported, whereas a failing group
        // row throws; the link changes made by then stay.
        StoreMembers(n, body);
        StoreGroupRow(n, body);
        return true;
    } catch (...) {
        TRecordError::Rethrow(kind_.queryInfoIndex);
    }
}

void TGroupRecord::StoreMembers(int n, const TRecordBody& body) {
    const TRecordRowWriter writer(memberDb_, kind_.statementInfoIndex);
    const QString table = Column(kind_.linkTable);
    const QString groupColumn = Column(kind_.linkGroupColumn);
    const QString memberColumn = Column(kind_.memberColumn);
    const QString valueColumn = Column(kind_.valueColumn);
    for (int i = 0; i < Members; ++i) {
        const int memberByte = body.Byte(MembersOffset + i);
        if (memberByte == 0)
            continue;
        const int member = TEquipmentNumbering::FirstNumber(controller_) + i;
        const std::optional<int> value = StoredValue(memberByte);
        if (!value) {
            report_.Add(kind_.statementInfoIndex,
                        QStringLiteral("member %1 of group %2: byte %3 names no schedule")
                            .arg(member)
                            .arg(n)
                            .arg(memberByte),
                        {TRecordSubject::Kind::Group, n, member});
            continue;
        }
        const TRecordRow row{{groupColumn, n}, {memberColumn, member}, {valueColumn, *value}};
        // Catching inside the loop confines a failed statement to its member. Exceptions of other
        // types leave the loop and reach Store.
        try {
            // The snapshot is not refreshed: each pair of group and member comes in one record.
            const auto known = memberSnapshot_.constFind(qMakePair(n, member));
            if (known == memberSnapshot_.cend()) {
                writer.Insert(table, {groupColumn, memberColumn, valueColumn}, row);
            } else if (known->isNull() || known->toInt() != *value) {
                // An equal value needs no statement. The NULL test matters because a NULL converts
                // to 0 and would pass for a stored 0, as when byte 1 arrives for a link whose
                // value is NULL.
                writer.Update(table, {valueColumn}, row, {groupColumn, memberColumn}, row);
            }
        } catch (const TRecordError& e) {
            report_.Add(
                kind_.statementInfoIndex,
                QStringLiteral("member %1 of group %2: %3").arg(member).arg(n).arg(e.Detail()),
                {TRecordSubject::Kind::Group, n, member});
        }
    }
}

void TGroupRecord::StoreGroupRow(int n, const TRecordBody& body) {
    const QString idColumn = Column(kind_.idColumn);
    QString label = body.Text(LabelOffset, LabelWidth);
    // An empty label is replaced, so group 7 is stored as "Groupe 7".
    if (label.isEmpty())
        label = QStringLiteral("Groupe %1").arg(n);
    TRecordRow row{{idColumn, n},
                   {Column(kind_.validColumn), body.Letter(0)},
                   {Column(kind_.labelColumn), label}};
    QStringList columns{Column(kind_.validColumn), Column(kind_.labelColumn)};
    if (kind_.sectorColumn) {
        row.insert(Column(kind_.sectorColumn),
                   static_cast<qlonglong>(body.SectorMask(SectorOffset)));
        columns << Column(kind_.sectorColumn);
    }
    const TRecordRowWriter writer(db_, kind_.queryInfoIndex);
    const QString table = Column(kind_.groupTable);
    if (groupById_.contains(n)) {
        writer.Update(table, columns, row, {idColumn}, row);
    } else {
        writer.Insert(table, QStringList{idColumn} << columns, row);
        groups_.Append(row);
    }
    // The cache changes only after the write has succeeded, and a second store of the same new
    // group then updates instead of inserting again.
    groupById_.insert(n, row);
}

} // namespace tess
