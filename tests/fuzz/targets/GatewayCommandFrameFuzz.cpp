// A supervision client's command frame at the gateway, as one read: accepted or refused whole,
// then read for its key, class, operator, confirmation, action and reader, and turned into the
// controller command and journal code of its action.

#include "tests/fuzz/targets/FuzzInput.h"
#include "tests/fuzz/targets/FuzzTargets.h"

#include "gateway/server/SupervisionCommand.h"
#include "gateway/server/SupervisionCommandFrame.h"

namespace tess::fuzz {

int GatewayCommandFrame(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = Bytes(data, size);
    if (!SupervisionCommandFrame::IsAccepted(bytes))
        return 0;
    const SupervisionCommandFrame frame = SupervisionCommandFrame::Parse(bytes);
    QByteArray command;
    if (frame.objectClass == SupervisionCommandFrame::ReaderClass) {
        SupervisionCommand::BuildReaderCommand(frame.action, frame.reader, command);
        SupervisionCommand::ReaderController(frame.reader);
    } else if (frame.objectClass == SupervisionCommandFrame::CrisisClass) {
        SupervisionCommand::BuildCrisisCommand(frame.action, command);
    }
    return 0;
}

} // namespace tess::fuzz
