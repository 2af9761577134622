// The import wizard end to end on embedded Firebird: a CSV file of 10 000 lines (a header line
// naming the columns, then 9 999 users with their details, two dates and three identifiers
// each, which fill an empty site) taken through the file and mapping pages, then the import
// page's work timed step by step: the record build, the preview fill and the run. Beside it, on
// a second empty site, raw prepared inserts of the same rows with a commit per user. Goals:
// build and preview each under 5 s; the run at most 4 times the raw inserts (the writer's own
// goal). TESSALINE_BENCH_USERS gives a shorter run.
#include "benchmarks/BenchEnvironment.h"
#include "benchmarks/BenchSite.h"
#include "benchmarks/UserImportRows.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "workstation/import/ImportColumns.h"
#include "workstation/import/ImportPreviewModel.h"
#include "workstation/import/TwizImportUtilisateur.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QStackedWidget>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using tess::TwizImportUtilisateur;
using tess::bench::MakeRow;
using tess::bench::Row;

int Users() {
    static const int users = [] {
        bool ok = false;
        const int count = qEnvironmentVariableIntValue("TESSALINE_BENCH_USERS", &ok);
        return ok && count > 1 && count < 9999 ? count : 9999;
    }();
    return users;
}

const QStringList FreeLabels = {"Libre1", "Libre2", "Libre3", "Libre4", "Libre5"};

// The columns of the file, in the order of the title list after "Aucun": every field a user
// can receive.
QStringList FileTitles(tess::TdmSite& site) {
    return tess::GetImportColumnTitles(site).mid(1);
}

QByteArray FileText(const QStringList& titles) {
    static const char* const types[] = {"Badge", "Code PIN", "Autre"};
    QString text = titles.join(';') + '\n';
    for (int i = 0; i < Users(); ++i) {
        const Row row = MakeRow(i);
        QStringList fields{row.label, row.name, row.firstName};
        for (const QString& free : row.free)
            fields << free;
        fields << row.validity << row.expiry;
        for (int k = 0; k < 3; ++k)
            fields << QString::fromUtf8(types[k]) << QStringLiteral("Actif") << row.numbers[k];
        text += fields.join(';') + '\n';
    }
    return text.toUtf8();
}

struct Result {
    double buildSeconds = 0, previewSeconds = 0, runSeconds = 0, rawSeconds = 0;
    int records = 0, shown = 0, errors = 0, written = 0;
    QString error;
};

void RunWizard(Result& result) {
    tess::bench::BenchSite bench(QStringLiteral("wizard"));
    if (!bench.IsOpen()) {
        result.error = QStringLiteral("site not created");
        return;
    }
    QSqlQuery labels(bench.Site().ConnexionSite());
    labels.prepare(QStringLiteral("UPDATE SITES SET LIBRE01 = ?, LIBRE02 = ?, LIBRE03 = ?, "
                                  "LIBRE04 = ?, LIBRE05 = ?"));
    for (int i = 0; i < FreeLabels.size(); ++i)
        labels.bindValue(i, FreeLabels[i]);
    if (!labels.exec()) {
        result.error = QStringLiteral("free labels not written");
        return;
    }
    const QStringList titles = FileTitles(bench.Site());
    const QString path = bench.FilePath(QStringLiteral("users.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(FileText(titles)) < 0) {
        result.error = QStringLiteral("file not written");
        return;
    }
    file.close();

    tess::RecordingMessageSink sink;
    TwizImportUtilisateur wizard(nullptr, bench.Site(), sink);
    wizard.ComboBoxType->setCurrentIndex(0);
    wizard.ComboBoxTypeChange();
    wizard.PathTEdit->setText(path);
    wizard.SeparatorButtons[TwizImportUtilisateur::Semicolon]->setChecked(true);
    wizard.CheckBoxEntete->setChecked(true);
    wizard.btnSuivantClick();
    if (wizard.AssociationRowCount() != titles.size()) {
        result.error = QStringLiteral("mapping page not filled");
        return;
    }
    for (int r = 1; r <= titles.size(); ++r)
        wizard.sgAssociationComboChange(r, r); // item r is titles[r - 1]

    // The import page's entry, step by step.
    wizard.PageControl1->setCurrentIndex(TwizImportUtilisateur::tsImportation);
    wizard.PreparePreviewPage();
    QElapsedTimer timer;
    timer.start();
    wizard.BuildImportRecords();
    result.buildSeconds = timer.nsecsElapsed() / 1e9;
    timer.restart();
    wizard.FillPreImportGrid();
    result.previewSeconds = timer.nsecsElapsed() / 1e9;
    result.records = int(wizard.ImportRecords.size());
    result.shown = wizard.PreviewModel->ShownCount();
    result.errors = wizard.PreviewModel->ErrorCount();

    timer.restart();
    wizard.RunImport();
    result.runSeconds = timer.nsecsElapsed() / 1e9;
    const QString message = sink.Texts().value(0);
    result.written = message.left(message.indexOf(' ')).toInt();
    if (result.records != Users() || result.errors != 0 || result.written != Users())
        result.error = QStringLiteral("%1 records, %2 errors, \"%3\"")
                           .arg(result.records)
                           .arg(result.errors)
                           .arg(message);
}

// The same rows by raw prepared inserts, a commit per user (kept prepared across the commits).
void RunRaw(Result& result) {
    tess::bench::BenchSite bench(QStringLiteral("wizard-raw"));
    QSqlDatabase& db = bench.Site().ConnexionSite();
    if (!bench.IsOpen() || !db.transaction()) {
        result.error = QStringLiteral("raw site not ready");
        return;
    }
    std::vector<Row> rows;
    for (int i = 0; i < Users(); ++i)
        rows.push_back(MakeRow(i));
    QElapsedTimer timer;
    timer.start();
    {
        tess::bench::RawInserts inserts(db);
        QSqlQuery commit(db);
        if (!inserts.IsPrepared() || !commit.prepare(QStringLiteral("COMMIT RETAIN"))) {
            result.error = QStringLiteral("raw inserts not prepared");
            return;
        }
        for (int i = 0; i < Users(); ++i)
            if (!inserts.Insert(rows[i], i + 2) || !commit.exec()) {
                result.error = QStringLiteral("raw row %1 refused").arg(i);
                return;
            }
    }
    db.commit();
    result.rawSeconds = timer.nsecsElapsed() / 1e9;
}

void BM_ImportWizard(benchmark::State& state) {
    for (auto _ : state) {
        Result result;
        RunWizard(result);
        if (result.error.isEmpty())
            RunRaw(result);
        if (!result.error.isEmpty()) {
            state.SkipWithError(result.error.toStdString().c_str());
            return;
        }
        state.counters["records"] = result.records;
        state.counters["preview_rows"] = result.shown;
        state.counters["written"] = result.written;
        state.counters["build_s"] = result.buildSeconds;
        state.counters["preview_s"] = result.previewSeconds;
        state.counters["run_s"] = result.runSeconds;
        state.counters["raw_commit_per_user_s"] = result.rawSeconds;
        state.counters["run_to_raw"] = result.runSeconds / result.rawSeconds;
    }
}

BENCHMARK(BM_ImportWizard)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    tess::bench::BenchEnvironment environment;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return environment.Run(argc, argv);
}
