// A controller's answer to a command frame: stored in the dispatcher's slot (the link's read
// with its NUL), then read by every state query of the command windows.

#include "tests/fuzz/targets/FuzzInput.h"
#include "tests/fuzz/targets/FuzzTargets.h"

#include "common/commands/TCommandAnswer.h"
#include "common/dispatch/TControllerSlot.h"

namespace tess::fuzz {

int CommandAnswer(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    // The length the dispatcher is told may differ from the bytes given (a short read).
    const int shortBy = input.Take() % 4;
    QByteArray answer = input.Rest();
    answer.append('\0');
    TControllerSlot slot;
    slot.Queue(QByteArrayLiteral("\x07\x15"), 0);
    slot.StoreAnswer(answer, static_cast<int>(answer.size()) - shortBy);
    slot.answered = true;
    slot.Bytes();
    const TCommandAnswer reading(slot);
    reading.Text();
    reading.IsAcknowledged();
    reading.Clock();
    reading.UserLocalisation();
    reading.CrisisLetter();
    for (int i = -1; i <= TControllerSlot::DataSize + 1; ++i) {
        reading.Byte(i);
        reading.State(i);
        reading.Reader(i);
        reading.ApbZone(i);
        reading.EntityState(i);
    }
    return 0;
}

} // namespace tess::fuzz
