// What a controller sends the centralisation service: a poll word or an event frame, whose
// controller number and site code the service reads and whose acknowledgement it sends back.

#include "tests/fuzz/targets/FuzzInput.h"
#include "tests/fuzz/targets/FuzzTargets.h"

#include "centralisation/ControllerEventFrame.h"

namespace tess::fuzz {

int ControllerEventFrame(const std::uint8_t* data, std::size_t size) {
    using Frame = tess::ControllerEventFrame;
    const QByteArray received = Bytes(data, size);
    Frame::IsPolling(received);
    // The service reads at most its buffer less the NUL.
    const QByteArray frame = received.left(Frame::MaxFrameBytes);
    Frame::ControllerNumber(frame);
    Frame::SiteCodeText(frame);
    Frame::Acknowledgement(frame);
    return 0;
}

} // namespace tess::fuzz
