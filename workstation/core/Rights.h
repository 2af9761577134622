#pragma once

#include <QSqlDatabase>
#include <QString>

namespace tess {

struct FicheOperateur;

// The bits of a right value: one 32-bit mask per operator and right key ("home_sites",
// "command_users", ...). A key without a row has the value 0.
constexpr qint32 RightConsult = 1;       // see and open; for a home tile: enabled
constexpr qint32 RightModify = 2;        // modify and save
constexpr qint32 RightAdd = 4;           // add
constexpr qint32 RightDelete = 8;        // delete
constexpr qint32 RightImportExport = 16; // import and export
constexpr qint32 RightAll = 31;

// (value AND mask) is not 0.
bool TestMask(qint32 value, qint32 mask);

// The operator's value for the key, read from the application database at every call so that a
// change of rights applies at the next check: GROUP_RIGHTS of the operator's type for types 1 to
// 3, RIGHTS of the operator's own id for any other type, 0 without a row. Operator 1 holds 31 on
// every key whatever the tables say, without a read. Throws "FicheOperateur::GetRights" with the
// database failure nested.
qint32 GetRightValue(const QSqlDatabase& cnxApplication, const FicheOperateur& record,
                     const QString& key);

// The one check of the workstation: TestMask(GetRightValue(...), mask).
bool HasRight(const QSqlDatabase& cnxApplication, const FicheOperateur& record, const QString& key,
              qint32 mask);

} // namespace tess
