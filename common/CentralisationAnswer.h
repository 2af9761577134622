#pragma once

#include <QByteArray>

namespace tess {

// What the centralisation service's command port answers a client (the workstation's control
// window, the notification program): the 11-byte status block to "C", gathered from pieces,
// or an echo of the other commands. The block always keeps its 11 bytes, which the windows
// read one by one; an answer that is not a status block never changes its size.
class CentralisationAnswer {
public:
    // The service status block: byte 0 the controller server, bytes 1 to 10 the controllers.
    static constexpr int Size = 11;

    CentralisationAnswer() : block_(Size, '\0') {}

    // A new command went out: what was gathered of an earlier block is dropped.
    void Restart() { gathered_.clear(); }
    // Takes bytes received for the command in flight (`statusExpected` when it is "C"). True
    // when the command is answered: a whole status block (a block split by the network is never
    // shown half old, half new; more than a block in one go is not the block and the former one
    // stays), or any answer to another command (one short enough overwrites the start of the
    // block, a one-byte echo only byte 0; a longer one is dropped).
    bool Take(const QByteArray& data, bool statusExpected);

    const QByteArray& Block() const { return block_; }

private:
    QByteArray block_;
    QByteArray gathered_;
};

} // namespace tess
