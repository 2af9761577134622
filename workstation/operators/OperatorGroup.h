#pragma once

#include <QtGlobal>

namespace tess {

// The event filter model, bits 8-11 of `OPR_GROUPE`: the item index of the radio group
// "Modèle de filtre". It only presets the event filter grid; the operator's `TJ_OPR_LIB` rows
// are the filter that counts.
enum TEventFilterModel : qint32 {
    EventFilterMaintenance = 0,    // every event kind shown
    EventFilterAdministrateur = 1, // kinds whose lib_affiche has bit 0
    EventFilterExploitant = 2,     // kinds whose lib_affiche has bit 1
};

// `OPR_GROUPE` unpacked: filter model item × 256 + rights model item × 16 + rights type. The
// rights model is stored as the item index of the radio group "Modèle de droits", not as its
// model number (`RightsModelOfItem`).
struct OperatorGroup {
    // What a new operator's row holds until its first save: type "Standard", both items 0.
    static constexpr qint32 NewOperatorValue = 3;

    qint32 RightsType = 0;
    qint32 RightsModelItem = 0;
    qint32 FilterModelItem = 0;

    // Each part keeps its own four bits, so bits 12 and up stay 0 and one part never spills
    // into another (an unselected item, -1, would otherwise make the whole value negative).
    qint32 Pack() const;
    static OperatorGroup Unpack(qint32 value);

    bool operator==(const OperatorGroup&) const = default;
};

} // namespace tess
