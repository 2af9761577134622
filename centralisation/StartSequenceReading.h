#pragma once

#include "centralisation/DatabaseThread.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace tess {

class DatabaseSession;
class ServiceLog;

// What a start sequence reads from its databases, on the database thread: the openings of both
// databases (the application's with the event catalogue, then the site's), then in one
// transaction the site's tables, the controllers, their addresses and the `CONNEXION` row. The
// main thread hands both steps over and goes on with the reading once they have reported
// (`TService_Tessaline::StartSequenceRead`); it never waits for a database.
class StartSequenceReading {
public:
    struct ControllerRow {
        int number = 0;
        QString label;
        QString siteCode;
    };
    struct ConnexionRow {
        QString monitCent;
        QString monitPort;
        QString monitServ;
    };
    struct Reading {
        // 0 when both databases opened, else the text of the one that did not (206 the
        // application's, 205 the site's) and its message.
        int failedText = 0;
        QString error;
        bool supervision = false;
        // Empty when the table could not be read.
        std::optional<std::vector<ControllerRow>> controllers;
        std::optional<QMap<int, QString>> addresses;
        // The CONNEXION row (none: no row), or why it could not be read.
        std::optional<ConnexionRow> connexion;
        QString connexionError;
        // The first read that failed (the step ended by the watchdog, the database shut right
        // after its opening): the text to log (207 the controllers' tables, 209 CONNEXION) and
        // why. A start whose reads fail is a failed start, tried again as a failed opening is.
        int readFailedText = 0;
        QString readError;
        void ReadFailed(int text, const QString& why) {
            if (readFailedText != 0)
                return;
            readFailedText = text;
            readError = why;
        }
        // Both databases opened and everything read.
        bool Succeeded() const { return failedText == 0 && readFailedText == 0; }
    };
    // The databases and the account a step opens them with, taken on the main thread.
    struct DatabaseLogin {
        QString application;
        QString site;
        QString user;
        QString password;
    };

    // On the database thread: the openings of a start sequence, and what it then reads.
    static bool OpenApplicationDatabase(DatabaseSession& session, const DatabaseLogin& login,
                                        Reading& reading);
    static bool OpenSiteDatabase(DatabaseSession& session, const DatabaseLogin& login,
                                 Reading& reading);
    // `peers`: the controllers' addresses are read too (the peer check is on).
    static void ReadStartTables(DatabaseSession& session, bool peers, Reading& reading);

    // Hands the openings (no transaction of their own) and the reads (one transaction) to the
    // database thread; `read` then runs on the thread of `context` with the reading and the
    // error of the reads' step, if any. An opening that fails closes what it opened; one
    // cancelled meanwhile (a stop, a restart) still logs which database did not answer.
    static void Post(DatabaseThread& database, const ServiceLog& log, DatabaseLogin login,
                     bool peers, QObject* context,
                     std::function<void(Reading& reading, std::exception_ptr error)> read);
};

} // namespace tess
