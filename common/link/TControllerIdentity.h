#pragma once

#include <QString>
#include <array>

namespace tess {

// What one connection needs to reach and log in to one controller. The field names are the
// site columns they come from, so that a reader of the tables finds them by grep. COD_DISTANT,
// COD_UTIL and ENCRYPT are secrets: nothing in the link logs or shows them.
struct TControllerIdentity {
    bool present = false;
    QString REGL_LIBELLE; // at most 16 characters
    QString COD_DISTANT;  // at most 6
    QString COD_UTIL;     // at most 6
    QString REFERENCE;    // at most 8
    QString VERSION_;     // at most 7
    QString ADRESSE_IP;   // at most 32
    qint32 PORT = 0;
    QString ENCRYPT; // at most 32

    // Back to the state of a controller that is not in the site: flag off, texts empty, port 0.
    void Clear();
    // USB needs the four login texts; TCP in addition an address and a port above 0.
    bool IsCompleteForUsb() const;
    bool IsCompleteForTcp() const;
};

// The identities of controllers 1 to 10; controller n at index n - 1 (`id_cent`).
constexpr int MaxControllers = 10;
using TControllerIdentities = std::array<TControllerIdentity, MaxControllers>;

} // namespace tess
