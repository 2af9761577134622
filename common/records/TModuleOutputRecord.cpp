/*
 * Converts the output settings of one controller between database rows and record bodies. Open
 * loads the controller's outputs and the set of its module numbers, and Build and Store call it on
 * first use. Build looks for a row that belongs to the requested record and packs it, and Frame
 * wraps the result; Store unpacks an answer and updates or inserts the row. IsModuleOutputPresent
 * guards both directions, so the settings of an output whose module is unknown are neither sent
 * nor stored. Store also keeps the loaded rows in step with the table.
 */
#include "common/records/TModuleOutputRecord.h"

#include "common/records/TEquipmentNumbering.h"
#include "common/records/TRecordError.h"
#include "common/records/TRecordFrame.h"
#include "common/records/TRecordRowWriter.h"

namespace tess {

namespace {

using N = TEquipmentNumbering;
using L = TRecordLayout;

const QString kTable = QStringLiteral("T_SORTIES_VXM");
const QString kNumber = QStringLiteral("NUM_SORT");
const QString kModule = QStringLiteral("VXM_ID");
const QString kAllSectors(32, QLatin1Char('I'));

} // namespace

const TRecordLayout& TModuleOutputRecord::Layout() {
    // One table serves both Fill and Read, so the two directions cannot drift apart. Byte 3, the
    // polarity, is missing here because sending fixes it at 1 while receiving takes it from the
    // body.
    static const TRecordLayout layout{
        L::ByteField(0, "FONCTIONS"),  L::LetterField(1, "MODE"),       L::ByteField(2, "TEMPO"),
        L::ByteField(40, "HORL_AUTO"), L::TextField(41, 17, "LIBELLE"), L::LetterField(58, "REF"),
    };
    return layout;
}

QString TModuleOutputRecord::OutputQuery() {
    return QStringLiteral("SELECT NUM_SORT, VXM_ID, REF, FONCTIONS, MODE, TEMPO, POLARITE,"
                          " SOCIETE, SECT_COND, HORL_AUTO, LIBELLE"
                          " FROM T_SORTIES_VXM"
                          " WHERE NUM_SORT BETWEEN ? AND ? ORDER BY NUM_SORT");
}

QString TModuleOutputRecord::ModuleQuery() {
    return QStringLiteral("SELECT ID_CENTRALE, VXM_ID"
                          " FROM T_VXM"
                          " WHERE ID_CENTRALE = ? ORDER BY VXM_ID");
}

TRecordBody TModuleOutputRecord::DefaultBody() {
    TRecordBody body(Length);
    body.PutByte(PolarityOffset, 1);
    return body;
}

TRecordBody TModuleOutputRecord::BodyFromRow(const TRecordRow& row) {
    // The controllers take the polarity as 1 and hold no sector data for an output: bytes 4
    // to 39 stay 0.
    TRecordBody body = DefaultBody();
    Layout().Fill(row, body);
    return body;
}

TRecordRow TModuleOutputRecord::RowFromBody(const TRecordBody& body) {
    TRecordRow row;
    Layout().Read(body, row);
    row[QStringLiteral("POLARITE")] = body.Byte(PolarityOffset);
    // As a mask, -1 has each bit set.
    row[QStringLiteral("SOCIETE")] = -1;
    row[QStringLiteral("SECT_COND")] = kAllSectors;
    return row;
}

QStringList TModuleOutputRecord::StoredColumns() {
    return {QStringLiteral("FONCTIONS"), QStringLiteral("MODE"),    QStringLiteral("TEMPO"),
            QStringLiteral("POLARITE"),  QStringLiteral("SOCIETE"), QStringLiteral("SECT_COND"),
            QStringLiteral("HORL_AUTO"), QStringLiteral("LIBELLE"), QStringLiteral("REF")};
}

TModuleOutputRecord::TModuleOutputRecord(QSqlDatabase db, int controller)
    : db_(db), controller_(controller) {}

void TModuleOutputRecord::Open() {
    Close();
    const int first = N::FirstOutput(controller_);
    // BETWEEN includes both ends, hence the - 1: from 513 the range runs to 1024.
    outputs_.Open(db_, OutputQuery(), {first, first + Count - 1}, InfoIndex);
    for (const TRecordRow& row :
         TRecordRowSet::Read(db_, ModuleQuery(), {controller_}, ModuleInfoIndex))
        modules_.insert(row.value(kModule).toInt());
}

void TModuleOutputRecord::Close() {
    outputs_.Close();
    modules_.clear();
}

int TModuleOutputRecord::OutputNumber(int n) const {
    return N::FirstOutput(controller_) + n - 1;
}

bool TModuleOutputRecord::IsModuleOutputPresent(int n, int output) const {
    // Compares positions within a controller: output 517 gives 516 % 512 + 1 = 5, and output 1024
    // gives 512 rather than 0. The controller itself is not checked here; the module lookup below
    // works from n alone.
    if ((output - 1) % Count + 1 != n)
        return false;
    // The module whose eight outputs hold (k - 1) × 512 + n.
    return modules_.contains(N::ModuleOfOutput(OutputNumber(n)));
}

TRecordBody TModuleOutputRecord::Build(int n) {
    try {
        if (!IsOpen())
            Open();
        // The first row in output order that is record n of a known module fills the body.
        for (const TRecordRow& row : outputs_.Rows()) {
            if (IsModuleOutputPresent(n, row.value(kNumber).toInt()))
                return BodyFromRow(row);
        }
        return DefaultBody();
    } catch (...) {
        TRecordError::Rethrow(InfoIndex);
    }
}

QByteArray TModuleOutputRecord::Frame(int n) {
    return TRecordFrame::Build(Code, n - 1, Build(n));
}

bool TModuleOutputRecord::Store(int n, const QByteArray& answer) {
    try {
        const TRecordBody body = TRecordFrame::AnswerBody(Code, answer, InfoIndex);
        if (n < 1 || n > Count)
            throw TRecordError(InfoIndex, QStringLiteral("output record %1 out of range").arg(n));
        if (!IsOpen())
            Open();
        // Passing n as the output makes the position test hold for 1 to 512, which leaves just the
        // module test.
        if (!IsModuleOutputPresent(n, n))
            return false;
        const int output = OutputNumber(n);
        TRecordRow row = RowFromBody(body);
        const TRecordRowWriter writer(db_, InfoIndex);
        if (TRecordRow* existing = outputs_.FindFirst(kNumber, output)) {
            writer.Update(kTable, StoredColumns(), row, {kNumber}, {{kNumber, output}});
            // Merged into the loaded row rather than replacing it, since row lacks the output and
            // module numbers, and only after the update has succeeded.
            for (auto it = row.cbegin(); it != row.cend(); ++it)
                existing->insert(it.key(), it.value());
            return true;
        }
        // The key columns are added only for an insert; an update leaves the stored module number
        // alone.
        row[kNumber] = output;
        row[kModule] = N::ModuleOfOutput(output);
        writer.Insert(kTable, QStringList{kNumber, kModule} << StoredColumns(), row);
        outputs_.Append(row);
        return true;
    } catch (...) {
        TRecordError::Rethrow(InfoIndex);
    }
}

} // namespace tess
