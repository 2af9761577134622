/*
 * Builds and stores the single record that maps the readers and modules of a controller, one block
 * of bytes per bus with a letter for each slot or address in use. For sending, Build reads both
 * tables and FillFromRows places their letters in a cleared body, which Frame wraps. For
 * receiving, Store unpacks the answer, then StoreReaders and StoreVxmModules add rows for
 * equipment the tables lack; rows already there are left unchanged. Rows that cannot be placed and
 * outputs that cannot be created go to the report instead of stopping the work.
 */
#include "common/records/TModuleRecord.h"

#include "common/records/TEquipmentNumbering.h"
#include "common/records/TRecordError.h"
#include "common/records/TRecordFrame.h"
#include "common/records/TRecordRowSet.h"
#include "common/records/TRecordRowWriter.h"

#include <utility>

namespace tess {

namespace {

using N = TEquipmentNumbering;

int IntOf(const TRecordRow& row, const char* column) {
    return row.value(QString::fromLatin1(column)).toInt();
}

// Needed beside IntOf, which turns a NULL into 0 and so hides it.
bool IsNull(const TRecordRow& row, const char* column) {
    return row.value(QString::fromLatin1(column)).isNull();
}

} // namespace

QString TModuleRecord::ReaderQuery() {
    return QStringLiteral("SELECT NUM_LECT, ID_CENTRALE, NUMERO_BUS, LIBELLE, REF"
                          " FROM LECTEURS"
                          " WHERE ID_CENTRALE = ? ORDER BY NUM_LECT");
}

QString TModuleRecord::VxmQuery() {
    return QStringLiteral("SELECT ID_CENTRALE, VXM_BUS, VXM_ADR, VXM_REF"
                          " FROM T_VXM"
                          " WHERE ID_CENTRALE = ? ORDER BY VXM_BUS");
}

TRecordBody TModuleRecord::ClearedBody() {
    // Filled with the empty marker, so positions no row writes read as unused; StoreReaders and
    // StoreVxmModules skip the same marker.
    return TRecordBody(Length, NoModule);
}

void TModuleRecord::FillFromRows(const TRecordRows& readers, const TRecordRows& modules,
                                 TRecordBody& body, TRecordReport& report) {
    for (const TRecordRow& row : readers) {
        const int number = IntOf(row, "NUM_LECT");
        const int bus = IntOf(row, "NUMERO_BUS");
        // A bus out of range would point outside the bus blocks, and a negative number would give
        // a negative remainder below.
        if (IsNull(row, "NUMERO_BUS") || !N::IsBus(bus) || number < 0) {
            report.Add(ReaderInfoIndex,
                       QStringLiteral("reader %1 on bus %2 skipped").arg(number).arg(bus),
                       {TRecordSubject::Kind::Reader, number, bus});
            continue;
        }
        // Both readers of a module write the same byte; the later row wins.
        body.PutLetter((bus - 1) * BlockSize + ReaderOffset + (number % 16) / 2,
                       row.value(QStringLiteral("REF")));
    }
    for (const TRecordRow& row : modules) {
        const int bus = IntOf(row, "VXM_BUS");
        const int address = IntOf(row, "VXM_ADR");
        // Addresses count from 0, so without the NULL tests a missing address would pass as
        // address 0.
        if (IsNull(row, "VXM_BUS") || IsNull(row, "VXM_ADR") || !N::IsBus(bus) ||
            !N::IsModuleAddress(address)) {
            report.Add(
                VxmInfoIndex,
                QStringLiteral("module on bus %1 at address %2 skipped").arg(bus).arg(address),
                {TRecordSubject::Kind::ModuleAt, bus, address});
            continue;
        }
        body.PutLetter((bus - 1) * BlockSize + VxmOffset + address,
                       row.value(QStringLiteral("VXM_REF")));
    }
}

TModuleRecord::TModuleRecord(QSqlDatabase db, int controller, VxmOutputsCreator createOutputs)
    : db_(db), controller_(controller), createOutputs_(std::move(createOutputs)) {}

TRecordBody TModuleRecord::Build() {
    report_.Clear();
    int infoIndex = ReaderInfoIndex;
    try {
        const TRecordRows readers =
            TRecordRowSet::Read(db_, ReaderQuery(), {controller_}, ReaderInfoIndex);
        // From here on a failure, including one while the body is filled, is passed to Rethrow
        // under the module index.
        infoIndex = VxmInfoIndex;
        const TRecordRows modules =
            TRecordRowSet::Read(db_, VxmQuery(), {controller_}, VxmInfoIndex);
        TRecordBody body = ClearedBody();
        FillFromRows(readers, modules, body, report_);
        return body;
    } catch (...) {
        TRecordError::Rethrow(infoIndex);
    }
}

QByteArray TModuleRecord::Frame() {
    return TRecordFrame::Build(Code, 0, Build());
}

void TModuleRecord::Store(const QByteArray& answer) {
    report_.Clear();
    // The answer is unpacked before anything is written, so one that is refused changes no table.
    // An exception in StoreReaders also keeps StoreVxmModules from running.
    const TRecordBody body = TRecordFrame::AnswerBody(Code, answer, ReaderInfoIndex);
    StoreReaders(body);
    StoreVxmModules(body);
}

void TModuleRecord::StoreReaders(const TRecordBody& body) {
    try {
        TRecordRowSet rows;
        rows.Open(db_, ReaderQuery(), {controller_}, ReaderInfoIndex);
        const TRecordRowWriter writer(db_, ReaderInfoIndex);
        const QStringList columns{QStringLiteral("NUM_LECT"), QStringLiteral("ID_CENTRALE"),
                                  QStringLiteral("NUMERO_BUS"), QStringLiteral("LIBELLE"),
                                  QStringLiteral("REF")};
        for (int b = 0; b < N::Buses; ++b) {
            for (int slot = 0; slot < N::ReaderSlots; ++slot) {
                const int letter = body.Byte(b * BlockSize + ReaderOffset + slot);
                if (letter == NoModule)
                    continue;
                const int first = N::ReaderNumber(controller_, b + 1, slot, 0);
                // One letter stands for a module with two readers, so both numbers are checked and
                // inserted separately; if one exists, only the other is added.
                for (const int number : {first, first + 1}) {
                    if (rows.FindFirst(QStringLiteral("NUM_LECT"), number))
                        continue;
                    const TRecordRow row{
                        {QStringLiteral("NUM_LECT"), number},
                        {QStringLiteral("ID_CENTRALE"), controller_},
                        {QStringLiteral("NUMERO_BUS"), b + 1},
                        {QStringLiteral("LIBELLE"), QStringLiteral("Lecteur %1").arg(number)},
                        {QStringLiteral("REF"), QString(QChar(letter))}};
                    writer.Insert(QStringLiteral("LECTEURS"), columns, row);
                    rows.Append(row);
                }
            }
        }
    } catch (...) {
        TRecordError::Rethrow(ReaderInfoIndex);
    }
}

void TModuleRecord::StoreVxmModules(const TRecordBody& body) {
    try {
        TRecordRowSet rows;
        rows.Open(db_, VxmQuery(), {controller_}, VxmInfoIndex);
        const TRecordRowWriter writer(db_, VxmInfoIndex);
        const QStringList columns{QStringLiteral("ID_CENTRALE"), QStringLiteral("VXM_BUS"),
                                  QStringLiteral("VXM_ADR"), QStringLiteral("VXM_REF")};
        for (int b = 0; b < N::Buses; ++b) {
            for (int address = 0; address < N::ModuleAddresses; ++address) {
                const int letter = body.Byte(b * BlockSize + VxmOffset + address);
                if (letter == NoModule)
                    continue;
                bool known = false;
                // A module is identified by bus and address together, so the loaded rows are
                // scanned for a match on both.
                for (const TRecordRow& row : rows.Rows())
                    known = known ||
                            (IntOf(row, "VXM_BUS") == b + 1 && IntOf(row, "VXM_ADR") == address);
                if (known)
                    continue;
                const TRecordRow row{{QStringLiteral("ID_CENTRALE"), controller_},
                                     {QStringLiteral("VXM_BUS"), b + 1},
                                     {QStringLiteral("VXM_ADR"), address},
                                     {QStringLiteral("VXM_REF"), QString(QChar(letter))}};
                writer.Insert(QStringLiteral("T_VXM"), columns, row);
                // Appended so that later lookups in this run count it as present.
                rows.Append(row);
                const int module = N::ModuleNumber(controller_, b + 1, address);
                // Runs only for a module just inserted and only if a callback was given. A false
                // result is reported while the module row stays and the loop goes on.
                if (createOutputs_ && !createOutputs_(module, static_cast<char>(letter)))
                    report_.Add(VxmInfoIndex,
                                QStringLiteral("outputs of module %1 not created").arg(module),
                                {TRecordSubject::Kind::Module, module});
            }
        }
    } catch (...) {
        TRecordError::Rethrow(VxmInfoIndex);
    }
}

} // namespace tess
