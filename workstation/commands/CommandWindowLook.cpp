#include "workstation/commands/CommandWindowLook.h"

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QPalette>

namespace tess {

namespace {

// The command windows' colour 15657703 ($00EEEAE7, blue-green-red).
const QColor kWindowColour(0xE7, 0xEA, 0xEE);

} // namespace

void ApplyCommandWindowLook(QDialog& dialog) {
    dialog.setModal(true);
    dialog.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QPalette windowPalette = dialog.palette();
    windowPalette.setColor(QPalette::Window, kWindowColour);
    dialog.setPalette(windowPalette);
    dialog.setAutoFillBackground(true);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSize(8);
    dialog.setFont(tahoma);
}

} // namespace tess
