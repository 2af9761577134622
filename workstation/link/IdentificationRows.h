#pragma once

#include "common/link/TControllerIdentity.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace tess {

// The IDENTIFICATION rows of the open site as the connection window keeps them: merged with
// the identities read from CENTRALES when the window opens, created when the table is empty,
// edited on the identification page and read back into the identities when the page is left.
// Every value reaches the database as a bound parameter; codes and keys are never logged.
class IdentificationRows {
public:
    // One IDENTIFICATION row.
    struct Row {
        int NUM_CENT = 0;
        QString COD_DISTANT;
        QString COD_UTIL;
        QString REFERENCE;
        QString VERSION_;
        int PORT = 0;
        QString ADRESSE_IP;
        QString ENCRYPT;
        QString CHOIX_RESEAU;
        int PORT_LAN = 0;
        QString ADRESSE_LAN;
        int PORT_WAN = 0;
        QString ADRESSE_WAN;
        int PORT_GPRS = 0;
        QString ADRESSE_GPRS;
    };

    // The merge of one row into the identities (`SyncIdentification`, one row): a present
    // controller takes the row's non-empty login values and its port above 0; then the row takes
    // the identity's codes, model, version and key; the controller's own network address and
    // port move to the LAN network when the row names no network of its own. False when the
    // row's controller number lies outside 1 to 10 (the row is left alone).
    static bool MergeRow(Row& row, TControllerIdentities& identities);
    // The new row of controller n (`CreateIdentificationRows`, one row): the identity's values,
    // its address and port on the LAN network, then the identity's address and port cleared.
    static Row NewRow(int controller, TControllerIdentities& identities);

    // At window creation: merges the table's rows, or creates the ten rows when it has none.
    // False on a read or write error ("Erreur BD identification"); nothing is written then.
    static bool Synchronise(QSqlDatabase db, TControllerIdentities& identities);
    // The rows the identification page shows: those with a model text, by controller number.
    static bool LoadShown(QSqlDatabase db, QList<Row>& rows);
    // Writes the rows of the identification page back, each by its controller number, in one
    // transaction.
    static bool SaveRows(QSqlDatabase db, const QList<Row>& rows);
    // Leaving the identification page (`LoadIdentitiesFromIdentification`): each present
    // controller takes its row's login values, its port when above 0 (else 0).
    static bool LoadIdentities(QSqlDatabase db, TControllerIdentities& identities);

private:
    static bool ReadAll(QSqlDatabase db, QList<Row>& rows, bool shownOnly);
    static bool Update(QSqlDatabase db, const Row& row);
    static bool Insert(QSqlDatabase db, const Row& row);
};

} // namespace tess
