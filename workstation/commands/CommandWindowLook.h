#pragma once

class QDialog;

namespace tess {

// The make-up every modal command window shares, with or without a grid: a modal dialog with a
// fixed single border and a system menu only, the command windows' colour (15657703) and the
// Tahoma 8 font.
void ApplyCommandWindowLook(QDialog& dialog);

} // namespace tess
