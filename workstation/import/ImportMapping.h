#pragma once

#include "workstation/import/InfosImportUtilisateur.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace tess {

// The rules of the import wizard's mapping page without its grid: the rows a file line gives
// with their preset titles, the position of each title in the title list
// (`GetImportColumnTitles`), the refusal of a title chosen for a second column and the help
// message about the associations. Grid rows are counted from 0 here (the grid's first data row).
// An association is a position in the title list, never a shown text: the page shows the
// titles in the window's language, and the record builder and the preview take the field of
// each position.
class ImportMapping {
public:
    // One grid row: the file field it stands for (column 0) and its title (column 1).
    struct Row {
        QString field;
        QString title;
    };

    // Title positions of the identifiers: identifier n (0 to 2) has its type at
    // FirstIdentifierPosition + 3 n, its status one above and its number two above.
    static constexpr int FirstIdentifierPosition = 11;
    static constexpr int IdentifierCount = 3;

    static const QString DuplicateMessage;
    static const QString IncompleteIdentifierMessage;

    // One row per field of the line, with the preset of every file: the fields of columns 2 to
    // 4 and 19 to 24 offered as their own titles (a header line naming its columns associates
    // them), columns 8 and 9 the two dates (field and title), columns 10 to 12 the first
    // identifier's type, status and number. Columns the line does not have get nothing.
    static QList<Row> PresetRows(const QStringList& fields);

    // Enters the position of each title, in list order; of equal titles the later one stays.
    // Earlier entries are kept (the table is never emptied); the list itself replaces the last.
    void SetTitles(const QStringList& titles);
    // The position of a title; 0 ("Aucun") for a text that is no title.
    int Position(const QString& title) const { return positions_.value(title, 0); }
    const QMap<QString, int>& TitlePositions() const { return positions_; }
    // The position an item of the drop-down (its index in the title list) stands for: item 0
    // is no field; of equal titles the later one stands for both, as `Position` gives it.
    int ItemPosition(int item) const;
    // The title at a position, as the list gives it (French for the fixed titles).
    QString Title(int position) const { return titles_.value(position); }
    // The title at a position in the window's language: the fixed titles translated, the
    // site's free labels as the site names them.
    QString ShownTitle(int position) const;
    // Every title of the list in the window's language, in list order (the drop-down's items).
    QStringList ShownTitles() const;
    // The record field a column associated with this position fills; none for position 0 or a
    // position past the list.
    std::optional<InfosImportUtilisateur::Champs> Field(int position) const;

    // The title a preset text stands for, so that what the page shows pre-filled is a mapping:
    // the text itself when it is a title; else the title it names, in either language, with
    // other capitals, accents, blanks or underscores ("prenom" for "Prénom", "apellido" for
    // "Nom"); else, for the words a header gives the first identifier's columns ("badge",
    // "numero", "type", "statut"), that identifier's title; else the empty text (no field).
    QString ResolveTitle(const QString& text) const;
    // The title a text of a column the preset leaves alone names as it is written, in French or
    // in the window's language ("Nom", "Service" as the site labels it); empty for any other
    // text, "Aucun" included.
    QString ExactTitle(const QString& text) const;

    void ClearUsed() { used_.clear(); }
    // The used positions of every row (`positions`, every row's association), as the page
    // stands after its preset or a kept mapping.
    void SetUsed(const QList<int>& positions);
    const QList<int>& UsedPositions() const { return used_; }

    // A position chosen for `row`: the used positions are rebuilt from the other rows'
    // (`positions`, every row's association); a position that stands for no field (0), or
    // whose field another row already has, gives 0 back (the row is then associated with
    // nothing). Returns the position the row keeps.
    int Choose(const QList<int>& positions, int row, int position);

    // What is wrong with the used positions: a field used twice, or an identifier with some of
    // its fields and not all (type and status may come from the default boxes); the later
    // message wins, the empty text when all is well. The messages only inform.
    QString Check(bool defaultType, bool defaultStatus) const;

private:
    QMap<QString, int> positions_;
    QStringList titles_;
    QList<int> used_;
};

} // namespace tess
