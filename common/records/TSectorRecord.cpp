/*
 * Converts sector rows to and from a 52-byte body, using one field layout for both directions so
 * that they cannot drift apart. The layout covers the validity letter and the label; the other
 * columns and bytes are not its concern.
 */
#include "common/records/TSectorRecord.h"

namespace tess {

using L = TRecordLayout;

const TNumberedTableRecord::Kind& TSectorRecord::SectorKind() {
    static const Kind kind{Code,      Count,      1,         "SECTEURS", "ID",
                           "LIBELLE", "Secteur ", InfoIndex, true};
    return kind;
}

const TRecordLayout& TSectorRecord::Layout() {
    static const TRecordLayout layout{L::LetterField(0, "VALIDE"),
                                      L::TextField(LabelOffset, LabelWidth, "LIBELLE")};
    return layout;
}

QString TSectorRecord::Query() {
    return QStringLiteral("SELECT ID, LIBELLE, VALIDE FROM SECTEURS ORDER BY ID");
}

// The condition letters fill bytes 20 to 51. BodyFromRow starts from this body and then lets the
// layout write its two fields, so the letters remain in it.
TRecordBody TSectorRecord::DefaultBody() {
    TRecordBody body(Length);
    for (int i = 0; i < Conditions; ++i)
        body.PutByte(ConditionsOffset + i, 'I');
    return body;
}

TRecordBody TSectorRecord::BodyFromRow(const TRecordRow& row) {
    TRecordBody body = DefaultBody();
    Layout().Fill(row, body);
    return body;
}

TSectorRecord::TSectorRecord(QSqlDatabase db) : TNumberedTableRecord(SectorKind(), db) {}

TRecordBody TSectorRecord::BodyFor(int, const TRecordRow* row) {
    return row ? BodyFromRow(*row) : DefaultBody();
}

TRecordRow TSectorRecord::RowFromBody(const TRecordBody& body) const {
    TRecordRow row;
    Layout().Read(body, row);
    return row;
}

} // namespace tess
