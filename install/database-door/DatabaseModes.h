#pragma once

#include <QString>

namespace tess {

// The databases of the door's account in the data folder, back to that account alone. The
// engine gives every database it creates mode 0660, which the data folder's group (setgid)
// would share: when an engine starts and when it ends, every `.fdb` file (any case) of the
// folder's first level that the account owns and that its group or others may use is set to
// the account's share alone. Only those are opened: each name is looked at first without
// following a link, and a file is opened without following one and checked again by its
// descriptor before its mode changes, so that a link a member put in the folder leads the
// account to nothing of its own elsewhere. It reads the whole folder: the door runs it on a
// thread of its own (`DatabaseModesWorker`), never on the thread that takes connections.
class DatabaseModes {
public:
    // The number of files whose mode was changed, -1 when the folder cannot be read.
    static int Restore(const QString& dataFolder);
};

} // namespace tess
