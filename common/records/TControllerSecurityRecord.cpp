/*
 * Maps the security columns over bytes 0 to 114: a letter, five texts of 16 bytes, a second letter
 * and the 33-byte key text. Text n of the five starts at 1 + (n - 1) × 16, so the fifth is at 65
 * and ends just before the letter at 81.
 */
#include "common/records/TControllerSecurityRecord.h"

namespace tess {

TControllerSecurityRecord::TControllerSecurityRecord()
    : TControllerRecord(TTableCode::tcControllerSecurity,
                        QStringLiteral("SEC_SIGNAL, SEC_FIRE_1, SEC_FIRE_2, SEC_FIRE_3, "
                                       "SEC_FIRE_4, SEC_FIRE_5, SEC_AUTOR, SEC_ENCRYPT"),
                        {TRecordLayout::LetterField(0, "SEC_SIGNAL"),
                         TRecordLayout::TextField(1, 16, "SEC_FIRE_1"),
                         TRecordLayout::TextField(17, 16, "SEC_FIRE_2"),
                         TRecordLayout::TextField(33, 16, "SEC_FIRE_3"),
                         TRecordLayout::TextField(49, 16, "SEC_FIRE_4"),
                         TRecordLayout::TextField(65, 16, "SEC_FIRE_5"),
                         TRecordLayout::LetterField(81, "SEC_AUTOR"),
                         TRecordLayout::TextField(82, 33, "SEC_ENCRYPT")}) {}

} // namespace tess
