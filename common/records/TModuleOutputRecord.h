#pragma once

#include "common/link/TControllerRecordHeader.h"
#include "common/records/TRecordBody.h"
#include "common/records/TRecordLayout.h"
#include "common/records/TRecordRowSet.h"

#include <QByteArray>
#include <QSet>
#include <QSqlDatabase>

namespace tess {

// The module-output record (table 0x15, 59 bytes): the settings of one output of an
// input/output module. Transfer function 3 writes or reads 512 per controller, record n
// standing for output number (k - 1) × 512 + n, index n - 1; only the outputs of modules the
// site knows for controller k carry their row, the others the default body.
class TModuleOutputRecord {
public:
    static constexpr TTableCode Code = TTableCode::tcModuleOutputs;
    static constexpr int Length = 59;
    static constexpr int Count = 512;
    // `lstInfos` 32 "BD erreur sorties VXM" and 30 "BD erreur modules VXM E/S".
    static constexpr int InfoIndex = 32;
    static constexpr int ModuleInfoIndex = 30;
    static constexpr int PolarityOffset = 3;

    static const TRecordLayout& Layout();
    // Controller k's outputs: two bound values, the first and last output number.
    static QString OutputQuery();
    // Controller k's module numbers, k bound.
    static QString ModuleQuery();
    static TRecordBody DefaultBody();
    // The body of one output row (the outputs window's live update too); empty MODE or REF
    // throws std::out_of_range.
    static TRecordBody BodyFromRow(const TRecordRow& row);
    // The T_SORTIES_VXM columns a received body gives, in store order: the sector mask and the
    // sector conditions are reset to "every sector" whatever the body holds.
    static TRecordRow RowFromBody(const TRecordBody& body);
    static QStringList StoredColumns();

    TModuleOutputRecord(QSqlDatabase db, int controller);

    // Reads the outputs and module numbers of controller k; throws TRecordError.
    void Open();
    void Close();
    bool IsOpen() const { return outputs_.IsOpen(); }

    // Whether output number `output` is record n of controller k and its module is one of
    // the controller's modules.
    bool IsModuleOutputPresent(int n, int output) const;

    // Write direction: record n from the row of its output, or the default body.
    TRecordBody Build(int n);
    QByteArray Frame(int n);
    // Read direction: stores record n into its output row (updated, or appended with its
    // module number). False when the output's module is unknown: nothing is stored.
    bool Store(int n, const QByteArray& answer);

private:
    int OutputNumber(int n) const;

    QSqlDatabase db_;
    int controller_;
    TRecordRowSet outputs_;
    QSet<int> modules_;
};

} // namespace tess
