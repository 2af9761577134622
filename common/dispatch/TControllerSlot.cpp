/*
 * Fills and reads one fixed buffer that holds the queued frame first and then, written over it,
 * the answer, with length marking how much of it counts.
 */
#include "common/dispatch/TControllerSlot.h"

#include <algorithm>

namespace tess {

namespace {

// Copies at most the slot's size and returns the number of bytes kept.
qint32 CopyIntoSlot(std::array<char, TControllerSlot::DataSize>& data, const QByteArray& bytes,
                    int length) {
    // A negative length keeps nothing; a length of 600 with 520 bytes given keeps 512.
    const int kept = std::clamp(
        length, 0, std::min<int>(TControllerSlot::DataSize, static_cast<int>(bytes.size())));
    std::copy_n(bytes.constData(), kept, data.begin());
    return kept;
}

} // namespace

void TControllerSlot::ClearQueue() {
    pending = false;
    answered = false;
    length = 0;
    loginMode = 0;
}

void TControllerSlot::Queue(const QByteArray& frame, int mode) {
    length = CopyIntoSlot(data, frame, static_cast<int>(frame.size()));
    loginMode = mode;
    pending = true;
    answered = false;
}

void TControllerSlot::StoreAnswer(const QByteArray& answer, int answerLength) {
    // The frame is overwritten here, so it must have been sent before; pending stays on.
    length = CopyIntoSlot(data, answer, answerLength);
    answered = true;
}

QByteArray TControllerSlot::Bytes() const {
    // The fields are public, so length is bounded again: QByteArray takes a negative size as "read
    // up to a NUL".
    return QByteArray(data.data(), std::clamp<qint32>(length, 0, DataSize));
}

QByteArray TControllerSlot::AnswerText() const {
    const QByteArray bytes = Bytes();
    const qsizetype nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

} // namespace tess
