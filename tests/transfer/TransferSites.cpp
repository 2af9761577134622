/*
 * Sets up two temporary Firebird sites for a transfer round trip and reads back rows to compare.
 * The constructor creates both sites, opens a second connection to each and adds the operator
 * table to the source; Fill works only once that has succeeded. Fill empties both sites, then
 * writes computed rows into the source through prepared batches in one transaction, stopping at
 * the first failure. SourceDatabases and TargetDatabases bundle a site's connections with
 * callbacks that use this object. The row readers turn query results into text lines, so two sites
 * can be compared as string lists.
 */
#include "tests/transfer/TransferSites.h"

#include "common/firebird/QueryRows.h"
#include "tests/support/UserRowsQuery.h"

#include "workstation/sitedb/SiteSchema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>

namespace tess::test {
namespace {

// Children before their parents.
const char* const kTables[] = {
    "TJ_GRL_LEC",
    "TJ_GRS_VXM",
    "TJ_GRA_LEC",
    "T_GRP_LECTEURS_GRL",
    "T_GRP_SORTIES_GRS",
    "T_GRP_ASCENSEURS_GRA",
    "T_SORTIES_VXM",
    "T_VXM",
    "LECTEURS",
    "SECTEURS",
    "T_ANTIPASSBACK_APB",
    "T_INFOS_UTILISATEURS_IFU",
    "T_BADGES_BDG",
    "T_UTILISATEURS_UTI",
    "T_FAMILLES_FAM",
    "T_PAS_UTILISATEURS_PAU",
    "T_HORAIRES_UTILISATEURS_HRU",
    "T_PAS_AUTOMATISMES_PAA",
    "T_HORAIRES_AUTOMATISMES_HRA",
    "T_PAS_FERIES_PAF",
    "T_JOURS_FERIES_FER",
};

// The number is 7, the user on six digits, then the slot: user 12, slot 3 gives 70000123. The zero
// padding keeps numbers of different users and slots distinct up to user 999999.
QString IdentifierNumber(int user, int slot) {
    return QStringLiteral("7%1%2").arg(user, 6, 10, QLatin1Char('0')).arg(slot);
}

// Runs one statement for many rows, prepared once; false at the first failure.
class Batch {
public:
    // A failed prepare is not reported here; it leaves ok_ false, so the first Run returns false
    // without executing.
    Batch(QSqlDatabase& db, const QString& sql) : query_(db) { ok_ = query_.prepare(sql); }
    bool Run(const QVariantList& values) {
        // The failure latches: after one refused row the later calls do nothing, so a caller may
        // keep calling and look at the result once.
        if (!ok_)
            return false;
        // Values are bound by position, so their order must follow the question marks of the
        // statement. A shorter list would leave the values of the previous row in the remaining
        // places.
        for (int i = 0; i < values.size(); ++i)
            query_.bindValue(i, values.at(i));
        ok_ = query_.exec();
        if (!ok_)
            qWarning("%s", qPrintable(query_.lastError().text()));
        return ok_;
    }
    bool Ok() const { return ok_; }

private:
    QSqlQuery query_;
    bool ok_ = false;
};

// The site module's creation of the eight outputs of a new module, as the module record's
// read-back calls it.
bool CreateOutputs(QSqlDatabase& db, int module, char letter) {
    for (int n = 1; n <= 8; ++n) {
        // Module 19 owns outputs 153 to 160. Fill numbers the source outputs with the same
        // formula, so outputs created during a read-back can match those of the source.
        const int output = module * 8 + n;
        if (!TransferSites::Exec(db,
                                 "INSERT INTO T_SORTIES_VXM (NUM_SORT, VXM_ID, REF, LIBELLE)"
                                 " VALUES (?, ?, ?, ?)",
                                 {output, module, QString(QChar::fromLatin1(letter)),
                                  QStringLiteral("Sortie %1").arg(output)}))
            return false;
    }
    return true;
}

// A statement's rows as text lines "a|b|c", trailing blanks of CHAR columns trimmed; NULL
// shows as "NULL", or as an empty cell when `nullAsEmpty` (a record cannot tell an empty text
// from NULL).
QStringList Rows(QSqlDatabase& db, const QString& sql, bool nullAsEmpty = false) {
    QSqlQuery query(db);
    // A failed query comes back as a single "error: " line rather than an empty list, so a
    // comparison with real rows fails and shows the database's message.
    if (!query.exec(sql))
        return {QStringLiteral("error: ") + query.lastError().text()};
    QStringList rows;
    const bool whole = QueryRows::Read(query, [&] {
        QStringList cells;
        for (int i = 0; i < query.record().count(); ++i) {
            // NULL is tested before the conversion to text, because toString would turn it into an
            // empty string and hide the difference.
            QString cell = !query.value(i).isNull() ? query.value(i).toString()
                           : nullAsEmpty            ? QString()
                                                    : QStringLiteral("NULL");
            while (cell.endsWith(QLatin1Char(' ')))
                cell.chop(1);
            cells << cell;
        }
        rows << cells.join(QLatin1Char('|'));
    });
    // A read cut short is no shorter list.
    if (!whole)
        return {QStringLiteral("error: ") + QueryRows::Error(query)};
    return rows;
}

} // namespace

// Creation stops at the first failure: if the source cannot be created, the target is not
// attempted. The two error texts are joined because either site may be the one that failed.
TransferSites::TransferSites()
    : source_(std::make_unique<TempSiteDatabase>()), target_(std::make_unique<TempSiteDatabase>()) {
    ready_ = source_->Create(SiteSchema::FrenchOffset) && target_->Create(SiteSchema::FrenchOffset);
    if (!ready_) {
        error_ = source_->LastError() + target_->LastError();
        return;
    }
    sourceMember_ = source_->NewConnection();
    targetMember_ = target_->NewConnection();
    // The loop goes through pointers so that the settings reach the member connections and the
    // name comes from the matching site. Each second connection thus opens the same database as
    // the first one.
    for (auto [member, site] :
         {std::pair{&sourceMember_, &Source()}, std::pair{&targetMember_, &Target()}}) {
        member->setDatabaseName(site->databaseName());
        member->setUserName(TempSiteDatabase::User);
        member->setPassword(TempSiteDatabase::Password);
    }
    // The operator table is created on the source alone, and only after both second connections
    // are open.
    ready_ = sourceMember_.open() && targetMember_.open() &&
             Exec(Source(), "CREATE TABLE T_OPERATEURS_OPR (OPR_ID INTEGER NOT NULL PRIMARY KEY,"
                            " OPR_LIBELLE VARCHAR(32), SECTEURS INTEGER, OPR_CODE VARCHAR(6),"
                            " OPR_DROITS CHAR(1))");
    if (!ready_)
        error_ = QStringLiteral("second connection or operator table");
}

TransferSites::~TransferSites() {
    // The second connections are closed here, before the members that own the temporary databases
    // are destroyed.
    sourceMember_.close();
    targetMember_.close();
}

// Values are bound in order to the question marks. A failure is logged with its statement and
// returned as false, leaving the caller to decide whether to go on.
bool TransferSites::Exec(QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        return false;
    }
    return true;
}

