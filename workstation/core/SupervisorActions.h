#pragma once

#include <QString>

namespace tess {

// The home window's navigation tile "SUPERVISION" and the end of the supervisor when the site
// is closed. The launcher sits above this library, so the workstation hands it to the home
// window through this seam; without one the tile does nothing.
class SupervisorActions {
public:
    virtual ~SupervisorActions() = default;
    // Starts the supervisor program for the open site's database file, unless the one this
    // workstation started still runs.
    virtual void Launch(const QString& sitePath) = 0;
    // Ends the supervisor this workstation started, when it still runs.
    virtual void EndSupervisor() = 0;
};

} // namespace tess
