#pragma once

#include "common/link/TControllerIdentity.h"

#include <QByteArray>
#include <cstdint>

namespace tess {

// Byte 1 of the login frame: what the connection is for.
enum TLoginMode : std::uint8_t {
    lmStandard = 0,             // controller-to-PC transfer, connection test, live update, commands
    lmTransferToController = 1, // PC-to-controller transfer
    lmUserRecord = 3,           // live update of one user record
    lmUserDelete = 4,           // live update deleting one user
};

// Byte 2 of the login frame.
enum TLoginVariant : std::uint8_t {
    lvPlain = 0,
    lvWithCommand = 0x43, // 'C': the command frame's status check travels with the login
};

// The 38-byte first frame of every connection. The texts sit in fixed NUL-terminated slots; a
// text longer than its slot allows is cut to the slot length minus one, so a long column can
// never run into the next slot or past the frame.
struct TLoginFrame {
    static constexpr int Size = 38;
    static constexpr int CodDistantOffset = 6;
    static constexpr int CodDistantSlot = 7;
    static constexpr int CodUtilOffset = 13;
    static constexpr int CodUtilSlot = 7;
    static constexpr int ReferenceOffset = 20;
    static constexpr int ReferenceSlot = 9;
    static constexpr int VersionOffset = 29;
    static constexpr int VersionSlot = 8;
    static constexpr int ControllerNumberOffset = 37;

    static QByteArray Build(const TControllerIdentity& identity, int controllerNumber,
                            TLoginMode mode, TLoginVariant variant);

    // Reads a text slot back: its bytes up to the first NUL, never more than the slot minus one.
    static QByteArray SlotText(const QByteArray& frame, int offset, int slotSize);
};

} // namespace tess
