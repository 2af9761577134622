#pragma once

#include "tests/records/RecordSites.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QStringList>

namespace tess::test {

// The record sites with the tables of sectors, zones, families, users, identifiers, schedules
// and holiday groups emptied, default rows of a new site included, so that each test starts
// from the rows it adds itself.
class ParameterTableSites {
public:
    // Empties those tables on both sites; false with a warning on failure.
    static bool Clear();
    static QSqlDatabase& Source() { return RecordSites::Instance().Source(); }
    static QSqlDatabase& Target() { return RecordSites::Instance().Target(); }
    // The answer of a controller to a request: a head with the index and the body.
    static QByteArray Answer(int code, int index, const QByteArray& body);
};

} // namespace tess::test
