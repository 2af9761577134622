/*
 * Fills in the two fixed sets of options by which the shared enroller code tells the bulk dialog
 * from the one-identifier dialog, each call returning a fresh value.
 */
#include "workstation/users/EnrollerVariant.h"

namespace tess {

EnrollerVariant EnrollerVariant::Bulk() {
    EnrollerVariant variant;
    // These three equal the struct's defaults, so changing a default there leaves this dialog as
    // it is.
    variant.channel = 'I';
    variant.sectorFilter = true;
    variant.colouredLabel = true;
    variant.refusedCaption = QString::fromUtf8("Commander enrôleur site");
    variant.usbFailureText = QString::fromUtf8("Enrôleur de bureau, vérifier la liaison USB.");
    variant.waitingMessageButton = true;
    return variant;
}

// The one-identifier dialog's texts are its own, spelling included.
EnrollerVariant EnrollerVariant::Single() {
    EnrollerVariant variant;
    variant.channel = 'U';
    variant.sectorFilter = false;
    variant.colouredLabel = false;
    variant.refusedCaption = QString::fromUtf8("Commande enrôleur site");
    variant.usbFailureText = QString::fromUtf8("Enroleur de bureau, vérifier la liason USB.");
    variant.waitingMessageButton = false;
    return variant;
}

} // namespace tess
