#pragma once

#include <QString>

namespace tess {

// The one data folder of the installation (databases, Tessaline.ini, logs), shared by every
// program: $PUBLIC/Documents/Korval/Tessaline/, else $ALLUSERSPROFILE/Documents/Korval/Tessaline/,
// else /var/lib/tessaline/. Always ends with a separator. Every spelling of this folder in the
// programs ("KORVAL", "Korval", with or without the last separator) resolves here.
QString DataFolder();

// The per-user runtime folder for lock and pid files ($XDG_RUNTIME_DIR/tessaline, else
// <temp>/tessaline-<uid>); created when missing.
QString RuntimeFolder();

// The folder where save and open dialogs start: the user's documents folder when it exists,
// else the home folder. A file dialog given a folder that does not exist would offer its name
// ("Documents") as the file name.
QString UserDocumentsFolder();

} // namespace tess
