#pragma once

#include <QString>

namespace tess {

// What differs between the enroller of the bulk enrolment dialog (`TdlgBadgeEnrolement`) and
// that of the one-identifier dialog (`TdlgBadgeEnroleUtil`); everything else is the same logic.
struct EnrollerVariant {
    // The USB channel the desk enroller is opened on ('I' bulk, 'U' one identifier).
    char channel = 'I';
    // The bulk dialog offers only the readers of the operator's sectors (operator 1: all).
    bool sectorFilter = true;
    // The bulk dialog's label is blue while reading and red while waiting; the other one names
    // the chosen source ("Enrôleur bureau", "Enrôleur site") and keeps its colour.
    bool colouredLabel = true;
    // The button's caption after a start that no controller acknowledged.
    QString refusedCaption;
    // The error box when the desk enroller cannot be opened.
    QString usbFailureText;
    // The waiting message at closing offers "Ok" (bulk) or only closes by itself.
    bool waitingMessageButton = true;

    static EnrollerVariant Bulk();
    static EnrollerVariant Single();
};

} // namespace tess
