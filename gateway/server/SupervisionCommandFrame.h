#pragma once

#include <QByteArray>
#include <QString>

namespace tess {

// A command frame of a supervision client, as received in one read: the one-time key (bytes
// 0-15, one character per byte), the object class (16: 2 readers, 14 crisis mode), the
// operator's OPR_ID (17), the confirmation flag (18), the action (19) and, for a reader, its
// NUM_LECT big-endian (20-21). Bytes 22-31 are not read.
struct SupervisionCommandFrame {
    static constexpr int MinLength = 20;
    static constexpr int ReaderLength = 22;
    static constexpr int MaxLength = 32;
    static constexpr int ReaderClass = 2;
    static constexpr int CrisisClass = 14;

    QString key;
    int objectClass = 0;
    int operatorId = 0;
    bool confirmation = false;
    int action = 0;
    int reader = 0;

    // The bytes of one read are a frame to run: 20 to 32 bytes, and a reader frame carries its
    // reader number (22 bytes at least), so that no reader the client did not name is ever
    // commanded.
    static bool IsAccepted(const QByteArray& bytes);
    static SupervisionCommandFrame Parse(const QByteArray& bytes);
};

} // namespace tess
