#pragma once

#include <QSqlDatabase>
#include <QString>

namespace tess {

// The columns of one `T_OPERATEURS_OPR` row that the operator editor shows and writes
// (`OPR_EVENTS` is never touched). `Password` is the stored (enciphered) form.
struct OperatorRow {
    qint32 Id = 0;
    QString Name;
    QString Password;
    QString Label;
    QString Code;
    qint32 Site = 0;     // OPR_SITE, 0 (or NULL) for no linked site
    qint32 Group = 3;    // OPR_GROUPE
    QString Rights;      // OPR_DROITS
    qint32 Sectors = -1; // SECTEURS

    bool operator==(const OperatorRow&) const = default;
};

// The operator editor's copy of one operator row, read when the dialog is shown and written
// once, at the save: an existing operator's row is updated, a new operator's row is inserted.
// Nothing reaches the database before `Post`, so a new operator that is discarded leaves no
// trace. Every value is a bound parameter; failures throw an error naming the operation with
// the database's message nested.
class OperatorRowEditor {
public:
    explicit OperatorRowEditor(QSqlDatabase cnxApplication) : db_(cnxApplication) {}

    // Reads the operator's row; false when there is none (the copy is then left empty).
    bool Load(qint32 id);
    // Starts a new operator's row with that id: type "Standard" and both model items 0
    // (`OPR_GROUPE` 3), every sector (the column's default), nothing else.
    void Append(qint32 id);

    OperatorRow& Row() { return row_; }
    const OperatorRow& Row() const { return row_; }
    bool IsNew() const { return isNew_; }
    // Whether the copy is being edited (between Load/Append and Post/Cancel).
    bool IsEditing() const { return editing_; }

    // Writes the copy: inserts a new row, updates an existing one (throws when that row is
    // gone). The copy stays new until
    // `MarkStored`: inside a caller's transaction the insert counts only once it is committed.
    void Post();
    // The posted copy was committed: from now on it is an existing row.
    void MarkStored();
    // Drops the copy; the database keeps what it had.
    void Cancel();

private:
    QSqlDatabase db_;
    OperatorRow row_;
    bool isNew_ = false;
    bool editing_ = false;
};

} // namespace tess
