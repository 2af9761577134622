#pragma once

#include "workstation/sitedb/SiteOperator.h"
#include "workstation/users/UserExportRow.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantList>

namespace tess {

// The site's identifiers read once: the number of an identifier by its id written in decimal,
// and the numbers themselves.
class UserExportIdentifiers {
public:
    void Add(qint64 id, const QString& number);
    // The number of the identifier whose number, or whose id in decimal, equals `stored`; a
    // number match wins over an id match. Empty for an empty or unmatched stored number.
    QString Lookup(const QString& stored) const;

private:
    QHash<QString, QString> byId_;
    QSet<QString> numbers_;
};

// The export's statement and reads, without a screen.
class UserExportQuery {
public:
    // Every user of the operator's sectors (all for operator 1) with his family and companion,
    // in user number order; the operator's mask bound.
    static QString Statement(const SiteOperator& op, QVariantList& values);
    // The users' details (names and free fields), matched to the users by `Read`.
    static QString DetailsStatement();
    // 0 or the failure code of SiteOperationSupport; `rows` keeps what was read before a
    // failure.
    static int Read(QSqlDatabase& db, const SiteOperator& op, QList<UserExportRow>& rows);
    static int ReadIdentifiers(QSqlDatabase& db, UserExportIdentifiers& identifiers);
    // The site's captions of the five free fields (`LIBRE01` to `LIBRE05` of `SITES`).
    static int ReadFreeFieldCaptions(QSqlDatabase& db, QStringList& captions);
};

} // namespace tess
