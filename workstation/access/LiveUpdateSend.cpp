/*
 * Both functions end in one failure path: the first wraps building and sending a frame in a
 * callback, and the second runs that callback and treats false and an exception alike.
 */
#include "workstation/access/LiveUpdateSend.h"

#include "common/link/TLoginFrame.h"
#include "common/platform/MessageSink.h"
#include "common/texts/MessageTable.h"
#include "workstation/link/TForm_Maj_Auto_Centrales.h"

namespace tess {

namespace {
constexpr int kTextSendFailed = 173;
} // namespace

void SendThroughLiveUpdate(TForm_Maj_Auto_Centrales& live, MessageSink* messages,
                           const std::function<QByteArray()>& build) {
    HandOverToLiveUpdate(live, messages, [&] {
        const QByteArray frame = build();
        // An empty frame counts as success, so no error is shown and `Busy` is left as it was.
        if (frame.isEmpty())
            return true;
        live.LoadTargets();
        return live.Send(frame, lmStandard, 0);
    });
}

void HandOverToLiveUpdate(TForm_Maj_Auto_Centrales& live, MessageSink* messages,
                          const std::function<bool()>& handOver) {
    bool sent = false;
    try {
        sent = handOver();
    } catch (...) {
        sent = false;
    }
    if (!sent) {
        if (messages)
            messages->Error(MessageTable::Textes(kTextSendFailed));
        // Cleared even when there is no message sink to show the error.
        live.Busy = false;
    }
}

} // namespace tess
