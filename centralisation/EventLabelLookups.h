#pragma once

#include "centralisation/DecodedEvent.h"

#include <QDate>
#include <QSqlDatabase>

namespace tess {

class ApplicationOutage;
class FirebirdStatementSet;
class ServiceLog;

// The label lookups of the event decoding: each reads at most one row by the object's number
// (bound, never written into the statement) and writes its label, and the row's sector mask
// where the table has one, into the decoded event. Nothing is cached: an object renamed a
// moment ago shows its new label in the next event.
//
// A row that is not found gives the not-found label (prefix, number, " erreur"); a statement
// the database refuses is written to the service log with the lookup's text and then counts as
// not found. A site database that cannot answer now (lost, shut down, a lock not released in
// time) throws `FirebirdUnavailableError` instead: the event is given up and comes again. The site
// lookups read `IBDatabase1` through its statements kept prepared (`FirebirdStatementSet`, in the
// event's transaction), the operator lookup `cnxApplication`.
//
// The application database lost alone (shut down, its server gone) does not hold the event up:
// with an `ApplicationOutage` given, the operator lookup that finds it unavailable begins that
// outage instead of logging, and while it runs the lookup is not tried; the event gets the
// name of an operator not found. Without one, its error is logged like a refused statement.
class EventLabelLookups {
public:
    EventLabelLookups(QSqlDatabase application, FirebirdStatementSet& site, const ServiceLog& log,
                      ApplicationOutage* applicationOutage = nullptr);

    void LookupReader(int number, DecodedEvent& event);
    void LookupApbZone(int number, DecodedEvent& event);
    void LookupUserSchedule(int number, DecodedEvent& event);
    void LookupAutomationSchedule(int number, DecodedEvent& event);
    void LookupFamily(int number, DecodedEvent& event);
    void LookupHolidayGroup(int number, DecodedEvent& event);
    void LookupReaderGroup(int number, DecodedEvent& event);
    void LookupSector(int number, DecodedEvent& event);
    void LookupOutputGroup(int number, DecodedEvent& event);
    void LookupLiftGroup(int number, DecodedEvent& event);
    // The identifier detail of the user into `EVEN_NOM_UTIL`; left as it was when not found.
    void LookupUserDetail(int number, DecodedEvent& event);
    // The user's name into `EVEN_NOM_UTIL`. A user created after the event date holds a number
    // that belonged to someone else then: "Utilisateur <n> effacé" and no sector mask. An
    // event date or a creation date that is no real date counts as "not before creation".
    void LookupUser(int number, const QDate& eventDate, DecodedEvent& event);
    // The operator's name and sectors from the application database; no row changes nothing,
    // nor does an application database out of service.
    void LookupOperator(int number, DecodedEvent& event);

    // One lookup of the shared shape: its statement (one bound number), the field it fills,
    // whether the second column is a sector mask, the text of its not-found prefix (0: the
    // field is left as it was) and the text of its log line.
    struct Lookup {
        const char* sql;
        QString DecodedEvent::*field;
        bool hasSector;
        int notFoundText;
        int logText;
    };

private:
    void Run(const Lookup& lookup, int number, DecodedEvent& event);
    void LogError(int logText, const QString& error) const;
    // After a failed operator lookup: whether the application database still answers a plain
    // read (the statement was refused) or not (the database is unavailable).
    bool ApplicationAnswers() const;

    QSqlDatabase application_;
    FirebirdStatementSet& site_;
    const ServiceLog& log_;
    ApplicationOutage* applicationOutage_;
};

} // namespace tess
