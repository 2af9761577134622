/*
 * Reads an operator's right value for a key and tests it against a mask. `HasRight` joins the two
 * steps; a caller with several masks can read once with `GetRightValue` and call `TestMask` for
 * each.
 */
#include "workstation/core/Rights.h"

#include "common/platform/ExceptionChain.h"
#include "workstation/core/FicheOperateur.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace tess {

namespace {
// The built-in administrator can never lock himself out.
constexpr qint32 AdministratorId = 1;
} // namespace

bool TestMask(qint32 value, qint32 mask) {
    // One common bit is enough: value 5 passes mask 6 through bit 4, but fails mask 2. A mask of 0
    // never passes.
    return (value & mask) != 0;
}

qint32 GetRightValue(const QSqlDatabase& cnxApplication, const FicheOperateur& record,
                     const QString& key) {
    // The value is 31, not every bit, so a new right bit must also be added to `RightAll` or
    // operator 1 would lack it.
    if (record.Id == AdministratorId)
        return RightAll;
    try {
        const bool group = record.Type >= 1 && record.Type <= 3;
        QSqlQuery query(cnxApplication);
        query.setForwardOnly(true);
        if (!query.prepare(group ? QStringLiteral("select RIGHT_VALUE from GROUP_RIGHTS where "
                                                  "GROUP_ID=? and RIGHT_NAME=?")
                                 : QStringLiteral("select RIGHT_VALUE from RIGHTS where "
                                                  "OPERATOR_ID=? and RIGHT_NAME=?")))
            throw TessalineError(query.lastError().text());
        // The id bound must match the table chosen above: type 2 reads the row of group 2, while
        // type 0 or 4 reads the operator's own row.
        query.bindValue(0, group ? record.Type : record.Id);
        query.bindValue(1, key);
        if (!query.exec())
            throw TessalineError(query.lastError().text());
        if (query.next())
            return query.value(0).toInt();
        // A fetch that failed is no right missing.
        if (query.lastError().isValid())
            throw TessalineError(query.lastError().text());
        return 0;
    } catch (...) {
        // `RethrowNested` must not return, as no value follows it.
        RethrowNested(QStringLiteral("FicheOperateur::GetRights"));
    }
}

bool HasRight(const QSqlDatabase& cnxApplication, const FicheOperateur& record, const QString& key,
              qint32 mask) {
    return TestMask(GetRightValue(cnxApplication, record, key), mask);
}

} // namespace tess
