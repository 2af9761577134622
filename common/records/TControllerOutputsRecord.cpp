/*
 * Maps the four output columns to one byte each, in order, with no special field to fill or read.
 */
#include "common/records/TControllerOutputsRecord.h"

namespace tess {

TControllerOutputsRecord::TControllerOutputsRecord()
    : TControllerRecord(
          TTableCode::tcControllerOutputs, QStringLiteral("SORT_1, SORT_2, SORT_3, SORT_4"),
          {TRecordLayout::ByteField(0, "SORT_1"), TRecordLayout::ByteField(1, "SORT_2"),
           TRecordLayout::ByteField(2, "SORT_3"), TRecordLayout::ByteField(3, "SORT_4")}) {}

} // namespace tess
