// Loading the rows of the command windows on a large site: the reader groups (kind 6) and the
// lift groups (kind 13) of the validation command window, 500 groups of 64 member readers each,
// and the anti-passback zones, for operator 1 and for a restricted operator, whose statements
// compare each group's count of readers inside his sectors with its count of readers. Each
// load runs the window's statement on the site module's second connection and reads every row
// (goal: under 1 s each).
//
// Beside them, the user command window on the full transfer site (10 000 users, each given an
// information row): opening the window and "Lancer la requête", for operator 1 and for a
// restricted operator (goal: under 1 s each).
#include "common/platform/MessageSink.h"
#include "tests/transfer/TransferSites.h"
#include "workstation/commands/TForm_Cde_APB.h"
#include "workstation/commands/TForm_Cde_Util.h"
#include "workstation/commands/ValidationKinds.h"
#include "workstation/core/Session.h"
#include "workstation/core/SiteOpener.h"
#include "workstation/core/TdmApplication.h"
#include "workstation/sitedb/SiteConnectionSettings.h"
#include "workstation/sitedb/SiteOperationSupport.h"
#include "workstation/sitedb/SiteSchemaSettings.h"
#include "workstation/sitedb/TdmSite.h"

#include "benchmarks/BenchEnvironment.h"
#include <QApplication>
#include <QDateTime>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <memory>

namespace {

using tess::CommandWindowBase;
using tess::SiteOperationSupport;
using tess::ValidationKinds;

constexpr int Groups = 500;
constexpr int Members = 64;
constexpr int Readers = 640; // ten controllers of 64 readers
constexpr int InsideReaders = 576;
constexpr qint32 RestrictedMask = 1 | 2;

// The site: readers 0-575 in sector 1, 576-639 in sector 4; groups 1-250 of sector-1 readers
// only, groups 251-500 with one sector-4 reader each (hidden from the restricted operator);
// zone z holds the readers whose number mod 500 is z - 1.
class Site {
public:
    bool Make() {
        const tess::SiteConnectionSettings settings{dir_.path() + '/', "SYSDBA", "masterkey", 0};
        site_ = std::make_unique<tess::TdmSite>([settings] { return settings; },
                                                tess::SiteSchemaSettings::Defaults());
        site_->SetOperatorProvider([] {
            return tess::SiteOperator{tess::SiteOperator::Administrator, -1};
        });
        QString fileName;
        if (!site_->CreateSiteDatabase(fileName) ||
            site_->InsertSiteRecord(QStringLiteral("Banc"), QDateTime::currentDateTime()) != 1 ||
            site_->OpenSite(fileName) != 1)
            return false;
        QSqlDatabase db = site_->IBDatabase1();
        db.transaction();
        QSqlQuery query(db);
        bool ok = SiteOperationSupport::Execute(query, "DELETE FROM LECTEURS") == 0 &&
                  SiteOperationSupport::Execute(query, "DELETE FROM T_ANTIPASSBACK_APB") == 0;
        for (int zone = 1; ok && zone <= Groups; ++zone)
            ok = SiteOperationSupport::Execute(
                     query,
                     "INSERT INTO T_ANTIPASSBACK_APB (APB_ID, APB_LIBELLE, APB_VALIDE)"
                     " VALUES (?, ?, 'O')",
                     {zone, QStringLiteral("Zone %1").arg(zone)}) == 0;
        for (int reader = 0; ok && reader < Readers; ++reader)
            ok = SiteOperationSupport::Execute(
                     query,
                     "INSERT INTO LECTEURS (NUM_LECT, ID_CENTRALE, LIBELLE, SOCIETE, ZONE_APB)"
                     " VALUES (?, ?, ?, ?, ?)",
                     {reader, reader / 64 + 1, QStringLiteral("L%1").arg(reader),
                      reader < InsideReaders ? 1 : 4, reader % Groups + 1}) == 0;
        for (int group = 1; ok && group <= Groups; ++group) {
            const QString label = QStringLiteral("G%1").arg(group);
            ok =
                SiteOperationSupport::Execute(query,
                                              "INSERT INTO T_GRP_LECTEURS_GRL (GRL_ID, GRL_LIBELLE)"
                                              " VALUES (?, ?)",
                                              {group, label}) == 0 &&
                SiteOperationSupport::Execute(
                    query, "INSERT INTO T_GRP_ASCENSEURS_GRA (GRA_ID, GRA_LIBELLE) VALUES (?, ?)",
                    {group, label}) == 0;
            for (int k = 0; ok && k < Members; ++k) {
                int reader = (group * Members + k) % InsideReaders;
                if (group > Groups / 2 && k == 0)
                    reader = InsideReaders + group % (Readers - InsideReaders);
                ok = SiteOperationSupport::Execute(
                         query, "INSERT INTO TJ_GRL_LEC (GRL_ID, NUM_LECT) VALUES (?, ?)",
                         {group, reader}) == 0 &&
                     SiteOperationSupport::Execute(
                         query, "INSERT INTO TJ_GRA_LEC (GRA_ID, LEC_ID) VALUES (?, ?)",
                         {group, reader}) == 0;
            }
        }
        return ok && db.commit();
    }

