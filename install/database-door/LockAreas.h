#pragma once

#include <QString>

namespace tess {

// The engines' shared areas in their lock folder: each lock table, monitoring and trace area is
// a file "fb…" that every engine using it holds locked in shared mode (flock) while it maps it.
// An engine makes an area anew only when it can lock the file alone; otherwise it takes the area
// as it finds it, a mutex held by an engine that died included. The lock of an engine that ended
// may outlive it a moment (the system lets it go once the file is released everywhere, which may
// come after the engine was reaped): the door waits for it before the next engine starts.
class LockAreas {
public:
    // The name of the first area of the folder (a descriptor of it, O_PATH will do) that some
    // open file still locks, or that cannot be opened to tell (it counts as held); empty when
    // every area is free, or the folder cannot be read.
    static QString Held(int folderFd);
};

} // namespace tess
