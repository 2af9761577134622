// The local command port, both ways: what a local client sends the service (the gateway's
// login or a command letter) and what the service answers the control window and the
// notification program (the status block, gathered from pieces, or an echo). The first byte
// of each step gives the piece's length (low 7 bits) and whether the client waits for the
// status block (high bit).

#include "tests/fuzz/targets/FuzzInput.h"
#include "tests/fuzz/targets/FuzzTargets.h"

#include "centralisation/LocalCommandMessage.h"
#include "common/CentralisationAnswer.h"

namespace tess::fuzz {

int LocalCommandPort(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    CentralisationAnswer answer;
    while (input.More()) {
        int step = 0;
        const QByteArray piece = input.TakePiece(0x7F, &step);
        LocalCommandMessage::IsGatewayLogin(piece);
        LocalCommandMessage::CommandOf(piece);
        answer.Take(piece, (step & 0x80) != 0);
        // The windows read every byte of the block.
        if (answer.Block().size() != CentralisationAnswer::Size)
            __builtin_trap();
    }
    return 0;
}

} // namespace tess::fuzz
