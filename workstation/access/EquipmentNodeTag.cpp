/*
 * Packs a tree node's position and model into 32 bits and back, and derives from them the numbers
 * under which the database knows readers and output modules.
 */
#include "workstation/access/EquipmentNodeTag.h"

#include "workstation/sitedb/SiteDatabaseFunctions.h"

namespace tess {

quint32 EquipmentNodeTag::Pack() const {
    // Controller 3, bus 2, address 5, slot 1 and model 4350 give 0x10FE1523. The masks keep a
    // field from spilling into its neighbours, so a value above 15 would lose its upper bits.
    return (static_cast<quint32>(controller) & 0xF) | ((static_cast<quint32>(bus) & 0xF) << 4) |
           ((static_cast<quint32>(address) & 0xF) << 8) |
           ((static_cast<quint32>(slot) & 0xF) << 12) |
           ((static_cast<quint32>(model) & 0xFFFF) << 16);
}

EquipmentNodeTag EquipmentNodeTag::Unpack(quint32 value) {
    EquipmentNodeTag tag;
    tag.controller = static_cast<qint32>(value & 0xF);
    tag.bus = static_cast<qint32>((value >> 4) & 0xF);
    tag.address = static_cast<qint32>((value >> 8) & 0xF);
    tag.slot = static_cast<qint32>((value >> 12) & 0xF);
    tag.model = static_cast<qint32>(value >> 16);
    return tag;
}

bool EquipmentNodeTag::IsControllerModel() const {
    return model == EquipmentModel::Controller6150 || model == EquipmentModel::Controller6170;
}

bool EquipmentNodeTag::IsReaderModule() const {
    return model == EquipmentModel::ReaderModule4330 || model == EquipmentModel::ReaderModule4350;
}

bool EquipmentNodeTag::IsOutputModule() const {
    return model == EquipmentModel::OutputModule4390;
}

qint32 EquipmentNodeTag::FirstReader() const {
    return ComputeReaderNumber(controller - 1, bus - 1, address);
}

qint32 EquipmentNodeTag::ReaderNumber() const {
    return FirstReader() + (slot == 2 ? 1 : 0);
}

qint32 EquipmentNodeTag::VxmId() const {
    // Controller 2, bus 3, address 5 gives 64 + 32 + 5 = 101. Ids stay distinct while bus is 1 to
    // 4 and address 0 to 15.
    return (controller - 1) * 64 + (bus - 1) * 16 + address;
}

} // namespace tess
