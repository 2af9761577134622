#pragma once

#include "workstation/link/IdentificationRows.h"

#include <QString>

namespace tess {

// The checks of the network page and the validation of a chosen network
// (`ValidateNetwork`): the row's login address and port take those of the chosen network (LAN,
// WAN or GPRS) only when they can be reached, so that a mistyped address or a port the socket
// cannot open never becomes the controller's login target.
class NetworkValidation {
public:
    enum class Network { None, Lan, Wan, Gprs };

    // "LAN", "WAN", "GPRS" (CHOIX_RESEAU, blanks and case ignored); anything else None.
    static Network FromChoice(const QString& choice);
    static QString ChoiceText(Network network);

    // A dotted IPv4 address: four decimal numbers 0 to 255, without leading zeros.
    static bool IsIpv4Address(const QString& text);
    // An address the page accepts ("Adresse IP ou Domaine"): IPv4, or a host name whose labels
    // are letters, digits and inner hyphens (at most 63 characters each, 32 in all as the
    // column holds); a name made only of digits and dots must be a valid IPv4 address.
    static bool IsAddress(const QString& text);
    // A TCP port: 1 to 65535 (the field takes five digits, up to 99999).
    static bool IsPort(int port);
    // A port typed as text: decimal digits only, read as a number that IsPort accepts.
    static bool IsPortText(const QString& text, int& port);
    // A subnet mask: a valid IPv4 address whose bits are ones then zeros.
    static bool IsSubnetMask(const QString& text);

    // The first failed check of a network's address and port: lstInfos 56 "Erreur, adresse IP"
    // or 57 "Erreur, port IP"; empty when both are sound.
    static QString Check(const QString& address, int port);
    // Validates the chosen network of the row: its address and port are checked and copied to
    // ADRESSE_IP and PORT. Returns the refusal text (the row unchanged), or empty; with no
    // network chosen nothing changes and the result is empty.
    static QString Validate(IdentificationRows::Row& row);
    // The "Adresse IP" of the identification grid: the validated login address, else the
    // chosen network's address marked "(à valider)" (the address the connection test reaches,
    // which the commands and transfers use only once it is validated), else nothing.
    static QString ShownAddress(const IdentificationRows::Row& row);

private:
    // The chosen network's address (trimmed) and port; false when no network is chosen.
    static bool ChosenNetwork(const IdentificationRows::Row& row, QString& address, int& port);
};

} // namespace tess
