/*
 * Maps the controller's identity columns onto the record, with the controller number as its one
 * special field. That number comes from the caller and not from the row, so FillSpecial adds it
 * after the plain fields.
 */
#include "common/records/TControllerConfigRecord.h"

namespace tess {

// The port ends at byte 41 and the next text starts at 43; byte 42 between them is left to
// FillSpecial.
TControllerConfigRecord::TControllerConfigRecord()
    : TControllerRecord(TTableCode::tcControllerConfig,
                        QStringLiteral("CONFIG_REF, CONFIG_VERSION, CONFIG_FONCT, CONFIG_ARCHIT,"
                                       " CONFIG_CONFIG, CONFIG_ADR_IP, CONFIG_PORT, "
                                       "CONFIG_COD_DIST"),
                        {TRecordLayout::TextField(0, 9, "CONFIG_REF"),
                         TRecordLayout::TextField(9, 8, "CONFIG_VERSION"),
                         TRecordLayout::LetterField(17, "CONFIG_FONCT"),
                         TRecordLayout::LetterField(18, "CONFIG_ARCHIT"),
                         TRecordLayout::LetterField(19, "CONFIG_CONFIG"),
                         TRecordLayout::TextField(20, 16, "CONFIG_ADR_IP"),
                         TRecordLayout::TextField(36, 6, "CONFIG_PORT"),
                         TRecordLayout::TextField(43, 7, "CONFIG_COD_DIST")}) {}

void TControllerConfigRecord::FillSpecial(const TRecordRow&, int controller,
                                          TRecordBody& body) const {
    body.PutByte(ControllerNumberOffset, controller);
}

} // namespace tess
