#pragma once

#include "common/link/TControllerIdentity.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <array>

namespace tess {

// The connection settings of the open site (the CONNEXION row) and the rules of the connection
// window that need no screen: the choice texts, the main controller, the validity of a
// selection and the order of the functions to transfer.
class ConnectionSettings {
public:
    enum class Network { Usb, Tcp };
    enum class Mode { Parametrage, Exploitation };

    Network network = Network::Usb;
    Mode mode = Mode::Parametrage;
    bool autoStart = false;                    // DEMARRAGE
    bool remember = true;                      // MEM_REGLAGES
    std::array<bool, MaxControllers> ticked{}; // CENT_TCP_IP, letter n for controller n
    int usbController = 0;                     // the controller of the USB choice, 0 for none

    // Reads the first CONNEXION row. False on a read error, a CENT_TCP_IP shorter than ten
    // letters included ("Erreur BD connexion"); `found` tells whether a row exists.
    bool Load(QSqlDatabase db, bool& found);
    // Writes the row (created when the table is empty); without `remember` only MEM_REGLAGES
    // = 'N' is written. CENT_USB holds the USB controller's number less one (-1 for none),
    // the same encoding Load reads, whatever controllers the site has.
    bool Save(QSqlDatabase db) const;

    // "n° 3 : " + label; "n°10 : " + label.
    static QString ChoiceText(int controller, const QString& label);
    // The controller number of a choice text (characters 3 and 4).
    static int ChoiceNumber(const QString& text);
    // "Centrale n° " + number, or "Central n° " in Spanish.
    static QString MainControllerText(int controller, bool spanish);
    // The ticked controllers in ascending number, the first being the main controller.
    QList<int> TickedControllers(const TControllerIdentities& identities) const;

    // A transfer can start with this selection: TCP, at least one ticked controller and each
    // complete for TCP; USB, a chosen controller complete for USB.
    bool IsSelectionValid(const TControllerIdentities& identities) const;

    // The function names in function order (`RangeItem`): names unknown to the list go last.
    static QStringList InFunctionOrder(const QStringList& names);
};

} // namespace tess
