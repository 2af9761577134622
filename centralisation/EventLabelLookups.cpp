/*
 * Fills the label, name and sector-mask fields of a decoded event from numbers found in the frame.
 * The object lookups and the user detail are each a constant description (statement, target field,
 * texts) run by one shared routine, while the user's and the operator's names have their own code
 * because their rules differ. Site statements pass through one helper, which separates a refused
 * statement, logged here, from an unavailable database, which throws out of the lookup. The
 * operator's name is read on the other connection, whose loss is recorded in the shared outage
 * state and lets decoding go on.
 */
#include "centralisation/EventLabelLookups.h"

#include "centralisation/ApplicationOutage.h"
#include "centralisation/DatabaseSession.h"
#include "centralisation/ServiceLog.h"
#include "common/firebird/FirebirdStatementSet.h"
#include "common/firebird/QueryRows.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace tess {

namespace {

using E = DecodedEvent;

// The texts of the lookups (log line, not-found prefix) and of their labels.
enum Text {
    // Numbers of texts held by the service log, passed to it as plain integers. A changed value
    // picks another text without any compile error.
    ReaderLog = 221,
    NotFoundSuffix = 222,
    ReaderPrefix = 223,
    UserLog = 225,
    DeletedUserPrefix = 226,
    DeletedUserSuffix = 227,
    ZoneLog = 233,
    ZonePrefix = 234,
    UserScheduleLog = 235,
    UserSchedulePrefix = 236,
    AutomationScheduleLog = 237,
    AutomationSchedulePrefix = 238,
    FamilyLog = 239,
    FamilyPrefix = 240,
    HolidayGroupLog = 241,
    HolidayGroupPrefix = 242,
    ReaderGroupLog = 243,
    ReaderGroupPrefix = 244,
    SectorLog = 245,
    SectorPrefix = 246,
    OutputGroupLog = 247,
    OutputGroupPrefix = 248,
    LiftGroupLog = 249,
    LiftGroupPrefix = 250,
};

// The last two members are the not-found prefix, then the log text, the reverse of their order in
// the enumeration. Both are plain integers, so a swap would compile. This is the one description
// that fills `EVEN_LIB_MODUL`.
const EventLabelLookups::Lookup Reader{"SELECT LIBELLE, SOCIETE FROM LECTEURS WHERE NUM_LECT = ?",
                                       &E::EVEN_LIB_MODUL, true, ReaderPrefix, ReaderLog};
const EventLabelLookups::Lookup ApbZone{
    "SELECT APB_LIBELLE, APB_SOCIETE FROM T_ANTIPASSBACK_APB WHERE APB_ID = ?", &E::EVEN_LIB_AUTRE,
    true, ZonePrefix, ZoneLog};
const EventLabelLookups::Lookup UserSchedule{
    "SELECT HRU_LIBELLE, HRU_SOCIETE FROM T_HORAIRES_UTILISATEURS_HRU WHERE HRU_ID = ?",
    &E::EVEN_LIB_AUTRE, true, UserSchedulePrefix, UserScheduleLog};
const EventLabelLookups::Lookup AutomationSchedule{
    "SELECT HRA_LIBELLE, HRA_SOCIETE FROM T_HORAIRES_AUTOMATISMES_HRA WHERE HRA_ID = ?",
    &E::EVEN_LIB_AUTRE, true, AutomationSchedulePrefix, AutomationScheduleLog};
const EventLabelLookups::Lookup Family{
    "SELECT FAM_LIBELLE, FAM_SOCIETE FROM T_FAMILLES_FAM WHERE FAM_ID = ?", &E::EVEN_LIB_AUTRE,
    true, FamilyPrefix, FamilyLog};
const EventLabelLookups::Lookup HolidayGroup{
    "SELECT FER_LIBELLE, FER_SOCIETE FROM T_JOURS_FERIES_FER WHERE FER_ID = ?", &E::EVEN_LIB_AUTRE,
    true, HolidayGroupPrefix, HolidayGroupLog};
const EventLabelLookups::Lookup ReaderGroup{
    "SELECT GRL_LIBELLE, GRL_SOCIETE FROM T_GRP_LECTEURS_GRL WHERE GRL_ID = ?", &E::EVEN_LIB_AUTRE,
    true, ReaderGroupPrefix, ReaderGroupLog};
// The statement has no second column, hence false: the event's sector mask stays as it was.
const EventLabelLookups::Lookup Sector{"SELECT LIBELLE FROM SECTEURS WHERE ID = ?",
                                       &E::EVEN_LIB_AUTRE, false, SectorPrefix, SectorLog};
const EventLabelLookups::Lookup OutputGroup{"SELECT GRS_LIBELLE FROM T_GRP_SORTIES_GRS WHERE "
                                            "GRS_ID = ?",
                                            &E::EVEN_LIB_AUTRE, false, OutputGroupPrefix,
                                            OutputGroupLog};
const EventLabelLookups::Lookup LiftGroup{
    "SELECT GRA_LIBELLE, GRA_SOCIETE FROM T_GRP_ASCENSEURS_GRA WHERE GRA_ID = ?",
    &E::EVEN_LIB_AUTRE, true, LiftGroupPrefix, LiftGroupLog};
// The 0 stands in the place of the not-found prefix, so a missing user or a refused statement
// leaves `EVEN_NOM_UTIL` untouched.
const EventLabelLookups::Lookup UserDetail{
    "SELECT BDG_DETAIL, UTI_SOCIETE FROM T_UTILISATEURS_UTI WHERE NUMERO = ?", &E::EVEN_NOM_UTIL,
    true, 0, UserLog};

// A sector column holds a 64-bit mask of which the event keeps the low 32 bits.
quint32 SectorMask(const QVariant& value) {
    // Read as 64 bits first, so that high bits are cut off rather than making the conversion fail:
    // 0x100000005 gives 5, and -1 gives 0xFFFFFFFF. A null column gives 0.
    return static_cast<quint32>(value.toLongLong());
}

// Runs a one-row statement with the number bound; false on an error of the statement (its
// message in `error`, never empty). A database that cannot answer now throws
// `FirebirdUnavailableError`: the event is given up whole, to come again.
bool Select(FirebirdStatementSet& site, const char* sql, int number, QVariantList& row, bool& found,
            QString& error) {
    if (site.SelectOne(sql, {number}, row, found, error))
        return true;
    // Filled in before the availability check, so that the check and the caller's log line both
    // have a reason to work with.
    if (error.trimmed().isEmpty())
        error = QStringLiteral("the site database is not open");
    // Returns only when the error is not an unavailability; the false below therefore means a
    // refused statement.
    site.ThrowIfUnavailable(error);
    return false;
}

} // namespace

