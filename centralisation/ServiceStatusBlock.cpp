/*
 * Keeps one atomic state byte for the server and each controller.
 */
#include "centralisation/ServiceStatusBlock.h"

namespace tess {

void ServiceStatusBlock::Reset() {
    for (auto& byte : bytes_)
        byte.store('D');
}

void ServiceStatusBlock::SetServer(char state) {
    bytes_[0].store(state);
}

void ServiceStatusBlock::SetController(int controller, char state) {
    // Number 0 is refused too, as it would overwrite the server's byte.
    if (controller >= 1 && controller < Size)
        bytes_[static_cast<size_t>(controller)].store(state);
}

char ServiceStatusBlock::Controller(int controller) const {
    if (controller >= 1 && controller < Size)
        return bytes_[static_cast<size_t>(controller)].load();
    return 0;
}

QByteArray ServiceStatusBlock::Bytes() const {
    QByteArray bytes(Size, '\0');
    // Bytes are loaded singly, so a copy made during Reset can mix old and new states.
    for (int i = 0; i < Size; ++i)
        bytes[i] = bytes_[static_cast<size_t>(i)].load();
    return bytes;
}

} // namespace tess
