/*
 * Turns the choices made in the equipment window into site database calls, and lists the numbers
 * and addresses still free for those choices. Controllers, buses and addresses are translated into
 * reader numbers by ComputeReaderNumber and into output module ids by EquipmentNodeTag, so that
 * adding, cloning and deleting reach the same rows. The class keeps no state. A change made of
 * several calls is not undone when a later one fails; the return value tells the caller.
 */
#include "workstation/access/EquipmentChanges.h"

#include "common/texts/MessageTable.h"
#include "workstation/sitedb/SiteDatabaseFunctions.h"
#include "workstation/sitedb/TdmSite.h"

#include <set>

namespace tess {

namespace {

// lstTextes 91 "Lecteur".
constexpr int kTextReader = 91;
// The outputs of an output module carry kind '2'.
constexpr char kOutputKind = '2';
// A reader module takes two consecutive reader numbers, so its 8 addresses cover 16 readers on a
// bus.
constexpr int kReaderModuleAddresses = 8;
constexpr int kOutputModuleAddresses = 16;

} // namespace

QString EquipmentChanges::ReaderLabel(qint32 number) {
    return MessageTable::Textes(kTextReader) + QLatin1Char(' ') + QString::number(number);
}

bool EquipmentChanges::FreeControllerNumbers(TdmSite& site, QList<qint32>& free) {
    // Emptied before the read, so a failure never leaves numbers from an earlier call in the list.
    free.clear();
    std::set<qint32> used;
    if (site.ListControllerNumbers(used) != 0)
        return false;
    for (qint32 n = 1; n <= 10; ++n)
        if (!used.contains(n))
            free.append(n);
    return true;
}

bool EquipmentChanges::FreeModuleAddresses(TdmSite& site, qint32 controller, qint32 bus,
                                           int modelIndex, QList<qint32>& free) {
    free.clear();
    // A set of its own at every call: the reader read adds to what it is given.
    std::set<qint32> used;
    int candidates = 0;
    // Any index other than the output module's is handled as a reader module.
    if (modelIndex == ModelVxm4390) {
        if (!site.GetUsedVxmAddresses(ControllerNumber(controller), BusNumber(bus), used))
            return false;
        candidates = kOutputModuleAddresses;
    } else {
        std::set<qint32> values;
        if (!site.GetUsedReaderAddresses(ControllerNumber(controller), BusNumber(bus), values))
            return false;
        // The remainder brings each value down to an address on the bus: 8 and 11 become 0 and 3,
        // which leaves 1, 2, 4, 5, 6 and 7 free.
        for (const qint32 value : values)
            used.insert(value % kReaderModuleAddresses);
        candidates = kReaderModuleAddresses;
    }
    for (qint32 a = 0; a < candidates; ++a)
        if (!used.contains(a))
            free.append(a);
    return true;
}

int EquipmentChanges::AddController(TdmSite& site, qint32 number, const QString& model) {
    return site.AddController(ControllerNumber(number), model);
}

EquipmentChanges::ControllerDeletion EquipmentChanges::DeleteController(TdmSite& site,
                                                                        qint32 number) {
    // The tree skips a bus it could not read, so it may show a controller without modules
    // whose readers are still there: the database decides.
    qint32 equipment = 0;
    if (!site.CountControllerEquipment(ControllerNumber(number), equipment) || equipment != 0)
        return ControllerDeletion::Refused;
    if (site.DeleteController(ControllerNumber(number)) != 0)
        return ControllerDeletion::Failed;
    // Reached only once the row is gone, so a failed deletion leaves the identification and the
    // TCP letter as they were.
    site.ClearControllerIdentification(number);
    site.ClearControllerTcpFlag(number);
    return ControllerDeletion::Deleted;
}

bool EquipmentChanges::AddModule(TdmSite& site, qint32 controller, qint32 bus, int modelIndex,
                                 qint32 address) {
    if (modelIndex == ModelQrn4330 || modelIndex == ModelQrn4350) {
        // Controller and bus count from 1 in the window but from 0 in ComputeReaderNumber. The
        // module's readers are n and n + 1.
        const qint32 n = ComputeReaderNumber(controller - 1, bus - 1, address);
        // Index 0 gives kind 1 and index 1 gives kind 2, the `REF` by which the tree later tells a
        // 4330 from a 4350.
        const ReaderModuleKind kind(modelIndex + 1);
        return site.AddReader(kind, ControllerNumber(controller), BusNumber(bus), ReaderNumber(n),
                              ReaderLabel(n)) &&
               site.AddReader(kind, ControllerNumber(controller), BusNumber(bus),
                              ReaderNumber(n + 1), ReaderLabel(n + 1));
    }
    if (modelIndex == ModelVxm4390) {
        // The tag serves only to compute the `VXM_ID` that links the outputs to their module; its
        // model and slot play no part in that.
        EquipmentNodeTag tag;
        tag.controller = controller;
        tag.bus = bus;
        tag.address = address;
        return site.AddVxmModule(ControllerNumber(controller), BusNumber(bus), address) &&
               site.CreateVxmOutputs(tag.VxmId(), kOutputKind);
    }
    return false;
}

bool EquipmentChanges::DeleteReaderModule(TdmSite& site, const EquipmentNodeTag& tag) {
    // FirstReader ignores the slot, so the tag of either reader's node leads to the same pair of
    // rows.
    const qint32 n = tag.FirstReader();
    const bool first = site.DeleteReader(ReaderNumber(n));
    site.DeleteReader(ReaderNumber(n + 1));
    return first;
}

int EquipmentChanges::DeleteOutputModule(TdmSite& site, const EquipmentNodeTag& tag) {
    // The second step runs even when the first fails, so the result ranges from 0 to 2.
    int failures = 0;
    if (!site.DeleteVxmModule(ControllerNumber(tag.controller), BusNumber(tag.bus), tag.address))
        ++failures;
    if (!site.DeleteVxmOutputs(tag.VxmId()))
        ++failures;
    return failures;
}

bool EquipmentChanges::CloneReaderModule(TdmSite& site, const EquipmentNodeTag& source,
                                         qint32 controller, qint32 bus, qint32 address) {
    const qint32 s = source.FirstReader();
    const qint32 d = ComputeReaderNumber(controller - 1, bus - 1, address);
    bool copied = true;
    // The copy stands to the left of && so that the second reader is still attempted after the
    // first was refused; with `copied` first, the short circuit would skip it.
    for (const qint32 i : {0, 1})
        copied = site.CloneReader(ReaderNumber(s + i), ControllerNumber(controller), BusNumber(bus),
                                  ReaderNumber(d + i), ReaderLabel(d + i)) &&
                 copied;
    return copied;
}

} // namespace tess