EventLabelLookups::EventLabelLookups(QSqlDatabase application, FirebirdStatementSet& site,
                                     const ServiceLog& log, ApplicationOutage* applicationOutage)
    : application_(std::move(application)), site_(site), log_(log),
      applicationOutage_(applicationOutage) {}

void EventLabelLookups::LookupReader(int number, DecodedEvent& event) {
    Run(Reader, number, event);
}
void EventLabelLookups::LookupApbZone(int number, DecodedEvent& event) {
    Run(ApbZone, number, event);
}
void EventLabelLookups::LookupUserSchedule(int number, DecodedEvent& event) {
    Run(UserSchedule, number, event);
}
void EventLabelLookups::LookupAutomationSchedule(int number, DecodedEvent& event) {
    Run(AutomationSchedule, number, event);
}
void EventLabelLookups::LookupFamily(int number, DecodedEvent& event) {
    Run(Family, number, event);
}
void EventLabelLookups::LookupHolidayGroup(int number, DecodedEvent& event) {
    Run(HolidayGroup, number, event);
}
void EventLabelLookups::LookupReaderGroup(int number, DecodedEvent& event) {
    Run(ReaderGroup, number, event);
}
void EventLabelLookups::LookupSector(int number, DecodedEvent& event) {
    Run(Sector, number, event);
}
void EventLabelLookups::LookupOutputGroup(int number, DecodedEvent& event) {
    Run(OutputGroup, number, event);
}
void EventLabelLookups::LookupLiftGroup(int number, DecodedEvent& event) {
    Run(LiftGroup, number, event);
}
void EventLabelLookups::LookupUserDetail(int number, DecodedEvent& event) {
    Run(UserDetail, number, event);
}

