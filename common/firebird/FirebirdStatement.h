#pragma once

#include "common/firebird/FirebirdTransaction.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <memory>
#include <vector>

#include <ibase.h>

namespace tess {

// One SQL statement prepared once on an attachment made by Qt's QIBASE driver and executed in
// any of its transactions (`FirebirdTransaction`), values bound at each execution: what the
// driver's queries cannot do, as each stays bound to the transaction it was prepared in.
//
// Values are bound and read back exactly as the driver binds and reads them, so that rows
// written here and rows written through the driver are alike for every reader: a value takes
// the type the statement describes for its parameter (a number cut to a SMALLINT as a C cast
// cuts it, a scaled number rounded), a null value is NULL where the parameter admits it, texts
// travel as UTF-8 cut to the parameter's length, and a column reads as the driver's `QVariant`
// of it (texts from UTF-8, dates and times without time zone).
//
// A statement with `RETURNING` is not for this class (it would hold its transaction). Only the
// thread of the connection uses it; it must be freed (`Free`, or its destructor) before its
// attachment is detached.
class FirebirdStatement {
public:
    FirebirdStatement(isc_db_handle attachment, QByteArray sql);
    ~FirebirdStatement();
    FirebirdStatement(const FirebirdStatement&) = delete;
    FirebirdStatement& operator=(const FirebirdStatement&) = delete;

    // Prepares the statement in the transaction (any running one of the attachment). False with
    // the client's message.
    bool Prepare(FirebirdTransaction& transaction, QString& error);
    bool IsPrepared() const { return handle_ != 0; }

    // Binds the values in order and executes the statement in the transaction; a select opens
    // its cursor (closing the one of an earlier execution). False with the client's message.
    bool Execute(FirebirdTransaction& transaction, const QVariantList& values, QString& error);
    // The next row of the executed select into `row`: false at the end (error left empty) or on
    // an error (with its message). A blob column reads as its bytes (`QByteArray`), read whole
    // in the transaction of the execution.
    bool Fetch(QVariantList& row, QString& error);
    // Closes the cursor of a select, if open.
    void CloseCursor();

    // What the last failed `Prepare`, `Execute` or `Fetch` said of the database (`None` after a
    // success); a value that cannot be bound is `Refused`.
    FirebirdFailure LastFailure() const { return failure_; }

    // Releases the statement on the client.
    void Free();
    // Drops the handle without a call to the client: its attachment is gone, and the client
    // released the statement with it.
    void Forget();

private:
    struct Area;
    bool BindValue(int index, const QVariant& value, QString& error);
    QVariant ReadColumn(int index) const;
    bool ReadBlob(const ISC_QUAD& id, QByteArray& bytes, QString& error);

    isc_db_handle attachment_;
    QByteArray sql_;
    isc_stmt_handle handle_ = 0;
    // The transaction of the last execution, in which its rows' blobs are read.
    isc_tr_handle* transaction_ = nullptr;
    bool select_ = false;
    bool cursorOpen_ = false;
    FirebirdFailure failure_ = FirebirdFailure::None;
    std::unique_ptr<Area> input_;
    std::unique_ptr<Area> output_;
};

} // namespace tess
