/*
 * Keeps a total and a count per peer in step, one Release answering each successful Admit.
 */
#include "common/net/ConnectionBounds.h"

namespace tess {

bool ConnectionBounds::Admit(const QString& peer, int perPeer) {
    if (count_ >= total_ || perPeerCount_.value(peer) >= perPeer)
        return false;
    ++count_;
    ++perPeerCount_[peer];
    return true;
}

void ConnectionBounds::Release(const QString& peer) {
    const auto it = perPeerCount_.find(peer);
    // An unknown peer leaves the total untouched, so a surplus release cannot drive it negative.
    if (it == perPeerCount_.end())
        return;
    --count_;
    if (--it.value() <= 0)
        perPeerCount_.erase(it);
}

void ConnectionBounds::SetBounds(int total, int perPeer) {
    total_ = total;
    perPeer_ = perPeer;
}

} // namespace tess
