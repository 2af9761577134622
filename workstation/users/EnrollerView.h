#pragma once

#include <QColor>
#include <QString>

namespace tess {

// What the enroller panel shows, as the enroller logic sets it: the panel only copies it onto
// its controls, so that the logic is tested without a screen.
struct EnrollerView {
    // "Lecteur de bureau" chosen (else "Lecteur sur le site").
    bool deskChosen = true;
    // The panel "Sélection d'un enrôleur": disabled while an enroller is started.
    bool selectionEnabled = true;
    // `Button_Cmde_Enroleur`.
    QString buttonCaption;
    bool buttonVisible = true;
    // The embedded command frame.
    bool frameVisible = false;
    // "Mémoriser commande de l'enrôleur".
    bool memoriseEnabled = false;
    bool memoriseChecked = false;
    // The reader box with "Choisir un lecteur du site".
    bool readerBoxVisible = false;
    // "Enrôleur interne" and its format list.
    bool internalVisible = true;
    bool formatListVisible = false;
    // The bulk dialog's "Régler la longueur" with its length field, shown in the desk view.
    bool deskLengthVisible = true;
    // The circular progress indicator, shown while the poll timer runs.
    bool progressVisible = false;
    // `Label_tsEnroleur`.
    QString label;
    QColor labelColour;
};

} // namespace tess
