/*
 * Converts the LECTEURS rows of one controller to reader records and stores received records back.
 * Both directions share a snapshot of the rows, opened on first use. Build walks it with a cursor,
 * so records must be requested in ascending order after an Open, while Store finds its row by
 * reader number and keeps the snapshot in step with what it writes. Layout maps most columns to
 * bytes; the four keypad columns are packed separately, two to a byte.
 */
#include "common/records/TReaderRecord.h"

#include "common/records/TEquipmentNumbering.h"
#include "common/records/TRecordError.h"
#include "common/records/TRecordFrame.h"
#include "common/records/TRecordRowWriter.h"

namespace tess {

namespace {

const QString kTable = QStringLiteral("LECTEURS");
const QString kNumber = QStringLiteral("NUM_LECT");

using L = TRecordLayout;

} // namespace

const TRecordLayout& TReaderRecord::Layout() {
    static const TRecordLayout layout{
        L::LetterField(0, "VALIDE"),       L::TextField(1, 17, "LIBELLE"),
        L::SectorMaskField(18, "SOCIETE"), L::ByteField(22, "CT_PORTE"),
        L::ByteField(23, "AUTOR_PASG"),    L::ByteField(24, "ALARME"),
        L::LetterField(25, "FORCE"),       L::LetterField(26, "BUZZER"),
        L::ByteField(27, "TEMP_RELAIS"),   L::LetterField(28, "CDE_RELAIS"),
        L::ByteField(29, "ACC_LIBRE"),     L::LetterField(30, "PRESENCE"),
        L::LetterField(31, "POUS_ENTREE"), L::ByteField(32, "DEGRADE"),
        L::TextField(33, 17, "BADGE"),     L::ByteField(50, "LG_BADGE"),
        L::LetterField(51, "SAS"),         L::ByteField(52, "ACCOMPAGNE"),
        L::ByteField(53, "ZONE_APB"),      L::LetterField(54, "MODE_APB"),
        L::ByteField(55, "CRISE"),         L::ByteField(56, "MODELE"),
        L::LetterField(59, "REF"),
    };
    return layout;
}

// The order by NUM_LECT is required: Build compares only the row under its cursor with the
// requested record.
QString TReaderRecord::Query() {
    return QStringLiteral(
        "SELECT NUM_LECT, ID_CENTRALE, NUMERO_BUS, VALIDE, LIBELLE, CT_PORTE, AUTOR_PASG, ALARME,"
        " FORCE, BUZZER, TEMP_RELAIS, CDE_RELAIS, ACC_LIBRE,"
        " POUS_ENTREE, DEGRADE, BADGE, LG_BADGE, PRESENCE,"
        " SAS, SOCIETE, ACCOMPAGNE, ZONE_APB, CRISE, MODELE,"
        " MODE_APB, CLAVIER, CLAVIER_BUS, CLAVIER_ADR, CLAVIER_NUM, REF"
        " FROM LECTEURS"
        " WHERE ID_CENTRALE = ? ORDER BY NUM_LECT");
}

// The body sent for a number without a reader. The offsets are those of Layout, for example 23 for
// AUTOR_PASG, and must move with it. Byte 0 stays 0, which Store takes as no reader.
TRecordBody TReaderRecord::DefaultBody() {
    TRecordBody body(Length);
    body.PutByte(22, 1);
    body.PutByte(23, 30);
    body.PutByte(24, 60);
    body.PutByte(25, 'N');
    body.PutByte(26, 'N');
    body.PutByte(27, 10);
    body.PutByte(28, 'N');
    body.PutByte(30, 'O');
    body.PutByte(31, 'N');
    body.PutByte(32, 2);
    body.PutByte(50, 8);
    body.PutByte(51, 'N');
    body.PutByte(54, 'D');
    return body;
}

TRecordBody TReaderRecord::BodyFromRow(const TRecordRow& row) {
    TRecordBody body(Length);
    Layout().Fill(row, body);
    const auto number = [&row](const char* column) {
        return row.value(QString::fromLatin1(column)).toInt();
    };
    // Each byte holds two values, one per half: CLAVIER 2 and CLAVIER_BUS 3 give 2 * 16 + 3 = 35,
    // which RowFromBody splits back into 35 >> 4 = 2 and 35 & 15 = 3. The second value of each
    // pair must stay within 0 to 15, or it spills into the first.
    body.PutByte(KeypadOffset, number("CLAVIER") * 16 + number("CLAVIER_BUS"));
    body.PutByte(KeypadAddressOffset, number("CLAVIER_ADR") * 16 + number("CLAVIER_NUM"));
    return body;
}

TRecordRow TReaderRecord::RowFromBody(const TRecordBody& body) {
    TRecordRow row;
    Layout().Read(body, row);
    row[QStringLiteral("CLAVIER")] = body.Byte(KeypadOffset) >> 4;
    row[QStringLiteral("CLAVIER_BUS")] = body.Byte(KeypadOffset) & 0x0F;
    row[QStringLiteral("CLAVIER_ADR")] = body.Byte(KeypadAddressOffset) >> 4;
    row[QStringLiteral("CLAVIER_NUM")] = body.Byte(KeypadAddressOffset) & 0x0F;
    return row;
}

// Must name the same columns that RowFromBody fills, as Store uses this list for both its update
// and its insert.
QStringList TReaderRecord::StoredColumns() {
    return Layout().Columns() << QStringLiteral("CLAVIER") << QStringLiteral("CLAVIER_BUS")
                              << QStringLiteral("CLAVIER_ADR") << QStringLiteral("CLAVIER_NUM");
}

TReaderRecord::TReaderRecord(QSqlDatabase db, int controller) : db_(db), controller_(controller) {}

void TReaderRecord::Open() {
    rows_.Open(db_, Query(), {controller_}, InfoIndex);
    cursor_ = 0;
}

void TReaderRecord::Close() {
    rows_.Close();
    cursor_ = 0;
}

TRecordBody TReaderRecord::Build(int n) {
    try {
        if (!IsOpen())
            Open();
        const TRecordRows& rows = rows_.Rows();
        // Reader 130 belongs to record 130 % 64 + 1 = 3. Until that record is requested the cursor
        // stays put and the records before it get the default body.
        if (cursor_ >= rows.size() || rows[cursor_].value(kNumber).toInt() % 64 + 1 != n)
            return DefaultBody();
        TRecordBody body = BodyFromRow(rows[cursor_]);
        // A row is used up once built, so asking again for the same n, through Build or Frame,
        // yields the default body until the snapshot is reopened.
        ++cursor_;
        return body;
    } catch (...) {
        TRecordError::Rethrow(InfoIndex);
    }
}

QByteArray TReaderRecord::Frame(int n) {
    return TRecordFrame::Build(Code, n - 1, Build(n));
}

bool TReaderRecord::Store(int index, const QByteArray& answer) {
    try {
        // The index counts from 0 here, whereas Build and Frame count records from 1.
        if (index < 0 || index >= Count)
            throw TRecordError(InfoIndex,
                               QStringLiteral("reader index %1 out of range").arg(index));
        const TRecordBody body = TRecordFrame::AnswerBody(Code, answer, InfoIndex);
        if (body.Byte(0) == 0)
            return false;
        if (!IsOpen())
            Open();
        const int number = TEquipmentNumbering::FirstNumber(controller_) + index;
        TRecordRow row = RowFromBody(body);
        const TRecordRowWriter writer(db_, InfoIndex);
        if (TRecordRow* existing = rows_.FindFirst(kNumber, number)) {
            // Only the columns carried by the record are updated; the controller and bus of an
            // existing reader stay as the site has them.
            writer.Update(kTable, StoredColumns(), row, {kNumber}, {{kNumber, number}});
            for (auto it = row.cbegin(); it != row.cend(); ++it)
                existing->insert(it.key(), it.value());
            return true;
        }
        row[kNumber] = number;
        row[QStringLiteral("ID_CENTRALE")] = controller_;
        // Sixteen readers per bus: indexes 0 to 15 give bus 1, 16 gives bus 2 and 63 gives bus 4.
        row[QStringLiteral("NUMERO_BUS")] = index / 16 + 1;
        writer.Insert(
            kTable,
            QStringList{kNumber, QStringLiteral("ID_CENTRALE"), QStringLiteral("NUMERO_BUS")}
                << StoredColumns(),
            row);
        // With the new row in the snapshot, a second answer for this reader takes the update path
        // instead of inserting it again.
        rows_.Append(row);
        return true;
    } catch (...) {
        TRecordError::Rethrow(InfoIndex);
    }
}

} // namespace tess