TransferDatabases TransferSites::SourceDatabases() {
    TransferDatabases databases;
    databases.site = Source();
    databases.member = sourceMember_;
    databases.application = Source();
    // The callback captures this object, so the returned bundle must not be used after the
    // TransferSites is gone.
    databases.createOutputs = [this](int module, char letter) {
        return CreateOutputs(Source(), module, letter);
    };
    // A fixed time makes the result of a transfer independent of the day the test runs.
    databases.clock = [] { return FixedClock(); };
    return databases;
}

TransferDatabases TransferSites::TargetDatabases() {
    TransferDatabases databases;
    databases.site = Target();
    databases.member = targetMember_;
    // The application connection is the source's here too, since only that site has the operator
    // table.
    databases.application = Source();
    databases.createOutputs = [this](int module, char letter) {
        return CreateOutputs(Target(), module, letter);
    };
    databases.clock = [] { return FixedClock(); };
    return databases;
}

bool TransferSites::Empty(QSqlDatabase& db, bool keepControllers) {
    for (const char* table : kTables) {
        if (!Exec(db, QStringLiteral("DELETE FROM ") + QLatin1String(table)))
            return false;
    }
    // Controllers go last, after the readers and modules that carry their number.
    return keepControllers || Exec(db, "DELETE FROM CENTRALES");
}

