/*
 * Turns a dialog into a small fixed modal window, in one call to be made before it is shown.
 */
#include "workstation/commands/CommandWindowLook.h"

#include "common/TessalineBlackStyle.h"

#include <QDialog>
#include <QFont>

namespace tess {

void ApplyCommandWindowLook(QDialog& dialog) {
    dialog.setModal(true);
    // These flags replace the earlier ones, and setting them hides a window already on screen.
    dialog.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // The command windows' light colour 15657703, with dark text.
    TessalineBlackStyle::ApplyLightSurface(dialog);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSize(8);
    dialog.setFont(tahoma);
}

} // namespace tess
