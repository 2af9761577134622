#pragma once

#include <QByteArray>
#include <cstdint>

namespace tess {

// Byte 0 of every frame the workstation sends to a controller.
enum TFrameOperation : std::uint8_t {
    opLogin = 0x00,
    opPoll = 0x01,
    opWriteRecord = 0x04,
    opReadRecord = 0x05,
    opEndOfTransfer = 0x06,
    opQuery = 0x07,
    opCommand = 0x08,
};

// The 22 parameter tables a controller keeps; byte 1 of a record frame.
enum class TTableCode : std::uint8_t {
    tcControllerConfig = 0x01,
    tcControllerOutputs = 0x02,
    tcControllerNetwork = 0x03,
    tcControllerSecurity = 0x04,
    tcControllerSettings = 0x05,
    tcControllerClock = 0x06,
    tcControllerCentralisation = 0x07,
    tcControllerDynDns = 0x08,
    tcModules = 0x09,
    tcReaders = 0x0A,
    tcApbZones = 0x0B,
    tcUsers = 0x0C,
    tcReaderGroups = 0x0D,
    tcFamilies = 0x0E,
    tcSectors = 0x0F,
    tcUserSchedules = 0x10,
    tcAutomationSchedules = 0x11,
    tcHolidayGroups = 0x12,
    tcOutputGroups = 0x13,
    tcLiftGroups = 0x14,
    tcModuleOutputs = 0x15,
    tcOperators = 0x16,
};

// The 6-byte head of a record frame: operation, table code, record index and body length, the
// two numbers big-endian as the controllers read them.
struct TControllerRecordHeader {
    static constexpr int Size = 6;
    static constexpr int FirstTableCode = 0x01;
    static constexpr int LastTableCode = 0x16;

    std::uint8_t operation = opWriteRecord;
    std::uint8_t tableCode = 0;
    std::uint16_t index = 0;
    std::uint16_t bodyLength = 0;

    // The constant head of a table: operation, code, index 0 and the table's body length.
    static TControllerRecordHeader Template(TTableCode code, TFrameOperation operation);
    // The fixed body length of a table code; 0 for a code that names no table.
    static int BodyLength(int tableCode);

    QByteArray ToBytes() const;
    // Reads the head of a frame; false when it holds fewer than 6 bytes.
    static bool FromBytes(const QByteArray& bytes, TControllerRecordHeader& header);
    // Puts the record index into bytes 2 and 3 of a frame already holding a head.
    static void SetIndex(QByteArray& frame, int index);
};

// The two 6-byte frames that carry no body.
QByteArray PollFrame();
QByteArray EndOfTransferFrame();

} // namespace tess
