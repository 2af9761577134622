#pragma once

#include <QStringList>

namespace tess {

// The rights models: fixed presets of right keys offered by the custom rights grid of the
// operator editor. Model n lists the keys for which the built-in default table of operator
// type n (`GetDefaultRights`) is consulted.
enum TRightsModel : qint32 {
    RightsModelNone = 0,
    RightsModelAdministrateur = 1, // 32 keys
    RightsModelMaintenance = 2,    // 19 keys
    RightsModelExploitant = 3,     // 23 keys
};

// The ordered keys of a model: a new list at each call, owned by the caller. Every other number
// (0 when no model is chosen, 4, a negative number) gives the empty list.
QStringList ListModelRights(qint32 model);

// The model of an item of the radio group "Modèle de droits", whose item index is what
// `OPR_GROUPE` stores: item 0 "Maintenance" is model 2, item 1 "Administrateur" model 1, item 2
// "Exploitant" model 3; no item (-1) or any other index gives 0.
qint32 RightsModelOfItem(qint32 item);

} // namespace tess
