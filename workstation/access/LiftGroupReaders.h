#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace tess {

class TdmSite;

// One reader of the site as the lift group editor lists it.
struct LiftReader {
    qint32 number = 0; // NUM_LECT
    qint32 controller = 0;
    qint32 bus = 0;
    QString label;

    // Within the controller: the module's address and the reader of the module (1 or 2).
    qint32 Address() const { return (number % 16) / 2; }
    qint32 ReaderOfModule() const { return number % 2 + 1; }
};

// One TJ_GRA_LEC row: a member reader and the output group it drives (0: none).
struct LiftGroupMember {
    qint32 reader = 0;
    qint32 outputGroup = 0;

    bool operator==(const LiftGroupMember&) const = default;
};

// The rules of the lift group editor without a screen: the readers, the group's members and
// their rewrite.
class LiftGroupReaders {
public:
    // Every reader of `LECTEURS`, by number.
    static bool ReadReaders(QSqlDatabase& db, QList<LiftReader>& readers);
    static bool ReadMembers(QSqlDatabase& db, qint32 group, QList<LiftGroupMember>& members);
    // Replaces the group's member rows by `members` on the site connection; joins the
    // transaction the caller holds on it.
    static bool WriteMembers(TdmSite& site, qint32 group, const QList<LiftGroupMember>& members);
};

} // namespace tess
