#pragma once

#include <QList>
#include <QString>

namespace tess {

// The rights type of an operator, bits 0-3 of `OPR_GROUPE`; its letter goes to `OPR_DROITS`.
// Types 1 to 3 take their rights from `GROUP_RIGHTS`, type 4 from the operator's own `RIGHTS`
// rows.
enum TRightsType : qint32 {
    RightsTypeAdministrateur = 1, // "Administrateur", "A"
    RightsTypeMaintenance = 2,    // "Maintenance", "M"
    RightsTypeStandard = 3,       // "Standard", "S"
    RightsTypePersonnalise = 4,   // "Personnalisé", "P"
};

// The four types, in the order of their numbers.
const QList<TRightsType>& RightsTypes();
// True for 1 to 4.
bool IsRightsType(qint32 value);
// The `lstTextes` item of a type's caption (254, 241, 255, 253); -1 for no type.
int RightsTypeCaptionIndex(qint32 type);
// The caption from the message table at each call; the empty text for no type.
QString RightsTypeCaption(qint32 type);
// The letter stored in `OPR_DROITS`; the empty text for no type.
QString RightsTypeLetter(qint32 type);

} // namespace tess
