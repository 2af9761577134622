#pragma once

#include "workstation/reports/ReportDocument.h"
#include "workstation/users/UserReportData.h"

namespace tess {

// The user sheet on A4 portrait, labels in grey and values in black, in this order: the user
// (title, photo, names, dates, status, accompanist), his sectors eight per line, the access
// control (access mode, identifier table, standard and crisis profiles side by side) and the
// free fields. A sheet that was not found gives a document without bands.
class UserSheetReport {
public:
    static constexpr int SectorsPerLine = 8;

    static ReportDocument Build(const UserSheet& sheet);
    // An identifier's number as printed: a personal code (type 3) as one "*" per character.
    static QString IdentifierNumber(const UserSheetIdentifier& identifier);
};

} // namespace tess
