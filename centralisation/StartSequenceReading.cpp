#include "centralisation/StartSequenceReading.h"

#include "centralisation/DatabaseSession.h"
#include "centralisation/MonitoredControllerTable.h"
#include "centralisation/ServiceLog.h"
#include "common/firebird/QueryRows.h"
#include "common/platform/ExceptionChain.h"

#include <QSqlError>
#include <QSqlQuery>

#include <memory>

namespace tess {

bool StartSequenceReading::OpenApplicationDatabase(DatabaseSession& session,
                                                   const DatabaseLogin& login, Reading& reading) {
    if (session.OpenApplication(login.application, login.user, login.password, reading.error) &&
        session.OpenEventCatalogue(reading.error))
        return true;
    reading.failedText = 206;
    return false;
}

bool StartSequenceReading::OpenSiteDatabase(DatabaseSession& session, const DatabaseLogin& login,
                                            Reading& reading) {
    if (session.OpenSite(login.site, login.user, login.password, reading.error))
        return true;
    reading.failedText = 205;
    return false;
}

void StartSequenceReading::ReadStartTables(DatabaseSession& session, bool peers, Reading& reading) {
    const auto errorOf = [](const QSqlError& error) {
        return error.databaseText().isEmpty() ? error.text() : error.databaseText();
    };
    // The supervision tables, asked by name: the driver's list of tables reads its rows with
    // no look at a fetch that failed, and a list cut short would leave them out unseen.
    QSqlQuery supervision(session.IBDatabase1());
    supervision.setForwardOnly(true);
    if (supervision.exec(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE "
                                        "RDB$RELATION_NAME = 'T_LECTEURS_SUP' AND "
                                        "RDB$VIEW_BLR IS NULL")) &&
        supervision.next())
        reading.supervision = supervision.value(0).toInt() > 0;
    else
        reading.ReadFailed(207, QueryRows::Error(supervision));

    QSqlQuery controllers(session.IBDatabase1());
    controllers.setForwardOnly(true);
    if (controllers.exec(
            QStringLiteral("SELECT CONFIG_NUM, REGL_LIBELLE, CENT_COD_SITE FROM CENTRALES"))) {
        reading.controllers.emplace();
        if (!QueryRows::Read(controllers, [&] {
                reading.controllers->push_back({controllers.value(0).toInt(),
                                                controllers.value(1).toString(),
                                                controllers.value(2).toString()});
            })) {
            reading.controllers.reset();
            reading.ReadFailed(207, QueryRows::Error(controllers));
        }
    } else {
        reading.ReadFailed(207, errorOf(controllers.lastError()));
    }

    if (peers) {
        try {
            reading.addresses =
                MonitoredControllerTable::ReadIdentificationAddresses(session.IBDatabase1());
        } catch (const std::exception& e) {
            const auto* error = dynamic_cast<const TessalineError*>(&e);
            reading.ReadFailed(207, error ? error->Message() : QString::fromLocal8Bit(e.what()));
        }
    }

    QSqlQuery connexion(session.IBDatabase1());
    connexion.setForwardOnly(true);
    if (!connexion.exec(
            QStringLiteral("SELECT MONIT_CENT, MONIT_PORT, MONIT_SERV FROM CONNEXION"))) {
        reading.connexionError = errorOf(connexion.lastError());
        reading.ReadFailed(209, reading.connexionError);
        return;
    }
    if (connexion.next())
        reading.connexion =
            ConnexionRow{connexion.value(0).toString(), connexion.value(1).toString(),
                         connexion.value(2).toString()};
    else if (connexion.lastError().isValid())
        reading.ReadFailed(209, errorOf(connexion.lastError()));
}

void StartSequenceReading::Post(DatabaseThread& database, const ServiceLog& log,
                                DatabaseLogin login, bool peers, QObject* context,
                                std::function<void(Reading&, std::exception_ptr)> read) {
    // Off the main thread: an opening may wait seconds for a server that does not answer, and
    // the command port, the controllers and the workstation's windows go on meanwhile. Two
    // steps: the openings (no transaction of their own), then the reads in one transaction.
    auto reading = std::make_shared<Reading>();
    database.Post(
        [&log, reading, ticket = database.OpeningTicket(),
         login = std::move(login)](DatabaseSession& session) {
            session.TakeOpeningTicket(ticket);
            if (OpenApplicationDatabase(session, login, *reading) &&
                OpenSiteDatabase(session, login, *reading))
                return;
            session.CloseDatabases();
            // A stop or a restart came meanwhile: nobody takes the result, but the log still
            // says which database did not answer (unless the stop could not wait for it: the
            // service may be gone).
            if (session.IsAbandoned())
                return;
            if (ticket != session.OpeningTicket() && reading->error != QLatin1String("cancelled"))
                log.WriteText(reading->failedText, ServiceLog::Error,
                              QStringLiteral(" : ") + reading->error);
        },
        nullptr, {}, DatabaseThread::Transactions::None);
    database.Post(
        [reading, peers](DatabaseSession& session) {
            if (reading->failedText == 0)
                ReadStartTables(session, peers, *reading);
        },
        context,
        [reading, read = std::move(read)](std::exception_ptr error) { read(*reading, error); });
}

} // namespace tess
