/*
 * Runs the edition window base on the anti-passback zone table, with switches that let a test make
 * chosen steps fail. The table's columns and rules are fixed at construction; rows are then
 * created and deleted through the site module taken from the context.
 */
#include "tests/access/TestZoneEditor.h"

#include "workstation/link/TForm_Maj_Auto_Centrales.h"
#include "workstation/sitedb/TdmSite.h"

#include <stdexcept>

namespace tess::test {

namespace {
EditionWindowParameters ZoneParameters(LastSectorRule lastSector) {
    EditionWindowParameters p;
    p.objectName = QStringLiteral("frmZoneEssai");
    p.caption = QStringLiteral("Zone");
    p.table = QStringLiteral("T_ANTIPASSBACK_APB");
    p.idColumn = QStringLiteral("APB_ID");
    p.labelColumn = QStringLiteral("APB_LIBELLE");
    p.validityColumn = QStringLiteral("APB_VALIDE");
    p.sectorColumn = QStringLiteral("APB_SOCIETE");
    p.excludedCaption = QStringLiteral("Exclue");
    p.newRecordId = 0;
    p.fullText = 4;
    p.rightsKey = QStringLiteral("settings_APBAreas");
    p.saveGate = EditionWindowParameters::SaveGate::Disable;
    p.sectorTest = true;
    p.lastSector = lastSector;
    return p;
}
} // namespace

TestZoneEditor::TestZoneEditor(QWidget* owner, Session* session, qint32 recordId,
                               const AccessContext& context, LastSectorRule lastSector)
    : EditionWindowBase(owner, session, recordId, context, ZoneParameters(lastSector)) {}

int TestZoneEditor::CreateRow(qint32& id) {
    if (failCreation)
        return 1;
    // Returns 0, unlike the failure's 1, and leaves id untouched: an id passed in as 0
    // (newRecordId) is still 0 afterwards.
    if (noFreeNumber)
        return 0;
    return Context().site->CreateApbZone(id, 16);
}

bool TestZoneEditor::DeleteRow(qint32 id) {
    return Context().site->DeleteApbZone(id);
}

QByteArray TestZoneEditor::BuildRecord(TForm_Maj_Auto_Centrales& live) {
    // Thrown before the label is assigned, so live keeps its previous RecordLabel.
    if (failBuild)
        throw std::runtime_error("no record");
    live.RecordLabel = Buffer().Value(QStringLiteral("APB_LIBELLE")).toString();
    return {};
}

bool TestZoneEditor::WriteMembers() {
    // With both flags set, the sector is updated first and false returned afterwards, so the
    // failure comes with a write already made.
    if (renameSectorWithRow && !Context().site->UpdateSector(1, QStringLiteral("Joint"), 0))
        return false;
    return !failMembers;
}

void TestZoneEditor::FormShow() {
    EditionWindowBase::FormShow();
    // Calling an empty std::function throws std::bad_function_call, hence the test.
    if (afterShow)
        afterShow();
}

} // namespace tess::test
