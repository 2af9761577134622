/*
 * Turns a family's row into its 36-byte body and a received body back into columns. Layout covers
 * the fields that copy straight across; the two lift bytes are worked out separately, since each
 * one merges a choice column and a group column. Both directions walk kLifts, so the normal and
 * the crisis lifts follow one rule.
 */
#include "common/records/TFamilyRecord.h"

namespace tess {

using L = TRecordLayout;

namespace {

// One lift byte and the two columns behind it; the group column counts only when the choice column
// holds LiftGroupChoice.
struct LiftColumns {
    int offset;
    const char* choice;
    const char* group;
};

const LiftColumns kLifts[] = {
    {TFamilyRecord::LiftOffset, "FAM_ASCENSEURS", "GRA_ID"},
    {TFamilyRecord::CrisisLiftOffset, "FAM_ASCENSEURS_CRISE", "GRA_ID_CRISE"},
};

} // namespace

const TNumberedTableRecord::Kind& TFamilyRecord::FamilyKind() {
    // The 0 is the first family number, so family 5 has index 5, where a table counting from 1
    // would give 4.
    static const Kind kind{Code,       Count,     0,    "T_FAMILLES_FAM", "FAM_ID", "FAM_LIBELLE",
                           "Famille ", InfoIndex, false};
    return kind;
}

const TRecordLayout& TFamilyRecord::Layout() {
    static const TRecordLayout layout{
        L::LetterField(0, "FAM_VALIDE"),
        L::TextField(LabelOffset, LabelWidth, "FAM_LIBELLE"),
        L::SectorMaskField(SectorOffset, "FAM_SOCIETE"),
        L::ByteField(28, "FAM_LECTEURS"),
        L::ByteField(29, "GRL_PRINCIPAL"),
        L::ByteField(30, "GRL_ADDITIONNEL"),
        L::ByteField(31, "FAM_LECTEURS_CRISE"),
        L::ByteField(32, "GRL_PRINCIPAL_CRISE"),
        L::ByteField(33, "GRL_ADDITIONNEL_CRISE"),
        L::ByteField(34, "FAM_REST_HORAIRE"),
        L::ByteField(35, "FAM_REST_HORAIRE_CRISE"),
    };
    return layout;
}

QString TFamilyRecord::Query() {
    return QStringLiteral(
        "SELECT FAM_ID, FAM_LIBELLE, FAM_VALIDE, FAM_SOCIETE, FAM_ASCENSEURS,"
        " GRA_ID, FAM_ASCENSEURS_CRISE, GRA_ID_CRISE, FAM_LECTEURS, GRL_PRINCIPAL,"
        " GRL_ADDITIONNEL, FAM_LECTEURS_CRISE, GRL_PRINCIPAL_CRISE, GRL_ADDITIONNEL_CRISE,"
        " FAM_REST_HORAIRE, FAM_REST_HORAIRE_CRISE"
        " FROM T_FAMILLES_FAM ORDER BY FAM_ID");
}

TRecordBody TFamilyRecord::DefaultBody() {
    TRecordBody body(Length);
    body.PutByte(23, 'N');
    return body;
}

TRecordBody TFamilyRecord::BodyFromRow(const TRecordRow& row) {
    // Starting from the default body puts its constant letter into a stored family's record too.
    TRecordBody body = DefaultBody();
    Layout().Fill(row, body);
    // A family knows no lift choice but its lift group: any other choice sends 0.
    for (const LiftColumns& lift : kLifts) {
        const bool byGroup = row.value(QString::fromLatin1(lift.choice)).toInt() == LiftGroupChoice;
        // Choice 2 with group 5 sends 5; choice 1 with group 5 sends 0, so a group number left
        // over from an earlier choice does not travel.
        body.PutByte(lift.offset, byGroup ? row.value(QString::fromLatin1(lift.group)) : 0);
    }
    return body;
}

TFamilyRecord::TFamilyRecord(QSqlDatabase db) : TNumberedTableRecord(FamilyKind(), db) {}

TRecordBody TFamilyRecord::BodyFor(int, const TRecordRow* row) {
    return row ? BodyFromRow(*row) : DefaultBody();
}

TRecordRow TFamilyRecord::RowFromBody(const TRecordBody& body) const {
    TRecordRow row;
    Layout().Read(body, row);
    for (const LiftColumns& lift : kLifts) {
        const int group = body.Byte(lift.offset);
        // The byte alone decides both columns: 5 gives choice 2 and group 5, while 0 gives choice
        // 0 and a NULL group. Group 0 therefore cannot be told from having no group.
        row[QString::fromLatin1(lift.choice)] = group > 0 ? LiftGroupChoice : 0;
        row[QString::fromLatin1(lift.group)] = group > 0 ? QVariant(group) : QVariant();
    }
    return row;
}

} // namespace tess
