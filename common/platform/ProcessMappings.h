#pragma once

#include <QByteArray>

#include <sys/types.h>
#include <vector>

namespace tess {

// The files a process maps, as /proc/<process>/maps tells them ("address perms offset
// major:minor inode path"): the embedded engine and the server's engines map each lock table
// they use, shared and writable, from the lock folder. A list this account may not read
// (another account's process) or a process gone gives none.
class ProcessMappings {
public:
    struct Mapping {
        dev_t device;
        ino_t inode;
        QByteArray path; // without " (deleted)"
        bool deleted;
        // Mapped shared and writable ("rw-s"): what the process writes there others see.
        bool sharedWritable;
    };

    // `process`: a process id, or "self".
    static std::vector<Mapping> Of(const QByteArray& process = "self");
    // One line of a maps file; false for a line that maps no file.
    static bool Parse(const QByteArray& line, Mapping& mapping);
};

} // namespace tess
