#pragma once

#include <QtGlobal>

namespace tess {

// The model codes of the equipment window: controllers 6170 (four reader buses) and 6150 (two
// buses; also any model text other than "6170"), reader modules 4330 (one door) and 4350 (two
// doors), output module 4390 (eight relays).
namespace EquipmentModel {
constexpr qint32 Controller6150 = 6150;
constexpr qint32 Controller6170 = 6170;
constexpr qint32 ReaderModule4330 = 4330;
constexpr qint32 ReaderModule4350 = 4350;
constexpr qint32 OutputModule4390 = 4390;
} // namespace EquipmentModel

// What every node of the equipment tree carries, read back by every action: the controller
// (1 to 10), the bus (1 to 4; 0 on a controller node), the module address (0 to 15; 0 on
// controller and bus nodes), the reader slot (1 first reader, 2 second reader, 0 elsewhere) and
// the model code (the controller's on controller and bus nodes, the module's below). Packed as
// one 32-bit value: bits 0-3 controller, 4-7 bus, 8-11 address, 12-15 slot, 16-31 model.
struct EquipmentNodeTag {
    qint32 controller = 0;
    qint32 bus = 0;
    qint32 address = 0;
    qint32 slot = 0;
    qint32 model = 0;

    quint32 Pack() const;
    static EquipmentNodeTag Unpack(quint32 value);

    bool IsControllerModel() const;
    bool IsReaderModule() const;
    bool IsOutputModule() const;
    // The module's first reader number (`NUM_LECT`), and the number of this node's reader: the
    // first one, + 1 on the node of the second reader.
    qint32 FirstReader() const;
    qint32 ReaderNumber() const;
    // `VXM_ID` of an output module: (controller - 1) x 64 + (bus - 1) x 16 + address.
    qint32 VxmId() const;

    friend bool operator==(const EquipmentNodeTag&, const EquipmentNodeTag&) = default;
};

} // namespace tess
