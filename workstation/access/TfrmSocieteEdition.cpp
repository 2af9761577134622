/*
 * Supplies the sector side of an edit window whose general behaviour comes from EditionWindowBase.
 * The constructor hands the base a parameter set naming the table, its columns and the rights key.
 * The overrides then create or delete the row through the site object of the context, and turn the
 * buffered row into a frame for the controllers.
 */
#include "workstation/access/TfrmSocieteEdition.h"

#include "common/records/TRecordFrame.h"
#include "common/records/TSectorRecord.h"
#include "workstation/link/TForm_Maj_Auto_Centrales.h"
#include "workstation/sitedb/TdmSite.h"

namespace tess {

TfrmSocieteEdition::TfrmSocieteEdition(QWidget* owner, Session* session, qint32 recordId,
                                       const AccessContext& context)
    : EditionWindowBase(owner, session, recordId, context, SectorParameters()) {}

// Static because the constructor calls it while the base is still being built, before this object
// can be used.
EditionWindowParameters TfrmSocieteEdition::SectorParameters() {
    EditionWindowParameters p;
    p.objectName = QStringLiteral("frmSocieteEdition");
    p.caption = QString::fromUtf8("Paramétrage secteur");
    p.helpContext = 7009;
    p.table = QStringLiteral("SECTEURS");
    p.idColumn = QStringLiteral("ID");
    p.labelColumn = QStringLiteral("LIBELLE");
    p.validityColumn = QStringLiteral("VALIDE");
    p.excludedCaption = QStringLiteral("Exclu");
    p.newRecordId = 0;
    p.fullText = 113; // "Nombre maximum de sociétés atteint"
    p.rightsKey = QStringLiteral("settings_areas");
    p.saveGate = EditionWindowParameters::SaveGate::Hide;
    p.sectorTest = false;
    p.labelErrorsAtOnce = true;
    return p;
}

int TfrmSocieteEdition::CreateRow(qint32& id) {
    // Without a site object creation reports -1 and leaves `id` as it was.
    return Context().site ? Context().site->CreateSector(id) : -1;
}

bool TfrmSocieteEdition::DeleteRow(qint32 id) {
    return Context().site && Context().site->DeleteSector(id);
}

QByteArray TfrmSocieteEdition::BuildRecord(TForm_Maj_Auto_Centrales& live) {
    const TRecordRow& row = Buffer().Row();
    live.RecordLabel = row.value(QStringLiteral("LIBELLE")).toString();
    const TSectorRecord::Kind& kind = TSectorRecord::SectorKind();
    // The frame takes an offset from firstNumber, not the row ID: were firstNumber 1, sector 5
    // would go out as 4.
    return TRecordFrame::Build(kind.code, RecordId() - kind.firstNumber,
                               TSectorRecord::BodyFromRow(row));
}

} // namespace tess
