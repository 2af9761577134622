#pragma once

namespace tess {

// How the site wizard and its dialogs end, as the code that runs them reads it. The values are
// the integers `QDialog::exec` returns for each, so a caller may compare either; 0 is also what
// a dialog answers while it is still open or was never run.
enum class ModalResult {
    None = 0,
    Ok = 1,
    // The window's close box, confirmed.
    Cancel = 2,
    // The site wizard's empty-site method: the caller goes on with the site record dialog.
    No = 7,
    // The "Annuler" button.
    Close = 8,
};

} // namespace tess
