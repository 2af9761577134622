#pragma once

#include <QByteArray>

#include <array>
#include <atomic>

namespace tess {

// The 11-byte service status block sent in answer to "C": byte 0 the controller server ("C"
// open, "D" closed), bytes 1 to 10 controllers 1 to 10 ("C" bound to a connection, "D" not
// connected, "A" communication alarm, "R" kept out by a hold on its claims: repeated wrong site
// codes from the address it must come from). 11 zero bytes until the first `ResetStatus`.
//
// The main thread and the database thread both write it; each byte is written and read on its
// own, so a reader sees every byte either before or after a change, never torn.
class ServiceStatusBlock {
public:
    static constexpr int Size = 11;

    // `ResetStatus`: every byte "D".
    void Reset();
    void SetServer(char state);
    // Controller 1 to 10; any other number changes nothing.
    void SetController(int controller, char state);

    char Server() const { return bytes_[0].load(); }
    // 0 for a number outside 1 to 10.
    char Controller(int controller) const;
    QByteArray Bytes() const;

private:
    std::array<std::atomic<char>, Size> bytes_{};
};

} // namespace tess
