#pragma once

#include "workstation/access/EquipmentNodeTag.h"

#include <QList>
#include <QString>

namespace tess {

class TdmSite;

// One node of the equipment tree as the site database gives it: its text, its picture (index
// in the window's 16 x 16 list) and its tag, with the nodes below it.
struct EquipmentTreeNode {
    QString text;
    int picture = 0;
    EquipmentNodeTag tag;
    QList<EquipmentTreeNode> children;
};

// The hardware of the open site as the equipment window shows it: controllers by number, their
// reader buses (four for a 6170, two otherwise), on each bus its reader modules with their
// two readers, then its output modules by address. Read anew for every rebuild; nothing is
// patched in place.
struct EquipmentTree {
    // Pictures of the 16 x 16 list.
    static constexpr int ControllerPicture = 0;
    static constexpr int BusPicture = 1;
    static constexpr int ReaderModulePicture = 2;
    static constexpr int ReaderPicture = 3;
    static constexpr int OutputModulePicture = 7;

    QList<EquipmentTreeNode> controllers;
    // False when the controllers could not be read (the window then closes).
    bool controllersRead = true;
    int controllerCount = 0;
    int outputModuleCount = 0;
    // Buses whose readers could not be read: each skipped the rest of its controller's buses.
    int busReadFailures = 0;

    static EquipmentTree Read(TdmSite& site);

    // "Centrale JXR 6170  n° : 3" (two blanks before "n°").
    static QString ControllerText(qint32 number, qint32 model);
    static QString BusText(qint32 bus);
    static QString ReaderModuleText(qint32 model, qint32 address);
    static QString OutputModuleText(qint32 address);
    // 6170 for the text "6170", 6150 for any other.
    static qint32 ControllerModel(const QString& reference);
};

} // namespace tess
