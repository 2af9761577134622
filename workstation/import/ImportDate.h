#pragma once

#include <QDateTime>
#include <QString>

namespace tess {

// Reads an import date text, the one reading shared by validation and the writer: day, month
// and a four-digit year separated by "/", then, when a digit follows, a time of hours, minutes
// and optional seconds separated by ":". Blanks before each part are skipped, blanks after the
// last part are allowed, anything else is refused. Only real dates and times are accepted
// (31/02/2020 and 24:00 are refused; the date by `TypedDate`, as in the date fields). Because the
// year is exactly four digits, a time written right behind it is read as the time:
// "15/03/202100:01:00" is 15 March 2021 at 00:01:00. False (and `result` unchanged) when the text
// cannot be read.
bool ReadImportDate(const QString& text, QDateTime& result);

// The writer's reading of a validity or expiry text, completed in place first. A text without
// "/" names no date. A text with a time has its first "00:00" made "00:01" (midnight and a time
// of whole hours are stored one step later: 00:00 gives 00:01:00, 10:00:00 gives 10:00:01);
// a text without a time gets `completionTime` appended right behind it, which the four-digit
// year makes the time. A piece counts only when its first occurrence starts below position
// 100. The result is the completed text read by `ReadImportDate`, or an invalid date (none)
// when there is no "/" or the text cannot be read.
QDateTime CompleteImportDate(QString& text, const QString& completionTime);

} // namespace tess
