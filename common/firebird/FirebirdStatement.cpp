/*
 * Runs one prepared statement through the Firebird client API, turning `QVariant` values into the
 * client's raw buffers and back. `Prepare` lets the client describe parameters and columns, and
 * sizes one `Area` for each side. `Execute` then fills the input area through `BindValue`, and
 * each `Fetch` overwrites the output area, from which `ReadColumn` and `ReadBlob` build the row.
 * `cursorOpen_` ties these together: a successful select sets it, and the end of the rows, a
 * failed fetch or a new execution clears it.
 */
#include "common/firebird/FirebirdStatement.h"

#include "common/firebird/FirebirdStatusText.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>
#include <cstring>

namespace tess {

namespace {

// Day zero of the client's date count: 2000-01-01 is stored as 51544, and earlier days than this
// one are negative.
const QDate BaseDate(1858, 11, 17);

// A scaled number as the driver writes it: rounded to the column's scale.
qint64 Scaled(const QVariant& value, int scale) {
    // The scale is negative for digits after the point: with scale -2, 12.347 becomes 1234.7, then
    // 1235. Halves go upwards, also below zero: -0.125 gives -12.
    return qint64(std::floor(0.5 + value.toDouble() * std::pow(10.0, -scale)));
}

// Null as the driver sees it: no value, or a value of a type that has a null state in it.
bool IsNullValue(const QVariant& value) {
    return !value.isValid() || value.isNull();
}

} // namespace

// An XSQLDA with the buffers of its variables.
struct FirebirdStatement::Area {
    // Raw bytes, because an XSQLDA ends in an array of variables whose length is known only at run
    // time.
    std::vector<char> block;
    // Each variable's `sqldata` points into its entry here, so the entries must keep their size
    // after `Allocate`.
    std::vector<std::vector<char>> data;
    std::vector<short> indicators;

