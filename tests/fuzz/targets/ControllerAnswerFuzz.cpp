// A controller's answer over TCP: deciphered with the controller's key, classified by its
// answer word, and read as a record head when it carries a record.

#include "tests/fuzz/targets/FuzzInput.h"
#include "tests/fuzz/targets/FuzzTargets.h"

#include "common/link/ControllerCipher.h"
#include "common/link/TControllerLink.h"
#include "common/link/TControllerRecordHeader.h"

namespace tess::fuzz {

namespace {

void Classify(const QByteArray& answer) {
    const TAnswerWord word = TControllerLink::ClassifyAnswer(answer);
    TControllerLink::AnswerText(word, TLinkTextSet::MessageTable);
    TControllerLink::AnswerText(word, TLinkTextSet::Dispatcher);
    TControllerRecordHeader header;
    if (TControllerRecordHeader::FromBytes(answer, header))
        TControllerRecordHeader::BodyLength(header.tableCode);
}

} // namespace

int ControllerAnswer(const std::uint8_t* data, std::size_t size) {
    const QByteArray answer = Bytes(data, size);
    // The link reads at most its buffer less the terminating NUL.
    const QByteArray read = answer.left(TControllerLink::MaxReadLength);
    Classify(read);
    static const ControllerCipher cipher = [] {
        ControllerCipher c;
        c.PrepareKey(QStringLiteral("Fuzzing key 0001"));
        return c;
    }();
    Classify(cipher.Decrypted(read));
    return 0;
}

} // namespace tess::fuzz