    // Runs the statement and reads every row; the number of rows, -1 on a failure.
    int Load(const CommandWindowBase::RowQuery& rows) {
        QSqlDatabase db = site_->IBDatabase1();
        QSqlQuery query(db);
        int count = 0;
        const int code =
            SiteOperationSupport::Select(query, rows.sql, rows.values, [&](const QSqlQuery& row) {
                benchmark::DoNotOptimize(row.value(0));
                ++count;
                return true;
            });
        return code == 0 ? count : -1;
    }

private:
    QTemporaryDir dir_{QDir::tempPath() + "/tessaline-bench-commands-XXXXXX"};
    std::unique_ptr<tess::TdmSite> site_;
};

// Each site is made once, at its first use (null when it could not be made), and ended by
// `main` while the application and the engine's lock folder still exist (left to the end of
// the process, it stayed on disk).
template <typename T> T* MadeOnce(std::unique_ptr<T>& site) {
    static bool tried = false;
    if (!tried) {
        tried = true;
        site = std::make_unique<T>();
        if (!site->Make())
            site.reset();
    }
    return site.get();
}

std::unique_ptr<Site> theSite;

Site* TheSite() {
    return MadeOnce(theSite);
}

CommandWindowBase::RowQuery KindRows(int kind, bool filtered) {
    const ValidationKinds::Kind& k = ValidationKinds::Of(kind);
    return {ValidationKinds::Statement(kind, filtered),
            ValidationKinds::StatementValues(kind, filtered, RestrictedMask), k.NumberColumn(),
            k.LabelColumn(), k.ValidityColumn()};
}

void Run(benchmark::State& state, const CommandWindowBase::RowQuery& rows, int expected) {
    Site* site = TheSite();
    if (!site) {
        state.SkipWithError("the site could not be made");
        return;
    }
    int count = 0;
    for (auto _ : state)
        count = site->Load(rows);
    state.counters["rows"] = count;
    if (count != expected)
        state.SkipWithError("unexpected number of rows");
}

void BM_ReaderGroups(benchmark::State& state) {
    const bool filtered = state.range(0) != 0;
    Run(state, KindRows(6, filtered), filtered ? Groups / 2 : Groups);
}
void BM_LiftGroups(benchmark::State& state) {
    const bool filtered = state.range(0) != 0;
    Run(state, KindRows(13, filtered), filtered ? Groups / 2 : Groups);
}
void BM_Zones(benchmark::State& state) {
    const bool filtered = state.range(0) != 0;
    // Zones 77 to 140 hold a sector-4 reader (576-639 mod 500).
    Run(state, tess::TForm_Cde_APB::ZoneRows(filtered, RestrictedMask),
        filtered ? Groups - (Readers - InsideReaders) : Groups);
}

BENCHMARK(BM_ReaderGroups)->ArgName("restricted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiftGroups)->ArgName("restricted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zones)->ArgName("restricted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// --- the user command window

constexpr int Users = 10000;
// Users' sector masks run 1 to 32: those up to 15 lie inside sectors 1 to 4.
constexpr qint32 UserSectors = 0x0F;

class OpenAlways : public tess::SiteOpener {
public:
    int OpenSite(const QString&) override { return 1; }
    int CloseSite() override { return 1; }
};

// The full transfer site with an information row per user, and a session whose operator the
// benchmark chooses (the window reads only his number and sectors).
class UserSite {
public:
    bool Make() {
        tess::test::SiteShape shape;
        shape.users = Users;
        shape.full = true;
        if (!sites_.Ready() || !sites_.Fill(shape))
            return false;
        if (!tess::test::TransferSites::Exec(
                sites_.Source(),
                "INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID, IFU_NOM, IFU_PRENOM)"
                " SELECT NUMERO, 'Nom ' || MOD(NUMERO * 7919, 9973), 'Prenom' FROM"
                " T_UTILISATEURS_UTI WHERE NOT EXISTS (SELECT 1 FROM T_INFOS_UTILISATEURS_IFU i"
                " WHERE i.UTI_ID = NUMERO)"))
            return false;
        context_.messages = &sink_;
        context_.database = [this] { return sites_.Source(); };
        application_ = std::make_unique<tess::TdmApplication>(sink_);
        session_ = std::make_unique<tess::Session>(*application_, opener_);
        return true;
    }

    // Opens the window for operator `id` and reloads its list; the rows listed.
    int OpenAndQuery(qint32 id, qint32 sectorMask) {
        session_->OperatorRecord().Id = id;
        session_->OperatorRecord().SectorMask = sectorMask;
        tess::TForm_Cde_Util window(nullptr, session_.get(), context_);
        window.Button_Lancer_Requete->click();
        return sink_.Texts().isEmpty() ? window.Grid->rowCount() : -1;
    }

private:
    tess::test::TransferSites sites_;
    tess::RecordingMessageSink sink_;
    OpenAlways opener_;
    std::unique_ptr<tess::TdmApplication> application_;
    std::unique_ptr<tess::Session> session_;
    tess::CommandContext context_;
};

std::unique_ptr<UserSite> theUserSite;

UserSite* TheUserSite() {
    return MadeOnce(theUserSite);
}

void BM_UserWindow(benchmark::State& state) {
    UserSite* site = TheUserSite();
    if (!site) {
        state.SkipWithError("the user site could not be made");
        return;
    }
    const bool restricted = state.range(0) != 0;
    int rows = 0;
    for (auto _ : state)
        rows = site->OpenAndQuery(restricted ? 2 : 1, restricted ? UserSectors : -1);
    state.counters["rows"] = rows;
    int expected = Users;
    if (restricted) {
        expected = 0;
        for (int u = 1; u <= Users; ++u)
            expected += (u % 32 + 1) & ~UserSectors ? 0 : 1;
    }
    if (rows != expected)
        state.SkipWithError("unexpected number of rows");
}

BENCHMARK(BM_UserWindow)->ArgName("restricted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    tess::bench::BenchEnvironment environment;
    QApplication app(argc, argv);
    const int code = environment.Run(argc, argv);
    theUserSite.reset();
    theSite.reset();
    return code;
}
