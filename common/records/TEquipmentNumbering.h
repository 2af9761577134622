#pragma once

namespace tess {

// The numbers of the bus equipment, shared by the site tables and the record bodies. A
// controller k (1 to 10) has 4 buses; a bus carries 8 reader-module slots of 2 readers and 16
// input/output module addresses; so each controller has 64 reader numbers, 64 module numbers
// and 512 output numbers.
class TEquipmentNumbering {
public:
    static constexpr int Controllers = 10;
    static constexpr int Buses = 4;
    static constexpr int ReaderSlots = 8;
    static constexpr int ModuleAddresses = 16;
    static constexpr int PerController = 64;
    static constexpr int OutputsPerModule = 8;
    static constexpr int OutputsPerController = PerController * OutputsPerModule;

    // (k - 1) × 64 + (bus - 1) × 16 + slot × 2 + reader (0 or 1).
    static int ReaderNumber(int controller, int bus, int slot, int reader) {
        return (controller - 1) * PerController + (bus - 1) * 16 + slot * 2 + reader;
    }
    // (k - 1) × 64 + (bus - 1) × 16 + address.
    static int ModuleNumber(int controller, int bus, int address) {
        return (controller - 1) * PerController + (bus - 1) * 16 + address;
    }
    // module × 8 + output (1 to 8).
    static int OutputNumber(int module, int output) { return module * OutputsPerModule + output; }
    // The module of an output number.
    static int ModuleOfOutput(int outputNumber) { return (outputNumber - 1) / OutputsPerModule; }
    // The first reader or module number of controller k.
    static int FirstNumber(int controller) { return (controller - 1) * PerController; }
    // The first output number of controller k.
    static int FirstOutput(int controller) { return (controller - 1) * OutputsPerController + 1; }
    // Whether a reader or module number belongs to controller k.
    static bool BelongsTo(int number, int controller) {
        return number >= FirstNumber(controller) && number < FirstNumber(controller + 1);
    }
    static bool IsBus(int bus) { return bus >= 1 && bus <= Buses; }
    static bool IsModuleAddress(int address) { return address >= 0 && address < ModuleAddresses; }
};

} // namespace tess
