#pragma once

#include "common/link/TControllerRecordHeader.h"
#include "common/records/TRecordBody.h"

#include <QByteArray>

namespace tess {

// The frames of the parameter records: a record frame (head with operation 0x04 and the body),
// a record request (the head alone, operation 0x05) and the body of a controller's answer.
class TRecordFrame {
public:
    // The table's head template with `index` in bytes 2 and 3, followed by the body. A body
    // whose length is not the table's throws std::invalid_argument.
    static QByteArray Build(TTableCode code, int index, const TRecordBody& body);
    // The 6-byte request for record `index` of the table.
    static QByteArray Request(TTableCode code, int index);
    // The table's body taken from byte 6 of an answer. An answer too short to hold it (an
    // answer word such as "ERROR", a cut frame) throws TRecordError with `infoIndex` rather
    // than letting a parser read past it.
    static TRecordBody AnswerBody(TTableCode code, const QByteArray& answer, int infoIndex);
    // The table's body length.
    static int BodyLength(TTableCode code);
};

} // namespace tess
