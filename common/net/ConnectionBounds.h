#pragma once

#include <QHash>
#include <QString>

namespace tess {

// How many connections a listening server holds: at most `total` in all and `perPeer` from one
// peer (an address, or for the local command port an account). A connection beyond either
// bound is refused, so that idle connections from one peer, or from everyone, never take the
// descriptors and slots the genuine peers need.
class ConnectionBounds {
public:
    ConnectionBounds(int total, int perPeer) : total_(total), perPeer_(perPeer) {}

    // Counts the connection and answers true when both bounds allow it; false (nothing counted)
    // otherwise. The second form takes the peer's bound for this call only.
    bool Admit(const QString& peer) { return Admit(peer, perPeer_); }
    bool Admit(const QString& peer, int perPeer);
    // A connection admitted for the peer has ended.
    void Release(const QString& peer);

    int Count() const { return count_; }
    int Count(const QString& peer) const { return perPeerCount_.value(peer); }
    int Total() const { return total_; }
    int PerPeer() const { return perPeer_; }
    void SetBounds(int total, int perPeer);

private:
    int total_;
    int perPeer_;
    int count_ = 0;
    QHash<QString, int> perPeerCount_;
};

} // namespace tess
