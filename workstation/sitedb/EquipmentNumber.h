#pragma once

#include <QtGlobal>

namespace tess {

// A number of bus equipment that cannot be passed where another kind of number is expected:
// the equipment operations take several integers in a row (controller, bus, reader number,
// module kind), and a swapped pair would otherwise compile and write a wrong row.
template <typename Tag> struct EquipmentNumber {
    constexpr explicit EquipmentNumber(qint32 number) : value(number) {}
    qint32 value;

    friend constexpr bool operator==(EquipmentNumber a, EquipmentNumber b) {
        return a.value == b.value;
    }
};

// Controller 1 to 10.
using ControllerNumber = EquipmentNumber<struct ControllerNumberTag>;
// Bus 1 to 4 of a controller.
using BusNumber = EquipmentNumber<struct BusNumberTag>;
// `NUM_LECT`: (controller - 1) x 64 + (bus - 1) x 16 + module address x 2 + reader (0 or 1).
using ReaderNumber = EquipmentNumber<struct ReaderNumberTag>;
// Kind of reader module: 1 for the model 4330, 2 for the model 4350.
using ReaderModuleKind = EquipmentNumber<struct ReaderModuleKindTag>;

} // namespace tess
