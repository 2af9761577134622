#pragma once

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace tess {

// The list of sites of the application database as the site selection dialog offers it: read
// in one of three orders, one text per site, and the site last chosen by this user, which is
// remembered across runs of the program (per-user value `IdSite`).
class SiteSelectionList {
public:
    // Sort orders, the items of the dialog's radio group.
    enum SortOrder { NewestFirst = 0, OldestFirst = 1, Alphabetical = 2 };

    struct Row {
        qint32 IdSite = 0;  // ID_SITE
        QString Site;       // SITE
        QString Base;       // BASE, the site database's file name
        QDateTime Creation; // DATE_CREATION
    };

    enum class ReadResult {
        Read,    // every row
        Failed,  // the query was refused: nothing read
        Partial, // reading stopped on an error: the rows before it
    };

    static inline const QString RegistryKey = QStringLiteral("Software\\KORVAL\\TESSALINE\\Site");
    static inline const QString RegistryValue = QStringLiteral("IdSite");

    // The statement of a sort order (any other index: the newest first).
    static QString SortStatement(int sortOrder);
    // Replaces `rows` with the list of sites in that order; on Failed `rows` stays as it was.
    static ReadResult Read(const QSqlDatabase& cnxApplication, int sortOrder, QList<Row>& rows);

    // The creation date and time in the system's short date and long time formats, four blanks,
    // the name; sites of the same name differ by their creation time.
    static QString ItemText(const Row& row);
    // Index of the row with that ID_SITE, or 0 (the first row) when none has it.
    static int IndexOfSite(const QList<Row>& rows, qint32 idSite);

    // The ID_SITE of the site this user chose last, -1 when none (or not a number).
    static qint32 ReadRememberedSiteId();
    // Errors are ignored: forgetting the choice costs the user one more pick next time.
    static void WriteRememberedSiteId(qint32 idSite);
};

} // namespace tess
