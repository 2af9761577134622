// Named operations on controllers, readers and input/output modules with their outputs.
#include "workstation/sitedb/SiteDatabaseFunctions.h"
#include "workstation/sitedb/SiteOperationSupport.h"
#include "workstation/sitedb/TdmSite.h"

namespace tess {

using Ops = SiteOperationSupport;

namespace {

// The last Sunday on or before the 31st of `month` of `year`.
QDate LastSundayOf(int year, int month) {
    // `month` must have 31 days: for a shorter one the date is invalid, its day of the week is
    // never Sunday and the loop below would not end. The callers pass 3 and 10.
    QDate day(year, month, 31);
    // At most six steps back, so the result lies between the 25th and the 31st. 31 March 2024 is a
    // Sunday and is returned at once; 31 October 2024 is a Thursday, and four steps give the 27th.
    while (day.dayOfWeek() != Qt::Sunday)
        day = day.addDays(-1);
    return day;
}

// The columns of a reader that a copy takes from its source, in the row's order.
const QStringList& ClonedReaderColumns() {
    // Each entry carries its own comma, so another column must follow the list wherever it is
    // used. `CloneReader` puts it in both halves of its statement, which keeps target and source
    // columns paired; a column added here is copied without any other change.
    static const QStringList columns{
        "lecteurs.ct_porte,",    "lecteurs.autor_pasg,",  "lecteurs.alarme,",
        "lecteurs.force,",       "lecteurs.buzzer,",      "lecteurs.temp_relais,",
        "lecteurs.cde_relais,",  "lecteurs.acc_libre,",   "lecteurs.pous_entree,",
        "lecteurs.degrade,",     "lecteurs.badge,",       "lecteurs.lg_badge,",
        "lecteurs.sas,",         "lecteurs.societe,",     "lecteurs.accompagne,",
        "lecteurs.zone_apb,",    "lecteurs.mode_apb,",    "lecteurs.clavier,",
        "lecteurs.clavier_bus,", "lecteurs.clavier_adr,", "lecteurs.clavier_num,",
        "lecteurs.presence,",    "lecteurs.crise,",       "lecteurs.modele,"};
    return columns;
}

} // namespace

// ------------------------------------------------------------------ controllers

QDate TdmSite::SummerTimeChange(int year) {
    return LastSundayOf(year, 3);
}

QDate TdmSite::WinterTimeChange(int year) {
    return LastSundayOf(year, 10);
}

// Reads the clock once and hands the date on, so both time changes stored come from the same year.
int TdmSite::AddController(ControllerNumber number, const QString& reference) {
    return AddController(number, reference, QDate::currentDate());
}

// Only the year of `today` counts: any day of 2024 stores 31 March and 27 October, even when those
// dates have already passed.
int TdmSite::AddController(ControllerNumber number, const QString& reference, const QDate& today) {
    // One new row of the whole table: the columns not named take their defaults. A row the
    // database refuses (a number already in use, a reference too long) is reported, never
    // taken for written.
    return Ops::Execute(
        querySite_,
        QStringLiteral("INSERT INTO CENTRALES (CONFIG_NUM, CONFIG_REF, HORL_H_ETE, "
                       "HORL_H_HIV) VALUES (?, ?, ?, ?)"),
        {number.value, reference, SummerTimeChange(today.year()), WinterTimeChange(today.year())});
}

// The statement names the controller's own row only. `CountControllerEquipment` tells beforehand
// whether readers or modules still refer to the number.
int TdmSite::DeleteController(ControllerNumber number) {
    return Ops::Execute(querySite_, QStringLiteral("DELETE FROM CENTRALES WHERE CONFIG_NUM=?"),
                        {number.value});
}

// Numbers are added to what the set already holds; a caller who wants this site's numbers alone
// passes an empty set.
int TdmSite::ListControllerNumbers(std::set<qint32>& numbers) {
    return Ops::Select(querySite_, QStringLiteral("SELECT CONFIG_NUM FROM CENTRALES"), {},
                       [&numbers](const QSqlQuery& row) {
                           numbers.insert(row.value(QStringLiteral("CONFIG_NUM")).toInt());
                           // True asks for the next row; the single-row reads in this module
                           // return false to stop after the first.
                           return true;
                       });
}

// Appends in ascending number order and does not clear `list` first, unlike the bus lists further
// down.
int TdmSite::ListControllers(QList<_IDCentrale>& list) {
    return Ops::Select(
        querySite_,
        QStringLiteral("select CONFIG_NUM, CONFIG_REF from CENTRALES order by CONFIG_NUM asc"), {},
        [&list](const QSqlQuery& row) {
            list.append({row.value(QStringLiteral("CONFIG_NUM")).toInt(),
                         row.value(QStringLiteral("CONFIG_REF")).toString()});
            return true;
        });
}

// When no row has the number, the callback does not run and `reference` keeps the value the caller
// gave it.
int TdmSite::GetControllerReference(ControllerNumber number, QString& reference) {
    return Ops::Select(querySite_,
                       QStringLiteral("select CONFIG_REF from CENTRALES where CONFIG_NUM=?"),
                       {number.value}, [&reference](const QSqlQuery& row) {
                           reference = row.value(QStringLiteral("CONFIG_REF")).toString();
                           return false;
                       });
}

// `RDB$DATABASE` is Firebird's one-row system table, so the two subqueries come back as a single
// sum: five readers and two modules give 7. The controller number is bound twice, once for each
// mark.
bool TdmSite::CountControllerEquipment(ControllerNumber number, qint32& count) {
    // Every row that names the controller, whatever bus it is on: a reader whose row the tree
    // cannot show still counts.
    return Ops::IsSuccess(
        Ops::Select(querySite_,
                    QStringLiteral("SELECT (SELECT COUNT(*) FROM LECTEURS WHERE ID_CENTRALE = ?) + "
                                   "(SELECT COUNT(*) FROM T_VXM WHERE ID_CENTRALE = ?) AS NOMBRE "
                                   "FROM RDB$DATABASE"),
                    {number.value, number.value}, [&count](const QSqlQuery& row) {
                        count = row.value(QStringLiteral("NOMBRE")).toInt();
                        return false;
                    }));
}

// ------------------------------------------------------------------ readers

bool TdmSite::AddReader(ReaderModuleKind kind, ControllerNumber controller, BusNumber bus,
                        ReaderNumber number, const QString& label) {
    // One new row of the whole table: the columns not named take their defaults.
    return Ops::IsSuccess(Ops::Execute(
        querySite_,
        QStringLiteral("INSERT INTO LECTEURS (NUM_LECT, ID_CENTRALE, NUMERO_BUS, LIBELLE, REF, "
                       "VALIDE) VALUES (?, ?, ?, ?, ?, ?)"),
        {number.value, controller.value, bus.value, label, QString::number(kind.value),
         QStringLiteral("O")}));
}

// Copies a reader inside the database with one INSERT ... SELECT, so the source row is never read
// into the program. Number, controller, bus and label are new; validity, `ref` and the shared
// columns come from the source. If no row has the source number, the select yields nothing to
// insert.
bool TdmSite::CloneReader(ReaderNumber source, ControllerNumber controller, BusNumber bus,
                          ReaderNumber number, const QString& label) {
    // The engine pairs the columns by position: number, controller, bus, validity, label, the
    // shared columns, `ref`. The select list below must keep exactly this order.
    QStringList lines{QStringLiteral("insert into lecteurs ( lecteurs.num_lect,"),
                      QStringLiteral("lecteurs.id_centrale,"),
                      QStringLiteral("lecteurs.numero_bus,"), QStringLiteral("lecteurs.valide,"),
                      QStringLiteral("lecteurs.libelle,")};
    lines << ClonedReaderColumns();
    lines << QStringLiteral("lecteurs.ref)") << QStringLiteral("select");
    // The engine needs the type of a mark in a select list.
    lines << QStringLiteral("CAST(? AS INTEGER),") << QStringLiteral("CAST(? AS INTEGER),")
          << QStringLiteral("CAST(? AS INTEGER),");
    // Validity is taken from the source row, so it sits between the bound values without a mark.
    // The cast limits the new label to 16 characters.
    lines << QStringLiteral("lecteurs.valide,") << QStringLiteral("CAST(? AS VARCHAR(16)),");
    lines << ClonedReaderColumns();
    lines << QStringLiteral("lecteurs.ref") << QStringLiteral("from lecteurs")
          << QStringLiteral("where lecteurs.num_lect=?");
    // The values follow the marks from left to right. The source number comes last because its
    // mark is in the WHERE clause, after the select list.
    return Ops::IsSuccess(
        Ops::Execute(querySite_, Ops::Lines(lines),
                     {number.value, controller.value, bus.value, label, source.value}));
}

// The reader number alone picks the row, with neither controller nor bus, so numbers have to be
// distinct over the whole site.
bool TdmSite::DeleteReader(ReaderNumber number) {
    return Ops::IsSuccess(Ops::Execute(
        querySite_, QStringLiteral("DELETE FROM LECTEURS WHERE NUM_LECT=?"), {number.value}));
}

bool TdmSite::CountReaders(qint32& count) {
    return Ops::IsSuccess(Ops::Select(querySite_,
                                      QStringLiteral("Select Count(*) AS NOMBRE From LECTEURS "),
                                      {}, [&count](const QSqlQuery& row) {
                                          count = row.value(QStringLiteral("NOMBRE")).toInt();
                                          return false;
                                      }));
}

// Each entry pairs the label with one integer that packs kind and number, as kind * 1000 + number:
// kind 2 with reader 15 gives 2015. Dividing by 1000 and taking the remainder gives both back as
// long as the reader number stays below 1000.
bool TdmSite::ListBusReaders(ControllerNumber controller, BusNumber bus, TextObjectList& list) {
    list.clear();
    const QString sql =
        Ops::Lines({QStringLiteral("SELECT NUM_LECT, LIBELLE, REF FROM LECTEURS"),
                    QStringLiteral("WHERE ID_CENTRALE = ?"), QStringLiteral(" AND NUMERO_BUS = ?"),
                    QStringLiteral("ORDER BY NUM_LECT")});
    bool readable = true;
    const int code =
        Ops::Select(querySite_, sql, {controller.value, bus.value}, [&](const QSqlQuery& row) {
            // The kind is kept as a one-letter text; the caller splits the object again.
            bool ok = false;
            // `AddReader` stores the kind as decimal text in `REF`; a text that is no number
            // cannot be packed and ends the reading here.
            const int kind = Ops::TrimmedChar(row.value(QStringLiteral("REF"))).toInt(&ok);
            if (!ok) {
                readable = false;
                return false;
            }
            list.append({row.value(QStringLiteral("LIBELLE")).toString(),
                         kind * 1000 + row.value(QStringLiteral("NUM_LECT")).toInt()});
            return true;
        });
    // Both are needed: `code` speaks for the statement, `readable` for the contents of the rows.
    // After an unreadable kind the result is false, though the readers listed before it are still
    // in `list`.
    return Ops::IsSuccess(code) && readable;
}

// Collects module addresses, not reader numbers, and adds them to what `values` already holds.
bool TdmSite::GetUsedReaderAddresses(ControllerNumber controller, BusNumber bus,
                                     std::set<qint32>& values) {
    const QString sql = Ops::Lines({QStringLiteral("SELECT NUM_LECT FROM LECTEURS"),
                                    QStringLiteral("WHERE ID_CENTRALE = ?"),
                                    QStringLiteral(" AND NUMERO_BUS = ?")});
    return Ops::IsSuccess(Ops::Select(
        querySite_, sql, {controller.value, bus.value}, [&values](const QSqlQuery& row) {
            // Two consecutive reader numbers share one address: 6 and 7 both give 3, and the set
            // keeps it once.
            values.insert(row.value(QStringLiteral("NUM_LECT")).toInt() / 2);
            return true;
        }));
}

// ------------------------------------------------------------------ input/output modules

bool TdmSite::GetUsedVxmAddresses(ControllerNumber controller, BusNumber bus,
                                  std::set<qint32>& addresses) {
    // Cleared before the query, so even after a failure no address of a bus read earlier is left.
    addresses.clear();
    const QString sql =
        Ops::Lines({QStringLiteral("SELECT VXM_ADR FROM T_VXM"),
                    QStringLiteral("WHERE ID_CENTRALE = ?"), QStringLiteral("AND VXM_BUS = ?")});
    return Ops::IsSuccess(Ops::Select(
        querySite_, sql, {controller.value, bus.value}, [&addresses](const QSqlQuery& row) {
            addresses.insert(row.value(QStringLiteral("VXM_ADR")).toInt());
            return true;
        }));
}

// The text of each entry is the module's address on the bus, its number the `VXM_ID` that
// `CreateVxmOutputs` and `DeleteVxmOutputs` take.
bool TdmSite::ListBusVxmModules(ControllerNumber controller, BusNumber bus, TextObjectList& list) {
    list.clear();
    const QString sql =
        Ops::Lines({QStringLiteral("SELECT VXM_ID, VXM_ADR FROM T_VXM"),
                    QStringLiteral("WHERE ID_CENTRALE = ?"), QStringLiteral(" AND VXM_BUS = ?"),
                    QStringLiteral("ORDER BY VXM_ADR")});
    return Ops::IsSuccess(
        Ops::Select(querySite_, sql, {controller.value, bus.value}, [&list](const QSqlQuery& row) {
            list.append({QString::number(row.value(QStringLiteral("VXM_ADR")).toInt()),
                         row.value(QStringLiteral("VXM_ID")).toInt()});
            return true;
        }));
}

// The computed identifier is not handed back; `ListBusVxmModules` reads it once the row exists.
bool TdmSite::AddVxmModule(ControllerNumber controller, BusNumber bus, qint32 address) {
    // The table computes VXM_ID from the three values.
    const QString sql = Ops::Lines({QStringLiteral("INSERT INTO T_VXM"),
                                    QStringLiteral("(\tID_CENTRALE, VXM_BUS, VXM_ADR )"),
                                    QStringLiteral("VALUES"), QStringLiteral("(?,?,?);")});
    return Ops::IsSuccess(Ops::Execute(querySite_, sql, {controller.value, bus.value, address}));
}

// Finds the module by its place on the bus. `DeleteVxmOutputs` needs the `VXM_ID` instead, which
// `ListBusVxmModules` can only read while this row exists.
bool TdmSite::DeleteVxmModule(ControllerNumber controller, BusNumber bus, qint32 address) {
    return Ops::IsSuccess(Ops::Execute(
        querySite_,
        QStringLiteral("DELETE FROM T_VXM WHERE ID_CENTRALE=? AND VXM_BUS=? AND VXM_ADR=?"),
        {controller.value, bus.value, address}));
}

// Writes the module's eight outputs one by one, all with the same kind letter. The language
// decides only the word in front of the number in the label.
bool TdmSite::CreateVxmOutputs(qint32 moduleId, char kindLetter) {
    const QString prefix = SpanishLabels() ? QStringLiteral("Salida ") : QStringLiteral("Sortie ");
    const QString kind = LetterToString(kindLetter);
    const QString sql =
        Ops::Lines({QStringLiteral("INSERT INTO T_SORTIES_VXM (NUM_SORT,VXM_ID,REF,LIBELLE)"),
                    QStringLiteral("VALUES(?,?,?,?);")});
    for (int n = 1; n <= 8; ++n) {
        // Each module has a block of eight consecutive numbers, so two modules never share one:
        // module 0 has 1 to 8, module 3 has 25 to 32. The label uses the same number, "Sortie 25"
        // for the first output of module 3.
        const qint32 output = moduleId * 8 + n;
        // The first refused row ends the creation; the rows before it stay.
        if (!Ops::IsSuccess(Ops::Execute(
                querySite_, sql, {output, moduleId, kind, prefix + QString::number(output)})))
            return false;
    }
    return true;
}

// Works on whatever rows carry the module's identifier, so it also removes what a creation that
// stopped halfway has left.
bool TdmSite::DeleteVxmOutputs(qint32 moduleId) {
    return Ops::IsSuccess(Ops::Execute(
        querySite_, QStringLiteral("DELETE FROM T_SORTIES_VXM WHERE VXM_ID=?"), {moduleId}));
}

} // namespace tess
