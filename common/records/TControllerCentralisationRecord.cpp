/*
 * Places the centralisation server's columns as one letter and four fixed-width texts, back to
 * back over bytes 0 to 81. Building and storing are left entirely to TControllerRecord.
 */
#include "common/records/TControllerCentralisationRecord.h"

namespace tess {

TControllerCentralisationRecord::TControllerCentralisationRecord()
    : TControllerRecord(
          TTableCode::tcControllerCentralisation,
          QStringLiteral("CENT_MOD_CON, CENT_ADR_IP, CENT_PORT_IP, CENT_COD_SITE, CENT_ENCRYPT"),
          {TRecordLayout::LetterField(0, "CENT_MOD_CON"),
           TRecordLayout::TextField(1, 33, "CENT_ADR_IP"),
           TRecordLayout::TextField(34, 6, "CENT_PORT_IP"),
           TRecordLayout::TextField(40, 9, "CENT_COD_SITE"),
           TRecordLayout::TextField(49, 33, "CENT_ENCRYPT")}) {}

} // namespace tess
