#pragma once

#include "workstation/sitedb/SiteOperator.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace tess {

// One anti-passback zone of the persons-present list: its id (`APB_ID`) and label.
struct PresenceZone {
    qint32 id = 0;
    QString label;

    bool operator==(const PresenceZone&) const = default;
};

// The reads of the persons-present dialog on the site database, without the window: the zones
// the operator may see, the persons present in chosen zones and their count. Where a user is
// comes from `T_UTILISATEURS_SUP.APB_ID`, which a trigger of the event table keeps; nothing here
// writes. Every value is bound: the operator's mask and the zone ids.
class PresenceQueries {
public:
    struct Statement {
        QString text;
        QVariantList values;
    };

    // The persons' columns, in the report's order: "N°", "Nom", "Prénom", "Matricule",
    // "Famille", "Zone"; the grid shows all but the first.
    static const QStringList Captions;
    enum Column { Numero, Nom, Prenom, Matricule, Famille, Zone, ColumnCount };

    // The zones listed for `op`, by label: every zone for operator 1; for any other operator
    // only the zones whose every reader (`LECTEURS.ZONE_APB`) has a sector mask that meets the
    // operator's and lies wholly inside it, so a zone without a reader is not listed.
    static Statement ZonesStatement(const SiteOperator& op);
    // Runs it; `zones` is replaced only when every row was read. False with the database's
    // message otherwise.
    static bool ReadZones(QSqlDatabase& db, const SiteOperator& op, QList<PresenceZone>& zones,
                          QString& error);

    // The persons present in the zones `zoneIds`, by name (`IFU_NOM`): users with a user row,
    // an information row and a family only. Without any zone the statement has an empty
    // condition, which the database refuses.
    static Statement PersonsStatement(const QList<qint32>& zoneIds);
    // Runs a persons statement; six texts a row in `Column` order (`Numero` empty for a
    // statement without it). A refusal throws `TessalineError` with the database's message.
    static QList<QStringList> ReadPersons(QSqlDatabase& db, const Statement& statement);

    // Every supervision row in the zones, users without an information row or family included.
    static Statement CountStatement(const QList<qint32>& zoneIds);
    // Runs it; a refusal throws `TessalineError`.
    static qint64 CountPresent(QSqlDatabase& db, const QList<qint32>& zoneIds);
    // The count label in the process language: " Les zones selectionnées contiennent", a blank,
    // the count and " personne(s)".
    static QString CountText(qint64 count);
    // The label as the dialog opens, kept while no zone is checked.
    static const QString DesignedCountText;

    // The check marks of a rebuilt zone list: a zone listed before keeps its mark, found by its
    // id (never by its position); a new zone comes unchecked.
    static QList<bool> KeptChecks(const QList<PresenceZone>& before, const QList<bool>& checked,
                                  const QList<PresenceZone>& now);
};

} // namespace tess
