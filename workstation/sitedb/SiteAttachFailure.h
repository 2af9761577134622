#pragma once

#include <QString>

namespace tess {

// Why the site module's last attachment of a site database failed: the gate's or the lock
// folder's line, else the driver's words. Kept for the opening that follows it to tell (the
// session's message, the log), so that a site that could not be opened says why. The site
// module's thread (the window's) only.
class SiteAttachFailure {
public:
    // An empty reason clears it (an opening begins).
    static void Record(const QString& reason);
    static QString Last();
};

} // namespace tess
