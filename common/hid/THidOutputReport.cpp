/*
 * Cuts a frame into zero-filled reports, each built whole before it joins the list.
 */
#include "common/hid/THidOutputReport.h"

namespace tess {

std::vector<QByteArray> THidOutputReport::Split(char channel, const QByteArray& frame) {
    std::vector<QByteArray> reports;
    const int count = static_cast<int>(frame.size());
    if (channel == 'I' || channel == 'U') {
        if (count > MaxEnrollerFrame)
            return reports;
        QByteArray report(Size, '\0');
        // The offset of 1 leaves the report identifier in byte 0 at zero.
        std::copy(frame.cbegin(), frame.cend(), report.begin() + 1);
        reports.push_back(report);
        return reports;
    }
    if (channel != 'C' || count > MaxControllerFrame)
        return reports;
    // A frame of 130 bytes gives last = 2: pieces of 63, 63 and 4 bytes, the final one marked
    // 0x82. An empty frame still gives one flagged piece.
    const int last = count / FrameBytesPerReport;
    for (int k = 0; k <= last; ++k) {
        QByteArray report(Size, '\0');
        report[1] = static_cast<char>(k | (k == last ? LastPieceFlag : 0));
        const int from = k * FrameBytesPerReport;
        const int length = std::min(FrameBytesPerReport, count - from);
        std::copy(frame.cbegin() + from, frame.cbegin() + from + length, report.begin() + 2);
        reports.push_back(report);
    }
    return reports;
}

} // namespace tess
