/*
 * Joins record heads and bodies into frames and cuts the body back out of an answer. Both outgoing
 * frames start from the table's head template and then receive the record index; only a write adds
 * a body.
 */
#include "common/records/TRecordFrame.h"

#include "common/records/TRecordError.h"

#include <stdexcept>

namespace tess {

int TRecordFrame::BodyLength(TTableCode code) {
    return TControllerRecordHeader::BodyLength(static_cast<int>(code));
}

QByteArray TRecordFrame::Build(TTableCode code, int index, const TRecordBody& body) {
    // Checked before anything is built, so a body made for another table never goes out under this
    // code.
    if (body.Length() != BodyLength(code))
        throw std::invalid_argument("record body length differs from its table");
    QByteArray frame = TControllerRecordHeader::Template(code, opWriteRecord).ToBytes();
    TControllerRecordHeader::SetIndex(frame, index);
    return frame + body.Bytes();
}

QByteArray TRecordFrame::Request(TTableCode code, int index) {
    QByteArray frame = TControllerRecordHeader::Template(code, opReadRecord).ToBytes();
    TControllerRecordHeader::SetIndex(frame, index);
    return frame;
}

TRecordBody TRecordFrame::AnswerBody(TTableCode code, const QByteArray& answer, int infoIndex) {
    const int length = BodyLength(code);
    // A 60-byte table needs 66 bytes, the 6-byte head included; a longer answer is accepted and
    // its surplus ignored.
    if (answer.size() < TControllerRecordHeader::Size + length)
        throw TRecordError(infoIndex, QStringLiteral("answer of %1 bytes, %2 expected")
                                          .arg(answer.size())
                                          .arg(TControllerRecordHeader::Size + length));
    return TRecordBody(answer.mid(TControllerRecordHeader::Size, length), length);
}

} // namespace tess
