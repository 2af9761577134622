/*
 * Works out which equipment actions are offered after a selection, without touching any window.
 * The state passed in is copied, the selected level overwrites the flags it decides, and the copy
 * is returned, so the result depends on the earlier state as well as on the selection. The two
 * menu bar categories follow the equipment counts at every level.
 */
#include "workstation/access/EquipmentActions.h"

namespace tess {

EquipmentActionState UpdateActions(const EquipmentSelection& selection,
                                   EquipmentActionState current) {
    EquipmentActionState s = current;
    // With 9 controllers there is room for one more, with 10 there is none.
    const bool room = selection.controllerCount < ControllerCapacity;
    switch (selection.level) {
    case EquipmentSelection::None:
        s.popupControllers = true;
        s.popupModules = false;
        s.controllerAdd = room;
        s.controllerOpen = false;
        s.controllerDelete = false;
        break;
    case EquipmentSelection::ControllerLevel:
        s.popupControllers = true;
        s.popupModules = false;
        s.controllerAdd = room;
        s.controllerOpen = true;
        // A controller goes only without modules, so that no reader or module is left behind.
        s.controllerDelete = !selection.hasModules;
        s.moduleAdd = false;
        s.moduleClone = false;
        s.moduleDelete = false;
        break;
    case EquipmentSelection::BusLevel:
        s.popupControllers = false;
        s.popupModules = true;
        s.controllerDelete = false;
        s.moduleAdd = true;
        s.moduleClone = false;
        s.moduleDelete = false;
        s.readerOpen = false;
        s.outputs4390 = false;
        break;
    case EquipmentSelection::ModuleLevel:
        s.popupControllers = false;
        s.popupModules = true;
        s.controllerDelete = false;
        s.moduleAdd = true;
        // The tag's model decides: cloning needs a reader module, the outputs window an output
        // module.
        s.moduleClone = selection.tag.IsReaderModule();
        s.moduleDelete = true;
        s.readerOpen = false;
        s.outputs4390 = selection.tag.IsOutputModule();
        break;
    case EquipmentSelection::ReaderLevel:
        s.popupControllers = false;
        s.popupModules = true;
        s.controllerDelete = false;
        s.moduleAdd = false;
        s.moduleClone = false;
        // A reader's tag also holds its module's address, so the whole module can be deleted from
        // here.
        s.moduleDelete = true;
        s.readerOpen = true;
        s.outputs4390 = false;
        break;
    // An unknown level keeps the current flags, apart from the two categories below.
    default:
        break;
    }
    s.modulesCategory = selection.controllerCount > 0;
    s.liftsCategory = selection.outputModuleCount > 0;
    return s;
}

} // namespace tess