    explicit Area(int count) { Resize(count); }
    XSQLDA* Get() { return reinterpret_cast<XSQLDA*>(block.data()); }
    const XSQLDA* Get() const { return reinterpret_cast<const XSQLDA*>(block.data()); }
    // Starts again from zeroed bytes, so earlier descriptions and buffer pointers are lost: the
    // statement must be described again afterwards, and `Allocate` called after that. There is
    // room for one variable even when the count is 0.
    void Resize(int count) {
        block.assign(XSQLDA_LENGTH(qMax(count, 1)), 0);
        Get()->version = SQLDA_VERSION1;
        Get()->sqln = short(qMax(count, 1));
    }
    // Buffers for what the statement described: the value, and an indicator for each
    // variable (every one may be bound NULL or read NULL).
    void Allocate() {
        XSQLDA* da = Get();
        // Both vectors get their full size before the loop takes addresses in them; growing them
        // later would leave the variables pointing at released memory.
        data.assign(da->sqld, {});
        indicators.assign(da->sqld, 0);
        for (int i = 0; i < da->sqld; ++i) {
            XSQLVAR& var = da->sqlvar[i];
            // The lowest bit of `sqltype` only says whether NULL is admitted; the rest is the
            // type.
            const int type = var.sqltype & ~1;
            // A VARYING value has a two-byte length in front of its text, so `sqllen` 40 needs 42
            // bytes. Others get at least 8, which also covers the eight-byte form of SQL_LONG in
            // `BindValue`.
            data[i].assign(
                type == SQL_VARYING ? var.sqllen + sizeof(short) : qMax<int>(var.sqllen, 8), 0);
            var.sqldata = data[i].data();
            var.sqlind = &indicators[i];
        }
    }
};

FirebirdStatement::FirebirdStatement(isc_db_handle attachment, QByteArray sql)
    : attachment_(attachment), sql_(std::move(sql)) {}

FirebirdStatement::~FirebirdStatement() {
    Free();
}

// Each client call after the allocation runs only if the ones before it succeeded, so `status`
// still holds the first failure when the common exit below reads it. A failure there also frees
// the half-prepared statement.
bool FirebirdStatement::Prepare(FirebirdTransaction& transaction, QString& error) {
    Free();
    ISC_STATUS_ARRAY status;
    isc_dsql_allocate_statement(status, &attachment_, &handle_);
    failure_ = FirebirdFailureOf(status);
    if (FirebirdFailed(status)) {
        error = FirebirdStatusText(status, "Could not allocate statement");
        handle_ = 0;
        return false;
    }
    output_ = std::make_unique<Area>(1);
    isc_dsql_prepare(status, transaction.Handle(), &handle_, 0, sql_.constData(), SQL_DIALECT_V6,
                     output_->Get());
    // The client reports in `sqld` how many columns there are, even when only `sqln` fit. A select
    // of 3 columns comes back with `sqld` 3 and `sqln` 1, so the area grows to 3 and is described
    // a second time.
    if (!FirebirdFailed(status) && output_->Get()->sqld > output_->Get()->sqln) {
        output_->Resize(output_->Get()->sqld);
        isc_dsql_describe(status, &handle_, SQL_DIALECT_V6, output_->Get());
    }
    // Parameters follow the same two steps; a statement without any leaves `sqld` at 0.
    input_ = std::make_unique<Area>(1);
    if (!FirebirdFailed(status))
        isc_dsql_describe_bind(status, &handle_, SQL_DIALECT_V6, input_->Get());
    if (!FirebirdFailed(status) && input_->Get()->sqld > input_->Get()->sqln) {
        input_->Resize(input_->Get()->sqld);
        isc_dsql_describe_bind(status, &handle_, SQL_DIALECT_V6, input_->Get());
    }
    char info[8] = {};
    const char item = isc_info_sql_stmt_type;
    if (!FirebirdFailed(status))
        isc_dsql_sql_info(status, &handle_, 1, &item, sizeof info, info);
    failure_ = FirebirdFailureOf(status);
    if (FirebirdFailed(status)) {
        error = FirebirdStatusText(status, "Could not prepare statement");
        Free();
        return false;
    }
    // The reply holds the item code in byte 0, the length of the value in bytes 1 and 2 (low byte
    // first), and the value from byte 3 on.
    const int length = isc_vax_integer(info + 1, 2);
    select_ = isc_vax_integer(info + 3, short(length)) == isc_info_sql_stmt_select;
    // Buffers come last, when both descriptions are final, as their sizes are taken from the
    // described types and lengths.
    input_->Allocate();
    output_->Allocate();
    return true;
}

// Writes one value into the buffer of its parameter, in the type the client described. `index`
// must be below the parameter count, which `Execute` ensures. The buffers are reused by each
// execution, so the indicator is set again for every value.
bool FirebirdStatement::BindValue(int index, const QVariant& value, QString& error) {
    XSQLVAR& var = input_->Get()->sqlvar[index];
    char* data = var.sqldata;
    // A null for a parameter that does not admit NULL goes on to the conversions below, where an
    // integer becomes 0 and a text becomes empty.
    if (IsNullValue(value) && (var.sqltype & 1)) {
        *var.sqlind = -1;
        return true;
    }
    *var.sqlind = 0;
    switch (var.sqltype & ~1) {
    case SQL_INT64: {
        const qint64 n = var.sqlscale < 0 ? Scaled(value, var.sqlscale) : value.toLongLong();
        std::memcpy(data, &n, sizeof n);
        break;
    }
    case SQL_LONG: {
        // The described length decides how many bytes the client reads: four here, eight in the
        // other branch.
        if (var.sqllen == 4) {
            const qint32 n =
                var.sqlscale < 0 ? qint32(Scaled(value, var.sqlscale)) : qint32(value.toInt());
            std::memcpy(data, &n, sizeof n);
        } else {
            const qint64 n = value.toLongLong();
            std::memcpy(data, &n, sizeof n);
        }
        break;
    }
    case SQL_SHORT: {
        // The cast keeps the low 16 bits: an unscaled 70000 is stored as 4464.
        const short n =
            var.sqlscale < 0 ? short(Scaled(value, var.sqlscale)) : short(value.toInt());
        std::memcpy(data, &n, sizeof n);
        break;
    }
    case SQL_FLOAT: {
        const float n = float(value.toDouble());
        std::memcpy(data, &n, sizeof n);
        break;
    }
    case SQL_DOUBLE: {
        const double n = value.toDouble();
        std::memcpy(data, &n, sizeof n);
        break;
    }
    case SQL_TIMESTAMP: {
        const QDateTime time = value.toDateTime();
        ISC_TIMESTAMP stamp;
        // The client counts time in tenths of a millisecond since midnight: 01:00 is 3600000 ms,
        // stored as 36000000.
        stamp.timestamp_time = ISC_TIME(QTime(0, 0).msecsTo(time.time()) * 10);
        stamp.timestamp_date = ISC_DATE(BaseDate.daysTo(time.date()));
        std::memcpy(data, &stamp, sizeof stamp);
        break;
    }
    case SQL_TYPE_TIME: {
        const ISC_TIME time = ISC_TIME(QTime(0, 0).msecsTo(value.toTime()) * 10);
        std::memcpy(data, &time, sizeof time);
        break;
    }
    case SQL_TYPE_DATE: {
        const ISC_DATE date = ISC_DATE(BaseDate.daysTo(value.toDate()));
        std::memcpy(data, &date, sizeof date);
        break;
    }
    case SQL_VARYING:
    case SQL_TEXT: {
        const QByteArray text = value.toString().toUtf8();
        // The limit counts bytes of UTF-8, not characters: with `sqllen` 4, a text of 6 bytes
        // keeps its first 4.
        const short length = short(qMin<qsizetype>(text.size(), var.sqllen));
        if ((var.sqltype & ~1) == SQL_VARYING) {
            std::memcpy(data, &length, sizeof length);
            std::memcpy(data + sizeof length, text.constData(), length);
        } else {
            std::memcpy(data, text.constData(), length);
            // A fixed-length text has no length of its own, so blanks fill the rest: "ab" in 5
            // bytes gets three. They also cover what an earlier execution left in the buffer.
            std::memset(data + length, ' ', var.sqllen - length);
        }
        break;
    }
    case SQL_BOOLEAN:
        *reinterpret_cast<FB_BOOLEAN*>(data) = value.toBool() ? FB_TRUE : FB_FALSE;
        break;
    default:
        // Blob parameters end here too: blobs are read by this class but not bound. The message
        // counts parameters from 1.
        error = QStringLiteral("parameter %1 has a type this statement cannot bind").arg(index + 1);
        return false;
    }
    return true;
}

// All values are bound before the old cursor is closed, so a refused value leaves that cursor
// open. The transaction is handed to the client at each call and need not be the one of `Prepare`.
bool FirebirdStatement::Execute(FirebirdTransaction& transaction, const QVariantList& values,
                                QString& error) {
    // Anything refused before the call is the statement's or its values' fault.
    failure_ = FirebirdFailure::Refused;
    if (handle_ == 0) {
        error = QStringLiteral("the statement is not prepared");
        return false;
    }
    if (values.size() != input_->Get()->sqld) {
        error = QStringLiteral("%1 values bound to %2 parameters")
                    .arg(values.size())
                    .arg(input_->Get()->sqld);
        return false;
    }
    for (int i = 0; i < values.size(); ++i)
        if (!BindValue(i, values.at(i), error))
            return false;
    // The client refuses to execute a select again while its previous cursor is open.
    CloseCursor();
    ISC_STATUS_ARRAY status;
    isc_dsql_execute(status, transaction.Handle(), &handle_, SQL_DIALECT_V6,
                     input_->Get()->sqld > 0 ? input_->Get() : nullptr);
    failure_ = FirebirdFailureOf(status);
    if (FirebirdFailed(status)) {
        error = FirebirdStatusText(status, "Unable to execute query");
        return false;
    }
    cursorOpen_ = select_;
    // A pointer, not a copy: the transaction's handle must stay in place until the last blob of
    // the rows has been read.
    transaction_ = transaction.Handle();
    return true;
}

// Without an open cursor this is the same answer as the end of the rows, false with an empty
// error, and the client is not called.
bool FirebirdStatement::Fetch(QVariantList& row, QString& error) {
    error.clear();
    failure_ = FirebirdFailure::None;
    if (!cursorOpen_)
        return false;
    ISC_STATUS_ARRAY status;
    const ISC_STATUS result = isc_dsql_fetch(status, &handle_, SQL_DIALECT_V6, output_->Get());
    failure_ = FirebirdFailureOf(status);
    // 100 is the client's code for no more rows. `row` is not touched then and keeps the previous
    // row.
    if (result == 100) {
        CloseCursor();
        return false;
    }
    if (FirebirdFailed(status)) {
        error = FirebirdStatusText(status, "Could not fetch next item");
        CloseCursor();
        return false;
    }
    row.clear();
    for (int i = 0; i < output_->Get()->sqld; ++i) {
        const XSQLVAR& var = output_->Get()->sqlvar[i];
        // A blob that is not NULL needs calls to the client; a NULL one goes to `ReadColumn`,
        // which gives a null `QByteArray`.
        if ((var.sqltype & ~1) != SQL_BLOB || ((var.sqltype & 1) && *var.sqlind)) {
            row << ReadColumn(i);
            continue;
        }
        QByteArray bytes;
        // The column's buffer holds only the blob's eight-byte id, not its content. A failure here
        // leaves in `row` the columns read before it.
        if (!ReadBlob(*reinterpret_cast<const ISC_QUAD*>(var.sqldata), bytes, error)) {
            CloseCursor();
            return false;
        }
        row << bytes;
    }
    return true;
}

bool FirebirdStatement::ReadBlob(const ISC_QUAD& id, QByteArray& bytes, QString& error) {
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    ISC_QUAD blobId = id;
    isc_open_blob2(status, &attachment_, transaction_, &blob, &blobId, 0, nullptr);
    if (!FirebirdFailed(status)) {
        // Segment by segment; a segment longer than the buffer comes in several calls, the
        // last of them without isc_segment.
        char buffer[16384];
        for (;;) {
            unsigned short length = 0;
            const ISC_STATUS result =
                isc_get_segment(status, &blob, &length, sizeof buffer, buffer);
            if (result != 0 && result != isc_segment)
                break;
            bytes.append(buffer, length);
        }
        // The end of the blob arrives as an error code, and clearing it lets the checks below see
        // a success. Any other code stays and fails the read.
        if (status[1] == isc_segstr_eof)
            status[1] = 0;
        // Closing has its own status vector, so that it does not overwrite the outcome of the
        // reading.
        ISC_STATUS_ARRAY closing;
        isc_close_blob(closing, &blob);
    }
    failure_ = FirebirdFailureOf(status);
    if (FirebirdFailed(status)) {
        error = FirebirdStatusText(status, "Unable to read BLOB");
        bytes.clear();
        return false;
    }
    return true;
}

// Converts the current row's buffer for one column, the reverse of `BindValue`.
QVariant FirebirdStatement::ReadColumn(int index) const {
    const XSQLVAR& var = output_->Get()->sqlvar[index];
    const char* data = var.sqldata;
    const int type = var.sqltype & ~1;
    const bool scaled = var.sqlscale < 0;
    // A NULL still carries the type that a value of the column would have, so a scaled integer
    // column gives a null double, not a null int.
    if ((var.sqltype & 1) && *var.sqlind) {
        switch (type) {
        case SQL_VARYING:
        case SQL_TEXT:
            return QVariant(QMetaType::fromType<QString>());
        case SQL_SHORT:
        case SQL_LONG:
            return scaled ? QVariant(QMetaType::fromType<double>())
                          : QVariant(QMetaType::fromType<int>());
        case SQL_INT64:
            return scaled ? QVariant(QMetaType::fromType<double>())
                          : QVariant(QMetaType::fromType<qlonglong>());
        case SQL_FLOAT:
        case SQL_DOUBLE:
            return QVariant(QMetaType::fromType<double>());
        case SQL_TIMESTAMP:
            return QVariant(QMetaType::fromType<QDateTime>());
        case SQL_TYPE_TIME:
            return QVariant(QMetaType::fromType<QTime>());
        case SQL_TYPE_DATE:
            return QVariant(QMetaType::fromType<QDate>());
        case SQL_BOOLEAN:
            return QVariant(QMetaType::fromType<bool>());
        case SQL_BLOB:
            return QVariant(QMetaType::fromType<QByteArray>());
        default:
            return QVariant();
        }
    }
    // With scale -2 the factor is 0.01, so a stored 1234 reads as 12.34.
    const double factor = std::pow(10.0, var.sqlscale);
    switch (type) {
    case SQL_VARYING: {
        short length = 0;
        std::memcpy(&length, data, sizeof length);
        return QString::fromUtf8(data + sizeof length, length);
    }
    case SQL_TEXT:
        // Read at full length: the blanks that pad a fixed-length text are kept.
        return QString::fromUtf8(data, var.sqllen);
    case SQL_INT64: {
        qint64 n = 0;
        std::memcpy(&n, data, sizeof n);
        return scaled ? QVariant(double(n) * factor) : QVariant(qlonglong(n));
    }
    case SQL_LONG: {
        if (var.sqllen != 4) {
            qint64 n = 0;
            std::memcpy(&n, data, sizeof n);
            return QVariant(qlonglong(n));
        }
        qint32 n = 0;
        std::memcpy(&n, data, sizeof n);
        return scaled ? QVariant(double(n) * factor) : QVariant(int(n));
    }
    case SQL_SHORT: {
        short n = 0;
        std::memcpy(&n, data, sizeof n);
        return scaled ? QVariant(double(n) * factor) : QVariant(int(n));
    }
    case SQL_FLOAT: {
        float n = 0;
        std::memcpy(&n, data, sizeof n);
        return double(n);
    }
    case SQL_DOUBLE: {
        double n = 0;
        std::memcpy(&n, data, sizeof n);
        return n;
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP stamp;
        std::memcpy(&stamp, data, sizeof stamp);
        // Tenths of a millisecond are cut off, not rounded: 12345 reads as 1234 ms.
        return QDateTime(BaseDate.addDays(stamp.timestamp_date),
                         QTime(0, 0).addMSecs(int(stamp.timestamp_time / 10)));
    }
    case SQL_TYPE_TIME: {
        ISC_TIME time;
        std::memcpy(&time, data, sizeof time);
        return QTime(0, 0).addMSecs(int(time / 10));
    }
    case SQL_TYPE_DATE: {
        ISC_DATE date;
        std::memcpy(&date, data, sizeof date);
        return BaseDate.addDays(date);
    }
    case SQL_BOOLEAN:
        return *reinterpret_cast<const FB_BOOLEAN*>(data) != FB_FALSE;
    default:
        // Arrays: not read by the statements kept prepared (blobs are read by `Fetch`).
        return QVariant();
    }
}

// Closes only the cursor; the statement stays prepared for the next `Execute`. The client's answer
// is not looked at.
void FirebirdStatement::CloseCursor() {
    if (!cursorOpen_)
        return;
    cursorOpen_ = false;
    ISC_STATUS_ARRAY status;
    isc_dsql_free_statement(status, &handle_, DSQL_close);
}

// The SQL text and attachment are kept, so `Prepare` may follow, and a second call finds no handle
// and does not reach the client.
void FirebirdStatement::Free() {
    if (handle_ != 0) {
        ISC_STATUS_ARRAY status;
        isc_dsql_free_statement(status, &handle_, DSQL_drop);
    }
    Forget();
}

// `failure_` is left alone: `Prepare` records its failure before it calls `Free`, and
// `LastFailure` must still return it afterwards.
void FirebirdStatement::Forget() {
    handle_ = 0;
    cursorOpen_ = false;
    select_ = false;
    input_.reset();
    output_.reset();
}

} // namespace tess
