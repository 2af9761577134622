#pragma once

#include "workstation/sitedb/SiteOperator.h"
#include "workstation/users/UserListSettings.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantList>

namespace tess {

// One user of the list as read.
struct UserRow {
    qint32 number = 0;
    QDate added;
    QString label;
    int status = 1;
    QString surname;
    QString firstName;
};

// The user list's statement and read, without a screen.
class UserListQuery {
public:
    struct Statement {
        QStringList lines;   // submitted joined by line breaks
        QVariantList values; // bound in order
        bool filtered = false;
    };

    // The select of the users that have a detail row (without their photos), the conditions
    // (family, the operator's sectors for any operator but operator 1, status) after "where " and
    // "and " lines, each value bound, then the order line of `Tri`.
    static Statement Build(const UserListSettings& settings, const SiteOperator& op);

    // Runs the statement on `db`; `rows` keeps what was read before a failure. 0 or the
    // failure code of SiteOperationSupport.
    static int Read(QSqlDatabase& db, const Statement& statement, QList<UserRow>& rows);

    // The item caption: "surname first name", or the label when the surname is empty.
    static QString Caption(const UserRow& row);
    // The status text (lstTextes 117 to 121), empty for another value.
    static QString StatusText(int status);
    // "N° 12  date de création : 03/05/2024" ("Fecha de creación" in Spanish).
    static QString Notes(const UserRow& row, bool spanish);
    // What the list box shows of `row` for `role` (ListItemDelegate's roles): the caption, the
    // status line, both red for status 0 "Interdit", the notes, the number (the picture comes
    // from UserListPictures).
    static QVariant ItemData(const UserRow& row, int role, bool spanish);
};

} // namespace tess
