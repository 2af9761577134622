#pragma once

#include <cstdint>

namespace tess {

// Byte 1 of a command frame: the kind of object a query reads or a command acts on.
enum TObjectClass : std::uint8_t {
    ocClock = 0x01,
    ocReaders = 0x02,
    ocApbZones = 0x03,
    ocUsers = 0x04,
    ocIdentifiers = 0x05,
    ocReaderGroups = 0x06,
    ocFamilies = 0x07,
    ocSectors = 0x08,
    ocUserSchedules = 0x09,
    ocAutomationSchedules = 0x0A,
    ocHolidayGroups = 0x0B,
    ocOutputGroups = 0x0C,
    ocLiftGroups = 0x0D,
    ocCrisis = 0x0E,
    ocFactory = 0x10,
    ocDiagnostic = 0x11,
    ocStatusCheck = 0x15,
};

// The validation classes, reader groups to lift groups: each entity is validated or excluded
// by the same frames, and the validation command window is opened with the class value as its
// entity kind.
constexpr bool IsValidationClass(int objectClass) {
    return objectClass >= ocReaderGroups && objectClass <= ocLiftGroups;
}

} // namespace tess
