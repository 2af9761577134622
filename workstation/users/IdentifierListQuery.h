#pragma once

#include "workstation/sitedb/SiteOperator.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantList>

namespace tess {

// One identifier of the identifier list as read, with its holder (empty for a free one).
struct IdentifierRow {
    qint32 id = 0;
    QString number;
    int status = 0;
    QDateTime created;
    int type = 0;
    qint32 holder = 0; // UTI_ID, 0: free
    // UTI_ID names a user row that is gone (older sites hold such rows): no one holds it.
    bool holderMissing = false;
    QString holderLabel;
    QString surname;
    QString firstName;

    // Held by a user who exists; an identifier without one is free to delete.
    bool HasHolder() const { return holder != 0 && !holderMissing; }
};

// What an identifier's item shows besides its number.
struct IdentifierItemInfo {
    QString text;
    bool red = false;
};

// The identifier list's statement, read, texts and typed filter, without a screen.
class IdentifierListQuery {
public:
    // Sort choices "Tri" and filter choices "Filtre" of the sort dialog.
    static constexpr int SortCount = 3;
    static constexpr int FilterCount = 4;
    // The typed filter keeps this many digits.
    static constexpr int FilterDigits = 16;

    struct Statement {
        QStringList lines;
        QVariantList values;
    };

    // The select of every identifier but personal codes with its holder's label and names;
    // for an operator other than operator 1 the sector line (`SectorLine`); the filter line,
    // then the order line (none for a value outside the table).
    static Statement Build(int sort, int filter, const SiteOperator& op);
    // For an operator other than operator 1: a free identifier whose sectors meet his mask, or
    // an assigned one whose holder has a sector in his mask and none outside it and whose own
    // sectors meet it. Four '?' marks, their values appended to `values`. Empty for operator 1.
    static QString SectorLine(const SiteOperator& op, QVariantList& values);
    static QString FilterLine(int filter);
    static QString OrderLine(int sort);

    // The same select for the one identifier `id` (one '?' mark, its value given).
    static Statement One(qint32 id);

    // `rows` keeps what was read before a failure. 0 or the failure code of
    // SiteOperationSupport.
    static int Read(QSqlDatabase& db, const Statement& statement, QList<IdentifierRow>& rows);

    // Statuses 0 to 2: type text, a blank and status text; 3 and 4 the status text alone; red
    // for every status but 0.
    static IdentifierItemInfo ItemInfo(int type, int status);
    // "surname first name", or the holder's label when he has no surname.
    static QString Notes(const IdentifierRow& row);
    // What the list box shows of `row` for `role` (ListItemDelegate's roles): the number, the
    // status line (red when `ItemInfo` says so), the holder's names, the id.
    static QVariant ItemData(const IdentifierRow& row, int role);
    // The typed text without its non-digits.
    static QString Digits(const QString& typed);
    // The rows whose number starts with the first 16 digits of `digits`; all for an empty text.
    static QList<int> Matching(const QList<IdentifierRow>& rows, const QString& digits);
};

} // namespace tess
