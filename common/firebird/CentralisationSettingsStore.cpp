#include "common/firebird/CentralisationSettingsStore.h"

#include "common/firebird/JoiningTransaction.h"
#include "common/firebird/QueryRows.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace tess {

bool CentralisationSettingsStore::LoadControllers(Controllers& controllers) {
    controllers = Controllers();
    if (!database_.isOpen() || !database_.transaction())
        return false;
    QSqlQuery query(database_);
    query.setForwardOnly(true);
    const bool ok = query.exec(QStringLiteral("SELECT CONFIG_NUM, REGL_LIBELLE FROM CENTRALES")) &&
                    QueryRows::Read(query, [&] {
                        const int number = query.value(0).toInt();
                        if (number >= 1 && number <= ControllerCount)
                            controllers[number - 1] = {true, query.value(1).toString()};
                    });
    query.finish();
    // A read keeps nothing: rolled back, it cannot be refused as a commit can (a refused
    // commit would stay open on the connection).
    database_.rollback();
    // Cut short, the list would hide controllers as if the site had none of them.
    if (!ok)
        controllers = Controllers();
    return ok;
}

CentralisationSettingsStore::Read CentralisationSettingsStore::LoadSettings(Settings& settings) {
    if (!database_.isOpen() || !database_.transaction())
        return Read::Failed;
    QSqlQuery query(database_);
    query.setForwardOnly(true);
    Read result = Read::Failed;
    if (query.exec(QStringLiteral("SELECT MONIT_CENT, MONIT_PORT, MONIT_SERV FROM CONNEXION"))) {
        result = Read::NoRow;
        if (query.next()) {
            settings = {query.value(0).toString(), query.value(1).toString(),
                        query.value(2).toString()};
            result = Read::Loaded;
        } else if (query.lastError().isValid()) {
            // A fetch that failed is no missing row.
            result = Read::Failed;
        }
    }
    query.finish();
    database_.rollback();
    return result;
}

bool CentralisationSettingsStore::SaveSettings(const QString& monitoredControllers,
                                               const QString& port, bool serverOn) {
    if (!database_.isOpen() || !database_.transaction())
        return false;
    QSqlQuery query(database_);
    // No condition: the site has one CONNEXION row, and every row takes the settings.
    const bool ok =
        query.prepare(QStringLiteral("UPDATE CONNEXION\n"
                                     " SET MONIT_CENT = ? , \n"
                                     " MONIT_PORT = ? , \n"
                                     " MONIT_SERV = ?")) &&
        (query.addBindValue(monitoredControllers), query.addBindValue(port),
         query.addBindValue(serverOn ? QStringLiteral("O") : QStringLiteral("N")), query.exec());
    if (!ok) {
        database_.rollback();
        return false;
    }
    // A refused commit ends the attachment (the driver would leave the transaction open with
    // the row's lock) and opens the connection again.
    return JoiningTransaction::CommitConnection(database_);
}

} // namespace tess
