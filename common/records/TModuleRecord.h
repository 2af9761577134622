#pragma once

#include "common/link/TControllerRecordHeader.h"
#include "common/records/TRecordBody.h"
#include "common/records/TRecordReport.h"
#include "common/records/TRecordRow.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <functional>

namespace tess {

// The module record (table 0x09, 144 bytes, one per controller): which reader-interface
// modules and input/output modules sit on each of the controller's four buses, as their
// reference letters in four blocks of 36 bytes, "N" where there is none. Read back, it creates
// the readers and modules the site lacks and never changes or deletes existing ones.
class TModuleRecord {
public:
    static constexpr TTableCode Code = TTableCode::tcModules;
    static constexpr int Length = 144;
    static constexpr int Count = 1;
    static constexpr int BlockSize = 36;
    static constexpr int VxmOffset = 8;     // + VXM_ADR (0 to 15) within a block
    static constexpr int ReaderOffset = 24; // + module slot (0 to 7) within a block
    static constexpr char NoModule = 'N';
    // `lstInfos` 29 "BD erreur modules lecteurs prox" and 30 "BD erreur modules VXM E/S".
    static constexpr int ReaderInfoIndex = 29;
    static constexpr int VxmInfoIndex = 30;

    // Creates the eight output rows of a new input/output module (`TdmSite::CreateVxmOutputs`:
    // module number, kind letter); its result is reported, never fatal.
    using VxmOutputsCreator = std::function<bool(int moduleNumber, char letter)>;

    static QString ReaderQuery();
    static QString VxmQuery();
    // 144 bytes "N": a controller without modules.
    static TRecordBody ClearedBody();
    // Puts the letters of the reader rows (NUM_LECT order) and module rows (VXM_BUS order) in
    // place. A row whose bus lies outside 1 to 4, whose address lies outside 0 to 15 or whose
    // reader number is negative would land outside its block: it is skipped and reported. An
    // empty letter throws std::out_of_range.
    static void FillFromRows(const TRecordRows& readers, const TRecordRows& modules,
                             TRecordBody& body, TRecordReport& report);

    TModuleRecord(QSqlDatabase db, int controller, VxmOutputsCreator createOutputs = {});

    // The body of controller k; a database error or an empty letter throws TRecordError.
    TRecordBody Build();
    QByteArray Frame();
    // Creates the missing readers (two per reported slot, labelled "Lecteur " and their
    // number) and the missing modules with their outputs.
    void Store(const QByteArray& answer);

    // Rows skipped by the last build, output creations that failed in the last store.
    const TRecordReport& Report() const { return report_; }

private:
    void StoreReaders(const TRecordBody& body);
    void StoreVxmModules(const TRecordBody& body);

    QSqlDatabase db_;
    int controller_;
    VxmOutputsCreator createOutputs_;
    TRecordReport report_;
};

} // namespace tess
