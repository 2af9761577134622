#pragma once

#include <QString>

namespace tess {

// The one data folder of the installation (databases, Tessaline.ini, logs), shared by every
// program: $PUBLIC/Documents/Korval/Tessaline/, else $ALLUSERSPROFILE/Documents/Korval/Tessaline/,
// else /var/lib/tessaline/. Always ends with a separator. Every spelling of this folder in the
// programs ("KORVAL", "Korval", with or without the last separator) resolves here.
QString DataFolder();

// The per-user runtime folder for lock and pid files, this account's alone (PrivateFolder:
// $XDG_RUNTIME_DIR/tessaline when that is the account's own 0700 folder, else
// /run/user/<uid>/tessaline, else .cache/tessaline-run-<host> in its home); made when missing.
// Empty when no safe folder could be had (told on standard error). The files in it are
// opened through PrivateFolder, never by this path.
QString RuntimeFolder();

// The folder where save and open dialogs start: the user's documents folder when it exists,
// else the home folder. A file dialog given a folder that does not exist would offer its name
// ("Documents") as the file name.
QString UserDocumentsFolder();

} // namespace tess
