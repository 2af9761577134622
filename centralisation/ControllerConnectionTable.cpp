/*
 * Keeps connections in a fixed array searched from slot 0. Taking or freeing a slot overwrites its
 * whole record, so nothing of an earlier connection carries over.
 */
#include "centralisation/ControllerConnectionTable.h"

namespace tess {

int ControllerConnectionTable::AddConnection(const QString& address, ConnectionId connection,
                                             qint64 openedMs) {
    for (int slot = 0; slot < Size; ++slot) {
        if (slots_[slot].IsFree()) {
            slots_[slot] = TConnexion{address, connection, 0, SilenceTicks, openedMs, false};
            return slot;
        }
    }
    return -1;
}

int ControllerConnectionTable::SlotOf(ConnectionId connection) const {
    // Free slots hold id 0; without this test the search would return the first free slot as a
    // match.
    if (connection == 0)
        return -1;
    for (int slot = 0; slot < Size; ++slot) {
        if (slots_[slot].connection == connection)
            return slot;
    }
    return -1;
}

bool ControllerConnectionTable::IsControllerBound(int controller) const {
    for (const TConnexion& slot : slots_) {
        // Unidentified connections have controller 0, so asking for 0 must not match them.
        if (controller != 0 && !slot.IsFree() && slot.controller == controller)
            return true;
    }
    return false;
}

void ControllerConnectionTable::Free(int slot) {
    if (slot >= 0 && slot < Size)
        slots_[slot] = TConnexion();
}

void ControllerConnectionTable::Reset() {
    for (TConnexion& slot : slots_)
        slot = TConnexion();
}

} // namespace tess
