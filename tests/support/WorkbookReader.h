#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tess::test {

// Reads back a spreadsheet workbook (.xlsx) as the programs write it: the names of its sheets
// and the text cells of its first sheet, row by row (missing cells empty). Only what the tests
// check: shared and inline strings and plain values; no styles, no formulas.
struct Workbook {
    bool ok = false;
    QString error;
    QStringList sheetNames;
    QList<QStringList> rows;

    static Workbook Read(const QString& path);
};

} // namespace tess::test
