/*
 * Sets a tile's state in one pass from the subclass's condition, the current session and the
 * operator's rights.
 */
#include "workstation/core/Enabler.h"

#include "common/platform/ExceptionChain.h"
#include "common/texts/MessageTable.h"
#include "workstation/core/Rights.h"
#include "workstation/core/Session.h"
#include "workstation/core/TdmApplication.h"

#include <QWidget>
#include <exception>

namespace tess {

namespace {
// lstTextes: "Lors de l'activation de la tuile"
constexpr int TileActivationText = 175;
} // namespace

Enabler::Enabler(QWidget* tile, const TdmApplication& application)
    : tile_(tile), application_(application) {}

void Enabler::Update() {
    try {
        // Disabling first means that a failed check or a missing session leaves the tile disabled,
        // whatever its state was before.
        tile_->setEnabled(false);
        const Session* session = application_.CurrentSession();
        // IsEnabled runs even without a session, so an override must cope with that; the rights
        // are read only when both conditions hold.
        if (IsEnabled() && session)
            tile_->setEnabled(HasRight(application_.cnxApplication(), session->OperatorRecord(),
                                       tile_->objectName(), RightConsult));
    } catch (...) {
        std::throw_with_nested(TessalineError(MessageTable::Textes(TileActivationText) +
                                              tile_->objectName() + QLatin1Char('"')));
    }
}

} // namespace tess
