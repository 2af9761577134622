// A record read back from a controller: the body taken out of the answer for its table (a
// short answer is refused with the table's error), then every slot of the body read as the
// record layouts read them.

#include "tests/fuzz/targets/FuzzInput.h"
#include "tests/fuzz/targets/FuzzTargets.h"

#include "common/link/TControllerRecordHeader.h"
#include "common/records/TRecordBody.h"
#include "common/records/TRecordError.h"
#include "common/records/TRecordFrame.h"

namespace tess::fuzz {

int RecordAnswer(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const int span =
        TControllerRecordHeader::LastTableCode - TControllerRecordHeader::FirstTableCode + 1;
    const auto code =
        static_cast<TTableCode>(TControllerRecordHeader::FirstTableCode + input.Take() % span);
    const int width = 1 + input.Take() % 64;
    try {
        const TRecordBody body = TRecordFrame::AnswerBody(code, input.Rest(), 0);
        for (int offset = 0; offset < body.Length(); ++offset) {
            body.Byte(offset);
            body.Letter(offset);
            if (offset + 4 <= body.Length())
                body.SectorMask(offset);
            if (offset + width <= body.Length())
                body.Text(offset, width);
        }
    } catch (const TRecordError& error) {
        error.InfoText();
    }
    return 0;
}

} // namespace tess::fuzz
