// What the supervision gateway receives from the service: event records of 10 bytes, cut out
// of pieces of any size (the first byte of each step gives the piece's length), each read for
// its object and event code and turned into a video alarm message when it raises one.

#include "tests/fuzz/targets/FuzzInput.h"
#include "tests/fuzz/targets/FuzzTargets.h"

#include "gateway/server/EventRecord.h"
#include "gateway/server/EventRecordBuffer.h"
#include "gateway/server/VideoAlarmMessage.h"

namespace tess::fuzz {

int GatewayEventRecords(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    EventRecordBuffer buffer;
    while (input.More()) {
        for (const QByteArray& record : buffer.Append(input.TakePiece())) {
            const int code = EventRecord::EventCode(record);
            if (VideoAlarmMessage::RaisesAlarm(code))
                VideoAlarmMessage::Build(EventRecord::ObjectType(record),
                                         EventRecord::ObjectNumber(record), code);
        }
    }
    return 0;
}

} // namespace tess::fuzz
