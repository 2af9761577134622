// Opening the user editor on a full site: 10 000 users sharing sector 1, with their details,
// 100 reader groups, 100 user schedules and 50 lift groups in the lists (goal: under 1 s).
// Measured for an existing user (rows read, lists filled, the 9 999 accompanying users listed)
// and for a new one (both rows created, the sectors stored, then dropped again at close).
#include "workstation/access/AccessContext.h"
#include "workstation/sitedb/TdmSite.h"
#include "workstation/users/TfrmUtilisateurEdition.h"

#include "benchmarks/BenchEnvironment.h"
#include "benchmarks/BenchSite.h"
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

namespace {

// Users 2 to `last` besides user 1, the groups and the schedules.
bool Fill(QSqlDatabase& db, int last) {
    QSqlQuery query(db);
    const QString users =
        QStringLiteral("EXECUTE BLOCK AS DECLARE n INTEGER = 2; BEGIN WHILE (n <= %1) DO BEGIN "
                       "INSERT INTO T_UTILISATEURS_UTI (NUMERO, UTI_LIBELLE, UTI_SOCIETE) "
                       "VALUES (:n, 'U' || :n, 1); "
                       "INSERT INTO T_INFOS_UTILISATEURS_IFU (UTI_ID, IFU_NOM, IFU_PRENOM) "
                       "VALUES (:n, 'Nom' || :n, 'Prenom'); n = n + 1; END END")
            .arg(last);
    if (!query.exec(users)) {
        fprintf(stderr, "%s\n", qPrintable(query.lastError().text()));
        return false;
    }
    for (const char* sql :
         {"INSERT INTO LECTEURS (NUM_LECT, ID_CENTRALE, NUMERO_BUS, LIBELLE, SOCIETE) "
          "VALUES (1, 1, 1, 'Hall', 1)",
          "EXECUTE BLOCK AS DECLARE n INTEGER = 1; BEGIN WHILE (n <= 100) DO BEGIN "
          "INSERT INTO T_GRP_LECTEURS_GRL (GRL_ID, GRL_LIBELLE, GRL_SOCIETE) "
          "VALUES (:n, 'Groupe ' || :n, 1); "
          "INSERT INTO TJ_GRL_LEC (GRL_ID, NUM_LECT, HRU_ID) VALUES (:n, 1, 0); "
          "n = n + 1; END END",
          "DELETE FROM T_HORAIRES_UTILISATEURS_HRU",
          "EXECUTE BLOCK AS DECLARE n INTEGER = 1; BEGIN WHILE (n <= 100) DO BEGIN "
          "INSERT INTO T_HORAIRES_UTILISATEURS_HRU (HRU_ID, HRU_LIBELLE, HRU_SOCIETE) "
          "VALUES (:n, 'Plage ' || :n, 1); n = n + 1; END END",
          "EXECUTE BLOCK AS DECLARE n INTEGER = 1; BEGIN WHILE (n <= 50) DO BEGIN "
          "INSERT INTO T_GRP_ASCENSEURS_GRA (GRA_ID, GRA_LIBELLE, GRA_SOCIETE) "
          "VALUES (:n, 'Tour ' || :n, 1); "
          "INSERT INTO TJ_GRA_LEC (GRA_ID, LEC_ID, GRS_ID) VALUES (:n, 1, 0); "
          "n = n + 1; END END"}) {
        if (!query.exec(QString::fromLatin1(sql))) {
            fprintf(stderr, "%s\n", qPrintable(query.lastError().text()));
            return false;
        }
    }
    return true;
}

// Shows the editor on `number` and closes it unsaved; the time of the show alone is counted.
void OpenEditor(benchmark::State& state, qint32 number, int lastUser) {
    tess::bench::BenchSite bench(QStringLiteral("usereditor"));
    tess::TdmSite& site = bench.Site();
    if (!bench.IsOpen() || !Fill(site.ConnexionSite(), lastUser)) {
        state.SkipWithError("the site database could not be filled");
        return;
    }
    tess::AccessContext context;
    context.site = &site;
    for (auto _ : state) {
        tess::TfrmUtilisateurEdition editor(nullptr, nullptr, number, context);
        QElapsedTimer timer;
        timer.start();
        editor.show();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        const int listed = editor.Identity()->cbAccompagne->count();
        state.counters["accompanying_users"] = listed;
        if (editor.RecordId() == 0 || listed != 9999)
            state.SkipWithError("the editor did not show the user and his accompanying users");
        editor.reject();
    }
}

void BM_OpenExistingUser(benchmark::State& state) {
    OpenEditor(state, 5000, 10000);
}

// 9 999 users: the new user takes number 10000, the last free one, and gives it back at close.
void BM_OpenNewUser(benchmark::State& state) {
    OpenEditor(state, 0, 9999);
}

BENCHMARK(BM_OpenExistingUser)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_OpenNewUser)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    tess::bench::BenchEnvironment environment;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return environment.Run(argc, argv);
}
