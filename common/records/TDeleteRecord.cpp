#include "common/records/TDeleteRecord.h"

namespace tess {

QByteArray TDeleteRecord::Frame(TTableCode code, int index) {
    TControllerRecordHeader head;
    head.operation = opWriteRecord;
    head.tableCode = static_cast<std::uint8_t>(code);
    head.index = static_cast<std::uint16_t>(index);
    head.bodyLength = 1;
    // The one body byte 0 is what tells the controller to forget the record.
    return head.ToBytes() + QByteArray(1, '\0');
}

QByteArray TDeleteRecord::ForNumber(const TNumberedTableRecord::Kind& kind, int number) {
    return Frame(kind.code, number - kind.firstNumber);
}

} // namespace tess
