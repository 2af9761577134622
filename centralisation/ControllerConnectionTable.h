#pragma once

#include <QString>
#include <QtGlobal>
#include <array>

namespace tess {

// The unique id the event server gives each accepted connection (never reused while the
// server lives); 0 = no connection. Slots, the frame being processed and its acknowledgement
// name a connection by this id, never by its socket descriptor, which the system hands to the
// next connection as soon as it is closed.
using ConnectionId = quint64;

// One slot of the controller connection table.
struct TConnexion {
    QString address;             // remote IPv4 address, dotted text
    ConnectionId connection = 0; // 0 = slot free
    int controller = 0;          // number bound by the first accepted frame; 0 = not identified
    int silence = 0;             // ticks left before the connection is closed; 0 = not counting
    qint64 openedMs = 0;         // when it was accepted, on the server's clock
    bool heard = false;          // it has sent something (a poll, a frame)

    bool IsFree() const { return connection == 0; }
    bool IsBound() const { return controller != 0; }
};

// The controller connection table: ten slots, one per open controller connection.
class ControllerConnectionTable {
public:
    static constexpr int Size = 10;
    // Ticks of the one-second timer before a silent (or never identified) connection closes.
    static constexpr int SilenceTicks = 30;

    // The first free slot gets the connection, unbound, with SilenceTicks; -1 when every slot
    // is taken (nothing recorded).
    int AddConnection(const QString& address, ConnectionId connection, qint64 openedMs = 0);
    // The slot of the connection, or -1.
    int SlotOf(ConnectionId connection) const;
    // True when some slot is bound to the controller.
    bool IsControllerBound(int controller) const;
    // The slot becomes free (address empty, no connection, controller 0, silence 0).
    void Free(int slot);
    // Every slot free.
    void Reset();

    TConnexion& Slot(int slot) { return slots_[slot]; }
    const TConnexion& Slot(int slot) const { return slots_[slot]; }

private:
    std::array<TConnexion, Size> slots_{};
};

} // namespace tess
