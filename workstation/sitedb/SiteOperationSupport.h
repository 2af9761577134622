#pragma once

#include "workstation/sitedb/SiteOperator.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace tess {

// What every named operation of the site database module shares: how a statement runs with
// bound values and reports, how a creation procedure runs in its own transaction, and how the
// session operator's sectors filter a list. The operations themselves live on `TdmSite`.
//
// Result kinds:
// - code: 0 on success, the driver's error code of a database failure, `OtherFailure` (-1)
//   for any other failure (no open site, an unreadable value);
// - flag: `IsSuccess(code)`.
//
// The session operator comes from `TdmSite::SetOperatorProvider`; the language of the default
// labels from the settings' language offset (`TdmSite::SpanishLabels`, `TdmSite::DefaultText`
// for lstTextes). The ten creation operations (CreateSector ... CreateLiftGroup, CreateUser
// included, which calls `bool AddUserInfoRow(qint32 number)`) are declared together on
// `TdmSite` and run through `TdmSite::RunCreation`.
class SiteOperationSupport {
public:
    static constexpr int Success = 0;
    static constexpr int OtherFailure = -1;

    // Called for each row read; return false to stop reading (first-row operations).
    using RowReader = std::function<bool(const QSqlQuery& row)>;

    static bool IsSuccess(int code) { return code == Success; }

    // The code result of a failure: the driver's error code when the failure carries one (the
    // engine's SQL code), else `OtherFailure`.
    static int FailureCode(const QSqlError& error);

    // The lines of a statement, submitted joined by line breaks.
    static QString Lines(const QStringList& lines) { return lines.join(QLatin1Char('\n')); }

    // Runs a statement that returns no rows, with `values` bound in order to its '?' marks.
    // `query` is cleared first and left inactive. `rowsAffected`, when given, receives the
    // number of rows the statement wrote (-1 when it failed). Outside the caller's transaction
    // the statement runs in a transaction of its own (JoiningTransaction) whose refused commit is
    // a failure, the connection serving on; inside it, the caller's commit keeps it. 0 or the
    // failure code.
    static int Execute(QSqlQuery& query, const QString& sql, const QVariantList& values = {},
                       int* rowsAffected = nullptr);
    // Runs a statement that returns rows and hands them to `reader` in order until it returns
    // false or the rows end; `query` is left inactive in every case, after a failure too. A
    // failure while reading (the rows handed over before it stay with the caller) gives its
    // code. 0 or the failure code.
    static int Select(QSqlQuery& query, const QString& sql, const QVariantList& values,
                      const RowReader& reader);

    // Runs a creation procedure `EXECUTE PROCEDURE <procedure>(P_MAX, P_LIB)` in a transaction
    // of its own on `db` and writes the `P_ID` it returns into `id`, whatever its value. The
    // transaction commits when `id` differs from `noneFree` (0, or -1 for families, whose
    // numbers start at 0) and rolls back otherwise. `label` is cut to the procedures' 11
    // characters. 0 (also when no number was free) or the failure code; on a failure the
    // transaction is rolled back and `id` is unchanged or holds the number already returned.
    // When the caller's transaction already runs on `db`, the call joins it as a savepoint
    // (JoiningTransaction): the number then stays only if the caller commits.
    // `alongside`, when given, runs in the same transaction once a number was given (the rows
    // that belong to the new one): its failure code rolls the creation back too.
    static constexpr int LabelLength = 11;
    using CreationStep = std::function<int(qint32 id)>;
    static int RunCreationProcedure(QSqlDatabase& db, const QString& procedure, qint32 highest,
                                    const QString& label, qint32 noneFree, qint32& id,
                                    const CreationStep& alongside = {});

    // --- sector filtering of the lists shown to the session operator
    //
    // The statements keep their filter clauses as written, with a '?' where the operator's
    // mask goes, e.g.
    //   " WHERE (BIN_AND(FAM_SOCIETE, CAST(? AS INTEGER)) != 0 ) "
    //   " AND (BIN_AND(FAM_SOCIETE, BIN_NOT(CAST(? AS INTEGER))) = 0 ) "   (the exact filter)
    // and append `MaskValue(op.sectorMask)` once per mark. Operator 1 (`SeesEverySector`)
    // gets no clause. The CAST gives the engine the mark's type inside BIN_AND / BIN_NOT.

    // True when the operator's lists carry the sector clauses.
    static bool IsFiltered(const SiteOperator& op) { return !op.SeesEverySector(); }
    // A mask bound the way "%d" wrote it: its low 32 bits as a signed integer (all sectors -1).
    static QVariant MaskValue(qint64 mask) { return QVariant(qint32(quint32(mask))); }
    // A mask bound the way "%u" wrote it into a stored column: its low 32 bits unsigned (all
    // sectors 4294967295).
    static QVariant UnsignedMaskValue(qint64 mask) { return QVariant(qint64(quint32(mask))); }
    // The usual clauses: a row's sectors meet the operator's, and (exact) also lie inside them.
    // `rowMask` is the column or expression of the row's mask. Each has one '?' mark.
    static QString MeetsCondition(const QString& rowMask);
    static QString InsideCondition(const QString& rowMask);

    // A CHAR(n) value read back (the driver pads it): the text without its trailing blanks.
    static QString TrimmedChar(const QVariant& value);
};

} // namespace tess
