#pragma once

#include "workstation/users/UserExportQuery.h"
#include "workstation/users/UserExportRow.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace tess {

// The columns of the user export and the lines of its file, without a screen. The grid has 25
// columns; the file has 24 fields a line (every column but 23, the sector mask), in code page
// 1252, separated by tabs, each line ended by a carriage return alone.
class UserExportLines {
public:
    static constexpr int ColumnCount = 25;
    static constexpr int FixedColumns = 4;  // 0 to 3 always exported
    static constexpr int SectorColumn = 23; // hidden in the grid, never in the file
    static constexpr int FirstFreeColumn = 18;

    // The 25 titles in column order, in the workstation's language, the site's captions of the
    // free fields in 18 to 22.
    static QStringList Titles(const QStringList& freeFieldCaptions);

    // The text of one cell. The grid shows anti-passback "Oui"/"Non", the file "OUI"/"NON",
    // both in the workstation's language; a personal code (identifier type 3) shows one "*" per
    // character.
    static QString Cell(const UserExportRow& row, int column,
                        const UserExportIdentifiers& identifiers, bool forFile);
    // The 25 cells of a grid row: without a first number, the three number cells stay empty.
    static QStringList GridRow(const UserExportRow& row, const UserExportIdentifiers& identifiers);

    // `exported` holds one flag per column (25); the fixed columns are written whatever it says.
    static QByteArray HeaderLine(const QStringList& titles, const QList<bool>& exported);
    static QByteArray UserLine(const UserExportRow& row, const UserExportIdentifiers& identifiers,
                               const QList<bool>& exported);

    // The fields joined by tabs in code page 1252, then 0x0D.
    static QByteArray Encode(const QStringList& fields);
    // Short date, a blank, the time; the date alone at midnight; empty when not set.
    static QString DateText(const QDateTime& value);
};

} // namespace tess
