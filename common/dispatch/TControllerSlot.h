#pragma once

#include <QByteArray>
#include <array>

namespace tess {

// The queue place of one controller in a dispatch. The fields keep their order and stay public:
// the reader group edition window reads the target flags, and the windows that embed the
// command frame read the answers straight from the slots.
struct TControllerSlot {
    static constexpr int DataSize = 512;

    bool target = false;   // the controller is a target of the live update
    bool pending = false;  // a frame is queued for this controller
    bool answered = false; // its answer has been stored in this dispatch
    // The queued frame; once answered, the controller's answer with the NUL the link adds.
    std::array<char, DataSize> data{};
    qint32 length = 0;    // bytes in data
    qint32 loginMode = 0; // TLoginMode of this controller's login; its low byte is sent

    // Back to an empty queue place; the target flag and the data bytes stay.
    void ClearQueue();
    // Queues a frame: at most DataSize bytes are kept, pending on, answered off.
    void Queue(const QByteArray& frame, int mode);
    // Keeps an answer, cut to DataSize bytes so that a long answer never runs past the slot.
    void StoreAnswer(const QByteArray& answer, int answerLength);

    // The bytes in data.
    QByteArray Bytes() const;
    // The answer's text: its bytes up to the first NUL, never past length.
    QByteArray AnswerText() const;
};

} // namespace tess
