// A controller's answer over USB HID: 64-byte input reports (piece byte, then 63 bytes) joined
// into one answer, as the transport's reader does; an overrun starts over.

#include "tests/fuzz/targets/FuzzTargets.h"

#include "common/hid/HidAnswerReassembly.h"
#include "common/link/TControllerLink.h"

#include <algorithm>

namespace tess::fuzz {

int HidAnswer(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t ReportSize = 1 + HidAnswerReassembly::PieceSize;
    HidAnswerReassembly reassembly;
    for (std::size_t at = 0; at < size; at += ReportSize) {
        const int length = static_cast<int>(std::min(ReportSize, size - at));
        switch (reassembly.Take(data + at, length)) {
        case HidAnswerReassembly::Outcome::Complete:
            TControllerLink::ClassifyAnswer(reassembly.Answer());
            reassembly.Clear();
            break;
        case HidAnswerReassembly::Outcome::Overrun:
            reassembly.Clear();
            break;
        case HidAnswerReassembly::Outcome::Incomplete:
            break;
        }
    }
    return 0;
}

} // namespace tess::fuzz
