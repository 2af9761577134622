/*
 * Holds one operator row in memory between reading and saving. Load or Append starts the copy, the
 * caller changes it through Row, and Post writes it by insert or update depending on `isNew_`.
 * Post leaves both flags alone, so after a rolled back transaction the same copy can be posted
 * again; MarkStored follows the commit.
 */
#include "workstation/operators/OperatorRowEditor.h"

#include "common/platform/ExceptionChain.h"
#include "workstation/operators/ApplicationStatement.h"
#include "workstation/operators/OperatorGroup.h"

namespace tess {

namespace {

// A NULL column reads as the empty text; Firebird's CHAR-free VARCHARs need no trimming.
QString Text(const QVariant& value) {
    return value.isNull() ? QString() : value.toString();
}

} // namespace

bool OperatorRowEditor::Load(qint32 id) {
    try {
        // The query comes before the reset below, so a failed read leaves the previous copy and
        // its flags as they were.
        const QList<ApplicationStatement::Row> rows = ApplicationStatement::Rows(
            db_,
            QStringLiteral("select OPR_ID, OPR_NOM, OPR_MDP, OPR_LIBELLE, OPR_CODE, OPR_SITE, "
                           "OPR_GROUPE, OPR_DROITS, SECTEURS from T_OPERATEURS_OPR where OPR_ID=?"),
            {id});
        row_ = OperatorRow();
        isNew_ = false;
        editing_ = !rows.isEmpty();
        if (rows.isEmpty())
            return false;
        const ApplicationStatement::Row& r = rows.first();
        // The positions follow the column order of the select above, so the two must change
        // together. A NULL number reads as 0, which for OPR_SITE means no linked site.
        row_.Id = r.at(0).toInt();
        row_.Name = Text(r.at(1));
        row_.Password = Text(r.at(2));
        row_.Label = Text(r.at(3));
        row_.Code = Text(r.at(4));
        row_.Site = r.at(5).toInt();
        row_.Group = r.at(6).toInt();
        row_.Rights = Text(r.at(7));
        row_.Sectors = r.at(8).toInt();
        return true;
    } catch (...) {
        RethrowNested(QStringLiteral("OperatorRowEditor::Load"));
    }
}

void OperatorRowEditor::Append(qint32 id) {
    // The reset also brings back the struct's defaults, among them -1 for the sectors.
    row_ = OperatorRow();
    row_.Id = id;
    row_.Group = OperatorGroup::NewOperatorValue;
    isNew_ = true;
    editing_ = true;
}

void OperatorRowEditor::Post() {
    try {
        // The values are bound by position. OPR_ID comes last because it closes the update's where
        // clause, and the insert lists its columns in the same order to share this list.
        const QVariantList values{row_.Name,  row_.Password, row_.Label,   row_.Code, row_.Site,
                                  row_.Group, row_.Rights,   row_.Sectors, row_.Id};
        if (isNew_) {
            ApplicationStatement::Execute(
                db_,
                QStringLiteral("insert into T_OPERATEURS_OPR (OPR_NOM, OPR_MDP, OPR_LIBELLE, "
                               "OPR_CODE, OPR_SITE, OPR_GROUPE, OPR_DROITS, SECTEURS, OPR_ID) "
                               "values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                values);
        } else {
            const int changed = ApplicationStatement::Execute(
                db_,
                QStringLiteral("update T_OPERATEURS_OPR set OPR_NOM=?, OPR_MDP=?, OPR_LIBELLE=?, "
                               "OPR_CODE=?, OPR_SITE=?, OPR_GROUPE=?, OPR_DROITS=?, SECTEURS=? "
                               "where OPR_ID=?"),
                values);
            // The row was deleted since it was read (from another workstation): nothing was
            // written, and the save must not pass for done.
            if (changed != 1)
                throw TessalineError(QStringLiteral("T_OPERATEURS_OPR: OPR_ID=%1").arg(row_.Id));
        }
    } catch (...) {
        RethrowNested(QStringLiteral("OperatorRowEditor::Post"));
    }
}

void OperatorRowEditor::MarkStored() {
    isNew_ = false;
    editing_ = false;
}

void OperatorRowEditor::Cancel() {
    // Only the editing flag drops; the values stay readable in Row until the next Load or Append.
    editing_ = false;
}

} // namespace tess
