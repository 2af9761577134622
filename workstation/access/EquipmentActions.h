#pragma once

#include "workstation/access/EquipmentNodeTag.h"

namespace tess {

// What the equipment window's actions depend on: the level of the selected node (-1 none,
// 0 controller, 1 bus, 2 module, 3 reader) and its tag, what the last build found, and whether
// the selected node's controller has at least one module.
struct EquipmentSelection {
    static constexpr int None = -1;
    static constexpr int ControllerLevel = 0;
    static constexpr int BusLevel = 1;
    static constexpr int ModuleLevel = 2;
    static constexpr int ReaderLevel = 3;

    int level = None;
    EquipmentNodeTag tag;
    int controllerCount = 0;
    int outputModuleCount = 0;
    bool hasModules = false;
};

// Which actions the window offers (visible), for the menu bar and the popup alike.
struct EquipmentActionState {
    bool popupControllers = true; // popup item "Centrales"
    bool popupModules = true;     // popup item "Modules"
    bool controllerAdd = true;
    bool controllerOpen = true; // "Ouvrir" and "Outils"
    bool controllerDelete = true;
    bool moduleAdd = true;
    bool moduleClone = true;
    bool moduleDelete = true;
    bool readerOpen = true;
    bool outputs4390 = true;
    bool modulesCategory = true; // "&Modules" of the menu bar
    bool liftsCategory = true;   // "&Ascenseurs" of the menu bar

    friend bool operator==(const EquipmentActionState&, const EquipmentActionState&) = default;
};

// A site holds at most ten controllers.
constexpr int ControllerCapacity = 10;

// The actions after a selection: what the selection decides, and `current` for what it leaves
// as it is (a bus keeps the controller's Ajouter, Ouvrir and Outils as they were, for one).
EquipmentActionState UpdateActions(const EquipmentSelection& selection,
                                   EquipmentActionState current);

} // namespace tess