// Numbers run from 1 to count, so the table must be free of them beforehand; a count of zero adds
// nothing and succeeds.
bool TransferSites::AddControllers(QSqlDatabase& db, int count) {
    for (int k = 1; k <= count; ++k) {
        if (!Exec(db, "INSERT INTO CENTRALES (CONFIG_NUM, REGL_LIBELLE) VALUES (?, ?)",
                  {k, QStringLiteral("Centrale %1").arg(k)}))
            return false;
    }
    return true;
}

bool TransferSites::ClearTarget(int controllers) {
    // The controller rows are deleted with the rest and inserted anew, so the target ends with
    // exactly controllers 1 to n, holding a number and a label.
    return Empty(Target(), false) && AddControllers(Target(), controllers);
}

bool TransferSites::Fill(const SiteShape& shape) {
    QSqlDatabase& db = Source();
    // The operator table is emptied separately because kTables is applied to both sites and the
    // target has no such table.
    if (!Empty(db, false) || !ClearTarget(shape.controllers) ||
        !Exec(db, "DELETE FROM T_OPERATEURS_OPR"))
        return false;
    if (!AddControllers(db, shape.controllers))
        return false;
    if (!Exec(db, "UPDATE CENTRALES SET CONFIG_REF = '6150', RES_ADR_IP = '10.0.0.1'"))
        return false;
    // The emptying and the controller rows come before the transaction, so a later rollback
    // removes the generated rows but does not bring back the old content.
    if (!db.transaction())
        return false;
    // Once false, this flag ends the loops that test it and short-circuits the range loops that do
    // not. The batches live in the inner block, so their prepared statements are destroyed before
    // the commit or rollback.
    bool ok = true;
    {
        Batch reader(db, "INSERT INTO LECTEURS (NUM_LECT, ID_CENTRALE, NUMERO_BUS, LIBELLE, REF)"
                         " VALUES (?, ?, ?, ?, ?)");
        Batch module(db, "INSERT INTO T_VXM (ID_CENTRALE, VXM_BUS, VXM_ADR, VXM_REF)"
                         " VALUES (?, ?, ?, ?)");
        Batch output(db, "INSERT INTO T_SORTIES_VXM (NUM_SORT, VXM_ID, REF, LIBELLE)"
                         " VALUES (?, ?, ?, ?)");
        for (int k = 1; ok && k <= shape.controllers; ++k) {
            // Two reader modules on bus 1, one on bus 3; an input/output module on buses 2 and 4.
            for (int n : {0, 1, 2, 3, 36, 37}) {
                // Each controller has a span of 64 reader numbers, 16 to a bus. For controller 2,
                // n = 36 gives reader 100 on bus 3.
                const int number = (k - 1) * 64 + n;
                ok = ok && reader.Run({number, k, n / 16 + 1,
                                       QStringLiteral("Porte %1").arg(number), "P"});
            }
            for (auto [bus, address] : {std::pair{2, 3}, std::pair{4, 15}}) {
                // Modules are numbered like readers: controller 1 gets 19 (bus 2, address 3) and
                // 63 (bus 4, address 15). The module insert passes no id, yet the output rows
                // refer to the module by this number.
                const int id = (k - 1) * 64 + (bus - 1) * 16 + address;
                ok = ok && module.Run({k, bus, address, "S"});
                for (int o = 1; ok && o <= 8; ++o)
                    ok = output.Run(
                        {id * 8 + o, id, "S", QStringLiteral("Sortie %1").arg(id * 8 + o)});
            }
        }
        const int readerGroups = shape.full ? 255 : 4;
        const int groups = shape.full ? 100 : 3;
        Batch grl(db,
                  "INSERT INTO T_GRP_LECTEURS_GRL (GRL_ID, GRL_LIBELLE, GRL_VALIDE, GRL_SOCIETE)"
                  " VALUES (?, ?, ?, ?)");
        Batch grlMember(db, "INSERT INTO TJ_GRL_LEC (GRL_ID, NUM_LECT, HRU_ID) VALUES (?, ?, ?)");
        // Groups divisible by 5 get "E" instead of "O", and those divisible by 3 have a NULL
        // schedule, so both variants go through the transfer. The remainder g % 4 picks one of
        // readers 0 to 3, which exist on each controller.
        for (int g = 1; ok && g <= readerGroups; ++g) {
            ok = grl.Run({g, QStringLiteral("Groupe %1").arg(g), g % 5 == 0 ? "E" : "O", g});
            for (int k = 1; ok && k <= shape.controllers; ++k)
                ok = grlMember.Run(
                    {g, (k - 1) * 64 + g % 4, g % 3 == 0 ? QVariant() : QVariant(g % 7 + 1)});
        }
        // With no column list, the values must follow the table's own column order; the same holds
        // for the other inserts written this way.
        Batch grs(db, "INSERT INTO T_GRP_SORTIES_GRS VALUES (?, ?, ?)");
        Batch grsMember(db, "INSERT INTO TJ_GRS_VXM VALUES (?, ?, ?)");
        Batch gra(db, "INSERT INTO T_GRP_ASCENSEURS_GRA VALUES (?, ?, ?, ?)");
        Batch graMember(db, "INSERT INTO TJ_GRA_LEC VALUES (?, ?, ?)");
        for (int g = 1; ok && g <= groups; ++g) {
            ok = grs.Run({g, QStringLiteral("Sorties %1").arg(g), "O"}) &&
                 gra.Run({g, QStringLiteral("Ascenseur %1").arg(g), "O", g * 3});
            // Offset 19 is the bus 2 module inserted above and offset 1 a reader of bus 1, so the
            // members name equipment present on each controller.
            for (int k = 1; ok && k <= shape.controllers; ++k)
                ok = grsMember.Run({g, (k - 1) * 64 + 19, g % 255 + 1}) &&
                     graMember.Run({g, (k - 1) * 64 + 1, g % 100 + 1});
        }
        Batch sector(db, "INSERT INTO SECTEURS (ID, LIBELLE, VALIDE) VALUES (?, ?, ?)");
        // The last sector is the one marked "N", which gives the table a row that differs in
        // validity.
        for (int s = 1; ok && s <= 32; ++s)
            ok = sector.Run({s, QStringLiteral("Secteur %1").arg(s), s == 32 ? "N" : "O"});
        Batch zone(db, "INSERT INTO T_ANTIPASSBACK_APB VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (int z = 1; ok && z <= 16; ++z)
            ok = zone.Run(
                {z, QStringLiteral("Zone %1").arg(z), "O", -1, "D", 300 + z, "S", "O", "N", 1000});
        const int holidays = shape.full ? 100 : 3;
        Batch fer(db, "INSERT INTO T_JOURS_FERIES_FER VALUES (?, ?, ?, ?)");
        Batch paf(db, "INSERT INTO T_PAS_FERIES_PAF VALUES (?, ?, ?, ?)");
        for (int h = 1; ok && h <= holidays; ++h) {
            ok = fer.Run({h, QStringLiteral("Feries %1").arg(h), "O", h});
            // Periods start a week apart and end the day after they start, so those of one holiday
            // group never overlap: the first is 1 to 2 January 2027, the next 8 to 9 January.
            const int periods = shape.full ? 20 : 2;
            for (int p = 0; ok && p < periods; ++p)
                ok = paf.Run(
                    {h, QDate(2027, 1, 1).addDays(p * 7), QDate(2027, 1, 2).addDays(p * 7), p % 2});
        }
        // Both schedule kinds share one body, as their tables differ only in name and column
        // prefix. The step table keeps the schedule's prefix for its id column and its own for the
        // rest.
        for (auto [table, prefix, steps, step, count] :
             {std::tuple{"T_HORAIRES_UTILISATEURS_HRU", "HRU", "T_PAS_UTILISATEURS_PAU", "PAU",
                         128},
              std::tuple{"T_HORAIRES_AUTOMATISMES_HRA", "HRA", "T_PAS_AUTOMATISMES_PAA", "PAA",
                         100}}) {
            const QString p = QLatin1String(prefix);
            Batch schedule(db,
                           QStringLiteral("INSERT INTO %1 (%2_ID, %2_LIBELLE, %2_VALIDE, FER_ID,"
                                          " %2_SOCIETE) VALUES (?, ?, ?, ?, ?)")
                               .arg(QLatin1String(table), p));
            Batch stepRow(db,
                          QStringLiteral("INSERT INTO %1 (%2_ID, %3_JOUR, %3_ACTIVITE, %3_HEURE)"
                                         " VALUES (?, ?, ?, ?)")
                              .arg(QLatin1String(steps), p, QLatin1String(step)));
            const int schedules = shape.full ? count : 3;
            for (int s = 1; ok && s <= schedules; ++s) {
                // The holiday group cycles through 1 to 3, which exist even in the small shape
                // because at least three are inserted above.
                ok = schedule.Run({s, QStringLiteral("Horaire %1").arg(s), "O", s % 3 + 1, -1});
                const int stepCount = shape.full ? 48 : 4;
                // Six steps make a day, at hours 1, 4, 7, 10, 13 and 16, so times rise within a
                // day. Schedule 1, step 7 falls on day 2 with activity 2 at 04:08. A full schedule
                // reaches day 8; a small one stays on day 1.
                for (int i = 0; ok && i < stepCount; ++i)
                    ok = stepRow.Run({s, i / 6 + 1, i % 2 + 1, QTime(i % 6 * 3 + 1, (s + i) % 60)});
            }
        }
        Batch family(db, "INSERT INTO T_FAMILLES_FAM (FAM_ID, FAM_LIBELLE, FAM_VALIDE, FAM_SOCIETE)"
                         " VALUES (?, ?, ?, ?)");
        // Families start at 0 because users take u % 100 as their family.
        for (int f = 0; ok && f < 100; ++f)
            ok = family.Run({f, QStringLiteral("Famille %1").arg(f), "O", f + 1});
        Batch user(db, "INSERT INTO T_UTILISATEURS_UTI (NUMERO, AJOUT_UTIL, UTI_LIBELLE, CODE,"
                       " FAM_ID, BDG_NUMERO1, BDG_TYPE1, BDG_STATUT1, BDG_NUMERO2, BDG_TYPE2,"
                       " BDG_STATUT2, BDG_NUMERO3, BDG_TYPE3, BDG_STATUT3, UTI_SOCIETE)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (int u = 1; ok && u <= shape.users; ++u) {
            // User 12 gets 13 January 2026, code 100012, family 12 and UTI_SOCIETE 13. The code
            // stays on six digits for any user number, and the second identifier differs from the
            // others in type and status.
            ok = user.Run(
                {u, QDate(2026, 1, 1).addDays(u % 300), QStringLiteral("Usager %1").arg(u),
                 QStringLiteral("%1").arg(100000 + u % 900000), u % 100, IdentifierNumber(u, 1), 1,
                 0, IdentifierNumber(u, 2), 2, 1, IdentifierNumber(u, 3), 1, 0, u % 32 + 1});
        }
        Batch op(db, "INSERT INTO T_OPERATEURS_OPR VALUES (?, ?, ?, ?, ?)");
        for (int o = 1; ok && o <= 3; ++o)
            ok = op.Run({o, QStringLiteral("Operateur %1").arg(o), -1,
                         QStringLiteral("%1").arg(o * 111111), "A"});
    }
    if (!ok) {
        db.rollback();
        return false;
    }
    return db.commit();
}

// Each user row holds three identifiers side by side, while T_BADGES_BDG holds one per row; one
// query per slot unfolds them. The columns come in the order Identifiers uses: user 12, slot 2
// gives "70000122|2|1|13|12".
QStringList TransferSites::ExpectedIdentifiers(QSqlDatabase& source) {
    QStringList rows;
    for (int slot = 1; slot <= 3; ++slot) {
        rows += Rows(
            source, QStringLiteral("SELECT BDG_NUMERO%1, BDG_TYPE%1, BDG_STATUT%1, UTI_SOCIETE,"
                                   " NUMERO FROM T_UTILISATEURS_UTI WHERE BDG_NUMERO%1 IS NOT NULL")
                        .arg(slot));
    }
    // Sorting as text removes the slot-by-slot order, so the list can be compared with that of
    // Identifiers, sorted the same way.
    rows.sort();
    return rows;
}

QStringList TransferSites::UserRows(QSqlDatabase& db) {
    // NULL is shown as an empty cell on both sides of a comparison. The lines are not sorted here,
    // so their order is the one the query returns.
    return Rows(db, QString::fromLatin1(kUserRowsQuery), true);
}

QStringList TransferSites::Identifiers(QSqlDatabase& db) {
    QStringList rows =
        Rows(db, "SELECT BDG_NUMERO, BDG_TYPE, BDG_STATUT, BDG_SOCIETES, UTI_ID FROM T_BADGES_BDG");
    rows.sort();
    return rows;
}

} // namespace tess::test
