/*
 * Reads the site's equipment into a tree of plain values, ready to be shown. Read goes controller
 * by controller and bus by bus; on each bus AddReaders groups the reader rows into modules, and
 * the output modules are appended after them. Tags are handed down from parent to child and
 * refined at each level, so a node carries its full position. Failures are recorded in the tree's
 * fields rather than returned.
 */
#include "workstation/access/EquipmentTree.h"

#include "common/texts/MessageTable.h"
#include "workstation/sitedb/TdmSite.h"

#include <set>

namespace tess {

namespace {

// lstTextes 19 "Centrale", 90 "Bus".
constexpr int kTextController = 19;
constexpr int kTextBus = 90;

// A bus's reader rows come as `NUM_LECT` + 1000 x `REF`: from 2000 up a 4350, else a 4330.
void AddReaders(const TextObjectList& readers, const EquipmentNodeTag& busTag,
                EquipmentTreeNode& bus) {
    // Points into bus.children, whose elements may move when it grows, so it is set again after
    // each append to that list.
    EquipmentTreeNode* module = nullptr;
    for (const auto& [label, object] : readers) {
        const qint32 model =
            object >= 2000 ? EquipmentModel::ReaderModule4350 : EquipmentModel::ReaderModule4330;
        // Row 2019 is a 4350 with reader number 19: 19 / 2 = 9, 9 % 8 = 1, so it is the second
        // reader at address 1. Row 2018 gives the same address as first reader.
        const qint32 h = object % 1000;
        EquipmentNodeTag tag = busTag;
        tag.model = model;
        tag.address = (h / 2) % 8;
        // An even number opens its module; an odd one joins the module added last, or, when
        // its even partner is missing, gets a module node of its own address.
        const bool second = h % 2 == 1;
        // The null test comes before the address and model are compared, as the bus may begin with
        // an odd number.
        if (!second || !module || module->tag.address != tag.address ||
            module->tag.model != model) {
            EquipmentTreeNode node;
            node.text = EquipmentTree::ReaderModuleText(model, tag.address);
            node.picture = EquipmentTree::ReaderModulePicture;
            node.tag = tag;
            bus.children.append(node);
            module = &bus.children.last();
        }
        EquipmentTreeNode reader;
        reader.text = label;
        reader.picture = EquipmentTree::ReaderPicture;
        reader.tag = tag;
        // Only the reader's own tag gets a slot; the module's tag keeps 0.
        reader.tag.slot = second ? 2 : 1;
        module->children.append(reader);
    }
}

} // namespace

QString EquipmentTree::ControllerText(qint32 number, qint32 model) {
    const char* label =
        model == EquipmentModel::Controller6170 ? " JXR 6170  n° : " : " JXR 6150  n° : ";
    // The label holds a degree sign, hence the conversion from UTF-8.
    return MessageTable::Textes(kTextController) + QString::fromUtf8(label) +
           QString::number(number);
}

QString EquipmentTree::BusText(qint32 bus) {
    return MessageTable::Textes(kTextBus) + QLatin1Char(' ') + QString::number(bus);
}

QString EquipmentTree::ReaderModuleText(qint32 model, qint32 address) {
    const char* label =
        model == EquipmentModel::ReaderModule4350 ? "QRN 4350  n° : " : "QRN 4330  n° : ";
    return QString::fromUtf8(label) + QString::number(address);
}

QString EquipmentTree::OutputModuleText(qint32 address) {
    // The remainder changes nothing for 0 to 15. It also reduces a whole `VXM_ID` to its address,
    // since the controller and bus parts are multiples of 16: 101 gives 5.
    return QString::fromUtf8("VXM 4390  n° : ") + QString::number(address % 16);
}

qint32 EquipmentTree::ControllerModel(const QString& reference) {
    return reference == QLatin1String("6170") ? EquipmentModel::Controller6170
                                              : EquipmentModel::Controller6150;
}

EquipmentTree EquipmentTree::Read(TdmSite& site) {
    EquipmentTree tree;
    QList<TdmSite::_IDCentrale> controllers;
    if (site.ListControllers(controllers) != 0) {
        // Tells a failed read from a site without controllers, which also gives an empty tree.
        tree.controllersRead = false;
        return tree;
    }
    tree.controllerCount = static_cast<int>(controllers.size());
    TextObjectList readers;
    std::set<qint32> addresses;
    for (const TdmSite::_IDCentrale& controller : controllers) {
        EquipmentTreeNode node;
        node.tag.controller = controller.number;
        node.tag.model = ControllerModel(controller.reference);
        node.text = ControllerText(controller.number, node.tag.model);
        node.picture = ControllerPicture;
        const int buses = node.tag.model == EquipmentModel::Controller6170 ? 4 : 2;
        for (int b = 1; b <= buses; ++b) {
            EquipmentTreeNode bus;
            // The bus takes over the controller's number and model; its modules then replace the
            // model with their own.
            bus.tag = node.tag;
            bus.tag.bus = b;
            bus.text = BusText(b);
            bus.picture = BusPicture;
            const bool readable =
                site.ListBusReaders(ControllerNumber(controller.number), BusNumber(b), readers);
            if (readable) {
                AddReaders(readers, bus.tag, bus);
                if (site.GetUsedVxmAddresses(ControllerNumber(controller.number), BusNumber(b),
                                             addresses)) {
                    tree.outputModuleCount += static_cast<int>(addresses.size());
                    // The set is ordered, so the modules come by ascending address.
                    for (const qint32 address : addresses) {
                        EquipmentTreeNode module;
                        module.tag = bus.tag;
                        module.tag.model = EquipmentModel::OutputModule4390;
                        module.tag.address = address;
                        module.text = OutputModuleText(address);
                        module.picture = OutputModulePicture;
                        bus.children.append(module);
                    }
                }
            }
            // Appending copies the bus, so its modules must be complete by now. An unreadable bus
            // is added too, without children: when bus 2 of a 6170 fails, buses 1 and 2 are shown
            // and 3 and 4 are not.
            node.children.append(bus);
            if (!readable) {
                // The remaining buses of this controller are skipped.
                ++tree.busReadFailures;
                // Leaves the bus loop only; the controller is still added and the next one is
                // read.
                break;
            }
        }
        tree.controllers.append(node);
    }
    return tree;
}

} // namespace tess