// A refused statement is logged, then falls through to the not-found label. With sector 7 missing,
// `EVEN_LIB_AUTRE` receives the label built from text 246 and the number 7, and `EVEN_SOCIETES` is
// not changed.
void EventLabelLookups::Run(const Lookup& lookup, int number, DecodedEvent& event) {
    QVariantList row;
    bool found = false;
    QString error;
    if (!Select(site_, lookup.sql, number, row, found, error)) {
        LogError(lookup.logText, error);
    } else if (found) {
        // A row whose label is null still counts as found: the field becomes empty, with no
        // not-found label.
        event.*lookup.field = row.value(0).toString();
        if (lookup.hasSector)
            event.EVEN_SOCIETES = SectorMask(row.value(1));
        return;
    }
    if (lookup.notFoundText != 0)
        event.*lookup.field = log_.NotFoundLabel(lookup.notFoundText, number);
}

void EventLabelLookups::LookupUser(int number, const QDate& eventDate, DecodedEvent& event) {
    QVariantList row;
    bool found = false;
    QString error;
    // The values are read by position below, so the column order matters. The inner join needs a
    // row in both tables: a user without an information row counts as not found.
    if (!Select(site_,
                "SELECT T_UTILISATEURS_UTI.AJOUT_UTIL, T_UTILISATEURS_UTI.UTI_LIBELLE, "
                "T_UTILISATEURS_UTI.UTI_SOCIETE, T_INFOS_UTILISATEURS_IFU.IFU_NOM, "
                "T_INFOS_UTILISATEURS_IFU.IFU_PRENOM FROM T_UTILISATEURS_UTI JOIN "
                "T_INFOS_UTILISATEURS_IFU ON (T_UTILISATEURS_UTI.NUMERO = "
                "T_INFOS_UTILISATEURS_IFU.UTI_ID) WHERE T_UTILISATEURS_UTI.NUMERO = ?",
                number, row, found, error)) {
        LogError(UserLog, error);
        // Unlike the shared lookups, no not-found label is written: the name is emptied, and the
        // sector mask keeps its earlier value.
        event.EVEN_NOM_UTIL.clear();
        return;
    }
    if (!found) {
        event.EVEN_NOM_UTIL.clear();
        return;
    }
    const QDate created = row.value(0).toDate();
    // The comparison is strict: for a user created on 10 March, an event of 9 March gets the
    // deleted-user text, one of 10 March the real name.
    if (eventDate.isValid() && created.isValid() && eventDate < created) {
        event.EVEN_NOM_UTIL =
            log_.Text(DeletedUserPrefix) + QString::number(number) + log_.Text(DeletedUserSuffix);
        return;
    }
    const QString lastName = row.value(3).toString();
    // Last name first, as in "Martin Paul". Without a last name the user's label is taken, even if
    // a first name exists.
    event.EVEN_NOM_UTIL = lastName.isEmpty()
                              ? row.value(1).toString()
                              : lastName + QLatin1Char(' ') + row.value(4).toString();
    event.EVEN_SOCIETES = SectorMask(row.value(2));
}

void EventLabelLookups::LookupOperator(int number, DecodedEvent& event) {
    // Checked before the connection is touched, so events during the outage do not wait on a lost
    // database. The missed name is still reported to the outage.
    if (applicationOutage_ && applicationOutage_->IsUnderWay()) {
        applicationOutage_->NameMissed();
        return;
    }
    QSqlQuery query(application_);
    query.setForwardOnly(true);
    const bool prepared = query.prepare(
        QStringLiteral("select OPR_NOM, SECTEURS from T_OPERATEURS_OPR where OPR_ID = ?"));
    query.addBindValue(number);
    // Its one row: a fetch that failed is no operator missing, and fails as the statement does.
    const bool read = prepared && query.exec() && QueryRows::Read(query, [&] {
                          event.EVEN_NOM_UTIL = query.value(0).toString();
                          event.EVEN_SOCIETES = SectorMask(query.value(1));
                          // Stops the reading after the first row.
                          return false;
                      });
    // Also the way out when no row matched: the event is then unchanged and nothing is logged.
    if (read)
        return;
    const QString error = query.lastError().text();
    // The probe runs only after a failure and only if an outage object was given. If the database
    // still answers, the statement itself was at fault and is logged below.
    if (applicationOutage_ && !ApplicationAnswers()) {
        // The outage begins before the name is counted as missed, so this event's name belongs to
        // it.
        applicationOutage_->Lost(error);
        applicationOutage_->NameMissed();
        return;
    }
    LogError(UserLog, error);
}

bool EventLabelLookups::ApplicationAnswers() const {
    return DatabaseSession::Answers(application_);
}

void EventLabelLookups::LogError(int logText, const QString& error) const {
    log_.WriteText(logText, ServiceLog::Error, error);
}

} // namespace tess
