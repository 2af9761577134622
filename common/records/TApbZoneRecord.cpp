/*
 * Packs an anti-passback zone's row into a 30-byte body and unpacks a received body into the same
 * columns. Layout moves the letters, the label and the sector mask, while the delay and the
 * threshold pass through RecordWords, so a change to either number must be made in both
 * BodyFromRow and RowFromBody. BodyFor takes a null row as a zone without settings and sends the
 * defaults.
 */
#include "common/records/TApbZoneRecord.h"

#include "common/records/RecordWords.h"

namespace tess {

using L = TRecordLayout;

namespace {

const QString kDelay = QStringLiteral("APB_TEMPO");
const QString kThreshold = QStringLiteral("APB_SEUIL");

} // namespace

const TNumberedTableRecord::Kind& TApbZoneRecord::ZoneKind() {
    // The 1 is the first zone number: zone 1 travels at index 0 and zone 16 at index 15.
    static const Kind kind{Code,    Count,     1,   "T_ANTIPASSBACK_APB", "APB_ID", "APB_LIBELLE",
                           "Zone ", InfoIndex, true};
    return kind;
}

const TRecordLayout& TApbZoneRecord::Layout() {
    static const TRecordLayout layout{
        L::LetterField(0, "APB_VALIDE"),
        L::TextField(LabelOffset, LabelWidth, "APB_LIBELLE"),
        L::SectorMaskField(SectorOffset, "APB_SOCIETE"),
        L::LetterField(22, "APB_COMPORTEMENT"),
        L::LetterField(25, "APB_ENREGISTREMENT"),
        L::LetterField(26, "APB_CRISE"),
        L::LetterField(27, "APB_COMPTAGE"),
    };
    return layout;
}

QString TApbZoneRecord::Query() {
    // Each column that Layout and BodyFromRow look up by name has to be selected here.
    return QStringLiteral("SELECT APB_ID, APB_LIBELLE, APB_VALIDE, APB_SOCIETE, APB_COMPORTEMENT,"
                          " APB_TEMPO, APB_ENREGISTREMENT, APB_CRISE, APB_COMPTAGE, APB_SEUIL"
                          " FROM T_ANTIPASSBACK_APB ORDER BY APB_ID");
}

TRecordBody TApbZoneRecord::DefaultBody() {
    TRecordBody body(Length);
    body.PutByte(22, 'S');
    body.PutByte(25, 'B');
    body.PutByte(26, 'N');
    body.PutByte(27, 'N');
    return body;
}

TRecordBody TApbZoneRecord::BodyFromRow(const TRecordRow& row) {
    TRecordBody body(Length);
    Layout().Fill(row, body);
    RecordWords::PutBigEndian16(body, DelayOffset, row.value(kDelay));
    // Two bytes hold the low 16 bits only: a threshold of 300 travels as 1 and 44 and reads back
    // as 1 × 256 + 44, while 65536 would travel as 0.
    RecordWords::PutBigEndian16(body, ThresholdOffset, row.value(kThreshold));
    return body;
}

TApbZoneRecord::TApbZoneRecord(QSqlDatabase db) : TNumberedTableRecord(ZoneKind(), db) {}

TRecordBody TApbZoneRecord::BodyFor(int, const TRecordRow* row) {
    return row ? BodyFromRow(*row) : DefaultBody();
}

TRecordRow TApbZoneRecord::RowFromBody(const TRecordBody& body) const {
    TRecordRow row;
    Layout().Read(body, row);
    row[kDelay] = RecordWords::BigEndian16(body, DelayOffset);
    row[kThreshold] = RecordWords::BigEndian16(body, ThresholdOffset);
    return row;
}

} // namespace tess
