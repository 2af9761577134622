/*
 * Carries the controller's label as a plain field and its delay as padded digits.
 */
#include "common/records/TControllerSettingsRecord.h"

namespace tess {

TControllerSettingsRecord::TControllerSettingsRecord()
    : TControllerRecord(TTableCode::tcControllerSettings, QStringLiteral("REGL_LIBELLE, REGL_EDF"),
                        {TRecordLayout::TextField(0, 17, "REGL_LIBELLE")}) {}

void TControllerSettingsRecord::FillSpecial(const TRecordRow& row, int, TRecordBody& body) const {
    bool isNumber = false;
    // A NULL column converts to an empty text, which is no number and so takes the default.
    int delay = row.value(QStringLiteral("REGL_EDF")).toString().toInt(&isNumber);
    if (!isNumber)
        delay = DefaultDelay;
    // Zero padding keeps the width fixed: 45 travels as "0045".
    body.PutText(DelayOffset, DelayWidth, QString::asprintf("%04d", delay));
}

void TControllerSettingsRecord::ReadSpecial(const TRecordBody& body, TRecordRow& row) const {
    row[QStringLiteral("REGL_EDF")] = body.Text(DelayOffset, DelayWidth);
}

} // namespace tess
