#pragma once

#include "workstation/sitedb/SiteOperator.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace tess {

// The lists the history filter wizard offers, read without the window: the users, identifiers
// and access points of the open site as the session operator may see them (operator 1 sees all;
// masks bound), and the event catalogue of the application database in French or Spanish. Every
// read returns the rows read so far and false with the database's message on a failure.
class HistoryFilterLists {
public:
    struct User {
        qint32 number = 0; // NUMERO
        QString staffCode; // UTI_LIBELLE
        QString name;      // IFU_NOM, a space and IFU_PRENOM; empty without IFU_NOM
        QVariant created;  // AJOUT_UTIL
    };
    struct Identifier {
        qint32 id = 0;  // BDG_ID
        int type = 0;   // BDG_TYPE: 0 badge, 1 PIN code, 2 other
        QString number; // BDG_NUMERO
        int status = 0; // BDG_STATUT: 0 active ... 4 out of use
        QString owner;  // IFU_NOM and IFU_PRENOM, or UTI_LIBELLE without IFU_NOM
        QVariant created;
    };
    struct AccessPoint {
        qint32 number = 0; // NUM_LECT
        QString label;     // LIBELLE
    };
    // One row of the event catalogue: name, action name, code (`LIB_EV_ID`).
    struct Event {
        QString name;
        QString action;
        qint32 code = 0;
        bool operator==(const Event&) const = default;
    };
    // Which events a list shows: every event above 100; those of a user or identifier
    // condition (102 to 106 and 108); those of an access point condition (a user at a reader).
    enum class EventSet { All, OfUsers, OfAccessPoints };

    static bool ReadUsers(QSqlDatabase site, const SiteOperator& op, std::vector<User>& rows,
                          QString& error);
    // Identifiers other than type 3. For an operator but 1: an identifier without owner always;
    // one with an owner when its mask meets the operator's and its owner's mask meets the
    // operator's and lies inside it.
    static bool ReadIdentifiers(QSqlDatabase site, const SiteOperator& op,
                                std::vector<Identifier>& rows, QString& error);
    // Readers whose VALIDE is not "N".
    static bool ReadAccessPoints(QSqlDatabase site, const SiteOperator& op,
                                 std::vector<AccessPoint>& rows, QString& error);
    // The refusal details (codes 1 to 33); `action` stays empty.
    static bool ReadRefusalDetails(QSqlDatabase application, bool spanish, std::vector<Event>& rows,
                                   QString& error);
    static bool ReadEvents(QSqlDatabase application, bool spanish, EventSet set,
                           std::vector<Event>& rows, QString& error);
    // Whether a grid already shows exactly `rows`: its data rows (each name, action, code text)
    // equal them in order and are followed by the one trailing empty row. The wizard then keeps
    // the grid as it is, and its selection with it.
    static bool EventListMatches(const std::vector<Event>& rows,
                                 const QList<QStringList>& gridRows);
};

} // namespace tess
